// The combat log parser without a page: line rules, elapsed time, chunked progress
// and hostile input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as lr from '../../web/src/logreader/index.js';

const T = '[12:00:00]';
const shot = (n, mod = ' (-103)') => `${T} You shoot the goblin with your bow and hit for ${n}${mod} damage!`;
const attack = (n) => `${T} You attack the goblin with your sword and hit for ${n} (-221) damage!`;
const crit = (extra) =>
  extra === undefined ? `${T} You critical hit!` : `${T} You critical hit for an additional ${extra} damage!`;
const da = (n) => `${T} You hit the goblin for ${n} extra damage!`;
const dd = (n) => `${T} You hit the goblin for ${n} (-34) damage!`;
const miss = `${T} You miss!`;
const noise = `${T} The goblin attacks you and hits for 50 damage!`;

// Only the fields a case names are compared; everything else must stay 0.
function expected(over) {
  const r = lr.createScoutLogResult();
  for (const [key, value] of Object.entries(over)) {
    if (typeof value === 'object') Object.assign(r[key], value);
    else r[key] = value;
  }
  return r;
}

const LINE_CASES = [
  ['empty text', [''], {}],
  ['nothing recognised', ['hello', noise, `${T} Bob says, "nice bow"`], {}],
  [
    'shot with modifier absorbs its critical line and extra',
    [shot(292), crit(50)],
    { totalDamage: 342, critCount: 1, critRate: 100, bow: { events: 1, hits: 1, total: 342, critCount: 1, critRate: 100 } },
  ],
  [
    'critical without an additional amount is a critical with extra 0',
    [shot(292), crit()],
    { totalDamage: 292, critCount: 1, critRate: 100, bow: { events: 1, hits: 1, total: 292, critCount: 1, critRate: 100 } },
  ],
  [
    '"critically hit" after a melee attack',
    [attack(319), `${T} You critically hit for an additional 10 damage!`],
    { totalDamage: 329, critCount: 1, critRate: 100, melee: { events: 1, hits: 1, total: 329, critCount: 1, critRate: 100 } },
  ],
  [
    'the absorbed critical line is not visited on its own',
    [shot(10), `${T} You critical hit for an additional 5 damage! you miss`],
    { totalDamage: 15, critCount: 1, critRate: 100, bow: { events: 1, hits: 1, total: 15, critCount: 1, critRate: 100 } },
  ],
  ['critical after a proc line is ignored', [dd(94), crit(50)], { totalDamage: 94, proc: { total: 94, dd: 94 } }],
  ['critical after another line is ignored', [noise, crit(50)], {}],
  [
    'critical after a shot without amount is ignored',
    [`${T} You shoot the goblin!`, crit(50)],
    { bow: { events: 1 } },
  ],
  [
    'miss after a shot without amount, across unrelated lines, goes to the bow',
    [`${T} You shoot the goblin!`, noise, 'chatter', miss],
    { playerMisses: 1, bow: { events: 1, misses: 1 } },
  ],
  [
    'procs leave the last action in place',
    [`${T} You attack the goblin!`, da(30), dd(12), miss],
    { playerMisses: 1, totalDamage: 42, melee: { events: 1, misses: 1 }, proc: { total: 42, da: 30, dd: 12 } },
  ],
  [
    'miss after a damaging shot counts only for the player',
    [shot(100), miss],
    { playerMisses: 1, totalDamage: 100, bow: { events: 1, hits: 1, total: 100 } },
  ],
  ['miss with no action before it', [miss], { playerMisses: 1 }],
  [
    'a miss resets the last action',
    [`${T} You shoot the goblin!`, miss, miss],
    { playerMisses: 2, bow: { events: 1, misses: 1 } },
  ],
  ['miss without timestamp', ['You miss the goblin!'], { playerMisses: 1 }],
  ['miss phrase inside another speaker\'s text, longer word', [`${T} Bob says, "you  missed me"`], { playerMisses: 1 }],
  ['miss wins over a shot on the same line', [`${T} You shoot and you miss!`], { playerMisses: 1 }],
  ['miss wins over a hit on the same line', [`${T} You hit for 50 damage! You miss`], { playerMisses: 1 }],
  ['damage-add proc', [da(30)], { totalDamage: 30, proc: { total: 30, da: 30 } }],
  ['damage-add amount after two spaces and a tab', [`${T} You hit the goblin for  30\textra  damage!`], { totalDamage: 30, proc: { total: 30, da: 30 } }],
  ['damage-add marker without an amount counts nothing', [`${T} You hit the goblin for extra damage!`], {}],
  ['direct proc with modifier', [dd(94)], { totalDamage: 94, proc: { total: 94, dd: 94 } }],
  ['direct proc without modifier', [`${T} You hit the goblin for 94 damage!`], { totalDamage: 94, proc: { total: 94, dd: 94 } }],
  ['own hit without an amount', [`${T} You hit the goblin!`], {}],
  ['shot without timestamp is ignored', [shot(50).slice(T.length + 1)], {}],
  ['shot with no white space after the bracket is ignored', [`${T}You shoot the goblin for 50 damage!`], {}],
  ['another speaker\'s shot is ignored', [`${T} Bob shoots the goblin for 50 damage!`], {}],
  [
    'letter case does not matter',
    [`${T} YOU SHOOT the goblin AND HIT FOR 40 (+3) DAMAGE!`, `${T} you CRITICALLY HIT FOR AN ADDITIONAL 2 DAMAGE!`],
    { totalDamage: 42, critCount: 1, critRate: 100, bow: { events: 1, hits: 1, total: 42, critCount: 1, critRate: 100 } },
  ],
  [
    '"hits for" phrasing and tab white space',
    [`${T}\tYou attack the goblin, which hits\tfor 7 damage!`],
    { totalDamage: 7, melee: { events: 1, hits: 1, total: 7 } },
  ],
  [
    'crit rates are not rounded',
    [shot(1), crit(1), shot(1), shot(1)],
    { totalDamage: 4, critCount: 1, critRate: (1 / 3) * 100, bow: { events: 3, hits: 3, total: 4, critCount: 1, critRate: (1 / 3) * 100 } },
  ],
  [
    'crit rate over both kinds',
    [shot(10), crit(0), attack(10)],
    {
      totalDamage: 20, critCount: 1, critRate: 50,
      bow: { events: 1, hits: 1, total: 10, critCount: 1, critRate: 100 },
      melee: { events: 1, hits: 1, total: 10 },
    },
  ],
  [
    'an amount too long to be damage is no amount; eight digits still are',
    [shot('9'.repeat(1000)), crit(5), shot(99999999), `${T} You hit the goblin for ${'7'.repeat(20)} extra damage!`],
    { totalDamage: 99999999, bow: { events: 2, hits: 1, total: 99999999 } },
  ],
  [
    'leading zeros do not make an amount too long',
    [shot('0000000000000123'), crit(`00000000000${'4'}`)],
    { totalDamage: 127, critCount: 1, critRate: 100, bow: { events: 1, hits: 1, total: 127, critCount: 1, critRate: 100 } },
  ],
  [
    'an oversized critical extra counts as none',
    [shot(10), crit('1'.repeat(30))],
    { totalDamage: 10, critCount: 1, critRate: 100, bow: { events: 1, hits: 1, total: 10, critCount: 1, critRate: 100 } },
  ],
];

