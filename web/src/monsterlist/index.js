// The monster list page: the records of monster-data.js in one table, narrowed by a
// search and three choices, paged 50, 100 or 250 rows at a time or shown all at once.
// It stores nothing; every load starts unfiltered on page 1 with 100 rows.
import {
  readMonsters,
  monsterChoices,
  searchTerm,
  sortMonsters,
  sortedBy,
  DEFAULT_SORT,
  SORT_KEYS,
  passingMonsters,
  pageSizeFor,
  pageWindow,
  countText,
  rowHtml,
  resistClass,
  EMPTY_ROW,
} from './model.js';
import { onPageShown, isPageShown } from '../router.js';

export {
  escapeHtml,
  readMonsters,
  monsterChoices,
  filterMonsters,
  sortMonsters,
  sortedBy,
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

// A text as an element's only content. Written as data, never as markup.
function setText(el, text) {
  const node = el.firstChild;
  if (node !== null && node.nodeType === Node.TEXT_NODE && node.nextSibling === null) {
    if (node.data !== text) node.data = text;
  } else if (el.textContent !== text) {
    el.textContent = text;
  }
}

// Makes the row that shows record `old` show record `m` instead, touching only the
// cells that differ.
function refillRow(tr, m, old) {
  const cells = tr.cells;
  if (m.r !== old.r) setText(cells[0], m.r);
  if (m.n !== old.n) setText(cells[1], m.n);
  if (m.z !== old.z) setText(cells[2], m.z);
  if (m.l !== old.l) setText(cells[3], m.l);
  if (m.b !== old.b || m.t !== old.t) {
    const body = cells[4];
    body.title = m.t;
    setText(body.firstElementChild, m.b);
    setText(body.lastElementChild, m.t);
  }
  for (let i = 0; i < m.resists.length; i++) {
    const v = m.resists[i];
    if (v === old.resists[i]) continue;
    const td = cells[5 + i];
    setText(td, String(v));
    const cls = resistClass(v);
    if (td.className !== cls) td.className = cls;
  }
}

// The table's rows are a pool of row elements that stay where they are: the table
// shows the first rows of the pool, row i showing the page's record i. A change of
// filters or page refills the rows whose record changed, cell by cell, and adds or
// takes away rows only at the end. A row that stays keeps its styles and, off screen,
// waits until it comes into view to be laid out again (content-visibility); a row
// moved into the table would be styled and laid out anew.
function rowPool() {
  return { rows: [], records: [], attached: 0 };
}

// New rows at the end of the pool, one for each record, made from the rows' markup.
function growPool(pool, records) {
  if (records.length === 0) return;
  let html = '';
  for (const m of records) html += rowHtml(m);
  pool.rows.push(...parseRows(html));
  pool.records.push(...records);
}

// Rows added per call (one argument each).
const APPEND_BATCH = 4096;

// Makes the table body show `visible`, or `emptyRow` when there is nothing to show.
function showRecords(body, pool, visible, emptyRow) {
  const n = visible.length;
  growPool(pool, visible.slice(pool.rows.length));
  for (let i = 0; i < n; i++) {
    const old = pool.records[i];
    if (old !== visible[i]) {
      refillRow(pool.rows[i], visible[i], old);
      pool.records[i] = visible[i];
    }
  }
  if (n === 0) {
    if (emptyRow.parentNode !== body) body.replaceChildren(emptyRow);
    pool.attached = 0;
    return;
  }
  if (emptyRow.parentNode === body) emptyRow.remove();
  for (let i = pool.attached - 1; i >= n; i--) pool.rows[i].remove();
  // Added straight into the body, many rows per call: going through a fragment inserts
  // every row twice and takes about twice as long when all records are shown.
  for (let i = pool.attached; i < n; i += APPEND_BATCH) body.append(...pool.rows.slice(i, Math.min(n, i + APPEND_BATCH)));
  pool.attached = n;
}

// The pool grows ahead to one row per record, a slice at a time while the page is
// idle, once the list is first drawn: choosing "All" then only adds existing rows.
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

function growPoolAhead(pool, records) {
  const step = (deadline) => {
    do {
      const from = pool.rows.length;
      growPool(pool, records.slice(from, from + AHEAD_SLICE));
    } while (pool.rows.length < records.length && deadline.timeRemaining() > 3);
    if (pool.rows.length < records.length) idleTask(step);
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
    // The records are sorted when the order changes, never at a filter change:
    // filtering the sorted records keeps their order.
    const byName = sortMonsters(monsters, compare);
    const pool = rowPool();
    growPoolAhead(pool, byName);
    return { byName, sorted: byName, compare, pool, formatNumber: new Intl.NumberFormat().format, emptyRow: parseRows(EMPTY_ROW)[0] };
  }

  if (el.search) el.search.value = '';
  for (const select of [el.realm, el.zone, el.bodyType, el.pageSize]) resetChoice(select);

  function render() {
    behind = !isPageShown(section);
    if (behind) return;
    if (drawn === undefined) drawn = firstDrawing();
    if (drawn === null) return;
    const { sorted, pool, formatNumber, emptyRow } = drawn;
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

    showRecords(body, pool, passing.slice(win.start, win.end), emptyRow);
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

  // A column heading sorts by its column, lowest first; the heading of the column
  // sorted by turns the order round. The filters stay as they are.
  let sort = DEFAULT_SORT;
  const head = body.closest('table')?.tHead;
  function markSort() {
    for (const btn of head.querySelectorAll('button[data-sort]')) {
      const th = btn.closest('th');
      if (btn.dataset.sort === sort.key) th.setAttribute('aria-sort', sort.descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    }
  }
  head?.addEventListener('click', (e) => {
    const key = e.target.closest('button[data-sort]')?.dataset.sort;
    if (!SORT_KEYS.includes(key) || !drawn) return;
    sort = { key, descending: key === sort.key ? !sort.descending : false };
    drawn.sorted = sortedBy(drawn.byName, sort, drawn.compare);
    markSort();
    restart();
  });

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
