// Reading a log file slice by slice, and the damage-over-time series gathered in the
// same pass: the record and elapsed time equal those of the whole text, whatever
// the slices cut.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import * as lr from '../../web/src/logreader/index.js';
import { bucketSecondsFor, DamageTimeline } from '../../web/src/logreader/timeline.js';
import { clockText, bucketText } from '../../web/src/logreader/chart.js';

const pad = (n) => String(n).padStart(2, '0');
const stamp = (s) => `[${pad(Math.floor(s / 3600) % 24)}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}]`;

// A mixed log running over midnight, with characters of two and three bytes in
// UTF-8 and line endings of both kinds.
function mixedLog(count) {
  const lines = [];
  let clock = 23 * 3600 + 50 * 60;
  for (let i = 0; i < count; i++) {
    if (i % 7 === 0) clock = (clock + 1) % 86400;
    const t = stamp(clock);
    const kinds = [
      `${t} You shoot the orc and hit for ${i % 300} (-2) damage!`,
      `${t} You critically hit for an additional ${i % 50} damage!`,
      `${t} You attack the ørc with your blade and hit for ${i % 90} damage!`,
      `${t} You miss!`,
      `${t} You hit the orc for ${i % 20} extra damage!`,
      `${t} You hit the orc for ${i % 33} (-4) damage!`,
      `${t} Élodie says, "the ☃ is back"`,
      `${t} You shoot the orc with your bow!`,
    ];
    lines.push(kinds[(i * 5) % kinds.length]);
  }
  return lines.join(count % 2 ? '\r\n' : '\n');
}

const asFile = (data, name = 'chat.log') => new File([data], name);
const sums = (series) => ['bow', 'melee', 'proc'].map((k) => series[k].reduce((a, b) => a + b, 0));

test('a file read in slices gives the record and elapsed time of the whole text', async () => {
  const text = mixedLog(6000) + '\n';
  const expected = lr.parseCombatLogMixed(text);
  const minutes = lr.computeElapsedMinutesFromLog(text);
  const pasted = await lr.readCombatLogText(text);
  assert.deepEqual(pasted.result, expected);
  // Slices that cut lines, line breaks, CR LF pairs and multi-byte characters.
  for (const sliceBytes of [1, 2, 7, 1000, 65536, 1 << 22]) {
    const read = await lr.readCombatLogFile(asFile(text), null, { sliceBytes });
    assert.deepEqual(read.result, expected, `slices of ${sliceBytes}`);
    assert.equal(read.elapsedMinutes, minutes, `slices of ${sliceBytes}`);
    assert.deepEqual(read.series, pasted.series, `slices of ${sliceBytes}`);
    assert.equal(read.blank, false);
  }
});

test('texts at the edges read the same from a file', async () => {
  const shot = '[10:00:00] You shoot and hit for 5 damage!';
  const crit = '[10:00:01] You critical hit for an additional 3 damage!';
  const cases = [
    ['empty', '', true],
    ['white space only', ' \n\t\r\n ', true],
    ['no line break at the end', shot, false],
    ['critical as the very last line', `${shot}\n${crit}`, false],
    ['closing break after the critical', `${shot}\r\n${crit}\r\n`, false],
    ['lone carriage returns inside lines', `${shot}\r${crit}\n[10:05:00] x\r[11:00:00] y`, false],
    ['stamps after U+2028 count for the time', `${shot}\u2028[12:00:00] z`, false],
    ['a byte order mark is not text', `\uFEFF${shot}\n[10:00:30] You miss`, false],
    ['no timestamp at all', 'You miss\nhello', false],
  ];
  for (const [name, text, blank] of cases) {
    const pasted = text.replace(/^\uFEFF/, '');
    for (const sliceBytes of [1, 3, 1 << 20]) {
      const read = await lr.readCombatLogFile(asFile(text), null, { sliceBytes });
      assert.deepEqual(read.result, lr.parseCombatLogMixed(pasted), name);
      assert.equal(read.elapsedMinutes, lr.computeElapsedMinutesFromLog(pasted), name);
      assert.equal(read.blank, blank, name);
    }
  }
});