test('line rules: patterns, rule order, look-ahead and last action', () => {
  for (const [name, lines, over] of LINE_CASES) {
    assert.deepEqual(lr.parseCombatLogMixed(lines.join('\n')), expected(over), name);
  }
});

test('line splitting: CRLF and LF end lines, a lone CR does not', () => {
  const cases = [
    [`${shot(10)}\r\n${crit(5)}`, 15, 1],
    [`${shot(10)}\n${crit(5)}\r\n`, 15, 1],
    [`${shot(10)}\r${crit(5)}`, 10, 0], // one line: the critical is not a line of its own
    [`${miss}\r${shot(10)}`, 0, 0],
  ];
  for (const [text, total, crits] of cases) {
    const r = lr.parseCombatLogMixed(text);
    assert.equal(r.totalDamage, total, JSON.stringify(text));
    assert.equal(r.critCount, crits, JSON.stringify(text));
  }
  assert.deepEqual(lr.parseCombatLogMixed(undefined), lr.createScoutLogResult());
  assert.deepEqual(lr.parseCombatLogMixed(null), lr.createScoutLogResult());
});

test('building blocks', () => {
  const damage = [
    ['You shoot and hit for 292 (-103) damage!', 292],
    ['You hit the goblin for 94 damage!', 94],
    ['it hits for 3 (+2) damage!', 3],
    ['You hit the goblin for 30 extra damage!', null],
    ['You critical hit for an additional 50 damage!', null],
    ['for 12 (-3)damage!', null],
    ['before 5 damage!', null], // "for" must start a word
    ['for 5 damage! and for 6 damage!', 5],
    ['', null],
  ];
  for (const [line, want] of damage) assert.equal(lr.parseDamageFromLine(line), want, line);
  const extra = [
    ['You critical hit for an additional 50 damage!', 50],
    ['You critical hit for an additional  50 damage!', 50],
    ['You critical hit for  an additional 50 damage!', 0],
    ['You critical hit!', 0],
  ];
  for (const [line, want] of extra) assert.equal(lr.parseAdditionalZ(line), want, line);

  const r = lr.createScoutLogResult();
  Object.assign(r.bow, { hits: 4, critCount: 1 });
  Object.assign(r.melee, { hits: 0, critCount: 0 });
  r.critCount = 1;
  assert.equal(lr.finalizeScoutLogResult(r), r);
  assert.deepEqual([r.bow.critRate, r.melee.critRate, r.critRate], [25, 0, 25]);
});

