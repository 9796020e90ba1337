// The log reader with the chat.log file itself: opened through the chooser or
// dropped on the input panel, read in slices with the progress bar, Latin-1 and
// UTF-16 logs, Clear, Cancel, a file that changes after it was chosen or while it
// is read, and the damage-over-time chart.
/* global barLabels, computeElapsedMinutesFromLog, damageChartData, lastOpenedFile, lrLogs, opfsLog, parseCombatLogMixed, readTrace, renderLogResultsMixed -- globals of the page, read by the functions this file runs there */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();
// Most tests choose the file through the page's file input, as in a browser without
// the File System Access API; the tests of that API give the page a real handle.
const withoutFileSystemAccess = () => {
  window.showOpenFilePicker = undefined;
};
const open = async (opts = {}) => (await env.page('index.html#logreader', { initScript: withoutFileSystemAccess, ...opts })).page;

const pad = (n) => String(n).padStart(2, '0');
const stamp = (s) => `[${pad(Math.floor(s / 3600) % 24)}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}]`;

// A fight log of `count` lines from `start` seconds, one second every third line.
function fightLog(count, start = 21 * 3600) {
  const lines = [];
  for (let i = 0; i < count; i++) {
    const t = stamp((start + Math.floor(i / 3)) % 86400);
    const kinds = [
      `${t} You shoot the troll with your bow and hit for ${100 + ((i * 37) % 300)} (-3) damage!`,
      `${t} You critical hit for an additional ${(i * 11) % 90} damage!`,
      `${t} You attack the troll and hit for ${50 + ((i * 13) % 100)} damage!`,
      `${t} You hit the troll for ${(i * 3) % 40} extra damage!`,
      `${t} You miss!`,
      `${t} The troll hits you for 80 damage!`,
      `${t} @@Aslaug says, "pull to the ridge"`,
    ];
    lines.push(kinds[(i * 5) % kinds.length]);
  }
  return lines.join('\n');
}

// What the page shows after a read: the message or the figures, and the chart's data.
const shown = (page) =>
  page.evaluate(() => {
    const el = document.getElementById('lrResults');
    const part = (s) => el.querySelector(s)?.outerHTML ?? null;
    return {
      message: el.querySelector('.lr-empty')?.textContent ?? null,
      summary: part('.lr-summary-list'),
      breakdown: part('.lr-breakdown'),
      chart: damageChartData(el),
    };
  });

const idle = (page) => page.waitForFunction(() => !document.getElementById('lrRunBtn').disabled);

// What the panel says beside the results, or null when it says nothing.
const notice = (page) => page.evaluate(() => {
  const el = document.getElementById('lrNotice');
  return el.hidden ? null : el.textContent;
});

async function readPasted(page, text) {
  await page.locator('#lrLogs').evaluate((el, t) => {
    el.value = t;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
  await page.click('#lrRunBtn');
  await idle(page);
  return shown(page);
}

async function chooseFile(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#lrOpenBtn')]);
  assert.equal(chooser.isMultiple(), false);
  await chooser.setFiles(file);
}

// Drops a file made in the page from the given bytes on an element, as a file
// manager's drag would.
async function dropFile(page, selector, name, bytes) {
  await page.evaluate(
    ({ selector, name, bytes }) => {
      const target = document.querySelector(selector);
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], name, { type: 'text/plain' }));
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
      }
    },
    { selector, name, bytes: [...bytes] },
  );
}

async function readFile(page) {
  await page.click('#lrRunBtn');
  await idle(page);
  return shown(page);
}

