// The monster list without a page: reading the records, the choice lists, filtering,
// sorting, paging and the markup of the rows.
import { escapeHtml } from '../escape.js';

export const RESIST_KEYS = ['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en'];
export const COLUMN_COUNT = 14;
export const DEFAULT_PAGE_SIZE = 100;
export const ZONE_SEPARATOR = ', ';

export { escapeHtml };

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

// The records as the list works with them, built once: the texts, the split zones,
// the search text and the resistances.
// Entries that are not records at all (null, numbers, arrays) are left out; every
// other entry is kept whatever its fields hold.
export function readMonsters(data) {
  if (!Array.isArray(data)) return [];
  const out = [];
  for (const rec of data) {
    if (rec === null || typeof rec !== 'object' || Array.isArray(rec)) continue;
    const m = {
      r: asText(rec.r),
      n: asText(rec.n),
      z: asText(rec.z),
      l: asText(rec.l),
      b: asText(rec.b),
      t: asText(rec.t),
      resists: RESIST_KEYS.map((k) => asResist(rec[k])),
    };
    m.zones = m.z.split(ZONE_SEPARATOR).filter((zone) => zone !== '');
    m.level = levelRange(m.l);
    m.haystack = `${m.n} ${m.z} ${m.t} ${m.b} ${m.r}`.toLowerCase();
    out.push(m);
  }
  return out;
}

// The distinct non-empty values, sorted with the given comparison.
function distinct(values, compare) {
  return [...new Set(values)].filter((v) => v !== '').sort(compare);
}

export function monsterChoices(monsters, compare) {
  return {
    realms: distinct(monsters.map((m) => m.r), compare),
    zones: distinct(monsters.flatMap((m) => m.zones), compare),
    bodyTypes: distinct(monsters.map((m) => m.t), compare),
  };
}

// Search text as typed → what the records are searched for.
export function searchTerm(text) {
  return String(text ?? '').trim().toLowerCase();
}

// Whether a record's lower-case search text holds the term (from searchTerm); an
// empty term matches everything.
export function matchesSearch(haystack, q) {
  return q === '' || haystack.includes(q);
}

// The records sorted by name, then realm. Array sort is stable, so records equal in
// both keep their order from the data set.
export function sortMonsters(monsters, compare) {
  return [...monsters].sort((a, b) => compare(a.n, b.n) || compare(a.r, b.r));
}

// A level as numbers to sort by: "42" → [42, 42], "62-65" → [62, 65]; null for a
// level without a number ("Unknown", nothing).
export function levelRange(text) {
  const m = /^\s*(\d+(?:\.\d+)?)(?:\s*[-\u2013]\s*(\d+(?:\.\d+)?))?/.exec(text);
  if (!m) return null;
  const low = Number(m[1]);
  return [low, m[2] === undefined ? low : Number(m[2])];
}

// The orders the list can be sorted in: by name (the list's own order: name, then
// realm), by level, or by one of the resistances.
export const SORT_KEYS = ['name', 'level', ...RESIST_KEYS];
export const DEFAULT_SORT = Object.freeze({ key: 'name', descending: false });

function byLevel(a, b) {
  if (a.level === null || b.level === null) return (a.level === null) - (b.level === null);
  return a.level[0] - b.level[0] || a.level[1] - b.level[1];
}

// `byName` (records in the list's own order, from sortMonsters) sorted by `key`,
// lowest first or, `descending`, highest first. Records equal in the key keep their
// order by name in both directions; levels without a number come last in both.
export function sortedBy(byName, { key, descending }, compare) {
  const sign = descending ? -1 : 1;
  if (key === 'name') {
    return descending ? [...byName].sort((a, b) => compare(b.n, a.n)) : [...byName];
  }
  if (key === 'level') {
    return [...byName].sort((a, b) => {
      if (a.level === null || b.level === null) return byLevel(a, b);
      return sign * byLevel(a, b);
    });
  }
  const i = RESIST_KEYS.indexOf(key);
  if (i < 0) return [...byName];
  return [...byName].sort((a, b) => sign * (a.resists[i] - b.resists[i]));
}

// The records passing the filters, in the order they are given.
export function passingMonsters(monsters, { q = '', realm = '', zone = '', body = '' }) {
  const out = [];
  for (const m of monsters) {
    if (
      (realm === '' || m.r === realm) &&
      (zone === '' || m.zones.includes(zone)) &&
      (body === '' || m.t === body) &&
      matchesSearch(m.haystack, q)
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

export function resistClass(v) {
  if (v < 0) return 'monster-resist-cell is-weak';
  if (v > 0) return 'monster-resist-cell is-resist';
  return 'monster-resist-cell is-neutral';
}

// One table row.
export function rowHtml(m) {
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
  return html + '</tr>';
}

export const EMPTY_ROW =
  `<tr><td class="monster-empty" colspan="${COLUMN_COUNT}">No monsters match these filters.</td></tr>`;

export function rowsHtml(visible) {
  if (visible.length === 0) return EMPTY_ROW;
  let html = '';
  for (const m of visible) html += rowHtml(m);
  return html;
}
