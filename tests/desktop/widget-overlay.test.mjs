// The live meter as a real widget window, and the overlay settings every widget has:
// the meter opens from its button in the log reader as a frameless always-on-top
// window; its opacity reaches the window's _NET_WM_WINDOW_OPACITY and click-through
// leaves it an empty input shape (read with the X Shape extension), both from the
// widget's gear or the main window's Widgets list, which also turns click-through off
// again; the settings come back after a restart; without a compositing manager the
// gear says that opacity needs one; and a widget left click-through takes the pointer
// again once the main window has closed.
import { test, before, after } from 'node:test';
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { startDisplay, startApp, freshHome, geometry, decorations, netWmState, xprop, clickElement, isComposited, waitFor } from './harness.mjs';

const run = promisify(execFile);
const SHAPE_TOOL = path.join(path.dirname(fileURLToPath(import.meta.url)), 'tools', 'input-shape.py');
const METER = 'widget-logmeter';

let x, compositor, home, app;
before(async () => {
  x = await startDisplay();
  compositor = spawn('xcompmgr', [], { env: x.env, stdio: 'ignore' });
  await waitFor(() => isComposited(x), { what: 'the compositing manager' });
  home = freshHome();
});
after(async () => {
  await app?.stop();
  if (compositor.exitCode === null) compositor.kill();
  await x?.stop();
  home?.remove();
});

const inputShape = async (xid) => JSON.parse((await run('/usr/bin/python3', [SHAPE_TOOL, String(xid)], { env: x.env })).stdout);
// The window's _NET_WM_WINDOW_OPACITY as a fraction, or null when it has none (opaque).
async function opacity(xid) {
  const m = (await xprop(x, xid, '_NET_WM_WINDOW_OPACITY')).match(/= (\d+)/);
  return m ? Number(m[1]) / 0xffffffff : null;
}
const near = (want) => (v) => v !== null && Math.abs(v - want) < 1e-6;

// Opens the meter from its button in the log reader, with the real pointer.
async function openMeter() {
  await app.eval('main', `location.hash = '#logreader'; return true`);
  await waitFor(() => app.eval('main', `return document.getElementById('logreader').classList.contains('active')`), { what: 'log reader shown' });
  await clickElement(x, app, 'main', '[data-widget="logmeter"]');
  const w = await app.waitForPage(METER);
  await waitFor(() => app.eval(METER, `return !!document.querySelector('#logmeter.active') && !!document.querySelector('.vemmo-widget-gear')`), { what: 'meter page' });
  return w;
}

// The main window's Widgets list, open; `row` runs `js` on the meter's row.
async function widgetsList() {
  if (await app.eval('main', `return document.querySelector('.vemmo-widgets-panel').hidden`)) await clickElement(x, app, 'main', '.vemmo-widgets-btn');
  await waitFor(() => app.eval('main', `return !!document.querySelector('.vemmo-widgets-rows [data-label="${METER}"]')`), { what: 'the meter in the Widgets list' });
}
const ROW = `.vemmo-widgets-rows [data-label="${METER}"]`;