test('a file opened or dropped reads as its text pasted; Clear and typing put it aside', async () => {
  const page = await open();
  const text = `${fightLog(3000)}\r\n`;
  const pasted = await readPasted(page, text);
  assert.ok(pasted.summary && pasted.breakdown && pasted.chart);

  // The button beside Read Log, its icon drawn (not the icon font's empty box).
  const button = await page.evaluate(() => {
    const btn = document.getElementById('lrOpenBtn');
    return [btn.textContent.trim(), btn.previousElementSibling.id, document.getElementById('lrFileInput').accept];
  });
  assert.deepEqual(button, ['Open chat.log', 'lrRunBtn', '.log,.txt,text/plain']);
  const icon = page.locator('#lrOpenBtn .fa-folder-open');
  const drawn = await icon.screenshot();
  await icon.evaluate((e) => (e.style.color = 'transparent'));
  assert.notDeepEqual(await icon.screenshot(), drawn, 'the folder icon paints');
  await icon.evaluate((e) => (e.style.color = ''));

  await chooseFile(page, { name: 'chat.log', mimeType: 'text/plain', buffer: Buffer.from(text) });
  assert.deepEqual(
    await page.evaluate(() => [document.getElementById('lrFileInfo').textContent, document.getElementById('lrFileInfo').hidden, lrLogs.value]),
    [`chat.log — ${(Buffer.byteLength(text) / 1000).toFixed(1)} KB, ready`, false, ''],
  );
  // The results wait for Read Log.
  assert.deepEqual(await shown(page), pasted);
  await page.click('#lrClearBtn');
  assert.deepEqual(await shown(page), { message: 'Paste logs and click Read Log.', summary: null, breakdown: null, chart: null });
  assert.equal(await page.isHidden('#lrFileInfo'), true);
  await page.click('#lrRunBtn');
  assert.equal((await shown(page)).message, 'No logs detected.', 'Clear forgot the file');

  // With no results shown, the results pane says the chosen file is ready (its name
  // as text), and goes back to its resting message when typing puts the file aside.
  await chooseFile(page, { name: '<i>old</i>.log', mimeType: 'text/plain', buffer: Buffer.from(text) });
  assert.equal((await shown(page)).message, '<i>old</i>.log is ready \u2014 click Read Log.');
  assert.equal(await page.locator('#lrResults i').count(), 0);
  await page.fill('#lrLogs', 'x');
  assert.equal((await shown(page)).message, 'Paste logs and click Read Log.');
  await page.fill('#lrLogs', '');

  await chooseFile(page, { name: 'chat.log', mimeType: 'text/plain', buffer: Buffer.from(text) });
  assert.equal((await shown(page)).message, 'chat.log is ready \u2014 click Read Log.');
  assert.deepEqual(await readFile(page), pasted);
  await page.click('#lrClearBtn');

  // In a browser a drop works, and the panel says so.
  assert.equal(await page.isVisible('.lr-drop-hint'), true);
  await dropFile(page, '#lrLogs', 'evening chat.log', Buffer.from(text));
  assert.equal(await page.textContent('#lrFileInfo'), `evening chat.log — ${(Buffer.byteLength(text) / 1000).toFixed(1)} KB, ready`);
  assert.deepEqual(await readFile(page), pasted);

  // Typing a log of one's own puts the file aside: that text is read.
  await page.fill('#lrLogs', '[10:00:00] You shoot the troll and hit for 7 damage!');
  assert.equal(await page.isHidden('#lrFileInfo'), true);
  const typed = await readFile(page);
  assert.match(typed.summary, />7</);

  // A file that holds nothing but white space reads like blank text; one with
  // nothing recognised gets that message. A name is shown as text, never as markup.
  for (const [content, message] of [[' \r\n\t\n', 'No logs detected.'], ['hello\nworld', 'Log format not recognized (yet).']]) {
    await chooseFile(page, { name: '<b>odd</b>.log', mimeType: 'text/plain', buffer: Buffer.from(content) });
    assert.equal(await page.textContent('#lrFileInfo'), `<b>odd</b>.log — ${Buffer.byteLength(content)} bytes, ready`);
    assert.deepEqual(await readFile(page), { message, summary: null, breakdown: null, chart: null });
  }
  assert.deepEqual(page.pageErrors, []);
});

