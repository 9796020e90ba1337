// The monster list page: the records of monster-data.js in one table, narrowed by a
// search and three choices, paged 50, 100 or 250 rows at a time or shown all at once.
// It stores nothing; every load starts unfiltered on page 1 with 100 rows.
import {
  readMonsters,
  monsterChoices,
  searchTerm,
  filterMonsters,
  pageSizeFor,
  pageWindow,
  countText,
  rowsHtml,
} from './model.js';

export {
  escapeHtml,
  readMonsters,
  monsterChoices,
  filterMonsters,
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

export function initMonsterList() {
  const body = byId('monsterTableBody');
  const monsters = readMonsters(window.MONSTER_DATA);
  if (!body || monsters.length === 0) return;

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
  // The web view's default collation; localeCompare has a fast path for it in V8.
  const compare = (a, b) => a.localeCompare(b);
  const formatNumber = new Intl.NumberFormat().format;
  let page = 1;

  const choices = monsterChoices(monsters, compare);
  fillChoice(el.realm, choices.realms);
  fillChoice(el.zone, choices.zones);
  fillChoice(el.bodyType, choices.bodyTypes);
  if (el.search) el.search.value = '';
  for (const select of [el.realm, el.zone, el.bodyType, el.pageSize]) resetChoice(select);

  function render() {
    const passing = filterMonsters(
      monsters,
      {
        q: searchTerm(el.search?.value),
        realm: el.realm?.value ?? '',
        zone: el.zone?.value ?? '',
        body: el.bodyType?.value ?? '',
      },
      compare,
    );
    const all = el.pageSize?.value === 'all';
    const size = pageSizeFor(el.pageSize ? el.pageSize.value : '', passing.length);
    const win = pageWindow(passing.length, size, page);
    page = win.page;

    body.innerHTML = rowsHtml(passing.slice(win.start, win.end));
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

  restart();
}
