// The browser's sort orders and count readings, as pure functions of text.
import { firstNumber, levelNumber } from '../../src/contract.js';

export const SORTS = Object.freeze([
  { value: 'name', label: 'Name A–Z' },
  { value: 'level-asc', label: 'Level low → high' },
  { value: 'level-desc', label: 'Level high → low' },
]);

// A card's sort key: its name and its level number (-1 when the level text holds none).
export const sortKey = (name, levelText) => {
  const n = levelNumber(levelText);
  return { name: String(name ?? '').trim(), level: n === undefined ? -1 : n };
};

// Orders sort keys (with anything else attached) by the chosen order; ties of
// level go by name, ascending.
export function comparator(order, collator = new Intl.Collator()) {
  const byName = (a, b) => collator.compare(a.name, b.name);
  if (order === 'level-asc') return (a, b) => a.level - b.level || byName(a, b);
  if (order === 'level-desc') return (a, b) => b.level - a.level || byName(a, b);
  return byName;
}

// The realm's named-monster total: the named row's count when it is all digits,
// else the first number of the status line, else the number of cards.
export function realmTotal(rowCount, statusText, cards) {
  const row = String(rowCount ?? '').trim();
  if (/^\d+$/.test(row)) return Number(row);
  const status = firstNumber(statusText);
  return status !== null ? status : cards;
}

// The shown count: the first number of the results count, else the number of cards.
export function shownTotal(countText, cards) {
  const n = firstNumber(countText);
  return n !== null ? n : cards;
}

// Which items of a sequence can stay where they are: the indices of a longest
// increasing run of `positions` (each item's current place), so that moving only
// the others puts everything in order.
export function keepInPlace(positions) {
  const tails = [];
  const prev = new Array(positions.length).fill(-1);
  for (let i = 0; i < positions.length; i++) {
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (positions[tails[mid]] < positions[i]) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) prev[i] = tails[lo - 1];
    tails[lo] = i;
  }
  const keep = new Set();
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = prev[i]) keep.add(i);
  return keep;
}
