// Formulas and result texts of the six calculators, without a page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as calc from '../../web/src/calc/index.js';

test('fixed-decimal formatting rounds the exact binary value, ties away from zero', () => {
  const cases = [
    [2.205, 2, '2.21'], // binary value just above 2.205
    [1.005, 2, '1.00'], // binary value just below 1.005
    [1.015, 2, '1.01'],
    [0.125, 2, '0.13'], // exact tie
    [-0.125, 2, '-0.13'],
    [0.25, 1, '0.3'],
    [0.62, 2, '0.62'],
    [-0.001, 2, '-0.00'],
    [-0, 2, '0.00'],
    [3, 4, '3.0000'],
    [2.59, 4, '2.5900'],
    [1e21, 2, '1000000000000000000000.00'],
    [-1.5e22, 1, '-15000000000000000000000.0'],
  ];
  for (const [x, k, want] of cases) assert.equal(calc.formatFixed(x, k), want, `${x} to ${k}`);
});

test('whole-number rounding takes halves upwards', () => {
  const cases = [[2.5, 3], [-2.5, -2], [0.49999999999999994, 0], [298.28, 298], [-0.5, -0], [1.5, 2]];
  for (const [x, want] of cases) assert.equal(calc.roundHalfUp(x), want, String(x));
});

test('cast speed worked results', () => {
  const rows = [
    [[2.0, 230, 0], '1.43', '71.50%'],
    [[3.0, 300, 18], '1.48', '49.33%'],
    [[2.5, 250, 10], '1.54', '61.60%'],
    [[2.0, 0, 0], '2.20', '110.00%'],
    [[10.0, 420, 18], '3.28', '32.80%'],
    [[2.0, 60, 0], '2.00', '100.00%'],
    [[12, 500, 0], '3.20', '26.67%'], // beyond the spin-button bounds, used as typed
  ];
  for (const [args, time, share] of rows) {
    assert.deepEqual(calc.computeCastspeed(...args), { time, share }, args.join(', '));
  }
  assert.deepEqual(calc.castspeedLines(2.0, 230, 0), {
    spell: '<span class="resultLeft">1.43</span>  sec',
    delve: '<span class="resultLeft">71.50%</span> of initial spell speed - caps at 40%',
  });
});

test('cast speed with no listed time shows no share instead of NaN', () => {
  for (const s of [0, -0]) {
    const { time, share } = calc.computeCastspeed(s, 230, 0);
    assert.equal(time, '0.00');
    assert.equal(share, '\u2014');
  }
});

test('a result that is not a finite number shows as a dash, the rest of its line unchanged', () => {
  const big = 1.7e308; // near the largest double: one more term overflows
  const lines = [
    // Both weapons' times overflow when they are added up.
    ['weapon speed', calc.weaponspeedLine(-big, -big, 50, 0, 0, 0),
      '<span class="resultLeft">\u2014</span> seconds. <span>Caps at 1.5 seconds</span>'],
    ['evade', calc.evadeLine(big, big, 7, 0),
      '<span class="resultLeft">\u2014</span> base chance. Actual evade gets lowered by factors like enemy weaponskill, amount of attackers, previous used style, ...'],
    ['off-hand', calc.offhandLine(big, big), '<span class="resultLeft">\u2014</span> chance'],
    ['cast speed', calc.castspeedLines(big, -big, 0).spell, '<span class="resultLeft">\u2014</span>  sec'],
    ['cast speed share', calc.castspeedLines(big, -big, 0).delve,
      '<span class="resultLeft">\u2014</span> of initial spell speed - caps at 40%'],
  ];
  for (const [name, line, want] of lines) assert.equal(line, want, name);
  // A normal time still finite, its critical time (99 times it at level 0) not.
  const bow = calc.computeBowspeed(big, 0, 60, 0);
  assert.match(bow.normal, /^1\d{308}\.00$/);
  assert.equal(bow.crit, '\u2014');
  assert.deepEqual(calc.computeBowspeed(big, 0, -big, 0), { normal: '\u2014', crit: '\u2014', rapid: '\u2014' });
  assert.deepEqual([calc.spellDamageText(calc.computeSpellDamage(big, 350, 11, 18, -25).damage), calc.spellDamageText(298)], ['\u2014', '298']);
});

