// Pet planner rules without a page: levels, points, costs, caps, choices and the
// selection's clean-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as bd from '../../web/src/bdpet/rules.js';
import { planWarnings } from '../../web/src/bdpet/markup.js';

const POINTS = {
  '1-10': [0, 2, 5, 9, 14, 20, 27, 35, 44, 54],
  '11-20': [65, 77, 90, 104, 119, 135, 152, 170, 189, 209],
  '21-30': [230, 252, 275, 299, 324, 350, 377, 405, 434, 464],
  '31-40': [495, 527, 560, 594, 629, 665, 702, 740, 779, 819],
  half: [
    ['40.5', 839], ['41', 880], ['41.5', 900], ['42', 942], ['42.5', 963],
    ['43', 1006], ['43.5', 1027], ['44', 1071], ['44.5', 1093], ['45', 1138],
    ['45.5', 1160], ['46', 1206], ['46.5', 1229], ['47', 1276], ['47.5', 1299],
    ['48', 1347], ['48.5', 1371], ['49', 1420], ['49.5', 1444], ['50', 1494],
  ],
};

test('the level options run 1 … 40, then half levels to 49.5, then 50, in shortest form', () => {
  const want = [];
  for (let l = 1; l <= 39; l++) want.push(String(l));
  want.push('40', '40.5', '41', '41.5', '42', '42.5', '43', '43.5', '44', '44.5', '45', '45.5', '46', '46.5',
    '47', '47.5', '48', '48.5', '49', '49.5', '50');
  assert.deepEqual(bd.LEVEL_OPTIONS, want);
  assert.equal(bd.LEVEL_OPTIONS.length, 60);
});

test('every level option grants the points of the table', () => {
  const rows = [];
  for (const [range, list] of Object.entries(POINTS)) {
    if (range === 'half') rows.push(...list);
    else list.forEach((p, i) => rows.push([String(Number(range.split('-')[0]) + i), p]));
  }
  assert.equal(rows.length, 60);
  for (const [level, points] of rows) {
    assert.equal(bd.getSpecPoints(level), points, `text ${level}`);
    assert.equal(bd.getSpecPoints(Number(level)), points, `value ${level}`);
  }
  // Up to 40 the points are L(L+1)/2 - 1.
  for (let l = 1; l <= 40; l++) assert.equal(bd.getSpecPoints(l), (l * (l + 1)) / 2 - 1);
});

test('the points look-up falls back to the value, then the value rounded down, then 0', () => {
  const cases = [
    ['40.50', 839], // not an option text, but its value is
    [' 45 ', 1138],
    ['7.3', 27], // rounded down to 7
    [40.7, 819],
    [49.9, 1420],
    ['abc', 0],
    ['', 0],
    [null, 0],
    [undefined, 0],
    [60, 0],
    [0.5, 0],
    [-3, 0],
  ];
  for (const [level, want] of cases) assert.equal(bd.getSpecPoints(level), want, JSON.stringify(level));
});

test('specialisation cost: the first level is free, level n costs n more than n - 1', () => {
  const cases = [
    [1, 0], [0, 0], [-5, 0], [2, 2], [3, 5], [18, 170], [20, 209], [21, 230], [48, 1175], [50, 1274],
    ['30', 464], ['abc', 0], [null, 0], [undefined, 0], [NaN, 0], [{}, 0],
  ];
  for (const [n, want] of cases) assert.equal(bd.specCost(n), want, String(n));
  for (let n = 2; n <= 50; n++) assert.equal(bd.specCost(n) - bd.specCost(n - 1), n);
});

test('commander and sub-pet maximum by player level', () => {
  const cases = [
    [1, 'Bone Boss', 1, 0],
    [14, 'Bone Boss', 1, 0],
    [14.5, 'Bone Boss', 1, 0],
    [15, 'Bone Chieftain', 15, 1],
    [29, 'Bone Chieftain', 15, 1],
    [30, 'Bone Commander', 30, 2],
    [40.5, 'Bone Commander', 30, 2],
    [44.5, 'Bone Commander', 30, 2],
    [45, 'Bone Master', 45, 3],
    [50, 'Bone Master', 45, 3],
  ];
  for (const [level, name, unlock, max] of cases) {
    assert.deepEqual(bd.getCommander(level), { name, unlock }, `commander at ${level}`);
    assert.equal(bd.getMaxSubpets(level), max, `max at ${level}`);
  }
});