test('Latin-1, UTF-8 and UTF-16 files read as the text they hold', async () => {
  const page = await open();
  const text = [
    '[20:00:00] Ragnhild Ståhl says, "Hé, à moi!"',
    '[20:00:04] You shoot Zoë Ærøskøbing and hit for 240 (-12) damage!',
    '[20:00:04] You critical hit for an additional 60 damage!',
    '[20:00:09] You attack Zoë Ærøskøbing and hit for 75 damage!',
    '[20:00:12] You miss Zoë',
  ].join('\r\n');
  const pasted = await readPasted(page, text);
  assert.match(pasted.summary, />375</);
  const utf16le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
  const files = [
    ['latin1.log', Buffer.from(text, 'latin1')],
    ['utf8.log', Buffer.from(text, 'utf8')],
    ['utf16le.log', utf16le],
    ['utf16be.log', Buffer.from(utf16le).swap16()],
  ];
  for (const [name, buffer] of files) {
    await chooseFile(page, { name, mimeType: 'text/plain', buffer });
    assert.deepEqual(await readFile(page), pasted, name);
  }
  assert.deepEqual(page.pageErrors, []);
});

test('the chart: series sums equal the totals, buckets follow the timestamps across midnight, values under the pointer', async () => {
  const page = await open({ viewport: { width: 1500, height: 1100 } });
  const log = [
    '[23:59:50] You shoot the orc and hit for 100 (-3) damage!',
    '[23:59:55] You attack the orc and hit for 40 damage!',
    '[23:59:58] The orc hits you for 60 damage!',
    '[00:00:10] You hit the orc for 30 extra damage!',
    '[00:00:20] You shoot the orc and hit for 200 damage!',
    '[00:00:20] You critical hit for an additional 50 damage!',
  ].join('\n');
  const at = (pairs) => Array.from({ length: 31 }, (_, i) => pairs[i] ?? 0);
  const expected = {
    origin: 86390,
    bucketSeconds: 1,
    x: Array.from({ length: 31 }, (_, i) => i),
    bow: at({ 0: 100, 30: 250 }),
    melee: at({ 5: 40 }),
    proc: at({ 20: 30 }),
  };
  const pasted = await readPasted(page, log);
  assert.deepEqual(pasted.chart, expected);
  await chooseFile(page, { name: 'chat.log', mimeType: 'text/plain', buffer: Buffer.from(log) });
  assert.deepEqual((await readFile(page)).chart, expected);

  // An evening: minute buckets whose sums are the totals of the breakdown.
  const evening = await readPasted(page, fightLog(21000, 19 * 3600));
  const chart = evening.chart;
  assert.equal(chart.bucketSeconds, 60);
  const totals = await page.evaluate(() =>
    [...document.querySelectorAll('.lr-breakdown-value')].filter((_, i) => i % 4 === 0).map((v) => Number(v.textContent)),
  );
  const sum = (xs) => xs.reduce((a, b) => a + b, 0);
  const summary = await page.evaluate(() => [...document.querySelectorAll('.lr-stat-row')].map((r) => r.textContent));
  const procTotal = Number(/Proc Damage.*?(\d+)/.exec(summary.find((r) => r.startsWith('Proc Damage')))[1]);
  assert.deepEqual([sum(chart.bow), sum(chart.melee), sum(chart.proc)], [...totals, procTotal]);

  // The drawn chart: title, a canvas with ink, and the legend naming the values
  // under the pointer.
  const box = await page.locator('.lr-chart .u-over').boundingBox();
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
  await page.waitForFunction(() => /\d\d:\d\d:\d\d/.test(document.querySelector('.lr-chart .u-legend .u-series .u-value')?.textContent));
  const facts = await page.evaluate(() => {
    const chart = document.querySelector('.lr-chart');
    const canvas = chart.querySelector('canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i]) ink++;
    return {
      title: chart.querySelector('.lr-chart-title').textContent,
      note: chart.querySelector('.lr-chart-note').textContent,
      ink: ink / (pixels.length / 4),
      legend: [...chart.querySelectorAll('.u-legend .u-series')].map((s) => [s.querySelector('.u-label').textContent, s.querySelector('.u-value').textContent]),
      width: [chart.querySelector('.uplot').getBoundingClientRect().width, chart.getBoundingClientRect().width],
    };
  });
  assert.equal(facts.title, 'Damage over time');
  assert.equal(facts.note, "Damage per 1 min, from the log's first timestamp");
  assert.ok(facts.ink > 0.05, `ink ${facts.ink}`);
  assert.deepEqual(facts.legend.map(([label]) => label), ['Time', 'Bow', 'Melee', 'Procs']);
  const [time, bow] = facts.legend;
  const minute = Math.round((Number(time[1].slice(0, 2)) * 3600 + Number(time[1].slice(3, 5)) * 60 - 19 * 3600) / 60);
  assert.equal(bow[1], String(chart.bow[minute]), `bow value at ${time[1]}`);
  assert.ok(facts.width[0] <= facts.width[1] && facts.width[0] > facts.width[1] * 0.8, String(facts.width));
  assert.deepEqual(page.pageErrors, []);
});

test('without its chart script the figures still come; the next read fetches it again and draws the chart', async () => {
  const page = await open();
  await page.route('**/logreader-chart.js', (route) => route.abort('failed'));
  const log = fightLog(300);
  const first = await readPasted(page, log);
  assert.ok(first.summary && first.breakdown, 'the figures are shown');
  assert.equal(first.chart, null);
  assert.equal(await page.locator('.lr-chart').count(), 0);
  const reported = page.consoleMessages.filter((m) => m.type === 'error' && m.text.startsWith('Could not draw the damage chart:'));
  assert.equal(reported.length, 1);
  assert.match(reported[0].text, /could not load logreader-chart\.js/);

  await page.unroute('**/logreader-chart.js');
  const second = await readPasted(page, log);
  assert.equal(second.summary, first.summary);
  assert.equal(second.breakdown, first.breakdown);
  assert.ok(second.chart && second.chart.bow.some((v) => v > 0), 'the chart has its data');
  assert.equal(await page.locator('.lr-chart canvas').count(), 1);
  assert.deepEqual(page.pageErrors, []);
});

test('a 50 MB file: the bar advances and the page answers input while it is read', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'chat.log');
  const block = Buffer.from(`${fightLog(21000)}\n`);
  const out = fs.openSync(file, 'w');
  let size = 0;
  while (size < 50e6) size += fs.writeSync(out, block);
  fs.closeSync(out);

  const page = await open();
  // The opened file, kept for comparing with its text parsed in one pass.
  await page.evaluate(() => document.addEventListener('change', (e) => (window.lastOpenedFile = e.target.files[0]), true));
  await chooseFile(page, file);
  assert.equal(await page.textContent('#lrFileInfo'), `chat.log — ${(size / 1e6).toFixed(1)} MB, ready`);

  // Keys pressed during the read are handled during the read: the bar goes on
  // moving after each was handled.
  await page.evaluate(() => {
    const label = document.getElementById('lrProgressLabel');
    window.readTrace = { labels: [], keys: [] };
    new MutationObserver(() => readTrace.labels.push(label.textContent)).observe(label, { childList: true });
    document.addEventListener('keydown', (e) => readTrace.keys.push({ key: e.key, labelsSoFar: readTrace.labels.length }));
  });
  await page.click('#lrRunBtn');
  const keys = ['a', 'b', 'c'];
  for (const [i, key] of keys.entries()) {
    await page.waitForFunction((n) => readTrace.labels.length > n && !document.querySelector('.lr-progress').hidden, 2 + i * 15);
    await page.keyboard.press(key);
  }
  await idle(page);
  const trace = await page.evaluate(() => readTrace);
  assert.deepEqual(trace.keys.map((k) => k.key), keys);
  const finalAt = trace.labels.indexOf('100%');
  for (const key of trace.keys) assert.ok(key.labelsSoFar < finalAt, `key ${key.key} handled before the read ended`);
  const figures = trace.labels.slice(0, finalAt + 1).map((l) => parseInt(l, 10));
  assert.ok(figures.every((p, i) => i === 0 || p > figures[i - 1]), 'the bar only moves forward');
  assert.ok(figures.length > 80, `${figures.length} steps of the bar`);

  // The results equal those of the same text parsed in one pass.
  const same = await page.evaluate(async () => {
    const el = document.getElementById('lrResults');
    const text = await lastOpenedFile.text();
    const probe = document.createElement('div');
    renderLogResultsMixed(probe, parseCombatLogMixed(text), computeElapsedMinutesFromLog(text));
    return probe.querySelector('.lr-summary-list').outerHTML === el.querySelector('.lr-summary-list').outerHTML &&
      probe.querySelector('.lr-breakdown').outerHTML === el.querySelector('.lr-breakdown').outerHTML;
  });
  assert.equal(same, true);
  assert.deepEqual(page.pageErrors, []);
});