test('weapon speed worked results and the 1.5-second note', () => {
  const rows = [
    [[3.7, 2.6, 200, 0, 0, 0], '2.21', false], // average 2.205 lies just above the tie
    [[3.7, 2.6, 200, 0, 0, 0, true], '2.5900', false],
    [[3.7, 0, 200, 0, 0, 0], '2.5900', false],
    [[3.7, 2.6, 250, 20, 40, 18], '0.62', true],
    [[5.5, 2.6, 250, 20, 0, 10, true], '2.3760', false],
    [[2.5, 2.5, 250, 0, 0, 0], '1.50', false],
    [[2.5, 2.499, 250, 0, 0, 0], '1.50', false], // 1.4997 computed, 1.50 shown
    [[2.5, 2.47, 250, 0, 0, 0], '1.49', true],
    [[2.4998, 0, 250, 0, 0, 0], '1.4999', true],
    [[0, 0, 200, 0, 0, 0], '0.0000', true],
    [[3.7, 2.6, 0, 0, 0, 0], '3.47', false], // no Quickness: factor 1.1
    [[3.0, 0, 50, 0, 0, 3.333], '2.9001', false], // Mastery of Arms factor kept to 4 decimals
  ];
  for (const [args, time, belowFloor] of rows) {
    assert.deepEqual(calc.computeWeaponspeed(...args), { time, belowFloor }, args.join(', '));
  }
  assert.equal(calc.weaponspeedLine(3.7, 2.6, 200, 0, 0, 0),
    '<span class="resultLeft">2.21</span> seconds. <span>Caps at 1.5 seconds</span>');
  assert.equal(calc.weaponspeedLine(3.7, 2.6, 250, 20, 40, 18),
    '<span class="resultLeft">0.62</span> seconds. <span id="delveCap">Caps at 1.5 seconds</span>');
});

test('evade worked results', () => {
  const rows = [
    [[230, 150, 0, 0], '0.00%'],
    [[230, 150, 7, 0], '44.80%'],
    [[300, 250, 7, 18], '68.75%'],
    [[230, 150, 0, 18], '18.00%'],
    [[230, 150, 1, 0], '6.40%'],
    [[230, 150, 30, 0], '192.00%'], // neither the level nor the chance is capped
  ];
  for (const [args, want] of rows) assert.equal(calc.computeEvade(...args), want, args.join(', '));
  assert.equal(calc.evadeLine(230, 150, 7, 0),
    '<span class="resultLeft">44.80%</span> base chance. Actual evade gets lowered by factors like enemy weaponskill, amount of attackers, previous used style, ...');
});

test('off-hand worked results', () => {
  const rows = [
    [[20, 0], '30.60%'], [[0, 0], '17.00%'], [[50, 10], '61.00%'], [[75, 18], '86.00%'],
    [[21, 0], '31.28%'], [[-25, 0], '0.00%'], [[-30, 0], '-3.40%'],
  ];
  for (const [args, want] of rows) assert.equal(calc.computeOffhand(...args), want, args.join(', '));
  assert.equal(calc.offhandLine(20, 0), '<span class="resultLeft">30.60%</span> chance');
});

test('bow speed worked results', () => {
  const rows = [
    [[5.0, 25, 200, 0], ['3.60', '4.68', '1.80']],
    [[5.0, 0, 200, 0], ['3.60', '356.40', '1.80']],
    [[5.0, 3, 200, 0], ['3.60', '7.20', '1.80']],
    [[5.0, 50, 250, 18], ['2.54', '3.05', '1.27']],
    [[4.0, 27, 250, 18], ['2.03', '2.44', '1.01']], // 2.03 / 2 lies just below 1.015
    [[5.0, 25, 60, 0], ['5.00', '6.50', '2.50']],
    [[0, 25, 200, 0], ['0.00', '0.00', '0.00']],
  ];
  for (const [args, [normal, crit, rapid]] of rows) {
    assert.deepEqual(calc.computeBowspeed(...args), { normal, crit, rapid }, args.join(', '));
  }
  assert.deepEqual(calc.bowspeedLines(5.0, 25, 200, 0), {
    normal: '<span class="resultLeft">3.60</span>  sec - Normal shot',
    crit: '<span class="resultLeft">4.68</span>  sec - Critical shot',
    rapid: '<span class="resultLeft">1.80</span>  sec - Rapid fire',
  });
});

