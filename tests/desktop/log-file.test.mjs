// The chat log the user hands the main window: chosen in the host's own file
// chooser (log.choose) or dropped on the window from another program, then read by
// the page through the host route /__host/log-file/<token>, and by no other window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { useDesktop, geometry, xprop, xdotool, waitFor, sleep, windowNamed, openFiles } from './harness.mjs';

const d = useDesktop();
const DRAG_SOURCE = path.join(path.dirname(fileURLToPath(import.meta.url)), 'tools', 'drag-source.py');

// The page's view of the route: status, the headers that matter and the body as text.
const FETCH = (token, headers = {}) => `
  const r = await fetch('/__host/log-file/' + ${JSON.stringify(token)}, { headers: ${JSON.stringify(headers)} });
  const h = (n) => r.headers.get(n);
  return { status: r.status, length: h('content-length'), type: h('content-type'), cache: h('cache-control'),
    range: h('content-range'), body: await r.text() };`;

// The chooser's X window while it is on screen, or undefined.
const chooserWindow = (x, app) => windowNamed(x, app.child.pid, '^Open chat\\.log$');

// Starts log.choose in the main window and resolves with the chooser's X window.
async function openChooser(x, app) {
  await app.eval('main', `
    window.__choice = window.__VEMMO__.invoke('log.choose').then((value) => ({ value }), (e) => ({ error: e.message }));`);
  const chooser = await waitFor(() => chooserWindow(x, app), { what: 'file chooser window', timeoutMs: 30000 });
  await xdotool(x, 'windowactivate', '--sync', chooser);
  await waitFor(async () => Number(await xdotool(x, 'getwindowfocus')) === chooser, { what: 'chooser focused' });
  // The dialog takes keys only once it has drawn itself.
  await sleep(1000);
  return chooser;
}
const choice = (app) => app.eval('main', 'return await window.__choice');

test('log.choose shows the host\'s chooser over the main window; the chosen file streams to the main window\'s page only', async () => {
  const { x, app } = d;
  const log = path.join(app.home.home, 'chat.log');
  fs.writeFileSync(log, '[20:00:00] You shoot the troll and hit for 120 (-4) damage!\n');

  const chooser = await openChooser(x, app);
  const props = await xprop(x, chooser, 'WM_TRANSIENT_FOR', '_NET_WM_WINDOW_TYPE', 'WM_NAME');
  assert.match(props, new RegExp(`WM_TRANSIENT_FOR\\(WINDOW\\): window id # 0x${app.main.xid.toString(16)}\\b`, 'i'));
  assert.match(props, /_NET_WM_WINDOW_TYPE_DIALOG/);
  assert.match(props, /WM_NAME\(\w+\) = "Open chat\.log"/);
  await xdotool(x, 'key', 'ctrl+l');
  await sleep(300);
  await xdotool(x, 'type', '--delay', '20', log);
  await sleep(300);
  await xdotool(x, 'key', 'Return');
  const { value: chosen } = await choice(app);
  assert.match(chosen.token, /^[0-9a-f]{32}$/);
  assert.deepEqual({ name: chosen.name, size: chosen.size }, { name: 'chat.log', size: fs.statSync(log).size });

  const text = fs.readFileSync(log, 'utf8');
  assert.deepEqual(await app.eval('main', FETCH(chosen.token)), {
    status: 200, length: String(text.length), type: 'application/octet-stream', cache: 'no-store', range: null, body: text,
  });
  // The game keeps writing: each read takes the file as it is now.
  fs.appendFileSync(log, '[20:00:30] You miss!\n');
  const now = fs.readFileSync(log, 'utf8');
  const again = await app.eval('main', FETCH(chosen.token));
  assert.deepEqual([again.length, again.body], [String(now.length), now]);
  // One slice of it, and a slice past its end.
  const slice = await app.eval('main', FETCH(chosen.token, { Range: 'bytes=11-22' }));
  assert.deepEqual([slice.status, slice.range, slice.body], [206, `bytes 11-22/${now.length}`, now.slice(11, 23)]);
  assert.equal((await app.eval('main', FETCH(chosen.token, { Range: `bytes=${now.length}-` }))).status, 416);
  assert.equal((await app.eval('main', FETCH('0'.repeat(32)))).status, 404);

  // Another window of the app has neither the file nor the chooser.
  assert.equal(await app.eval('main', `
    const h = window.__VEMMO__.windows.open('widget-castspeed', { url: 'index.html?widget=castspeed&vemmoWidget=1#castspeed', width: 480, height: 690 });
    return await new Promise((r) => { h.once('vemmo://created', () => r('created')); h.once('vemmo://error', (e) => r(e.payload)); });`), 'created');
  await app.waitForPage('widget-castspeed');
  const fromWidget = await app.eval('widget-castspeed', FETCH(chosen.token));
  assert.deepEqual([fromWidget.status, fromWidget.body.includes('troll')], [404, false]);
  assert.match(await app.eval('widget-castspeed', `
    try { await window.__VEMMO__.invoke('log.choose'); return 'chosen'; } catch (e) { return e.message; }`), /^log\.choose not allowed/);
  await app.eval('widget-castspeed', 'window.__VEMMO__.windows.self().close()').catch(() => {});

  // Cancelling answers null and keeps the file already chosen.
  const second = await openChooser(x, app);
  await xdotool(x, 'key', 'Escape');
  await waitFor(async () => (await chooserWindow(x, app)) !== second, { what: 'chooser closed' });
  assert.deepEqual(await choice(app), { value: null });
  assert.equal((await app.eval('main', FETCH(chosen.token))).body, now);
  d.chosen = chosen;
});

