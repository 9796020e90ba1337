// The open list of a choice list (select), drawn by the page. WebKitGTK opens a
// select's list as a toolkit menu in the toolkit's own light colours, whatever the
// page's style says; in the desktop windows the page opens this list in its place.
// The select stays the control: it keeps the focus, holds the value and sends its
// "input" and "change" events when a choice is made, so the tools never know.

const LIST_ID = 'choiceList';
const MAX_HEIGHT = 320;
const MARGIN = 8;
const TYPE_AHEAD_MS = 700;

const choosable = (option) => !option.disabled && !(option.parentElement instanceof HTMLOptGroupElement && option.parentElement.disabled);

// The list's entries in document order: group labels and options.
function entriesOf(select) {
  const entries = [];
  for (const child of select.children) {
    if (child instanceof HTMLOptGroupElement) {
      entries.push({ group: child.label });
      for (const option of child.children) if (option instanceof HTMLOptionElement) entries.push({ option, grouped: true });
    } else if (child instanceof HTMLOptionElement) {
      entries.push({ option: child, grouped: false });
    }
  }
  return entries;
}

export function initChoiceLists(doc = document) {
  let open = null; // { select, list, items: [{ option, el }], active }
  let typed = '';
  let typedAt = 0;

  function place() {
    const { select, list } = open;
    const r = select.getBoundingClientRect();
    const view = doc.documentElement.clientHeight;
    const below = view - r.bottom - MARGIN;
    const above = r.top - MARGIN;
    list.style.minWidth = `${Math.round(r.width)}px`;
    list.style.maxWidth = `${Math.max(Math.round(r.width), doc.documentElement.clientWidth - 2 * MARGIN)}px`;
    list.style.maxHeight = '';
    const natural = Math.min(list.scrollHeight + 2, MAX_HEIGHT);
    const downwards = below >= natural || below >= above;
    const room = Math.max(80, downwards ? below : above);
    const height = Math.min(natural, room);
    list.style.maxHeight = `${height}px`;
    list.style.top = `${Math.round(downwards ? r.bottom + 2 : r.top - 2 - height)}px`;
    const width = list.offsetWidth;
    list.style.left = `${Math.round(Math.max(MARGIN, Math.min(r.left, doc.documentElement.clientWidth - MARGIN - width)))}px`;
  }

  function setActive(index, { scroll = true } = {}) {
    if (!open || index < 0 || index >= open.items.length) return;
    if (open.active >= 0) open.items[open.active].el.classList.remove('is-active');
    open.active = index;
    const { el } = open.items[index];
    el.classList.add('is-active');
    open.select.setAttribute('aria-activedescendant', el.id);
    if (scroll) el.scrollIntoView({ block: 'nearest' });
  }

  // The next choosable item from `from` in steps of `step` (±1), or the last one
  // passed when none follows.
  function step(from, by) {
    let found = -1;
    for (let i = from + Math.sign(by), left = Math.abs(by); i >= 0 && i < open.items.length; i += Math.sign(by)) {
      if (!open.items[i].choosable) continue;
      found = i;
      if (--left === 0) break;
    }
    return found < 0 ? from : found;
  }

  function close() {
    if (!open) return;
    const { select, list } = open;
    open = null;
    list.remove();
    select.removeAttribute('aria-activedescendant');
    select.setAttribute('aria-expanded', 'false');
  }

  function choose(index) {
    if (!open) return;
    const item = open.items[index];
    const { select } = open;
    close();
    if (!item || !item.choosable || select.selectedIndex === item.option.index) return;
    select.selectedIndex = item.option.index;
    select.dispatchEvent(new Event('input', { bubbles: true }));
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }

  function show(select) {
    close();
    const list = doc.createElement('div');
    list.id = LIST_ID;
    list.className = 'choice-list';
    list.setAttribute('role', 'listbox');
    const label = select.labels?.[0]?.firstElementChild?.textContent || select.getAttribute('aria-label');
    if (label) list.setAttribute('aria-label', label);
    const items = [];
    for (const entry of entriesOf(select)) {
      const el = doc.createElement('div');
      if (entry.group !== undefined) {
        el.className = 'choice-list-group';
        el.setAttribute('role', 'presentation');
        el.textContent = entry.group;
        list.append(el);
        continue;
      }
      const { option } = entry;
      const ok = choosable(option);
      el.id = `${LIST_ID}-${items.length}`;
      el.className = 'choice-list-option' + (entry.grouped ? ' is-grouped' : '') + (option.selected ? ' is-selected' : '');
      el.setAttribute('role', 'option');
      el.setAttribute('aria-selected', String(option.selected));
      if (!ok) el.setAttribute('aria-disabled', 'true');
      el.textContent = option.label;
      el.dataset.index = String(items.length);
      items.push({ option, el, choosable: ok });
      list.append(el);
    }
    if (items.length === 0) return;
    doc.body.append(list);
    open = { select, list, items, active: -1 };
    select.setAttribute('aria-expanded', 'true');
    select.setAttribute('aria-controls', LIST_ID);
    place();
    const current = items.findIndex((i) => i.option.selected);
    setActive(current >= 0 ? current : step(-1, 1));
    list.addEventListener('mousedown', (e) => e.preventDefault());
    list.addEventListener('click', (e) => {
      const el = e.target.closest('.choice-list-option');
      if (el && el.getAttribute('aria-disabled') !== 'true') choose(Number(el.dataset.index));
    });
    list.addEventListener('mousemove', (e) => {
      const el = e.target.closest('.choice-list-option');
      if (el && el.getAttribute('aria-disabled') !== 'true' && open) setActive(Number(el.dataset.index), { scroll: false });
    });
  }

  const isChoiceList = (el) => el instanceof HTMLSelectElement && !el.multiple && el.size <= 1;

  doc.addEventListener('mousedown', (e) => {
    if (open && open.list.contains(e.target)) return;
    const select = e.target instanceof Element ? e.target.closest('select') : null;
    if (!isChoiceList(select)) {
      close();
      return;
    }
    if (e.button !== 0 || select.disabled) return;
    e.preventDefault(); // the engine's own list stays shut
    select.focus();
    if (open?.select === select) close();
    else show(select);
  }, true);

  doc.addEventListener('keydown', (e) => {
    const select = e.target;
    if (!isChoiceList(select) || select.disabled) return;
    if (!open || open.select !== select) {
      const opens = e.key === ' ' || e.key === 'Enter' || e.key === 'F4' || (e.altKey && (e.key === 'ArrowDown' || e.key === 'ArrowUp'));
      if (!opens) return;
      e.preventDefault();
      show(select);
      return;
    }
    const page = Math.max(1, Math.floor(open.list.clientHeight / (open.items[0].el.offsetHeight || 1)) - 1);
    const keys = {
      ArrowDown: () => setActive(step(open.active, 1)),
      ArrowUp: () => setActive(step(open.active, -1)),
      PageDown: () => setActive(step(open.active, page)),
      PageUp: () => setActive(step(open.active, -page)),
      Home: () => setActive(step(-1, 1)),
      End: () => setActive(step(open.items.length, -1)),
      Enter: () => choose(open.active),
      Escape: () => close(),
    };
    if (e.key === 'Tab') {
      close();
      return;
    }
    if (e.altKey && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
      e.preventDefault();
      choose(open.active);
      return;
    }
    if (keys[e.key]) {
      e.preventDefault();
      keys[e.key]();
      return;
    }
    // Typing goes to the first choosable entry that starts with what was typed.
    if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      if (e.key === ' ' && typed === '') {
        choose(open.active);
        return;
      }
      const now = Date.now();
      typed = (now - typedAt > TYPE_AHEAD_MS ? '' : typed) + e.key.toLowerCase();
      typedAt = now;
      const n = open.items.length;
      const start = typed.length === 1 ? open.active + 1 : open.active;
      for (let k = 0; k < n; k++) {
        const i = (start + k) % n;
        const item = open.items[i];
        if (item.choosable && item.option.label.trim().toLowerCase().startsWith(typed)) {
          setActive(i);
          break;
        }
      }
    }
  }, true);

  // The list follows its select when the page scrolls, and goes when the select
  // leaves the window.
  doc.addEventListener('scroll', (e) => {
    if (!open || open.list.contains(e.target)) return;
    const r = open.select.getBoundingClientRect();
    if (r.bottom < 0 || r.top > doc.documentElement.clientHeight) close();
    else place();
  }, true);
  window.addEventListener('resize', close);
  window.addEventListener('blur', close);
  window.addEventListener('hashchange', close);
  doc.addEventListener('focusout', (e) => {
    if (open && e.target === open.select) close();
  });
}