test('bytes that are not UTF-8 are read as Windows-1252 from the start', async () => {
  const text = '[10:00:00] Ragnhild Ståhl says, "Hé!"\n[10:00:05] You shoot Zoë and hit for 40 damage!\n[10:00:09] You miss Zoë';
  const latin1 = Buffer.from(text, 'latin1');
  assert.throws(() => new TextDecoder('utf-8', { fatal: true }).decode(latin1));
  // 0x80-0x9F are Windows' additions (the euro sign, curly quotes).
  const windows = Buffer.concat([Buffer.from([0x93]), Buffer.from(' quoted\n', 'latin1'), latin1]);
  const cases = [
    ['Latin-1', latin1, text],
    ['Windows-1252 quotes', windows, `\u201C quoted\n${text}`],
    ['UTF-8 stays UTF-8', Buffer.from(text, 'utf8'), text],
  ];
  for (const [name, bytes, decoded] of cases) {
    for (const sliceBytes of [5, 1 << 20]) {
      const read = await lr.readCombatLogFile(asFile(bytes), null, { sliceBytes });
      assert.deepEqual(read.result, lr.parseCombatLogMixed(decoded), name);
      assert.equal(read.result.bow.hits, 1, name);
      assert.equal(read.result.playerMisses, 1, name);
      assert.equal(read.elapsedMinutes, 9 / 60, name);
    }
  }
});

test('progress while a file is read: rising fractions at the chunk boundaries, then 1', async () => {
  const text = mixedLog(5000);
  const reports = [];
  await lr.readCombatLogFile(asFile(text), (p) => reports.push(p), { sliceBytes: 4096 });
  assert.equal(reports.at(-1), 1);
  const during = reports.slice(0, -1);
  assert.ok(during.length >= 5, `${during.length} reports`);
  assert.ok(during.every((p, i) => p > 0 && p <= 0.99 && (i === 0 || p >= during[i - 1])), String(during));
});

test('damage over time: every amount in the bucket of its timestamp, midnight as for the elapsed time', async () => {
  const log = [
    '[23:59:50] You shoot the orc and hit for 100 (-3) damage!',
    '[23:59:52] The orc hits you for 60 damage!',
    '[23:59:55] You attack the orc and hit for 40 damage!',
    '[00:00:10] You hit the orc for 30 extra damage!',
    '[00:00:12] You hit the orc for 7 (-1) damage!',
    '[00:00:20] You shoot the orc and hit for 200 damage!',
    '[00:00:20] You critical hit for an additional 50 damage!',
  ].join('\n');
  for (const read of [await lr.readCombatLogText(log), await lr.readCombatLogFile(asFile(log), null, { sliceBytes: 9 })]) {
    const { series, result } = read;
    assert.equal(series.origin, 23 * 3600 + 59 * 60 + 50);
    assert.equal(series.bucketSeconds, 1);
    assert.deepEqual(series.x, Array.from({ length: 31 }, (_, i) => i));
    const at = (pairs) => Array.from({ length: 31 }, (_, i) => pairs[i] ?? 0);
    assert.deepEqual(series.bow, at({ 0: 100, 30: 250 }));
    assert.deepEqual(series.melee, at({ 5: 40 }));
    assert.deepEqual(series.proc, at({ 20: 30, 22: 7 }));
    assert.deepEqual(sums(series), [result.bow.total, result.melee.total, result.proc.total]);
  }

  // A long log: 40,000 lines, a new second every seventh line, span 5,714 s. At most
  // 120 buckets: 30 s ones would need 191, so they are a minute long, 96 of them.
  const text = mixedLog(40000);
  const read = await lr.readCombatLogText(text);
  assert.equal(read.elapsedMinutes * 60, 5714);
  assert.equal(read.series.bucketSeconds, 60);
  assert.equal(read.series.x.length, 96);
  assert.deepEqual(sums(read.series), [read.result.bow.total, read.result.melee.total, read.result.proc.total]);
});

