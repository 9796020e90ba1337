// The pure parts of the Atlas add-ons: stack paint, spread radii and offsets,
// badge holders (spiderfy), and the browser's sort orders and count readings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { baseRadius, conOfClasses, findStacks, spreadOffsets, spreadRadius, stackPaint, zoomFactor } from '../../web/atlas/addons/spiderfy/stack.js';
import { SORTS, comparator, keepInPlace, realmTotal, shownTotal, sortKey } from '../../web/atlas/addons/named-browser/order.js';
import { roundHalfUp } from '../../web/shared/round.js';
import { firstNumber } from '../../web/atlas/src/format.js';

test('stack paint: none, one, two and more cons', () => {
  const cases = [
    [[], 'transparent'],
    [['unknown', null, 'unknown'], 'transparent'],
    [['green'], '#28d85a'],
    [['green', 'green', 'unknown'], '#28d85a'],
    [['green', 'green', 'red'], 'conic-gradient(#28d85a 0.000% 50.000%, #ef3f43 50.000% 100.000%)'],
    [['red', 'green', 'red'], 'conic-gradient(#ef3f43 0.000% 50.000%, #28d85a 50.000% 100.000%)'],
    [['gray', 'blue', 'purple'], 'conic-gradient(#b9b9b9 0.000% 33.333%, #278cff 33.333% 66.667%, #a84ee8 66.667% 100.000%)'],
  ];
  for (const [cons, paint] of cases) assert.equal(stackPaint(cons), paint, cons.join());
  const classes = (...names) => ({ contains: (c) => names.includes(c) });
  assert.equal(conOfClasses(classes('monster-skull', 'con-orange')), 'orange');
  assert.equal(conOfClasses(classes('monster-skull', 'con-unknown')), null);
  assert.equal(conOfClasses(classes('monster-skull')), null);
});

test('spread: radius by stack size and zoom, offsets clockwise from the top', () => {
  assert.deepEqual(spreadOffsets(3, 0), [{ dx: 0, dy: -28 }, { dx: 24, dy: 14 }, { dx: -24, dy: 14 }]);
  assert.deepEqual(spreadOffsets(2, 0.5), [{ dx: 0, dy: -28 }, { dx: 0, dy: 28 }]);
  assert.deepEqual(spreadOffsets(4, 1), [{ dx: 0, dy: -28 }, { dx: 28, dy: 0 }, { dx: 0, dy: 28 }, { dx: -28, dy: 0 }]);
  // [stack size, zoom, radius]
  const radii = [
    [10, -2, 27], [20, 0, 62], [3, 0, 28], [4, 0, 28], [5, 0, 38], [8, 0, 38], [9, 0, 54], [10, 0, 56], [12, 0, 60], [13, 0, 62],
    [2, -3, 16], [8, -2, 18], [8, -1.75, 21], [8, -1.5, 21], [8, -1.25, 24], [8, -1, 24], [8, -0.75, 29], [8, -0.5, 29],
    [8, -0.25, 33], [8, 2, 38], [8, NaN, 38], [8, undefined, 38],
  ];
  for (const [n, zoom, r] of radii) assert.equal(spreadRadius(n, zoom), r, `${n} at zoom ${zoom}`);
  for (const n of [2, 5, 9, 20]) {
    const offsets = spreadOffsets(n, -1);
    const r = spreadRadius(n, -1);
    assert.equal(offsets.length, n);
    assert.deepEqual(offsets[0], { dx: 0, dy: -r });
    for (const { dx, dy } of offsets) assert.ok(Math.abs(Math.hypot(dx, dy) - r) < 1, `${n}: ${dx},${dy} on the circle of ${r}`);
  }
  // From nine on the base grows by 2.2 a member from 34, up to 62: 53.8 for nine, 60.4 for twelve.
  assert.deepEqual([baseRadius(4), baseRadius(5), baseRadius(8), baseRadius(13), baseRadius(40)], [28, 38, 38, 62, 62]);
  assert.ok(Math.abs(baseRadius(9) - 53.8) < 1e-9 && Math.abs(baseRadius(12) - 60.4) < 1e-9);
  assert.deepEqual([zoomFactor(-2), zoomFactor(-1.5), zoomFactor(-1), zoomFactor(-0.5), zoomFactor(-0.01), zoomFactor(0)], [0.48, 0.56, 0.64, 0.76, 0.88, 1]);
  assert.deepEqual([roundHalfUp(24.5), roundHalfUp(-24.5), roundHalfUp(-24.25), roundHalfUp(13.44)], [25, -24, -24, 13]);
});