test('critical-shot level table', () => {
  const table = [
    [0, 0, 99], [2, 0, 99], [3, 1, 2], [5, 1, 2], [6, 2, 1.9], [11, 3, 1.8], [12, 4, 1.7],
    [17, 5, 1.6], [18, 6, 1.5], [23, 7, 1.4], [26, 8, 1.3], [27, 9, 1.2], [50, 9, 1.2],
  ];
  for (const [points, level, factor] of table) {
    assert.equal(calc.critLevel(points), level, `level at ${points}`);
    assert.equal(calc.critFactor(level), factor, `factor at ${points}`);
  }
  assert.equal(calc.critModifier(1), '2.0');
  assert.equal(calc.critLevelLine(26),
    ' Your critshot level is: <span class="resultLeft">8</span> - Speed modifier of <span class="resultLeft">1.3X</span>');
  assert.equal(calc.critLevelLine(27),
    ' Your critshot level is: <span class="resultLeft">9</span> - Speed modifier of <span class="resultLeft">1.2X</span>');
  assert.equal(calc.critLevelLine(2), ' Your critshot level is: <span class="resultLeft">0</span>');
});

test('spell damage worked results and the values it stores', () => {
  const rows = [
    [[179, 250, 11, 8, 35], 298],
    [[179, 350, 11, 18, -25], 766],
    [[179, 0, 11, 8, 35], 172], // an empty acuity field reads 0 and is used as 60
    [[100, 60, 0, 0, 0], 130],
    [[179, 400, 11, 8, 35], 365], // used as 350: 179 × 2.75 × 1.055 × 1.08 × 0.65 = 364.6
    [[-50, 250, 11, 8, 35], 0],
  ];
  for (const [args, want] of rows) assert.equal(calc.computeSpellDamage(...args).damage, want, args.join(', '));
  assert.equal(JSON.stringify(calc.computeSpellDamage(179, 250, 11, 8, 35).used),
    '{"delve":179,"acuity":250,"skillBonus":11,"mom":8,"resist":35}');
  assert.deepEqual(calc.computeSpellDamage(-5, 20, 0, 0, 0).used,
    { delve: 0, acuity: 60, skillBonus: 0, mom: 0, resist: 0 });
  assert.equal(calc.clampAcuity(NaN), 60);
  assert.deepEqual([0, 1, 8, 17, 18].map(calc.momRank), [0, 1, 4, 9, 9]);
});

test('spell damage restore takes only finite numbers, pulled into range', () => {
  const cases = [
    [{ delve: 179, acuity: 500, skillBonus: 20, mom: -4, resist: 80 },
      { delve: 179, acuity: 350, skillBonus: 11, mom: 0, resist: 75 }],
    [{ delve: -40, acuity: 10, resist: -90 }, { delve: -40, acuity: 60, resist: -25 }],
    [{ acuity: '300', resist: '35', mom: null, delve: Infinity }, {}],
    [null, {}],
    [5, {}],
    ['text', {}],
  ];
  for (const [saved, want] of cases) assert.deepEqual(calc.restoredSpellDamage(saved), want, JSON.stringify(saved));
});

test('realm-ability rank labels', () => {
  const cases = [
    [6, '2', 3], [5, '2', 3], [30, '2', 9], [0, '2', 0], [-1, '2', 0], [18, '2', 9],
    [4, null, 4], [4, '0', 4], [4, 'any', 4], [1, '2', 1], [0.9, '2', 0],
  ];
  for (const [value, step, rank] of cases) assert.equal(calc.abilityRank(value, step), rank, `${value} step ${step}`);
  const label = 'Mastery of Arms value in %';
  const once = calc.rankLabel(label, 6, '2');
  assert.equal(once, 'Mastery of Arms value in % (Trained 3/9)');
  assert.equal(calc.rankLabel(`  ${once}  `, 18, '2'), 'Mastery of Arms value in % (Trained 9/9)');
  assert.equal(calc.baseLabel('Dodger (Trained 12/9)'), 'Dodger');
});