test('bucket sizes follow the span; unchecked timestamps keep their damage', () => {
  const cases = [[0, 1], [30, 1], [120, 1], [121, 2], [600, 5], [601, 10], [3600, 30], [2 * 3600, 60], [8 * 3600, 300], [86400, 900], [362439, 3600]];
  for (const [span, size] of cases) assert.equal(bucketSecondsFor(span), size, `span ${span} s`);

  // A time before the first one even after a pass over midnight (99:99:99 first).
  const timeline = new DamageTimeline();
  timeline.setOrigin(99 * 3600 + 99 * 60 + 99);
  timeline.add('bow', 12, '[00:00:00] You shoot and hit for 12 damage!');
  timeline.add('bow', 5, '[99:99:99] You shoot and hit for 5 damage!');
  const series = timeline.series(0);
  assert.deepEqual([series.bow[0], series.x.length], [17, 1]);
});

test("the chart's clock and bucket texts", () => {
  const clocks = [
    [0, true, '00:00:00'],
    [45296, true, '12:34:56'],
    [45296, false, '12:34'],
    [86399, true, '23:59:59'],
    [86410, true, '00:00:10'], // past midnight: the next day's clock
    [-10, true, '23:59:50'], // before midnight
    [2 * 86400 + 61, false, '00:01'],
  ];
  for (const [seconds, withSeconds, want] of clocks) assert.equal(clockText(seconds, withSeconds), want, `${seconds} s`);
  assert.deepEqual([1, 30, 60, 900, 3600, 7200].map(bucketText), ['1 s', '30 s', '1 min', '15 min', '1 h', '2 h']);
});

// A line of exactly `length` characters that starts with `text`.
const lineOf = (text, length) => text + 'x'.repeat(length - text.length);

test('lines longer than the cap are skipped whole and counted, from a file as from the text', async () => {
  const cap = 64 * 1024;
  const text = [
    '[09:59:00] start',
    lineOf('[10:00:00] You shoot the orc and hit for 5 damage! ', cap), // at the cap: read
    lineOf('[10:00:30] You miss ', cap + 1), // one over: skipped, no miss
    `${lineOf('[10:01:00] You attack the orc and hit for 7 damage! ', 2 << 20)}\r`, // 2 MiB with CR LF
    '[10:00:45] You shoot the orc and hit for 3 damage!',
    '[10:00:46] You critical hit for an additional 4 damage!',
    // The last line, over the cap and without a line break: its stamp does not count.
    lineOf('[11:00:00] You miss', cap + 5),
  ].join('\n');
  // 09:59:00 to 10:00:46: 106 s.
  const want = { hits: 2, total: 12, crits: 1, misses: 0, melee: 0, skipped: 3, minutes: 106 / 60 };
  const figures = (r, minutes, skipped) => ({
    hits: r.bow.hits, total: r.totalDamage, crits: r.critCount, misses: r.playerMisses, melee: r.melee.events, skipped, minutes,
  });

  const pasted = await lr.readCombatLogText(text);
  assert.deepEqual(figures(pasted.result, pasted.elapsedMinutes, pasted.skippedLines), want);
  assert.deepEqual(lr.parseCombatLogMixed(text), pasted.result);
  assert.equal(lr.computeElapsedMinutesFromLog(text), 106 / 60);
  for (const sliceBytes of [4093, 1 << 20, Infinity]) {
    const read = await lr.readCombatLogFile(asFile(text), null, { sliceBytes });
    assert.deepEqual(figures(read.result, read.elapsedMinutes, read.skippedLines), want, `slices of ${sliceBytes}`);
    assert.deepEqual(read.series, pasted.series, `slices of ${sliceBytes}`);
  }
  assert.equal(lr.skippedLinesText(want.skipped), '3 lines longer than 65,536 characters were skipped.');
  assert.equal(lr.skippedLinesText(1), '1 line longer than 65,536 characters was skipped.');

  // A skipped line of two-byte characters, cut anywhere by the slices, last in the
  // file: the file stays UTF-8 (read as Windows-1252, the shot's no-break space
  // would be "\u00C2\u00A0", no white space, and the shot would not count).
  const accented = `[10:00:00]\u00A0You shoot the orc and hit for 5 damage!\n${'\u00E9'.repeat(70000)}`;
  for (const sliceBytes of [4095, 4096, 1 << 20]) {
    const read = await lr.readCombatLogFile(asFile(accented), null, { sliceBytes });
    assert.deepEqual([read.result.bow.hits, read.skippedLines], [1, 1], `slices of ${sliceBytes}`);
  }

  // A file that is one endless line: nothing but that line, skipped, and not blank.
  const endless = await lr.readCombatLogFile(asFile(lineOf('[10:00:00] You shoot and hit for 5 damage! ', 3 << 20)), null, { sliceBytes: 65536 });
  assert.deepEqual([endless.result, endless.skippedLines, endless.blank, endless.elapsedMinutes], [lr.createScoutLogResult(), 1, false, 0]);
});