test('the file is read in the worker, or on the page when no worker starts; a failed read keeps the results', async (t) => {
  const text = `${fightLog(3000)}\r\n`;
  const appended = '[23:00:00] You miss!\n';
  const page = await open();
  const workers = [];
  page.on('worker', (w) => workers.push(new URL(w.url()).pathname));
  const grown = await readPasted(page, text + appended);
  const pasted = await readPasted(page, text);
  await chooseFile(page, { name: 'chat.log', mimeType: 'text/plain', buffer: Buffer.from(text) });
  assert.deepEqual(await readFile(page), pasted);
  assert.deepEqual(workers, ['/logreader-worker.js']);

  // The worker's script refused: the page reads the file itself, to the same results.
  const { context, page: alone } = await env.page('index.html#logreader', { initScript: withoutFileSystemAccess });
  await context.route('**/logreader-worker.js', (route) => route.abort());
  await chooseFile(alone, { name: 'chat.log', mimeType: 'text/plain', buffer: Buffer.from(text) });
  assert.deepEqual(await readFile(alone), pasted);
  assert.ok(alone.consoleMessages.some((m) => m.type === 'warning' && m.text.startsWith('The log is read on the page')));

  // A file the game wrote to after it was chosen in the page cannot be read any more:
  // the panel says so and how to go on, the earlier results stay, the bar goes away
  // and the buttons work again. So in the worker and on the page.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-log-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'chat.log');
  for (const p of [page, alone]) {
    fs.writeFileSync(file, text);
    await chooseFile(p, file);
    fs.appendFileSync(file, appended);
    await p.click('#lrRunBtn');
    await idle(p);
    assert.deepEqual(await shown(p), pasted);
    assert.deepEqual(await notice(p), 'chat.log changed after you chose it \u2014 choose it again.');
    assert.equal(await p.isHidden('.lr-progress'), true);
    assert.ok(p.consoleMessages.some((m) => m.type === 'error' && m.text.startsWith('Could not read the log')));
    // Chosen again, it reads as it is now, and the notice goes.
    await chooseFile(p, file);
    assert.equal(await notice(p), null);
    assert.deepEqual(await readFile(p), grown);
  }
  assert.deepEqual([...page.pageErrors, ...alone.pageErrors], []);
});