test('the meter widget: frameless and on top; opacity and click-through from its gear and the Widgets list; kept across a restart', async () => {
  app = await startApp(x, { home });
  let w = await openMeter();
  assert.equal((await decorations(x, w.xid)).decorated, false);
  assert.match(await netWmState(x, w.xid), /_NET_WM_STATE_ABOVE/);
  const g = await geometry(x, w.xid);
  assert.equal(g.width, 260);
  assert.ok(g.height > 120 && g.height <= 180, `height ${g.height}`);
  assert.equal(await app.eval(METER, `return [document.title, document.getElementById('lmStatus').textContent].join('|')`), 'Live Meter Widget|Not following — start in the log reader');
  assert.equal(await opacity(w.xid), null);
  assert.deepEqual(await inputShape(w.xid), [[0, 0, g.width, g.height]]);

  // Opacity from the main window's list: the widget's window property, and its gear agrees.
  await widgetsList();
  assert.equal(await app.eval('main', `return document.querySelector('${ROW} .vemmo-overlay-name').textContent`), 'Live Meter');
  await app.eval('main', `const r = document.querySelector('${ROW} input[type=range]'); r.value = '60'; r.dispatchEvent(new Event('input', { bubbles: true })); return true`);
  await waitFor(async () => near(0.6)(await opacity(w.xid)), { what: 'opacity 60 %' });
  await waitFor(() => app.eval(METER, `return document.querySelector('.vemmo-overlay-panel output').textContent === '60%'`), { what: 'the gear shows 60 %' });

  // Click-through from the widget's own gear, with the real pointer: an empty input
  // shape and the outline.
  await clickElement(x, app, METER, '.vemmo-widget-gear');
  await waitFor(() => app.eval(METER, `return !document.querySelector('.vemmo-overlay-panel').hidden`), { what: 'gear panel' });
  assert.equal(await app.eval(METER, `return document.querySelector('.vemmo-overlay-note').hidden`), true, 'composited: no note');
  await clickElement(x, app, METER, '.vemmo-overlay-click input');
  await waitFor(async () => (await inputShape(w.xid)).length === 0, { what: 'an empty input shape' });
  await waitFor(() => app.eval(METER, `return document.body.classList.contains('widget-click-through') && getComputedStyle(document.querySelector('.vemmo-widget-outline')).display === 'block'`), { what: 'the outline' });

  // The main window's list offers it off again; the whole window takes the pointer again.
  await app.eval('main', `document.querySelector('.vemmo-widgets-panel').hidden = true; return true`);
  await widgetsList();
  assert.equal(await app.eval('main', `return document.querySelector('${ROW} input[type=checkbox]').checked`), true);
  await clickElement(x, app, 'main', `${ROW} input[type=checkbox]`);
  await waitFor(async () => (await inputShape(w.xid)).length === 1, { what: 'the input shape restored' });
  const g2 = await geometry(x, w.xid);
  assert.deepEqual(await inputShape(w.xid), [[0, 0, g2.width, g2.height]]);
  await waitFor(() => app.eval(METER, `return !document.body.classList.contains('widget-click-through')`), { what: 'no outline' });

  // Out of range: refused with the reason, nothing changes.
  assert.equal(
    await app.eval('main', `return window.__VEMMO__.invoke('window.set_opacity', '${METER}', { opacity: 0.2 }).then(() => 'taken', (e) => e.message)`),
    'window.set_opacity: "opacity" must be a number from 0.3 to 1',
  );
  assert.ok(near(0.6)(await opacity(w.xid)));

  // Click-through on again (from the list), then a restart: both come back.
  await clickElement(x, app, 'main', `${ROW} input[type=checkbox]`);
  await waitFor(async () => (await inputShape(w.xid)).length === 0, { what: 'click-through again' });
  await app.stop();
  app = await startApp(x, { home });
  w = await openMeter();
  await waitFor(async () => near(0.6)(await opacity(w.xid)) && (await inputShape(w.xid)).length === 0, { what: 'settings back after the restart' });
  await waitFor(() => app.eval(METER, `return document.body.classList.contains('widget-click-through')`), { what: 'the outline after the restart' });
  await widgetsList();
  await clickElement(x, app, 'main', `${ROW} input[type=checkbox]`);
  await waitFor(async () => (await inputShape(w.xid)).length === 1, { what: 'click-through off after the restart' });

  // No compositing manager: the gear says that opacity needs one and offers no slider.
  compositor.kill();
  await waitFor(async () => !(await isComposited(x)), { what: 'the compositing manager gone' });
  await clickElement(x, app, METER, '.vemmo-widget-gear');
  await waitFor(
    () => app.eval(METER, `const n = document.querySelector('.vemmo-overlay-note'); return !n.hidden && document.querySelector('.vemmo-overlay-panel input[type=range]').disabled && n.textContent`),
    { what: 'the note' },
  );

  // Click-through on, then the main window closed: the only place that could turn it
  // off is gone, so the widget takes the pointer again.
  await widgetsList();
  await clickElement(x, app, 'main', `${ROW} input[type=checkbox]`);
  await waitFor(async () => (await inputShape(w.xid)).length === 0, { what: 'click-through before the main window closes' });
  await app.eval('main', 'window.__VEMMO__.windows.self().close(); return true');
  await waitFor(async () => !(await app.window('main')), { what: 'the main window closed' });
  await waitFor(async () => (await inputShape(w.xid)).length === 1, { what: 'the widget takes the pointer again' });
  assert.equal(await app.eval(METER, `return document.body.classList.contains('widget-click-through')`), false);
});
