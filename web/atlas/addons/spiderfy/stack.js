// Stacks of markers on one screen pixel: the ring paint of a stack, the badge
// holder, and the circle a stack spreads into. Pure arithmetic, shared by the
// page script and the Node tests.
import { COLORS, CON_COLORS, roundHalfUp } from '../../src/contract.js';

// The ring of a stack from its members' cons (in member order, unknown or
// missing ones left out): transparent, one colour, or equal sectors of each.
export function stackPaint(cons) {
  const distinct = [];
  for (const con of cons) if (COLORS.includes(con) && !distinct.includes(con)) distinct.push(con);
  if (distinct.length === 0) return 'transparent';
  if (distinct.length === 1) return CON_COLORS[distinct[0]].marker;
  const share = 100 / distinct.length;
  const sectors = distinct.map((con, i) => `${CON_COLORS[con].marker} ${(i * share).toFixed(3)}% ${((i + 1) * share).toFixed(3)}%`);
  return `conic-gradient(${sectors.join(', ')})`;
}

// The con of a skull glyph from its class list: the first colour it carries.
export function conOfClasses(classList) {
  for (const con of COLORS) if (classList.contains(`con-${con}`)) return con;
  return null;
}

export function baseRadius(n) {
  if (n <= 4) return 28;
  if (n <= 8) return 38;
  return Math.min(62, 34 + 2.2 * n);
}

// Spreads tighten as the map zooms out.
export function zoomFactor(zoom) {
  const z = Number.isFinite(zoom) ? zoom : 0;
  if (z <= -2) return 0.48;
  if (z <= -1.5) return 0.56;
  if (z <= -1) return 0.64;
  if (z <= -0.5) return 0.76;
  if (z < 0) return 0.88;
  return 1;
}

export const spreadRadius = (n, zoom) => Math.max(16, roundHalfUp(baseRadius(n) * zoomFactor(zoom)));

// Pixel offsets of n members round their spot: the first straight above, the
// rest clockwise.
export function spreadOffsets(n, zoom) {
  const r = spreadRadius(n, zoom);
  const out = [];
  for (let i = 0; i < n; i++) {
    const a = ((-90 + (360 * i) / n) * Math.PI) / 180;
    // `+ 0` turns a rounded -0 into 0.
    out.push({ dx: roundHalfUp(Math.cos(a) * r) + 0, dy: roundHalfUp(Math.sin(a) * r) + 0 });
  }
  return out;
}

// Groups items by their position key (empty keys stand alone and are left out)
// and returns, for every stack of two or more, its members and the one that
// carries the badge: the first town, otherwise the last member (drawn on top).
export function findStacks(items, keyOf, isTown) {
  const byKey = new Map();
  for (const item of items) {
    const key = keyOf(item);
    if (!key) continue;
    const list = byKey.get(key);
    if (list) list.push(item);
    else byKey.set(key, [item]);
  }
  const stacks = [];
  for (const members of byKey.values()) {
    if (members.length < 2) continue;
    stacks.push({ members, holder: members.find(isTown) || members[members.length - 1] });
  }
  return stacks;
}