test('a line longer than 65,536 characters is skipped, from a file as from pasted text, and the results say so', async () => {
  const page = await open();
  const text = [fightLog(300), `[21:30:00] You shoot the troll and hit for 5 damage! ${'x'.repeat(70000)}`, fightLog(30, 22 * 3600)].join('\n');
  const pasted = await readPasted(page, text);
  const note = () => page.evaluate(() => document.querySelector('#lrResults .lr-skipped-note')?.textContent ?? null);
  assert.equal(await note(), '1 line longer than 65,536 characters was skipped.');
  await chooseFile(page, { name: 'chat.log', mimeType: 'text/plain', buffer: Buffer.from(text) });
  assert.deepEqual(await readFile(page), pasted);
  assert.equal(await note(), '1 line longer than 65,536 characters was skipped.');
  // Without such a line, no note.
  await readPasted(page, fightLog(300));
  assert.equal(await note(), null);
  assert.deepEqual(page.pageErrors, []);
});

// A real file in the page's origin-private file system, and the page's file picker
// answering with its handle: the operating system's dialog cannot be driven here,
// the handle and the file behind it are the browser's own.
async function useOpfsFile(page, blocks) {
  await page.evaluate(async (blocks) => {
    const root = await navigator.storage.getDirectory();
    window.opfsLog = await root.getFileHandle('chat.log', { create: true });
    const out = await opfsLog.createWritable();
    for (const [text, times] of blocks) for (let i = 0; i < times; i++) await out.write(text);
    await out.close();
    window.showOpenFilePicker = async () => [opfsLog];
  }, blocks);
  await page.click('#lrOpenBtn');
  await page.waitForFunction(() => !document.getElementById('lrFileInfo').hidden);
}

