// A log read as it grows: the figures after every batch equal the one-pass parse of
// the lines so far, however the batches cut them; and the fights a meter shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LiveLog } from '../../web/src/logreader/live.js';
import { FightLog, fightGapFrom } from '../../web/src/logreader/fights.js';
import { readCombatLogText } from '../../web/src/logreader/stream.js';
import { LINE_CAP } from '../../web/src/logreader/parser.js';
import { LineQueue, LINES_PER_TASK, IMMEDIATE_LINES } from '../../web/src/logreader/line-queue.js';

const pad = (n) => String(n).padStart(2, '0');
const stamp = (s) => `[${pad(Math.floor(s / 3600) % 24)}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}]`;

// A seeded generator, so a failure can be run again as it was.
function random(seed) {
  let x = seed >>> 0 || 1;
  return (n) => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return (x >>> 0) % n;
  };
}

// An evening of play around midnight: fights and pauses, every kind of line the
// parser knows, lines of other speakers, lines without a timestamp, carriage returns
// inside lines, a line separator that starts a timestamp, and a line over the cap.
function evening(rand, count) {
  const lines = [];
  let clock = 23 * 3600 + 58 * 60;
  for (let i = 0; i < count; i++) {
    clock = (clock + (rand(40) === 0 ? 20 + rand(40) : rand(3))) % 86400;
    const t = stamp(clock);
    const kinds = [
      () => `${t} You shoot the troll with your bow and hit for ${1 + rand(400)} (-${rand(90)}) damage!`,
      () => `${t} You critical hit for an additional ${rand(200)} damage!`,
      () => `${t} You critically hit!`,
      () => `${t} You attack the troll and hit for ${1 + rand(200)} damage!`,
      () => `${t} You shoot the troll with your bow!`,
      () => `${t} You miss!`,
      () => `${t} You hit the troll for ${rand(40)} extra damage!`,
      () => `${t} You hit the troll for ${rand(90)} (-3) damage!`,
      () => `${t} The troll hits you for 80 damage!`,
      () => `${t} Aslaug says, "pull to the ridge"`,
      () => 'a line without a timestamp',
      () => `${t} carriage\r${stamp((clock + 1) % 86400)} return inside`,
      () => `${t} separator\u2028${stamp((clock + 2) % 86400)} after it`,
      () => '',
    ];
    lines.push(rand(900) === 0 ? `${t} You shoot ${'x'.repeat(LINE_CAP)} and hit for 5 damage!` : kinds[rand(kinds.length)]());
  }
  return lines;
}

// The one-pass figures of `lines` as a text, in the shape a snapshot has.
async function onePass(lines, gap) {
  const text = lines.length ? `${lines.join('\n')}\n` : '';
  const read = await readCombatLogText(text);
  return {
    result: read.result,
    elapsedMinutes: read.elapsedMinutes,
    series: read.series,
    fights: FightLog.from(read.fightData).fights(gap),
    skippedLines: read.skippedLines,
    lines: lines.length,
  };
}

test('the figures after every batch equal the one-pass parse of the lines so far, for random cuts', async () => {
  for (const seed of [1, 7, 2024, 99991]) {
    const rand = random(seed);
    const lines = evening(rand, 1500);
    const gap = [5, 15, 60][seed % 3];
    const live = new LiveLog();
    let at = 0;
    while (at < lines.length) {
      // Batches of one line (a critical line alone in the batch after its hit), of a
      // few and of many.
      const size = [1, 1, 2, 3, 17, 250][rand(6)];
      live.add(lines.slice(at, at + size));
      at = Math.min(lines.length, at + size);
      if (rand(4) === 0 || at === lines.length) {
        assert.deepEqual(live.snapshot(gap), await onePass(lines.slice(0, at), gap), `seed ${seed}, after ${at} lines`);
      }
    }
  }
});

test('a critical line in the next batch turns the hit shown before into a critical one', () => {
  const live = new LiveLog();
  live.add(['[21:00:00] You shoot the troll with your bow and hit for 292 (-103) damage!']);
  const before = live.snapshot(15);
  assert.deepEqual([before.result.bow.hits, before.result.bow.total, before.result.critCount], [1, 292, 0]);
  live.add(['[21:00:00] You critical hit for an additional 50 damage!', '[21:00:01] You miss!']);
  const after = live.snapshot(15);
  assert.deepEqual(
    [after.result.bow.hits, after.result.bow.total, after.result.critCount, after.result.bow.critRate, after.result.playerMisses, after.result.bow.misses],
    [1, 342, 1, 100, 1, 0],
  );
  // A miss after a shot without damage, sent alone, still counts for the bow.
  live.add(['[21:00:02] You shoot the troll with your bow!']);
  live.add(['[21:00:03] You miss!']);
  assert.deepEqual([live.snapshot(15).result.bow.misses, live.snapshot(15).lines], [1, 5]);
});