test('UTF-16 files with a byte order mark read as the text they hold', async () => {
  const text = [
    '[20:00:00] Ragnhild Ståhl says, "Hé, à moi! ☃ 𝔊"',
    '[20:00:04] You shoot Zoë Ærøskøbing and hit for 240 (-12) damage!',
    '[20:00:04] You critical hit for an additional 60 damage!',
    '[20:00:09] You attack Zoë and hit for 75 damage!',
    '[20:00:12] You miss Zoë',
  ].join('\r\n');
  const le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
  const be = Buffer.from(le).swap16(); // FE FF, then each code unit high byte first
  assert.deepEqual([...be.subarray(0, 2)], [0xfe, 0xff]);
  const expected = lr.parseCombatLogMixed(text);
  assert.equal(expected.totalDamage, 375);
  for (const [name, bytes] of [['LE', le], ['BE', be]]) {
    // Odd slices cut code units and the surrogate pair apart.
    for (const sliceBytes of [1, 3, 1 << 20]) {
      const read = await lr.readCombatLogFile(asFile(bytes), null, { sliceBytes });
      assert.deepEqual(read.result, expected, `${name}, slices of ${sliceBytes}`);
      assert.equal(read.elapsedMinutes, 12 / 60, `${name}, slices of ${sliceBytes}`);
    }
  }
});

// A source as the reader takes them: `size` announced, the bytes of `data` given.
const sourceOf = (data, size) => ({
  name: 'chat.log',
  async open() {
    return {
      size,
      async *chunks() {
        for (let at = 0; at < data.length; at += 1000) yield data.subarray(at, at + 1000);
      },
    };
  },
});

test('a file that ends before the size it had when the read began is an error, not results', async () => {
  const data = Buffer.from(mixedLog(3000));
  const reports = [];
  await assert.rejects(lr.readCombatLogSource(sourceOf(data.subarray(0, 50000), data.length), (p) => reports.push(p)), {
    name: 'LogReadError', code: 'cut-short', read: 50000, size: data.length,
  });
  assert.ok(reports.length > 0 && reports.every((p) => p < 1), 'the bar never reached its end');
  const whole = await lr.readCombatLogSource(sourceOf(data, data.length));
  assert.deepEqual(whole.result, lr.parseCombatLogMixed(data.toString()));
});