// Once the bar shows `percent`, the game (here the page) writes to the file: it
// appends `text`, or with `keep` false leaves only `text` in it. Resolves, once the
// file is written, to whether the read was still running then.
const writeDuringRead = (page, percent, text, keep) =>
  page.evaluate(
    ({ percent, text, keep }) =>
      new Promise((resolve, reject) => {
        const label = document.getElementById('lrProgressLabel');
        window.barLabels = [];
        const watch = new MutationObserver(async () => {
          barLabels.push(label.textContent);
          if (parseInt(label.textContent, 10) < percent || watch.done) return;
          watch.done = true;
          try {
            const out = await opfsLog.createWritable({ keepExistingData: keep });
            if (keep) await out.seek((await opfsLog.getFile()).size);
            await out.write(text);
            await out.close();
            resolve(document.getElementById('lrRunBtn').disabled);
          } catch (err) {
            reject(err);
          }
        });
        watch.observe(label, { childList: true });
        document.getElementById('lrRunBtn').click();
      }),
    { percent, text, keep },
  );

test('with file system access the chosen file is read as it is at each read, also while the game writes to it', async () => {
  const page = (await env.page('index.html#logreader')).page;
  const block = `${fightLog(21000)}\n`;
  const appended = '[23:00:00] You miss!\n';
  const once = await readPasted(page, block);
  const grown = await readPasted(page, block + appended);

  await useOpfsFile(page, [[block, 1]]);
  assert.equal(await page.textContent('#lrFileInfo'), `chat.log — ${(Buffer.byteLength(block) / 1e6).toFixed(1)} MB, ready`);
  assert.deepEqual(await readFile(page), once);
  // Written to after it was chosen: the next read reads what is there now.
  await page.evaluate(async (text) => {
    const out = await opfsLog.createWritable({ keepExistingData: true });
    await out.seek((await opfsLog.getFile()).size);
    await out.write(text);
    await out.close();
  }, appended);
  assert.deepEqual(await readFile(page), grown);

  // Appended to while it is read: the read goes on to the end the file had when it
  // began, as the text of that moment.
  await useOpfsFile(page, [[block, 40]]);
  assert.equal(await writeDuringRead(page, 5, appended, true), true, 'appended while the read ran');
  await idle(page);
  assert.equal(await notice(page), null);
  const same = await page.evaluate(async (block) => {
    const text = block.repeat(40);
    const el = document.getElementById('lrResults');
    const probe = document.createElement('div');
    renderLogResultsMixed(probe, parseCombatLogMixed(text), computeElapsedMinutesFromLog(text));
    const now = await (await opfsLog.getFile()).text();
    return [
      probe.querySelector('.lr-summary-list').outerHTML === el.querySelector('.lr-summary-list').outerHTML,
      probe.querySelector('.lr-breakdown').outerHTML === el.querySelector('.lr-breakdown').outerHTML,
      now === text + '[23:00:00] You miss!\n',
    ];
  }, block);
  assert.deepEqual(same, [true, true, true]);
  assert.deepEqual(page.pageErrors, []);
});