test('fights: split where the log shows the gap without damage, midnight crossed, the current one first', () => {
  const lines = [
    '[23:59:40] You shoot the troll with your bow and hit for 100 damage!',
    '[23:59:45] You critical hit for an additional 20 damage!', // absorbed: 120 for the shot
    '[23:59:45] You hit the troll for 5 extra damage!',
    '[23:59:50] You attack the troll and hit for 30 damage!',
    '[00:00:04] The troll dies.', // 14 s after the last damage: still the same fight
    '[00:00:05] You hit the wolf for 40 (-2) damage!', // 15 s: a new fight
    '[00:00:05] You shoot the wolf with your bow and hit for 60 damage!',
    '[00:00:30] Aslaug says, "next"', // 25 s on: the second fight has ended
  ];
  const live = new LiveLog();
  live.add(lines);
  assert.deepEqual(live.snapshot(15).fights, [
    { start: 86405, duration: 0, damage: 100, dps: null, bow: 60, melee: 0, proc: 40, hits: 1, crits: 0, critRate: 0, ended: true },
    { start: 86380, duration: 10, damage: 155, dps: 15.5, bow: 120, melee: 30, proc: 5, hits: 2, crits: 1, critRate: 50, ended: true },
  ]);
  // A wider gap makes them one fight, still going on by the log's clock.
  const wide = live.snapshot(30).fights;
  assert.deepEqual(wide.map((f) => [f.start % 86400, f.duration, f.damage, f.ended]), [[86380, 25, 255, false]]);
});

test('the meter\'s current fight: recent damage per second over the last 10 s of log time, kept once the fight ends', () => {
  const at = (s, text) => `${stamp(20 * 3600 + s)} ${text}`;
  const shot = (s, n) => at(s, `You shoot the troll with your bow and hit for ${n} damage!`);
  // 100 a second from 0 to 20 s of log time (21 shots), then quiet.
  const fight = Array.from({ length: 21 }, (_, i) => shot(i, 100));
  const cases = [
    // lines after the fight's shots, gap, expected [damage, duration, dps, recent, ended, critRate]
    { name: 'running, looked at on its last shot', after: [], gap: 15, want: [2100, 20, 105, 100, false, 0] },
    // Five quiet seconds: the last 10 s hold 5 shots.
    { name: 'running, five quiet seconds on', after: [at(25, 'The troll flees.')], gap: 15, want: [2100, 20, 105, 50, false, 0] },
    // Ended: the figure it finished with stays.
    { name: 'ended', after: [at(40, 'The troll dies.')], gap: 15, want: [2100, 20, 105, 100, true, 0] },
    // Younger than 10 s: over the time it has lasted (shots at 0..4 over 4 s).
    { name: 'young', take: 5, after: [], gap: 15, want: [500, 4, 125, 125, false, 0] },
    { name: 'one shot', take: 1, after: [], gap: 15, want: [100, 0, null, null, false, 0] },
  ];
  for (const { name, take = 21, after, gap, want } of cases) {
    const live = new LiveLog();
    live.add([...fight.slice(0, take), ...after]);
    const { fight: f, recent } = live.current(gap);
    assert.deepEqual([f.damage, f.duration, f.dps, recent, f.ended, f.critRate], want, name);
  }
  // The last shot held back for a possible critical line counts at once, and turns
  // critical when that line comes in the next batch.
  const live = new LiveLog();
  live.add([shot(0, 100), shot(1, 100)]);
  assert.deepEqual([live.current(15).fight.damage, live.current(15).fight.critRate], [200, 0]);
  live.add([at(1, 'You critical hit for an additional 50 damage!')]);
  assert.deepEqual([live.current(15).fight.damage, live.current(15).fight.critRate, live.current(15).recent], [250, 50, 250]);
  assert.equal(new LiveLog().current(15).fight, null);
});