test('elapsed minutes between the first and last line timestamps', () => {
  const cases = [
    ['', 0],
    ['no stamps here\nnone', 0],
    ['[10:00:00] one stamp', 0],
    ['[10:00:00] a\n[10:00:00] b', 0],
    ['[23:59:00] a\n[00:01:00] b', 2],
    ['[00:00:00] a\n[99:99:99] b', (99 * 3600 + 99 * 60 + 99) / 60],
    ['[10:00:00]no space needed\nchatter\n[11:01:30]x\ntrailing', 61.5],
    ['[10:00:00] a\r[10:00:30] lone CR\r\n', 0.5],
    ['[10:00:00] a\u2028[10:01:00] line separator\u2029[10:02:00] paragraph separator', 2],
    ['[10:00:00] a\nnot at the start [10:30:00]\n [10:40:00] indented', 0],
    ['[10:00:00] a\n[10:0:00] short field\n[1a:00:00]', 0],
  ];
  for (const [text, want] of cases) assert.equal(lr.computeElapsedMinutesFromLog(text), want, JSON.stringify(text));
  assert.equal(lr.computeElapsedMinutesFromLog(undefined), 0);

  // Long texts are searched from the end in blocks of 65,536 characters: a timestamp
  // across a block edge, and one that only looks like a line start at a block edge.
  const long = [
    ['last stamp far from the end', `[10:00:00] a\n${'x'.repeat(70000)}\n[10:05:00] b\n${'y'.repeat(200000)}`, 5],
    ['stamp across the block edge', `[10:00:00] a\n${'x'.repeat(9000)}\n[10:07:00] z\n${'q'.repeat(65530)}`, 7],
    // The second block from the end starts 768 characters before it, here on a
    // bracket in the middle of a line.
    ['block starts inside a line', `[10:00:00] a\n[10:02:00] b ${'x'.repeat(900)}[10:09:00] fake${'q'.repeat(753)}`, 2],
    ['line separator at a block edge before the last stamp', `[10:00:00] a\n${'x'.repeat(1000)}\u2028[10:03:00] c${'q'.repeat(756)}`, 3],
  ];
  for (const [name, text, want] of long) assert.equal(lr.computeElapsedMinutesFromLog(text), want, name);
});

async function progressOf(text) {
  const seen = [];
  const result = await lr.parseCombatLogMixedAsync(text, (p) => seen.push(p));
  return { seen, result };
}
const lines = (n, line = noise) => Array.from({ length: n }, () => line).join('\n');

test('progress reports every 750 consumed lines, then 1', async () => {
  const cases = [
    ['749 lines', lines(749), [1]],
    ['750 lines', lines(750), [0.99, 1]],
    ['1,500 lines', lines(1500), [0.5, 0.99, 1]],
    ['1,500 lines with a closing break (1,501)', lines(1500) + '\n', [750 / 1501, 0.99, 1]],
    ['2,250 lines', lines(2250), [1 / 3, 2 / 3, 0.99, 1]],
    ['empty text', '', [1]],
    // A shot on line 749 absorbs the critical on line 750: the step ends on the boundary.
    ['step ending on 750', [lines(748), shot(1), crit(1), lines(750)].join('\n'), [0.5, 0.99, 1]],
    // A shot on line 750 absorbs line 751: the boundary is stepped over, no report.
    ['step over 750', [lines(749), shot(1), crit(1), lines(750)].join('\n'), [0.99, 1]],
  ];
  for (const [name, text, want] of cases) {
    const { seen } = await progressOf(text);
    assert.deepEqual(seen, want, name);
  }
  assert.deepEqual(await lr.parseCombatLogMixedAsync(lines(800)), lr.createScoutLogResult());
});

test('the event loop gets its turn at every boundary, reported or stepped over', async () => {
  // Counts the turns other work gets while a parse runs.
  async function turnsDuring(text) {
    let turns = 0;
    let running = true;
    const tick = () => {
      if (!running) return;
      turns++;
      setImmediate(tick);
    };
    setImmediate(tick);
    const seen = [];
    await lr.parseCombatLogMixedAsync(text, (p) => seen.push(p));
    running = false;
    return { turns, seen };
  }
  // One line, then shot and critical pairs: every step ends on an odd line count,
  // so no boundary of 750 is ever landed on.
  const pairs = [noise, ...Array.from({ length: 1500 }, () => `${shot(1)}\n${crit(1)}`)].join('\n');
  const stepped = await turnsDuring(pairs);
  assert.deepEqual(stepped.seen, [1]);
  assert.ok(stepped.turns >= 4, `${stepped.turns} turns over 3,001 lines`);

  const plain = await turnsDuring(lines(3000));
  assert.deepEqual(plain.seen, [0.25, 0.5, 0.75, 0.99, 1]);
  assert.ok(plain.turns >= 4, `${plain.turns} turns over 3,000 lines`);
});