test('stacks: exact position text, the last member or a town holds the badge', () => {
  const m = (name, transform, town = false) => ({ name, transform, town });
  const markers = [
    m('a', 'translate3d(10px, 20px, 0px)'),
    m('b', 'translate3d(10px, 20px, 0px)'),
    m('c', 'translate3d(11px, 20px, 0px)'),
    m('d', 'translate3d(10px, 20px, 0px)'),
    m('e', ''),
    m('f', ''),
    m('t1', 'translate3d(50px, 50px, 0px)'),
    m('town', 'translate3d(50px, 50px, 0px)', true),
    m('t2', 'translate3d(50px, 50px, 0px)'),
    m('lone', 'translate3d(90px, 90px, 0px)'),
  ];
  const stacks = findStacks(markers, (x) => x.transform, (x) => x.town);
  assert.deepEqual(stacks.map((s) => [s.members.map((x) => x.name).join(''), s.holder.name]), [['abd', 'd'], ['t1townt2', 'town']]);
});

test('browser sort orders: names in collation order, levels as numbers, Unknown as -1', () => {
  assert.deepEqual(SORTS.map((s) => [s.value, s.label]), [['name', 'Name A–Z'], ['level-asc', 'Level low → high'], ['level-desc', 'Level high → low']]);
  assert.deepEqual(sortKey('  Grunge ', 'Unknown'), { name: 'Grunge', level: -1 });
  assert.deepEqual(sortKey('Wrath of Mordred', '71-74'), { name: 'Wrath of Mordred', level: 74 });
  const cards = [
    ['Grunge', 'Unknown'], ['Wrath of Mordred', '71-74'], ['zeta', '73'], ['Alpha', '73'], ['Éclair', '12.5'], ['beta', '12'], ['Old One', '0'],
  ].map(([name, level]) => sortKey(name, level));
  const order = (o) => [...cards].sort(comparator(o, new Intl.Collator('en'))).map((c) => c.name);
  assert.deepEqual(order('name'), ['Alpha', 'beta', 'Éclair', 'Grunge', 'Old One', 'Wrath of Mordred', 'zeta']);
  assert.deepEqual(order('level-asc'), ['Grunge', 'Old One', 'beta', 'Éclair', 'Alpha', 'zeta', 'Wrath of Mordred']);
  assert.deepEqual(order('level-desc'), ['Wrath of Mordred', 'Alpha', 'zeta', 'Éclair', 'beta', 'Old One', 'Grunge']);
  assert.deepEqual(order('anything else'), order('name'));
});

test('browser counts: the named row, then the status, then the cards', () => {
  const totals = [
    [['251', '212 Albion locations loaded', 40], 251],
    [[' 288 ', '244 Hibernia locations loaded', 40], 288],
    [['', '212 Albion locations loaded', 40], 212],
    [['2 51', '212 Albion locations loaded', 40], 212],
    [[undefined, undefined, 40], 40],
    [['x', 'no number here', 0], 0],
  ];
  for (const [args, want] of totals) assert.equal(realmTotal(...args), want, JSON.stringify(args));
  assert.equal(shownTotal('251 shown', 3), 251);
  assert.equal(shownTotal('Results', 3), 3);
  assert.equal(shownTotal(null, 0), 0);
  assert.deepEqual([firstNumber('Named monsters12 shown'), firstNumber(''), firstNumber(undefined)], [12, null, null]);
});

test('browser re-sort: only the cards out of place move', () => {
  // [current places in the new order, how many stay]
  const cases = [[[], 0], [[0, 1, 2, 3], 4], [[3, 2, 1, 0], 1], [[0, 1, 9, 2, 3, 4], 5], [[5, 0, 1, 2, 3, 4], 5], [[2, 0, 3, 1, 4], 3]];
  for (const [positions, stay] of cases) {
    const keep = [...keepInPlace(positions)].sort((a, b) => a - b);
    assert.equal(keep.length, stay, positions.join());
    assert.ok(keep.every((k, i) => i === 0 || positions[keep[i - 1]] < positions[k]), `${positions}: kept cards are already in order`);
  }
  // Moving the others back to front, as the page does, sorts a shuffled list.
  let seed = 7;
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296);
  for (let round = 0; round < 50; round++) {
    const dom = Array.from({ length: 40 }, (_, i) => i).sort(() => random() - 0.5);
    const sorted = [...dom].sort((a, b) => a - b);
    const keep = keepInPlace(sorted.map((v) => dom.indexOf(v)));
    const list = [...dom];
    let next = null;
    for (let i = sorted.length - 1; i >= 0; i--) {
      if (!keep.has(i)) {
        list.splice(list.indexOf(sorted[i]), 1);
        list.splice(next === null ? list.length : list.indexOf(next), 0, sorted[i]);
      }
      next = sorted[i];
    }
    assert.deepEqual(list, sorted);
  }
});