test('the host route: current bytes streamed, a body cut short, a token no longer valid', async (t) => {
  const log = Buffer.from(mixedLog(4000));
  const server = http.createServer((req, res) => {
    if (req.url === '/__host/log-file/whole') {
      res.writeHead(200, { 'Content-Length': log.length });
      res.end(log);
    } else if (req.url === '/__host/log-file/cut') {
      // The file lost its end while it was sent: fewer bytes than announced.
      res.writeHead(200, { 'Content-Length': log.length });
      res.write(log.subarray(0, 70000), () => res.destroy());
    } else {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const at = (token) => `http://127.0.0.1:${server.address().port}/__host/log-file/${token}`;

  const read = await lr.readCombatLogSource(lr.urlSource(at('whole'), 'chat.log'));
  assert.deepEqual(read.result, lr.parseCombatLogMixed(log.toString()));
  assert.equal(read.elapsedMinutes, lr.computeElapsedMinutesFromLog(log.toString()));
  await assert.rejects(lr.readCombatLogSource(lr.urlSource(at('cut'), 'chat.log')), { code: 'cut-short', size: log.length });
  await assert.rejects(lr.readCombatLogSource(lr.urlSource(at('old'), 'chat.log')), { code: 'gone' });
});

test('the host route a slice at a time: several slices add up to the one-pass figures; a file that shrinks between slices is cut short', async (t) => {
  const log = Buffer.from(mixedLog(200_000)); // several 1 MiB slices
  assert.ok(log.length > 8 << 20);
  let file = log;
  const asked = [];
  const server = http.createServer((req, res) => {
    const [, a, b] = /^bytes=(\d+)-(\d+)$/.exec(req.headers.range ?? '') ?? [];
    asked.push(req.headers.range);
    const from = Number(a);
    if (a === undefined || from >= file.length) {
      res.writeHead(416, { 'Content-Range': `bytes */${file.length}` }).end();
    } else {
      const to = Math.min(Number(b), file.length - 1);
      res.writeHead(206, { 'Content-Range': `bytes ${from}-${to}/${file.length}`, 'Content-Length': to - from + 1 });
      res.end(file.subarray(from, to + 1));
    }
    // The game's log is cut down to 5 MB once the "shrink" read has had its first slice.
    if (req.url.endsWith('/shrink') && from === 0) file = log.subarray(0, 5_000_000);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const at = (token) => `http://127.0.0.1:${server.address().port}/__host/log-file/${token}`;

  const read = await lr.readCombatLogSource(lr.urlSource(at('whole'), 'chat.log'));
  assert.deepEqual(read.result, lr.parseCombatLogMixed(log.toString()));
  assert.deepEqual(asked.slice(0, 2), ['bytes=0-1048575', 'bytes=1048576-2097151']);
  assert.equal(asked.at(-1), `bytes=${(asked.length - 1) * 1048576}-${log.length - 1}`);

  asked.length = 0;
  await assert.rejects(lr.readCombatLogSource(lr.urlSource(at('shrink'), 'chat.log')), { code: 'cut-short', read: 5_000_000, size: log.length });
  file = log;
  asked.length = 0;
  // Shrunk below the next slice's start: the host answers 416.
  const early = http.createServer((req, res) => {
    const from = Number(/^bytes=(\d+)/.exec(req.headers.range)[1]);
    if (from > 0) return res.writeHead(416, { 'Content-Range': 'bytes */100' }).end();
    res.writeHead(206, { 'Content-Range': `bytes 0-1048575/${log.length}`, 'Content-Length': 1048576 });
    res.end(log.subarray(0, 1048576));
  });
  await new Promise((resolve) => early.listen(0, '127.0.0.1', resolve));
  t.after(() => early.close());
  await assert.rejects(
    lr.readCombatLogSource(lr.urlSource(`http://127.0.0.1:${early.address().port}/__host/log-file/x`, 'chat.log')),
    { code: 'cut-short', read: 1048576, size: log.length },
  );
});

test('what the panel says of a read that did not finish', () => {
  const cut = new lr.LogReadError('cut-short', 'x', { read: 4500, size: 41_800_000 });
  const cases = [
    [new DOMException('stopped', 'AbortError'), 'chat.log', true, 'Reading stopped.'],
    [new lr.LogReadError('changed', 'x'), 'chat.log', false, 'chat.log changed after you chose it \u2014 choose it again.'],
    [new lr.LogReadError('gone', 'x'), 'evening.log', true, 'evening.log can no longer be read \u2014 choose it again.'],
    [cut, 'chat.log', true, 'chat.log was cut short while it was read (it ended after 4.5 KB of 41.8 MB) \u2014 press Read Log to read it again.'],
    [cut, 'chat.log', false, 'chat.log was cut short while it was read (it ended after 4.5 KB of 41.8 MB) \u2014 choose it again.'],
    [new TypeError('network error'), 'chat.log', false, 'chat.log could not be read \u2014 choose it again.'],
    [new Error('no'), undefined, false, 'The log could not be read.'],
  ];
  for (const [err, name, fresh, want] of cases) assert.equal(lr.readFailureText(err, name, fresh), want, want);
});

test('an aborted read stops at its next turn with the abort', async () => {
  const text = mixedLog(20000);
  for (const read of [
    (signal, onProgress) => lr.readCombatLogText(text, onProgress, { signal }),
    (signal, onProgress) => lr.readCombatLogFile(asFile(text), onProgress, { signal, sliceBytes: 4096 }),
  ]) {
    const controller = new AbortController();
    const reports = [];
    const running = read(controller.signal, (p) => {
      reports.push(p);
      if (reports.length === 2) controller.abort();
    });
    await assert.rejects(running, { name: 'AbortError' });
    assert.equal(reports.length, 2, 'no report after the abort');
  }
});

test('lines fed in pieces: the same lines as the whole text, none held back beyond the last', async () => {
  const { LineReader } = await import('../../web/src/logreader/parser.js');
  const cases = [
    ['breaks of both kinds', ['a\r\n', 'b\nc\r\n', 'd\n'], 'e'],
    ['lone carriage returns stay inside lines', ['a\rb\n', '\r\n'], 'c\r'],
    ['closing break: a last empty line', ['a\n', 'b\n'], ''],
    ['nothing but breaks', ['\n', '\n\n'], ''],
    ['no pieces at all', [], ''],
    ['one line, no break', [], 'only'],
  ];
  for (const [name, pieces, tail] of cases) {
    const text = pieces.join('') + tail;
    const expected = text.split(/\r?\n/);
    const reader = new LineReader('');
    const seen = [];
    for (const piece of pieces) {
      reader.feed(piece);
      while (reader.ready()) seen.push(reader.next());
      // What stays unread is the last line fed at most: it waits for the line after it.
      const lastLine = piece.slice(piece.lastIndexOf('\n', piece.length - 2) + 1);
      assert.ok(reader.unread() <= lastLine.length, `${name}: ${reader.unread()} characters held after ${JSON.stringify(piece)}`);
    }
    reader.finish(tail);
    for (let line = reader.next(); line !== null; line = reader.next()) seen.push(line);
    assert.deepEqual(seen, expected, name);
  }

  // A look at the next line may reach into the next piece.
  const reader = new LineReader('');
  reader.feed('[10:00:00] You shoot and hit for 5 damage!\n');
  assert.equal(reader.ready(), false, 'the line after it is not here yet');
  reader.feed('[10:00:00] You critical hit for an additional 2 damage!\n');
  assert.equal(reader.ready(), true);
  reader.next();
  assert.match(reader.peek(), /critical/);
  assert.equal(reader.ready(), false, 'the line read ahead is here, the one after it is not');
  reader.feed('[10:00:01] You miss!\n');
  assert.equal(reader.ready(), true);
});

test('slice sizes below one byte read as the default size', async () => {
  const text = mixedLog(800);
  const expected = lr.parseCombatLogMixed(text);
  for (const sliceBytes of [0, -5, Number.NaN]) {
    const read = await lr.readCombatLogFile(asFile(text), null, { sliceBytes });
    assert.deepEqual(read.result, expected, `slices of ${sliceBytes}`);
  }
});

test('a U+FEFF inside the file is text, wherever a piece starts', async () => {
  // Only the file's first bytes can be a byte order mark; here the character opens a
  // later line, which then does not start with its timestamp.
  const text = '[10:00:00] You miss\n\uFEFF[10:00:05] You shoot the orc and hit for 5 damage!\n[10:00:09] You miss';
  const expected = lr.parseCombatLogMixed(text);
  assert.equal(expected.bow.events, 0);
  for (const sliceBytes of [1, 20, 1 << 20]) {
    const read = await lr.readCombatLogFile(asFile(text), null, { sliceBytes });
    assert.deepEqual(read.result, expected, `slices of ${sliceBytes}`);
    assert.equal(read.elapsedMinutes, lr.computeElapsedMinutesFromLog(text), `slices of ${sliceBytes}`);
  }
});