test('sub-pets: twelve per line every third level from 15, types alternating, caps by unlock level', () => {
  for (const line of bd.LINE_KEYS) {
    const pets = bd.SUBPETS[line];
    assert.deepEqual(pets.map((p) => p.req), [15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 48], line);
    const [a, b] = [pets[0].type, pets[1].type];
    assert.notEqual(a, b);
    pets.forEach((p, i) => assert.equal(p.type, i % 2 ? b : a, `${line} ${p.name}`));
    assert.equal(new Set(pets.map((p) => p.name)).size, 12);
  }
  assert.deepEqual(bd.findPet('bone', '45'), { req: 45, name: 'Bone Deadeye', type: 'Archer' });
  assert.deepEqual(bd.findPet('dark', 42), { req: 42, name: 'Bonebewitcher', type: 'Disease' });
  assert.deepEqual(bd.findPet('supp', '15'), { req: 15, name: 'Bone Patroller', type: 'DS/Haste/Melee' });
  assert.equal(bd.findPet('bone', '16'), undefined);
  assert.equal(bd.findPet('nope', '15'), undefined);
});

test('effective sub-pet level: three quarters of the player level, rounded down, up to the cap', () => {
  const caps = [15, 18, 20, 22, 24, 27, 29, 31, 33, 36, 37, 37];
  // At 50 every cap is reached; at 44.5 the scale gives 33.
  caps.forEach((cap, i) => {
    const unlock = 15 + 3 * i;
    assert.equal(bd.computeEffectiveSubpetLevel(50, unlock), cap, `50 / ${unlock}`);
    assert.equal(bd.computeEffectiveSubpetLevel(44.5, unlock), Math.min(33, cap), `44.5 / ${unlock}`);
  });
  const cases = [
    [20, 15, 15], [20, 18, 15], [30, 30, 22], [40.5, 48, 30], [15, 15, 11], [16, '21', 12],
    [14, 15, 0], [14.5, 15, 0], [NaN, 15, 0], [50, 0, 0], [50, '0', 0], [50, 16, 0], [50, 51, 0],
  ];
  for (const [level, unlock, want] of cases) {
    assert.equal(bd.computeEffectiveSubpetLevel(level, unlock), want, `${level} / ${unlock}`);
  }
});

test('a pet is enabled from player level 15 when its line reaches its unlock level', () => {
  const cases = [
    [15, 15, 15, true], [50, 48, 48, true], [50, '48', 47, false], [14, 15, 50, false],
    [14.5, 15, 50, false], [20, 18, 18, true], [20, 21, 20, false],
  ];
  for (const [level, unlock, line, want] of cases) assert.equal(bd.isPetEnabled(level, unlock, line), want, `${level} ${unlock} ${line}`);
});

test('a line choice locks what the points cannot pay and falls to the highest open value', () => {
  // Level 50, Bone Army at 50 (1274 of 1494): Darkness up to 20, not 21.
  const dark = bd.specChoices(50, 30, bd.specCost(50) + bd.specCost(1), 1494);
  assert.equal(dark.options.length, 50);
  assert.deepEqual(dark.options.filter((o) => !o.disabled).map((o) => o.value), Array.from({ length: 20 }, (_, i) => i + 1));
  assert.equal(dark.value, 20);

  const cases = [
    // max, wanted, other cost, points → value
    [50, 15, 0, 1494, 15],
    [50, 99, 0, 1494, 50],
    [40, 45, 0, 839, 40], // level 40.5: lines stop at 40
    [50, 'abc', 0, 1494, 1],
    [50, null, 0, 1494, 1],
    [50, 0, 0, 1494, 1],
    [50, 12.7, 0, 1494, 12],
    [20, 20, 170, 209, 8], // 8 costs 35, 9 would cost 44
    [10, 5, 60, 54, 5], // nothing is open: the value stays
    [1, 1, 0, 0, 1],
  ];
  for (const [max, wanted, other, points, want] of cases) {
    const got = bd.specChoices(max, wanted, other, points);
    assert.equal(got.value, want, `${max} ${wanted} ${other} ${points}`);
    assert.equal(got.options.length, max);
  }
});

test('the three lines settle together over three rounds', () => {
  const open = (c) => c.options.filter((o) => !o.disabled).map((o) => o.value);
  const cases = [
    // max, wanted, points → values, open choices per line
    [50, [1, 1, 1], 1494, [1, 1, 1], [50, 50, 50]],
    [50, [50, 30, 1], 1494, [44, 30, 1], [44, 31, 8]],
    [50, [50, 50, 1], 1494, [20, 50, 1], [20, 50, 4]],
    // Bone Army has no open choice in the first round; the later rounds open it again.
    [50, [5, 50, 50], 1494, [5, 19, 50], [7, 19, 50]],
    // Edited storage beyond every budget: nothing opens, the values stay as they were.
    [50, [50, 50, 50], 1494, [50, 50, 50], [0, 0, 0]],
    [20, [18, 1, 1], 209, [18, 1, 1], [20, 8, 8]],
  ];
  for (const [max, wanted, points, values, openCounts] of cases) {
    const lines = bd.settleLines(max, wanted, points);
    const what = `${max} ${wanted} ${points}`;
    assert.deepEqual(lines.map((c) => c.value), values, what);
    assert.deepEqual(lines.map((c) => open(c).length), openCounts, what);
    lines.forEach((c) => assert.deepEqual(open(c), Array.from({ length: open(c).length }, (_, i) => i + 1), what));
  }
});

