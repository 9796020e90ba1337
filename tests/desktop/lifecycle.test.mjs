// Windows live independently; the program ends with the last one, and fails
// loudly without a display.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startDisplay, startApp, freshHome, waitFor, ORRIM_EXE } from './harness.mjs';

let x;
before(async () => (x = await startDisplay()));
after(async () => x?.stop());

test('closing the main window leaves a widget running; closing the widget ends the program', async () => {
  const app = await startApp(x);
  try {
    await app.eval('main', `
      const h = window.__VEMMO__.windows.open('widget-offhand', { url: 'index.html?widget=offhand&vemmoWidget=1#offhand', width: 470, height: 570, decorations: false });
      await new Promise((r, j) => { h.once('vemmo://created', r); h.once('vemmo://error', (e) => j(new Error(e.payload))); });`);
    await app.waitForPage('widget-offhand');

    await app.eval('main', 'window.__VEMMO__.windows.self().close()').catch(() => {});
    await waitFor(async () => !(await app.window('main')), { what: 'main window closed' });
    assert.ok(app.alive(), 'still running with the widget open');
    assert.deepEqual((await app.windows()).map((w) => w.label), ['widget-offhand']);
    // The widget still works, bridge included.
    assert.equal(await app.eval('widget-offhand', `return (await window.__VEMMO__.windows.find('widget-offhand')).label`), 'widget-offhand');

    await app.eval('widget-offhand', 'window.__VEMMO__.windows.self().close()').catch(() => {});
    const { code, signal } = await app.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});

test('a second start opens a second, independent program with its own main window', async () => {
  const home = freshHome();
  const first = await startApp(x, { home });
  const second = await startApp(x, { home });
  try {
    assert.notEqual(first.main.xid, second.main.xid);
    assert.ok(first.alive() && second.alive());
  } finally {
    await second.stop();
    await first.stop();
    home.remove();
  }
});

test('without a display: exit code 101 and the message on standard error, no window', async () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(ORRIM_EXE, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  let stdout = '';
  child.stderr.on('data', (d) => (stderr += d));
  child.stdout.on('data', (d) => (stdout += d));
  const code = await new Promise((r) => child.once('exit', r));
  assert.equal(code, 101);
  assert.match(stderr, /^error while running Orrim Tools: \S.*\n$/);
  assert.equal(stdout, '');
});
