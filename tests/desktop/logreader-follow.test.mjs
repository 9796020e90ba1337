// Following chat.log in the desktop window: the host follows the file picked in its
// own chooser ("Follow chat.log", the path typed as a user would), lines the test
// appends reach the page, the host holds no other file open for it; a late window
// hears the same lines; then the file cut short, deleted and back, junk and an
// over-long line, and a folder in its place, each with its status line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useDesktop, waitFor, openFiles } from './harness.mjs';
import { chooseInDialog } from './logreader-chooser.mjs';

const d = useDesktop();

const pad = (n) => String(n).padStart(2, '0');
const stamp = (s) => `[${pad(Math.floor(s / 3600) % 24)}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}]`;
const status = (app) => app.eval('main', "return document.getElementById('lrFollowStatus').textContent");
const waitStatus = (app, pattern) =>
  waitFor(async () => pattern.test(await status(app)) && (await status(app)), { what: `status ${pattern}`, timeoutMs: 30000 });
const total = (app) => app.eval('main', "return document.querySelector('#lrResults .lr-stat-value:not(.lr-elapsed)')?.textContent ?? null");

// Opens a second window (a widget's) that gathers every line of the feed it hears in
// window.__heard.
async function openListeningWindow(app) {
  assert.equal(await app.eval('main', `
    const h = window.__VEMMO__.windows.open('widget-castspeed', { url: 'index.html?widget=castspeed&vemmoWidget=1#castspeed', width: 480, height: 690 });
    return await new Promise((r) => { h.once('vemmo://created', () => r('created')); h.once('vemmo://error', (e) => r(e.payload)); });`), 'created');
  await app.waitForPage('widget-castspeed');
  await app.eval('widget-castspeed', `
    window.__heard = [];
    listenToLogFeed({ reset: () => (window.__heard = []), lines: (b) => window.__heard.push(...b.lines) });`);
}

test('Follow chat.log: the host\'s chooser, appended lines in the page, no other file held open, a late window hears them too', async () => {
  const { x, app } = d;
  const log = path.join(app.home.home, 'chat.log');
  fs.writeFileSync(log, `${stamp(20 * 3600)} You shoot the troll with your bow and hit for 999 damage!\n`);
  await app.eval('main', "location.hash = 'logreader'");
  await waitFor(() => app.eval('main', "return document.getElementById('logreader').classList.contains('active')"), { what: 'log reader page' });
  const filesBefore = openFiles(app.child.pid);

  await chooseInDialog(x, app, log, { button: '#lrFollowBtn', title: 'Follow chat.log' });
  assert.equal(await waitStatus(app, /^Following/), 'Following chat.log — 0 lines, waiting for the game to write');
  assert.equal(await app.eval('main', "return document.getElementById('lrFollowBtn').textContent"), 'Stop following');

  // The game writes: a shot, its critical line in a later write, an attack, a proc.
  const writes = [
    `${stamp(21 * 3600)} You shoot the troll with your bow and hit for 120 (-4) damage!\n`,
    `${stamp(21 * 3600)} You critical hit for an additional 30 damage!\n${stamp(21 * 3600 + 2)} You attack the troll and hit`,
    ` for 50 damage!\n${stamp(21 * 3600 + 3)} You hit the troll for 7 extra damage!\n`,
  ];
  const shown = ['120', '150', '207'];
  for (let i = 0; i < writes.length; i++) {
    fs.appendFileSync(log, writes[i]);
    await waitFor(async () => (await total(app)) === shown[i], { what: `total ${shown[i]}` });
  }
  assert.match(await status(app), /^Following chat\.log — 4 lines, last line \d+ s ago$/);
  assert.equal(await app.eval('main', 'return document.querySelectorAll("#lrFights .lr-fight").length'), 1);

  // The host holds the followed file open, and nothing else new.
  const added = [...openFiles(app.child.pid)].filter((f) => !filesBefore.has(f));
  assert.deepEqual(added, [log]);

  // A window that opens now hears the session's lines so far and the ones to come.
  await openListeningWindow(app);
  await waitFor(() => app.eval('widget-castspeed', 'return window.__heard.length === 4'), { what: 'the late window has the lines so far' });
  assert.match(await app.eval('widget-castspeed', `
    try { await window.__VEMMO__.invoke('log.follow'); return 'started'; } catch (e) { return e.message; }`), /^log\.follow not allowed/);
  fs.appendFileSync(log, `${stamp(21 * 3600 + 4)} You miss!\n`);
  await waitFor(() => app.eval('widget-castspeed', 'return window.__heard.length === 5'), { what: 'the late window hears a new line' });
  const text = fs.readFileSync(log, 'utf8').split('\n').slice(1, 6);
  assert.deepEqual(await app.eval('widget-castspeed', 'return window.__heard'), text);
  await app.eval('widget-castspeed', 'window.__VEMMO__.windows.self().close()').catch(() => {});
  d.log = log;
});