test('the asynchronous form gives the record of the synchronous one', async () => {
  // A fixed pseudo-random mix, so criticals land on and across chunk boundaries.
  let seed = 7;
  const rand = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  const kinds = [
    () => shot(rand(500)),
    () => attack(rand(500)),
    () => crit(rand(3) ? rand(200) : undefined),
    () => da(rand(60)),
    () => dd(rand(90)),
    () => miss,
    () => `${T} You shoot the goblin!`,
    () => noise,
    () => '',
  ];
  for (const size of [1, 749, 751, 3000, 9001]) {
    const text = Array.from({ length: size }, () => kinds[rand(kinds.length)]()).join(rand(2) ? '\n' : '\r\n');
    const { seen, result } = await progressOf(text);
    assert.deepEqual(result, lr.parseCombatLogMixed(text), `${size} lines`);
    assert.equal(seen.at(-1), 1);
    assert.ok(seen.every((p, i) => i === 0 || p >= seen[i - 1]), 'progress never goes back');
  }
});

// Every count and sum a whole number in the exact range, every rate finite.
function assertSound(r, name) {
  const counts = [r.totalDamage, r.critCount, r.playerMisses, r.proc.total, r.proc.da, r.proc.dd];
  for (const b of [r.bow, r.melee]) counts.push(b.events, b.hits, b.misses, b.total, b.critCount);
  for (const n of counts) assert.ok(Number.isSafeInteger(n) && n >= 0, `${name}: ${n}`);
  for (const x of [r.critRate, r.bow.critRate, r.melee.critRate]) assert.ok(Number.isFinite(x), name);
}

test('hostile input gives a sound record', async () => {
  let seed = 99;
  const byte = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) >> 8) & 0xff;
  const garbage = Array.from({ length: 200000 }, () => String.fromCharCode(byte())).join('');
  const hugeLine = `${T} You shoot ` + 'x'.repeat(10 * 1024 * 1024) + ' for 5 damage!';
  const cases = [
    ['binary garbage', garbage],
    ['10 MB single line', hugeLine],
    ['10 MB line between short ones', `${shot(10)}\n${hugeLine}\n${crit(5)}`],
    ['100,000 digits in the damage position', Array.from({ length: 20 }, () => shot('8'.repeat(100000))).join('\n')],
    ['NUL bytes', `${shot(10)}\0\n\0${crit(5)}\0\n${miss}\0`],
    ['lone surrogates', `${shot(10)}\ud800\n\udc00${crit(5)}\n${'\udfff'.repeat(100)}`],
    ['many largest amounts', Array.from({ length: 50000 }, () => `${shot(99999999)}\n${crit(99999999)}`).join('\n')],
  ];
  for (const [name, text] of cases) {
    const r = await lr.parseCombatLogMixedAsync(text);
    assertSound(r, name);
    assert.deepEqual(r, lr.parseCombatLogMixed(text), name);
    assert.ok(Number.isFinite(lr.computeElapsedMinutesFromLog(text)), name);
  }
  // Lines that long are skipped whole: the shot's critical line is not the one after it.
  assert.equal(lr.parseCombatLogMixed(hugeLine).bow.events, 0);
  assert.equal(lr.parseCombatLogMixed(cases[2][1]).totalDamage, 10);
  assert.equal(lr.parseCombatLogMixed(cases.at(-1)[1]).totalDamage, 50000 * 2 * 99999999);
});

test('number texts of the results page: durations and shares', () => {
  const durations = [
    [0, '00:00'],
    [125, '125:00'],
    [61.5, '61:30'],
    [0.5 / 60, '00:01'], // half a second rounds upwards
    [0.49 / 60, '00:00'],
    [59.99, '59:59'], // 3599.4 s
    [60.5 / 60, '01:01'],
    [-3, '00:00'],
    [1000, '1000:00'],
  ];
  for (const [minutes, want] of durations) assert.equal(lr.formatDurationMMSS(minutes), want, String(minutes));
  const shares = [
    [1, 3, '33.3'],
    [2, 3, '66.7'],
    [3, 3, '100.0'],
    [1, 8, '12.5'],
    [5, 0, '0.0'],
    [5, undefined, '0.0'],
    [0, 7, '0.0'],
  ];
  for (const [part, whole, want] of shares) assert.equal(lr.percent(part, whole), want, `${part}/${whole}`);
});
