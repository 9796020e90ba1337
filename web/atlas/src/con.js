// How dangerous a monster is for a character of a given level (the con rule),
// with the con's colours and texts. Pure: the application, the add-ons and the
// Node tests use it.

export const COLORS = Object.freeze(['gray', 'green', 'blue', 'yellow', 'orange', 'red', 'purple']);
export const CON_NAMES = Object.freeze([...COLORS, 'unknown']);

// Per player level 1..50 (row 0 is level 1): the inclusive upper monster level of
// gray, green, blue, yellow, orange and red. Above the last bound is purple.
export const CON = Object.freeze([
  [0, 0, 0, 1, 2, 3], [0, 0, 1, 2, 3, 4], [0, 1, 2, 3, 4, 5], [1, 2, 3, 4, 5, 6], [2, 3, 4, 5, 6, 7],
  [3, 4, 5, 6, 7, 8], [4, 5, 6, 7, 8, 9], [5, 6, 7, 8, 9, 10], [6, 7, 8, 9, 10, 11], [6, 7, 9, 10, 11, 13],
  [6, 7, 9, 11, 13, 15], [6, 8, 10, 12, 14, 16], [7, 9, 11, 13, 15, 17], [8, 10, 12, 14, 16, 18], [9, 11, 13, 15, 17, 19],
  [10, 12, 14, 16, 18, 20], [11, 13, 15, 17, 19, 21], [12, 14, 16, 18, 20, 22], [13, 15, 17, 19, 21, 23], [13, 15, 18, 20, 22, 25],
  [13, 15, 18, 21, 24, 27], [13, 16, 19, 22, 25, 28], [14, 17, 20, 23, 26, 29], [15, 18, 21, 24, 27, 30], [16, 19, 22, 25, 28, 31],
  [17, 20, 23, 26, 29, 32], [18, 21, 24, 27, 30, 33], [19, 22, 25, 28, 31, 34], [20, 23, 26, 29, 32, 35], [21, 24, 27, 30, 33, 36],
  [22, 25, 28, 31, 34, 37], [23, 26, 29, 32, 35, 38], [24, 27, 30, 33, 36, 39], [25, 28, 31, 34, 37, 40], [25, 28, 31, 35, 39, 42],
  [25, 28, 31, 35, 41, 45], [25, 29, 32, 37, 42, 47], [25, 29, 33, 38, 43, 48], [25, 29, 34, 39, 44, 49], [25, 30, 35, 40, 45, 50],
  [26, 31, 36, 41, 46, 51], [27, 32, 37, 42, 47, 52], [28, 33, 38, 43, 48, 53], [29, 34, 39, 44, 49, 54], [30, 35, 40, 45, 50, 55],
  [31, 36, 41, 46, 51, 56], [32, 37, 42, 47, 52, 57], [33, 38, 43, 48, 53, 58], [34, 39, 44, 49, 54, 59], [35, 40, 45, 50, 55, 60],
].map((row) => Object.freeze(row)));

// Display colours of each con: skull marker, legend dot, popup text.
export const CON_COLORS = Object.freeze({
  gray: { marker: '#b9b9b9', legend: '#b7b7b7', text: '#b7b7b7' },
  green: { marker: '#28d85a', legend: '#26df55', text: '#42e867' },
  blue: { marker: '#278cff', legend: '#3f78ff', text: '#6f98ff' },
  yellow: { marker: '#f1d84b', legend: '#f3dc55', text: '#f3dc55' },
  orange: { marker: '#f28b32', legend: '#f49a38', text: '#f5a34d' },
  red: { marker: '#ef3f43', legend: '#ef4c45', text: '#ff6660' },
  purple: { marker: '#a84ee8', legend: '#a85af1', text: '#bd79f6' },
  unknown: { marker: '#e8e9df', legend: null, text: '#d7d9cf' },
});

export const conClass = (con) => `con-${con}`;
export const conTextClass = (con) => `con-text-${con}`;

const NUMBER = /\d+(?:\.\d+)?/g;

// The largest number in a level text ("45-47" → 47, "12.5" → 12.5), or undefined.
export function levelNumber(level) {
  if (level === null || level === undefined) return undefined;
  const found = String(level).match(NUMBER);
  if (!found) return undefined;
  let best = -Infinity;
  for (const n of found) best = Math.max(best, Number(n));
  return best;
}

// How dangerous a monster of `level` is for a character of `playerLevel` (1..50).
export function conColor(playerLevel, level) {
  const n = levelNumber(level);
  if (n === undefined) return 'unknown';
  const row = CON[Math.min(50, Math.max(1, Math.trunc(Number(playerLevel) || 50))) - 1];
  for (let i = 0; i < row.length; i++) if (n <= row[i]) return COLORS[i];
  return 'purple';
}

export function conLabel(con, playerLevel) {
  if (con === 'unknown') return 'Con unknown';
  return `${con[0].toUpperCase()}${con.slice(1)} con at level ${playerLevel}`;
}