test('a file cut short while it is read: the panel says so, the bar never reaches 100 % and the results from before stay', async () => {
  const page = (await env.page('index.html#logreader')).page;
  const block = `${fightLog(21000)}\n`;
  const short = fightLog(90);
  const before = await readPasted(page, short);

  await useOpfsFile(page, [[block, 40]]);
  assert.equal(await writeDuringRead(page, 5, short, false), true, 'cut while the read ran');
  await idle(page);
  assert.deepEqual(await shown(page), before);
  // The file now ends after the short log: that far it goes, of the size it had.
  const kb = (Buffer.byteLength(short) / 1e3).toFixed(1);
  const mb = ((Buffer.byteLength(block) * 40) / 1e6).toFixed(1);
  assert.equal(await notice(page), `chat.log was cut short while it was read (it ended after ${kb} KB of ${mb} MB) — press Read Log to read it again.`);
  const labels = await page.evaluate(() => barLabels);
  assert.ok(!labels.includes('100%'), labels.join(' '));
  assert.equal(await page.isHidden('.lr-progress'), true);

  // Read again, it is the file as it is now.
  assert.deepEqual(await readFile(page), before);
  assert.equal(await notice(page), null);
  assert.deepEqual(page.pageErrors, []);
});

test('Cancel beside the bar stops a read at once; the results from before stay', async () => {
  const page = (await env.page('index.html#logreader')).page;
  const block = `${fightLog(21000)}\n`;
  const before = await readPasted(page, fightLog(90));
  const workers = [];
  page.on('worker', (w) => workers.push(w));

  // Cancelled when the bar shows 3 %: the page hears of no progress after that.
  const cancelAt = (percent) =>
    page.evaluate(
      (percent) =>
        new Promise((resolve) => {
          const label = document.getElementById('lrProgressLabel');
          window.barLabels = [];
          const watch = new MutationObserver(() => {
            barLabels.push(label.textContent);
            if (parseInt(label.textContent, 10) >= percent && !watch.done) {
              watch.done = true;
              document.getElementById('lrCancelBtn').click();
              resolve(label.textContent);
            }
          });
          watch.observe(label, { childList: true });
          document.getElementById('lrRunBtn').click();
        }),
      percent,
    );
  const afterCancel = async (labelAtCancel, what) => {
    await idle(page);
    assert.equal(await notice(page), 'Reading stopped.', what);
    assert.deepEqual(await shown(page), before, what);
    assert.equal(await page.isHidden('.lr-progress'), true, what);
    assert.equal(await page.evaluate(() => barLabels.at(-1)), labelAtCancel, what);
  };

  // A chosen file, read in the worker: the worker is stopped.
  await useOpfsFile(page, [[block, 40]]);
  const closed = new Promise((resolve) => page.once('worker', (w) => w.once('close', resolve)));
  await afterCancel(await cancelAt(3), 'file');
  await closed;

  // Pasted text, read on the page.
  await page.click('#lrClearBtn');
  await readPasted(page, fightLog(90));
  await page.locator('#lrLogs').evaluate((el, t) => (el.value = t), block.repeat(12));
  await afterCancel(await cancelAt(3), 'pasted text');
  assert.deepEqual(page.pageErrors, []);
});
