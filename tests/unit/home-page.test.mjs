// Pure parts of the home page: reading the statistics figures, the ring and the countdown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseRealmPopulationValue, populationView, countdownParts, LAUNCH_TARGET } from '../../web/src/home.js';

test('figures are read from numbers and from text with or without a percent sign', () => {
  const cases = [
    [25, 25],
    ['40%', 40],
    [' 35 ', 35],
    ['12.5%', 12.5],
    ['%7', 7],
    ['1e2', 100],
    ['3.5e-1%', 0.35],
    ['.5', 0.5],
    ['+8', 8],
    ['12abc', 12],
    ['1%%', 1], // only the first percent sign goes; the number stops before the second
    ['-5', 0],
    [-0.1, 0],
    ['abc', 0],
    ['', 0],
    [undefined, 0],
    [null, 0],
    ['Infinity', 0],
    [Number.NaN, 0],
    [{}, 0],
    [true, 0],
  ];
  for (const [input, expected] of cases) {
    assert.equal(parseRealmPopulationValue(input), expected, `reading ${JSON.stringify(input)}`);
  }
  assert.ok(Object.is(parseRealmPopulationValue('-0'), 0), 'never a negative zero');
});

test('the ring shows shares of the three figures; the legend shows them as received, up to 100 %', () => {
  const v = populationView({ Albion: 10, Hibernia: '10%', Midgard: 20, accessState: 'oNlInE' });
  assert.deepEqual([v.albion, v.hibernia, v.midgard], ['10%', '10%', '20%']);
  assert.equal(v.background, 'conic-gradient(from 0deg, #dc2626 0% 25%, #16a34a 25% 50%, #2563eb 50% 100%)');
  assert.equal(v.label, 'Realm population share: Albion 10%, Hibernia 10%, Midgard 20%');
  assert.equal(v.online, true);

  for (const data of [{}, null, 'text', { Albion: 0, Hibernia: -3 }]) {
    const empty = populationView(data);
    assert.equal(empty.background, 'rgba(255,255,255,.08)');
    assert.equal(empty.online, false);
    assert.deepEqual([empty.albion, empty.hibernia, empty.midgard], ['0%', '0%', '0%']);
  }
  assert.equal(populationView({ accessState: 'offline' }).online, false);

  // Figures past 100 % are drawn as 100 %, in the legend, the label and the ring.
  const over = populationView({ Albion: 150, Hibernia: '1e300%', Midgard: 50 });
  assert.deepEqual([over.albion, over.hibernia, over.midgard], ['100%', '100%', '50%']);
  assert.equal(over.background, 'conic-gradient(from 0deg, #dc2626 0% 40%, #16a34a 40% 80%, #2563eb 80% 100%)');
  assert.equal(over.label, 'Realm population share: Albion 100%, Hibernia 100%, Midgard 50%');
  assert.equal(populationView({ accessState: ['online'] }).online, false);
});

test('countdown parts: days unpadded, the rest two digits, zero at and after the target', () => {
  const t = Date.UTC(2026, 10, 28);
  const cases = [
    [((1 * 24 + 2) * 3600 + 3 * 60 + 4) * 1000, ['1', '02', '03', '04']],
    [((1 * 24 + 2) * 3600 + 3 * 60 + 4) * 1000 + 999, ['1', '02', '03', '04']],
    [150 * 86400 * 1000, ['150', '00', '00', '00']],
    [1200 * 86400 * 1000 + 59 * 1000, ['1200', '00', '00', '59']],
    [999, ['0', '00', '00', '00']],
    [0, ['0', '00', '00', '00']],
    [-86400 * 1000, ['0', '00', '00', '00']],
  ];
  for (const [remaining, expected] of cases) {
    const p = countdownParts(t - remaining, t);
    assert.deepEqual([p.days, p.hours, p.minutes, p.seconds], expected, `${remaining} ms before`);
  }
  const local = new Date(LAUNCH_TARGET);
  assert.deepEqual([local.getFullYear(), local.getMonth(), local.getDate(), local.getHours(), local.getMinutes()], [2026, 10, 28, 0, 0]);
});
