// The named-monster browser: turns the Atlas sidebar into a map mode (map
// controls and a "Named Monsters" launcher) and a browser mode (back button,
// title with the shown count, layer switch, sort choice, search field and a
// full-height result list kept in the chosen order). It owns no data: it
// rearranges, relabels and sorts what the application and the dungeon script
// put into the sidebar.
import { CLASS, ID, SELECTOR, TEXT, el, namedLayerOn, namedRow, setText } from '../../src/contract.js';
import { SORTS, comparator, keepInPlace, realmTotal, shownTotal, sortKey } from './order.js';

const B = Object.freeze({
  mode: 'named-browser-mode',
  header: 'named-browser-header',
  back: 'named-browser-back',
  titleRow: 'named-browser-title-row',
  kicker: 'named-browser-kicker',
  total: 'named-browser-total',
  toggle: 'named-browser-toggle',
  visible: 'named-browser-visible',
  sort: 'named-browser-sort',
  launcher: 'named-browser-launcher',
  launchIcon: 'named-browser-launch-icon',
  launchCopy: 'named-browser-launch-copy',
  launchCount: 'named-browser-launch-count',
  launchArrow: 'named-browser-launch-arrow',
  hiddenRow: 'named-location-row-hidden',
});
const RESULTS_HEADING = 'Results';
const SEARCH_LABEL = 'Search monsters';
const POLL_MS = 100;