test('a file cut short while it is read ends the read short, with the size it had as Content-Length', async () => {
  const { app } = d;
  const log = path.join(app.home.home, 'chat.log');
  fs.truncateSync(log, 2 ** 31); // 2 GiB, sparse
  await waitFor(() => !openFiles(app.child.pid).has(log), { what: 'chat.log not held open' });
  const starting = app.eval('main', `
    const r = await fetch('/__host/log-file/${d.chosen.token}');
    window.__reader = r.body.getReader();
    const { value } = await window.__reader.read();
    return { length: r.headers.get('content-length'), first: value.length };`);
  // Cut short as soon as the host has opened it: WebKit takes the stream as fast as
  // the host reads it, whether or not the page reads, so a cut made later leaves the
  // page that much more to read (on a busy machine, more than a test's patience).
  await waitFor(() => openFiles(app.child.pid).has(log), { what: 'chat.log opened for the reply', intervalMs: 1 });
  fs.truncateSync(log, 1 << 20);
  const started = await starting;
  assert.equal(started.length, String(2 ** 31));
  const read = await app.eval('main', `
    let n = ${started.first};
    for (;;) { const { done, value } = await window.__reader.read(); if (done) return n; n += value.length; }`);
  assert.ok(read >= started.first && read < 2 ** 31, `read ${read} bytes`);
});

// Drags `uris` from a stand-in file manager onto the main window, as a user would.
async function dropOnMain(x, app, uris) {
  const source = spawn('/usr/bin/python3', [DRAG_SOURCE, ...uris], { env: x.env, stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const xid = await new Promise((resolve, reject) => {
      source.stdout.once('data', (d) => resolve(Number(String(d).trim())));
      source.once('exit', (code) => reject(new Error(`drag source exited with ${code}`)));
    });
    const from = await waitFor(async () => {
      const g = await geometry(x, xid);
      return g.viewable ? g : null;
    }, { what: 'drag source on screen' });
    const to = await geometry(x, app.main.xid);
    const before = await app.eval('main', 'return window.__drops.length');
    const [sx, sy, tx, ty] = [from.x + from.width / 2, from.y + from.height / 2, to.x + 640, to.y + 425];
    await xdotool(x, 'mousemove', sx, sy);
    await sleep(150);
    await xdotool(x, 'mousedown', 1);
    for (let i = 1; i <= 10; i++) {
      await xdotool(x, 'mousemove', Math.round(sx + ((tx - sx) * i) / 10), Math.round(sy + ((ty - sy) * i) / 10));
      await sleep(50);
    }
    await sleep(200);
    await xdotool(x, 'mouseup', 1);
    return await waitFor(async () => {
      const drops = await app.eval('main', 'return window.__drops');
      return drops.length > before ? drops[drops.length - 1] : null;
    }, { what: `the drop of ${uris.join(' ')}` });
  } finally {
    source.kill();
  }
}

test('a chat.log dropped on the main window is chosen and announced to its page; other drops are refused in plain words', async () => {
  const { x, app } = d;
  const dir = path.join(app.home.home, 'logs');
  fs.mkdirSync(dir);
  const log = path.join(dir, 'chat.log');
  fs.writeFileSync(log, '[21:00:00] You hit the troll for 77 damage!\n');
  const other = path.join(dir, 'old.log');
  fs.writeFileSync(other, 'x');
  await app.eval('main', `
    window.__drops = [];
    window.__VEMMO__.windows.self().listen('log://dropped', (e) => window.__drops.push(e.payload));`);

  const dropped = await dropOnMain(x, app, ['file://' + log]);
  assert.match(dropped.token, /^[0-9a-f]{32}$/);
  assert.deepEqual({ name: dropped.name, size: dropped.size }, { name: 'chat.log', size: fs.statSync(log).size });
  assert.equal((await app.eval('main', FETCH(dropped.token))).body, fs.readFileSync(log, 'utf8'));
  assert.equal((await app.eval('main', FETCH(d.chosen.token))).status, 404, 'the file chosen before is superseded');

  const refusals = [
    [['file://' + log, 'file://' + other], /^Drop one chat\.log file, not several\.$/],
    [['file://' + dir], /^"logs" is a folder, not a file\. Drop one chat\.log file\.$/],
    [['https://veyra.gg/chat.log'], /^Only a file on this computer can be read\. Drop one chat\.log file\.$/],
    [['file://' + path.join(dir, 'gone.log')], /^"gone\.log" cannot be read \(No such file or directory\)\. Drop one chat\.log file\.$/],
  ];
  for (const [uris, message] of refusals) {
    const payload = await dropOnMain(x, app, uris);
    assert.deepEqual(Object.keys(payload), ['error'], JSON.stringify(payload));
    assert.match(payload.error, message);
  }
  assert.equal((await app.eval('main', FETCH(dropped.token))).status, 200, 'a refused drop keeps the file dropped before');
  assert.equal(await app.eval('main', 'return location.href'), 'orrim://app/index.html');
});
