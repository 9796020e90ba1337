// The monster list without a page: reading the records, the choice lists, filtering,
// sorting, paging and the markup of the rows.

export const RESIST_KEYS = ['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en'];
export const COLUMN_COUNT = 14;
export const DEFAULT_PAGE_SIZE = 100;
export const ZONE_SEPARATOR = ', ';

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#039;' };

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ENTITIES[c]);
}

// A text field as the list shows it: numbers and booleans as written, anything else
// (missing, null, objects) as nothing.
function asText(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean' || typeof v === 'bigint') return String(v);
  return '';
}

// A resistance as a number; a value that is not a number counts as 0.
export function asResist(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

// A record as the list works with it: its texts and split zones at once, and what
// only a search or a shown row needs (the search text, the resistances, the row's
// markup and cells) the first time it is needed. Records never change, so nothing is
// made twice.
class Monster {
  constructor(rec) {
    this.rec = rec;
    this.r = asText(rec.r);
    this.n = asText(rec.n);
    this.z = asText(rec.z);
    this.l = asText(rec.l);
    this.b = asText(rec.b);
    this.t = asText(rec.t);
    this.zones = this.z === '' ? [] : this.z.split(ZONE_SEPARATOR).filter((zone) => zone !== '');
    this.search = null;
    this.values = null;
    this.html = null;
    this.row = null;
  }

  get haystack() {
    return (this.search ??= `${this.n} ${this.z} ${this.t} ${this.b} ${this.r}`.toLowerCase());
  }

  get resists() {
    return (this.values ??= RESIST_KEYS.map((k) => asResist(this.rec[k])));
  }
}

// The records of the data set. Entries that are not records at all (null, numbers,
// arrays) are left out; every other entry is kept whatever its fields hold.
export function readMonsters(data) {
  if (!Array.isArray(data)) return [];
  const out = [];
  for (const rec of data) {
    if (rec === null || typeof rec !== 'object' || Array.isArray(rec)) continue;
    out.push(new Monster(rec));
  }
  return out;
}

// The distinct non-empty realms, zones and body-type names, each sorted with the
// given comparison.
export function monsterChoices(monsters, compare) {
  const realms = new Set();
  const zones = new Set();
  const bodyTypes = new Set();
  for (const m of monsters) {
    realms.add(m.r);
    for (const zone of m.zones) zones.add(zone);
    bodyTypes.add(m.t);
  }
  const sorted = (set) => [...set].filter((v) => v !== '').sort(compare);
  return { realms: sorted(realms), zones: sorted(zones), bodyTypes: sorted(bodyTypes) };
}

// Search text as typed → what the records are searched for.
export function searchTerm(text) {
  return String(text ?? '').trim().toLowerCase();
}

// The records sorted by name, then realm. Array sort is stable, so records equal in
// both keep their order from the data set.
export function sortMonsters(monsters, compare) {
  return [...monsters].sort((a, b) => compare(a.n, b.n) || compare(a.r, b.r));
}

// The records passing the filters, in the order they are given.
export function passingMonsters(monsters, { q = '', realm = '', zone = '', body = '' }) {
  const out = [];
  for (const m of monsters) {
    if (
      (realm === '' || m.r === realm) &&
      (zone === '' || m.zones.includes(zone)) &&
      (body === '' || m.t === body) &&
      (q === '' || m.haystack.includes(q))
    ) {
      out.push(m);
    }
  }
  return out;
}

// The records passing the filters, sorted by name and then realm. The list itself
// sorts once and filters the sorted records at every change, which gives the same
// order: filtering keeps the order of what it filters.
export function filterMonsters(monsters, filters, compare) {
  return sortMonsters(passingMonsters(monsters, filters), compare);
}

// Rows per page for the rows choice: "all" shows every passing record at once, and a
// value that is not a positive number falls back to 100.
export function pageSizeFor(choice, passingCount) {
  if (choice === 'all') return Math.max(1, passingCount);
  const n = Math.floor(Number(choice));
  return Number.isFinite(n) && n >= 1 ? n : DEFAULT_PAGE_SIZE;
}

// The page clamped to the pages there are, and the slice of records it shows.
export function pageWindow(passingCount, size, page) {
  const pages = Math.max(1, Math.ceil(passingCount / size));
  const current = Math.min(Math.max(1, Math.floor(page) || 1), pages);
  return { pages, page: current, start: (current - 1) * size, end: Math.min(current * size, passingCount) };
}

export function countText(n, formatNumber) {
  return `${formatNumber(n)} monster${n === 1 ? '' : 's'}`;
}

function resistClass(v) {
  if (v < 0) return 'monster-resist-cell is-weak';
  if (v > 0) return 'monster-resist-cell is-resist';
  return 'monster-resist-cell is-neutral';
}

// One table row. Records never change, so each row's markup is made once and kept.
export function rowHtml(m) {
  if (m.html !== null) return m.html;
  const t = escapeHtml(m.t);
  let html =
    `<tr><td class="monster-realm">${escapeHtml(m.r)}</td>` +
    `<td class="monster-name">${escapeHtml(m.n)}</td>` +
    `<td class="monster-zones">${escapeHtml(m.z)}</td>` +
    `<td class="monster-level">${escapeHtml(m.l)}</td>` +
    // Inline spans split by a line break: one inline flow per cell lays out much faster
    // than two blocks when every record is shown.
    `<td class="monster-body" title="${t}"><span class="monster-body-code">${escapeHtml(m.b)}</span><br>` +
    `<span class="monster-body-name">${t}</span></td>`;
  for (const v of m.resists) html += `<td class="${resistClass(v)}">${v}</td>`;
  m.html = html + '</tr>';
  return m.html;
}

export const EMPTY_ROW =
  `<tr><td class="monster-empty" colspan="${COLUMN_COUNT}">No monsters match these filters.</td></tr>`;

export function rowsHtml(visible) {
  if (visible.length === 0) return EMPTY_ROW;
  let html = '';
  for (const m of visible) html += rowHtml(m);
  return html;
}