test('the fight gap field takes whole seconds from 5 to 120', () => {
  const cases = [['15', 15], [' 5 ', 5], ['120', 120], ['4', null], ['121', null], ['7.5', null], ['', null], ['ten', null], [60, 60]];
  for (const [typed, gap] of cases) assert.equal(fightGapFrom(typed), gap, JSON.stringify(typed));
});

test('appended bytes cut anywhere become the lines of the text: UTF-8, Windows-1252 per slice, UTF-16, an over-long line', async () => {
  const { ByteLines, sniff } = await import('../../web/src/logreader/lines.js');
  const split = (bytes, cuts, cap) => {
    const s = sniff(bytes);
    const lines = new ByteLines(s.encoding, cap ? { cap } : {});
    const out = [];
    let at = s.skip;
    for (const cut of [...cuts, bytes.length]) {
      if (cut <= at) continue;
      out.push(...lines.push(bytes.subarray(at, cut)));
      at = cut;
    }
    return { out, skipped: lines.takeSkipped(), encoding: lines.encoding };
  };
  const text = '[10:00:00] Zoë ☃ says hi\r\n[10:00:01] x\ry\n\n[10:00:02] unfinished';
  const lines = ['[10:00:00] Zoë ☃ says hi', '[10:00:01] x\ry', ''];
  const utf16le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
  const cases = [
    ['UTF-8', Buffer.from(text, 'utf8'), lines],
    ['UTF-8 with its mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, 'utf8')]), lines],
    ['UTF-16 LE', utf16le, lines],
    ['UTF-16 BE', Buffer.from(utf16le).swap16(), lines],
    // (Node's decoder reads 0x80-0x9F as Latin-1; a browser's as Windows-1252.)
    ['Windows-1252', Buffer.from('[10:00:00] St\xe5hl says \xe0 bient\xf4t\n', 'latin1'), ['[10:00:00] Ståhl says à bientôt']],
  ];
  for (const [name, bytes, expected] of cases) {
    const u8 = new Uint8Array(bytes);
    assert.deepEqual(split(u8, []).out, expected, name);
    for (let cut = 1; cut < u8.length; cut++) assert.deepEqual(split(u8, [cut, cut + 1]).out, expected, `${name}, cut at ${cut}`);
  }
  // The fallback is decided per slice and then kept.
  const mixed = new ByteLines('utf-8');
  const got = [...mixed.push(Buffer.from('caf\xc3\xa9\n', 'latin1')), ...mixed.push(Buffer.from('\xe9t\xe9\n', 'latin1')), ...mixed.push(Buffer.from('caf\xc3\xa9\n', 'latin1'))];
  assert.deepEqual([got, mixed.encoding], [['café', 'été', 'cafÃ©'], 'windows-1252']);
  // A line still open past what any line within the cap can take, fed in pieces:
  // never gathered, given out empty and counted.
  const long = split(new Uint8Array(Buffer.from(`a\n${'x'.repeat(400)}\nb\n`)), [10, 100, 200, 300, 350], 100);
  assert.deepEqual([long.out, long.skipped], [['a', '', 'b'], 1]);
});

test('the line queue counts a few lines at once and a burst a slice a task, in order', async () => {
  const added = [];
  let slices = 0;
  const queue = new LineQueue({ add: (lines) => added.push(...lines) }, () => slices++);
  const few = Array.from({ length: IMMEDIATE_LINES }, (_, i) => `few ${i}`);
  queue.push(few);
  assert.equal(added.length, few.length, 'counted in the call that brought them');
  // A burst's batches: none counted in the call that brings it, and no task counts
  // more than a slice.
  const burst = Array.from({ length: 5 * LINES_PER_TASK + 17 }, (_, i) => `burst ${i}`);
  queue.push(burst.slice(0, IMMEDIATE_LINES + 1));
  queue.push(burst.slice(IMMEDIATE_LINES + 1));
  queue.push(['after']);
  assert.equal(added.length, few.length);
  assert.equal(queue.pending, true);
  const perTask = [];
  while (queue.pending) {
    const before = added.length;
    await new Promise((resolve) => setTimeout(resolve, 0));
    perTask.push(added.length - before);
  }
  assert.ok(Math.max(...perTask) <= LINES_PER_TASK, `at most a slice a task: ${perTask}`);
  assert.deepEqual(added, [...few, ...burst, 'after']);
  assert.ok(slices >= Math.ceil((burst.length + 1) / LINES_PER_TASK) + 1);
});