function start(doc) {
  const win = doc.defaultView;
  const state = { open: false, order: 'name' };
  const collator = new Intl.Collator();
  let frame = null;
  let header = null;
  let launcher = null;

  const sidebar = () => doc.querySelector(SELECTOR.sidebar);
  const cardsOf = (list) => (list ? [...list.children].filter((c) => c.classList.contains(CLASS.resultCard)) : []);

  function buildHeader() {
    const section = el(doc, 'section', B.header);
    section.setAttribute('aria-label', 'Monster browser');
    const back = el(doc, 'button', B.back);
    back.type = 'button';
    back.setAttribute('aria-label', 'Back to map filters');
    const chevron = el(doc, 'span', 'named-browser-chevron', '‹');
    chevron.setAttribute('aria-hidden', 'true');
    back.append(chevron, doc.createTextNode(' Back to filters'));
    back.addEventListener('click', () => {
      state.open = false;
      sync(true);
    });

    const titleRow = el(doc, 'div', B.titleRow);
    const titles = el(doc, 'div', 'named-browser-titles');
    titles.append(el(doc, 'p', B.kicker, 'Named monsters'), el(doc, 'h2', 'named-browser-heading', 'Monster browser'));
    titleRow.append(titles, el(doc, 'span', B.total, ''));

    const toggle = el(doc, 'label', B.toggle);
    const box = el(doc, 'input', B.visible);
    box.type = 'checkbox';
    box.checked = namedLayerOn(doc);
    box.addEventListener('change', () => {
      // Flip the application's own box, so that its state and this switch agree.
      const own = namedRow(doc)?.querySelector('input[type="checkbox"]');
      if (own && own.checked !== box.checked) own.click();
      sync(true);
    });
    toggle.append(box, el(doc, 'span', 'named-browser-toggle-text', 'Show named monsters on map'));

    const sort = el(doc, 'label', B.sort);
    const select = el(doc, 'select', 'named-browser-sort-select');
    for (const { value, label } of SORTS) {
      const option = el(doc, 'option', '', label);
      option.value = value;
      select.append(option);
    }
    select.value = state.order;
    select.addEventListener('change', () => {
      state.order = select.value;
      sortList();
      sync(false);
    });
    sort.append(el(doc, 'span', 'named-browser-sort-label', 'Sort'), select);

    section.append(back, titleRow, toggle, sort);
    return section;
  }

  function buildLauncher() {
    const button = el(doc, 'button', B.launcher);
    button.type = 'button';
    const icon = el(doc, 'span', B.launchIcon, '☠');
    icon.setAttribute('aria-hidden', 'true');
    const copy = el(doc, 'span', B.launchCopy);
    copy.append(el(doc, 'strong', '', 'Named Monsters'), el(doc, 'span', '', 'Browse monsters'));
    const arrow = el(doc, 'span', B.launchArrow, '›');
    arrow.setAttribute('aria-hidden', 'true');
    button.append(icon, copy, el(doc, 'span', B.launchCount, ''), arrow);
    button.addEventListener('click', () => {
      state.open = true;
      sync(true);
      win.requestAnimationFrame(() => doc.querySelector(SELECTOR.searchInput)?.focus());
    });
    return button;
  }

  // Builds what is missing and puts it in its place (after the heading, after
  // the "Locations" section); finds what exists.
  function ensureParts(side) {
    header = side.querySelector(`.${B.header}`) || buildHeader();
    const heading = side.querySelector(SELECTOR.sidebarHeading);
    if (heading && heading.nextElementSibling !== header) heading.after(header);
    launcher = side.querySelector(`.${B.launcher}`) || buildLauncher();
    const section = side.querySelector(SELECTOR.filterSection);
    if (section && section.nextElementSibling !== launcher) section.after(launcher);
  }

  function sync(allowSort) {
    const side = sidebar();
    if (!side) return;
    ensureParts(side);
    const row = namedRow(doc);
    if (row && !row.classList.contains(B.hiddenRow)) row.classList.add(B.hiddenRow);
    if (side.classList.contains(B.mode) !== state.open) side.classList.toggle(B.mode, state.open);

    const cards = cardsOf(side.querySelector(SELECTOR.resultsList)).length;
    const total = realmTotal(row?.querySelector(`.${CLASS.filterCount}`)?.textContent, doc.querySelector(SELECTOR.databaseStatus)?.textContent, cards);
    setText(launcher.querySelector(`.${B.launchCount}`), String(total));
    const shown = shownTotal(side.querySelector(SELECTOR.resultsCount)?.textContent ?? side.querySelector(SELECTOR.resultsTitleRow)?.textContent, cards);
    setText(header.querySelector(`.${B.total}`), `${shown}${TEXT.shownSuffix}`);

    const box = header.querySelector(`.${B.visible}`);
    const on = namedLayerOn(doc);
    if (box.checked !== on) box.checked = on;

    setText(doc.getElementById(ID.resultsTitle), RESULTS_HEADING);
    setText(side.querySelector(SELECTOR.searchLabel), SEARCH_LABEL);
    const input = side.querySelector(SELECTOR.searchInput);
    if (input && input.placeholder !== TEXT.searchPlaceholder) input.placeholder = TEXT.searchPlaceholder;

    if (allowSort && state.open) queueSort();
  }

  // Sort keys by card: a card shows one record for as long as it lives.
  const keys = new WeakMap();
  const keyOf = (card) => {
    let key = keys.get(card);
    if (!key) {
      key = sortKey(card.querySelector(`.${CLASS.resultCopy} strong`)?.textContent, card.querySelector(`.${CLASS.resultLevel}`)?.textContent);
      keys.set(card, key);
    }
    return key;
  };

  function sortList() {
    if (!state.open) return;
    const list = doc.querySelector(SELECTOR.resultsList);
    const cards = cardsOf(list);
    if (cards.length < 2) return;
    const compare = comparator(state.order, collator);
    const keyed = cards.map((card, index) => ({ card, index, ...keyOf(card) }));
    if (keyed.every((k, i) => i === 0 || compare(keyed[i - 1], k) <= 0)) return;
    keyed.sort((a, b) => compare(a, b) || a.index - b.index);
    // Move only the cards that are out of place, back to front.
    const keep = keepInPlace(keyed.map((k) => k.index));
    let next = cards[cards.length - 1].nextSibling;
    for (let i = keyed.length - 1; i >= 0; i--) {
      const { card } = keyed[i];
      if (!keep.has(i)) list.insertBefore(card, next);
      next = card;
    }
  }

  function queueSort() {
    if (frame !== null) return;
    frame = win.requestAnimationFrame(() => {
      frame = null;
      sortList();
      sync(false);
    });
  }

  // Waits for the sidebar with its "Locations" list and result section.
  const ready = () => {
    const side = sidebar();
    return side && side.querySelector(SELECTOR.filterList) && side.querySelector(SELECTOR.resultsSection) ? side : null;
  };
  const poll = () => {
    const side = ready();
    if (!side) {
      win.setTimeout(poll, POLL_MS);
      return;
    }
    sync(true);
    new win.MutationObserver(queueSort).observe(side, { childList: true, subtree: true, characterData: true });
  };
  poll();
}

if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => start(document), { once: true });
  else start(document);
}