test('a stored selection is read leniently', () => {
  const empty = { bone: {}, dark: {}, supp: {} };
  const cases = [
    [undefined, empty],
    [null, empty],
    ['{"bone":{"15":1}}', empty],
    [7, empty],
    [[{ 15: 1 }], empty],
    [{ bone: [1, 2], dark: 'x', supp: null }, empty],
    [{ bone: { 15: 2.7, 18: -1, 21: '2', 24: 0, 27: 'many', 16: 4, 30: Infinity } }, { ...empty, bone: { 15: 2, 21: 2 } }],
    [{ dark: { 48: 1 }, supp: { 15: 3 }, other: { 15: 1 } }, { bone: {}, dark: { 48: 1 }, supp: { 15: 3 } }],
  ];
  for (const [stored, want] of cases) assert.deepEqual(bd.parseSelection(stored), want, JSON.stringify(stored));
  // A member named like the prototype is not a pet and cannot reach it.
  const odd = bd.parseSelection(JSON.parse('{"bone":{"__proto__":{"15":1},"15":1}}'));
  assert.deepEqual(odd, { ...empty, bone: { 15: 1 } });
  assert.equal(Object.getPrototypeOf(odd.bone), Object.prototype);
});

test('normalising drops pets the level or the line does not allow, never adds any', () => {
  const sel = { bone: { 15: 1, 21: 2, 30: 1 }, dark: { 15: 1 }, supp: { 48: 1 } };
  assert.deepEqual(bd.normalizeSelection(sel, 50, { bone: 20, dark: 15, supp: 47 }),
    { bone: { 15: 1 }, dark: { 15: 1 }, supp: {} });
  assert.deepEqual(bd.normalizeSelection(sel, 14, { bone: 50, dark: 50, supp: 50 }), { bone: {}, dark: {}, supp: {} });
  assert.deepEqual(bd.normalizeSelection(sel, 50, { bone: 50, dark: 50, supp: 50 }), sel);
});

test('over the maximum, pets go from Suppression, then Darkness, then Bone Army, highest unlock first', () => {
  const sel = { bone: { 15: 1, 45: 1 }, dark: { 18: 1, 42: 2 }, supp: { 15: 1, 30: 2 } };
  const cases = [
    [8, sel],
    [6, { bone: { 15: 1, 45: 1 }, dark: { 18: 1, 42: 2 }, supp: { 15: 1 } }],
    [5, { bone: { 15: 1, 45: 1 }, dark: { 18: 1, 42: 2 }, supp: {} }],
    [3, { bone: { 15: 1, 45: 1 }, dark: { 18: 1 }, supp: {} }],
    [1, { bone: { 15: 1 }, dark: {}, supp: {} }],
    [0, { bone: {}, dark: {}, supp: {} }],
  ];
  for (const [max, want] of cases) assert.deepEqual(bd.enforceMaxSubpets(sel, max), want, `max ${max}`);
  assert.deepEqual(sel.supp, { 15: 1, 30: 2 }, 'the input selection is left as it was');
  // A huge edited count is cut at once.
  assert.deepEqual(bd.enforceMaxSubpets({ bone: { 15: 1e15 }, dark: {}, supp: {} }, 3), { bone: { 15: 3 }, dark: {}, supp: {} });
});

test('cumulated levels and the verdict', () => {
  const deadeyes = { bone: { 45: 3 }, dark: {}, supp: {} };
  assert.equal(bd.cumulatedLevels(deadeyes, 50), 111);
  assert.equal(bd.cumulatedLevels({ bone: { 15: 1 }, dark: { 21: 1 }, supp: { 48: 1 } }, 30), 15 + 20 + 22);
  assert.equal(bd.cumulatedLevels({ bone: {}, dark: {}, supp: {} }, 50), 0);

  const cases = [
    [{ used: 170, points: 209, cumulated: 15 }, []],
    [{ used: 209, points: 209, cumulated: 75 }, []],
    [{ used: 1175, points: 1494, cumulated: 111 }, ['Cumulated subpet levels exceed 75.']],
    [{ used: 230, points: 209, cumulated: 0 }, ['Spec points exceeded (this should not happen \u2014 try changing a dropdown).']],
    [{ used: 230, points: 209, cumulated: 76 }, [
      'Spec points exceeded (this should not happen \u2014 try changing a dropdown).', 'Cumulated subpet levels exceed 75.']],
  ];
  for (const [plan, want] of cases) assert.deepEqual(planWarnings(plan), want, JSON.stringify(plan));
});
