// The monster list page: the records of monster-data.js in one table, narrowed by a
// search and three choices, paged 50, 100 or 250 rows at a time or shown all at once.
// It stores nothing; every load starts unfiltered on page 1 with 100 rows.
import {
  readMonsters,
  monsterChoices,
  searchTerm,
  sortMonsters,
  passingMonsters,
  pageSizeFor,
  pageWindow,
  countText,
  rowHtml,
  EMPTY_ROW,
} from './model.js';
import { onPageShown, isPageShown } from '../router.js';

export {
  escapeHtml,
  readMonsters,
  monsterChoices,
  filterMonsters,
  sortMonsters,
  passingMonsters,
  pageSizeFor,
  pageWindow,
  countText,
  rowHtml,
} from './model.js';

const byId = (id) => document.getElementById(id);

function fillChoice(select, values) {
  if (!select) return;
  const options = document.createDocumentFragment();
  for (const v of values) options.append(new Option(v, v));
  select.append(options);
}

// Back to the first option (or the one the markup marks as chosen), whatever the
// browser restored from an earlier visit.
function resetChoice(select) {
  if (!select) return;
  const chosen = [...select.options].findIndex((o) => o.defaultSelected);
  select.selectedIndex = Math.max(0, chosen);
}

// Parses the markup of rows into elements of this document.
function parseRows(html) {
  const scratch = document.createElement('tbody');
  scratch.innerHTML = html;
  return [...scratch.children];
}

// Each record's table row is made once, the first time it is shown, and kept: a change
// of filters or page then moves existing rows in and out of the table instead of
// parsing new markup, and the rows that stay are left alone.
function rowsFor(records) {
  let html = '';
  const missing = [];
  for (const m of records) {
    if (m.row === null) {
      html += rowHtml(m);
      missing.push(m);
    }
  }
  if (missing.length > 0) parseRows(html).forEach((tr, i) => (missing[i].row = tr));
  return records.map((m) => m.row);
}

// Makes `rows` the children of `body`, in order, with as few moves as it takes: the
// rows that leave go first, then the new ones are put in place in runs.
function showRows(body, rows) {
  const wanted = new Set(rows);
  for (let el = body.firstElementChild; el !== null; ) {
    const next = el.nextElementSibling;
    if (!wanted.has(el)) el.remove();
    el = next;
  }
  let current = body.firstElementChild;
  let run = null;
  for (const tr of rows) {
    if (tr === current) {
      if (run !== null) body.insertBefore(run, current);
      run = null;
      current = current.nextElementSibling;
    } else {
      run ??= document.createDocumentFragment();
      run.append(tr);
    }
  }
  if (run !== null) body.insertBefore(run, current);
}

// The rows of every record, made ahead a slice at a time while the page is idle, once
// the list is first drawn: typing or choosing "All" then only moves existing rows.
// Windows that never show the list never make them.
const AHEAD_SLICE = 40;

function idleTask(step) {
  if (typeof window.requestIdleCallback === 'function') {
    window.requestIdleCallback(step, { timeout: 1000 });
    return;
  }
  setTimeout(() => {
    const end = performance.now() + 6;
    step({ timeRemaining: () => Math.max(0, end - performance.now()) });
  }, 0);
}

function makeRowsAhead(records) {
  let next = 0;
  const step = (deadline) => {
    do {
      rowsFor(records.slice(next, next + AHEAD_SLICE));
      next += AHEAD_SLICE;
    } while (next < records.length && deadline.timeRemaining() > 3);
    if (next < records.length) idleTask(step);
  };
  idleTask(step);
}

export function initMonsterList() {
  const body = byId('monsterTableBody');
  const data = window.MONSTER_DATA;
  if (!body || !Array.isArray(data) || data.length === 0) return;

  const el = {
    search: byId('monsterSearch'),
    realm: byId('monsterRealm'),
    zone: byId('monsterZone'),
    bodyType: byId('monsterBody'),
    pageSize: byId('monsterPageSize'),
    clear: byId('monsterClearFilters'),
    count: byId('monsterListCount'),
    pagination: byId('monsterPagination'),
    prev: byId('monsterPrev'),
    next: byId('monsterNext'),
    pageInfo: byId('monsterPageInfo'),
  };
  let page = 1;

  // The records are read, and what the list draws (its choice lists, count and rows)
  // is made, only while its page is shown: a window that starts on another page, or a
  // widget, which never shows it, leaves it until the router first shows the list, and
  // it then comes in that same task. A set without one usable record leaves the page
  // as its markup has it.
  const section = body.closest('.page');
  let behind = false;
  let drawn; // undefined until first drawn; null when there is nothing to draw

  function firstDrawing() {
    const monsters = readMonsters(data);
    if (monsters.length === 0) return null;
    // The web view's default collation; localeCompare has a fast path for it in V8.
    const compare = (a, b) => a.localeCompare(b);
    const choices = monsterChoices(monsters, compare);
    fillChoice(el.realm, choices.realms);
    fillChoice(el.zone, choices.zones);
    fillChoice(el.bodyType, choices.bodyTypes);
    // The order by name and realm never changes, so it is made once; filtering the
    // sorted records keeps it.
    const sorted = sortMonsters(monsters, compare);
    makeRowsAhead(sorted);
    return { sorted, formatNumber: new Intl.NumberFormat().format, emptyRow: parseRows(EMPTY_ROW)[0] };
  }

  if (el.search) el.search.value = '';
  for (const select of [el.realm, el.zone, el.bodyType, el.pageSize]) resetChoice(select);

  function render() {
    behind = !isPageShown(section);
    if (behind) return;
    if (drawn === undefined) drawn = firstDrawing();
    if (drawn === null) return;
    const { sorted, formatNumber, emptyRow } = drawn;
    const passing = passingMonsters(sorted, {
      q: searchTerm(el.search?.value),
      realm: el.realm?.value ?? '',
      zone: el.zone?.value ?? '',
      body: el.bodyType?.value ?? '',
    });
    const all = el.pageSize?.value === 'all';
    const size = pageSizeFor(el.pageSize ? el.pageSize.value : '', passing.length);
    const win = pageWindow(passing.length, size, page);
    page = win.page;

    showRows(body, passing.length === 0 ? [emptyRow] : rowsFor(passing.slice(win.start, win.end)));
    if (el.count) el.count.textContent = countText(passing.length, formatNumber);
    if (el.pageInfo) {
      el.pageInfo.textContent = all ? `Showing all ${formatNumber(passing.length)}` : `Page ${page} of ${win.pages}`;
    }
    if (el.prev) el.prev.disabled = all || page <= 1;
    if (el.next) el.next.disabled = all || page >= win.pages;
    if (el.pagination) el.pagination.classList.toggle('is-all', all);
  }

  function restart() {
    page = 1;
    render();
  }

  function scrollToList() {
    const shell = body.closest('.monster-list-shell');
    if (shell) shell.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }

  el.search?.addEventListener('input', restart);
  for (const select of [el.realm, el.zone, el.bodyType, el.pageSize]) select?.addEventListener('change', restart);
  el.clear?.addEventListener('click', () => {
    if (el.search) el.search.value = '';
    for (const select of [el.realm, el.zone, el.bodyType]) if (select) select.selectedIndex = 0;
    restart();
  });
  el.prev?.addEventListener('click', () => {
    if (page <= 1) return;
    page -= 1;
    render();
    scrollToList();
  });
  el.next?.addEventListener('click', () => {
    page += 1;
    render();
    scrollToList();
  });

  if (section !== null) {
    onPageShown(section.id, () => {
      if (behind) render();
    });
  }
  restart();
}