test('while followed: cut short, deleted and back, junk and an over-long line, then a folder in its place', async () => {
  const { app } = d;
  const log = d.log;
  const counted = (n) => waitStatus(app, new RegExp(`\\b${n} lines\\b`));

  fs.truncateSync(log, 0);
  fs.appendFileSync(log, `${stamp(22 * 3600)} You attack the orc and hit for 100 damage!\n`);
  await waitFor(async () => (await total(app)) === '307', { what: 'the new line counted on top' });
  await waitStatus(app, /^Following chat\.log — 6 lines, last line \d+ s ago · chat\.log got shorter — reading it again from the start$/);

  fs.rmSync(log);
  assert.match(await waitStatus(app, /^Waiting/), /^Waiting for chat\.log to come back — 6 lines so far$/);
  fs.writeFileSync(log, `${stamp(22 * 3600 + 5)} You shoot the orc with your bow and hit for 40 damage!\n`);
  await waitFor(async () => (await total(app)) === '347', { what: 'the file back, read from its start' });
  await waitStatus(app, /^Following chat\.log — 7 lines, last line \d+ s ago · chat\.log is back — reading it from the start$/);

  // Binary junk and a line of 100,000 characters: read, skipped and said so; no crash.
  fs.appendFileSync(log, Buffer.concat([Buffer.from([0, 1, 2, 0xff, 0xfe, 0x81, 10]), Buffer.from(`${'x'.repeat(100000)}\n`)]));
  fs.appendFileSync(log, `${stamp(22 * 3600 + 9)} You hit the orc for 3 extra damage!\n`);
  await waitFor(async () => (await total(app)) === '350', { what: 'the line after the junk' });
  assert.equal(await app.eval('main', "return document.querySelector('#lrResults .lr-skipped-note')?.textContent"), '1 line longer than 65,536 characters was skipped.');
  await counted(10);

  fs.rmSync(log);
  fs.mkdirSync(log);
  assert.equal(await waitStatus(app, /following stopped/), 'chat.log has become a folder — following stopped. 10 lines read.');
  await waitFor(() => app.eval('main', "return document.getElementById('lrFollowBtn').getAttribute('aria-pressed') === 'false'"), { what: 'button back' });
  assert.equal(await total(app), '350', 'the figures stay');
  // The host remembers the file and offers it again.
  assert.equal(await app.eval('main', "const b = document.getElementById('lrFollowAgainBtn'); return b.hidden ? null : b.textContent"), 'Follow chat.log again');
  assert.ok(app.alive());
});

test('a burst goes out a turn at a time: every line reaches both listening windows in order; one closing meanwhile holds nothing up', async () => {
  const { app } = d;
  const log = d.log;
  fs.rmSync(log, { recursive: true, force: true });
  fs.writeFileSync(log, '');
  await app.eval('main', "document.getElementById('lrFollowAgainBtn').click()");
  // A new session counts from nothing before its first line, not on from the last.
  await waitStatus(app, /^Following chat\.log — 0 lines, waiting for the game to write$/);
  await openListeningWindow(app);

  // 1.9 MB: twenty turns and more of the host's.
  const burst = Array.from({ length: 36000 }, (_, i) => `${stamp(22 * 3600 + Math.floor(i / 20))} You attack the troll and hit for ${i % 97} damage!`);
  const fnv = (lines) => {
    let h = 0x811c9dc5;
    for (const line of lines) for (let i = 0; i <= line.length; i++) h = Math.imul(h ^ (i < line.length ? line.charCodeAt(i) : 10), 0x01000193) >>> 0;
    return h;
  };
  fs.appendFileSync(log, `${burst.slice(0, 24000).join('\n')}\n`);
  await waitFor(() => app.eval('widget-castspeed', 'return window.__heard.length >= 24000'), { what: 'the burst heard by the second window', timeoutMs: 60000 });
  assert.equal(await app.eval('widget-castspeed', `const fnv = ${fnv}; return [window.__heard.length, fnv(window.__heard)].join(' ')`), `24000 ${fnv(burst.slice(0, 24000))}`);
  await waitStatus(app, /^Following chat\.log — 24,000 lines/);

  fs.appendFileSync(log, `${burst.slice(24000).join('\n')}\n`);
  await app.eval('widget-castspeed', 'window.__VEMMO__.windows.self().close()').catch(() => {});
  await waitStatus(app, /^Following chat\.log — 36,000 lines/);
  // Every line counted: the damage shown is the burst's.
  const damage = burst.reduce((sum, line) => sum + Number(/for (\d+) damage/.exec(line)[1]), 0);
  await waitFor(async () => (await total(app)) === String(damage), { what: `the burst's damage, ${damage}, shown` });
  assert.ok(app.alive());
});
