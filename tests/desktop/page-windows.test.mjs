// The tool page's own desktop integration in the real program: widget buttons,
// the Atlas link, the main window's controls and widget dragging, all with real
// pointer input.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useDesktop, geometry, decorations, activeWindow, netWmState, clickElement, elementOnScreen, dragMouse, xdotool, waitFor, sleep,
} from './harness.mjs';

const d = useDesktop();

const labels = async (app) => (await app.windows()).map((w) => w.label).sort();

async function showRoute(app, route) {
  await app.eval('main', `location.hash = '#${route}'`);
  await waitFor(async () => app.eval('main', `
    const s = document.getElementById('${route}');
    return !!s && s.offsetParent !== null;`), { what: `page ${route} shown` });
}

test('the Atlas link opens the "atlas" window, 1450 x 900, titled Veyra Atlas', async () => {
  const { x, app } = d;
  await clickElement(x, app, 'main', '[data-atlas-link]');
  const atlas = await app.waitForPage('atlas');
  assert.equal(atlas.title, 'Veyra Atlas');
  assert.equal(atlas.uri, 'orrim://app/atlas/index.html?vemmo=1');
  const g = await geometry(x, atlas.xid);
  assert.deepEqual([g.width, g.height], [1450, 900]);
  assert.equal((await decorations(x, atlas.xid)).decorated, false);
  // The main window did not navigate away.
  assert.match(await app.eval('main', 'return location.pathname'), /^\/index\.html$/);
  await app.eval('atlas', 'window.__VEMMO__.windows.self().close()').catch(() => {});
  await waitFor(async () => !(await app.window('atlas')), { what: 'atlas closed' });
});

test('the evade widget button opens one frameless window 500 wide and at most 720 tall, and then brings it to the front', async () => {
  const { x, app } = d;
  await showRoute(app, 'evade');
  await clickElement(x, app, 'main', '[data-widget="evade"]');
  const widget = await app.waitForPage('widget-evade-chance');
  assert.equal(widget.title, 'Evade Chance Widget');
  const g = await geometry(x, widget.xid);
  // As tall as its card at most, on this screen without a compositing manager.
  assert.deepEqual([g.width, g.height <= 720], [500, true]);
  assert.equal((await decorations(x, widget.xid)).decorated, false);

  // Put the main window in front, then click the button again.
  await app.eval('main', `const m = window.__VEMMO__.windows.self(); await m.show(); await m.focus();`);
  await waitFor(async () => (await activeWindow(x)) === app.main.xid, { what: 'main in front' });
  await clickElement(x, app, 'main', '[data-widget="evade"]');
  await waitFor(async () => (await activeWindow(x)) === widget.xid, { what: 'widget brought to the front' });
  await sleep(500);
  assert.deepEqual(await labels(app), ['main', 'widget-evade-chance']);
  assert.doesNotMatch(app.stderr, /Could not create widget window/);
  await app.eval('widget-evade-chance', 'window.__VEMMO__.windows.self().close()').catch(() => {});
  await waitFor(async () => !(await app.window('widget-evade-chance')), { what: 'evade widget closed' });
});

test('the off-hand widget is 470 wide and at most 570 tall, shows only its page, and moves when dragged by its result card', async () => {
  const { x, app } = d;
  await showRoute(app, 'offhand');
  await clickElement(x, app, 'main', '[data-widget="offhand"]');
  const widget = await app.waitForPage('widget-offhand');
  assert.equal(widget.title, 'Offhand Chance Widget');
  const before = await geometry(x, widget.xid);
  assert.deepEqual([before.width, before.height <= 570], [470, true]);
  const shown = await app.eval('widget-offhand', `
    return [...document.querySelectorAll('section[id], .page[id]')].filter((s) => s.offsetParent !== null).map((s) => s.id);`);
  assert.deepEqual(shown, ['offhand']);
  assert.equal(await app.eval('widget-offhand', `
    const nav = document.querySelector('aside');
    return !nav || nav.offsetParent === null || getComputedStyle(nav).display === 'none';`), true, 'no navigation column');

  const card = await elementOnScreen(x, app, 'widget-offhand', '#offhand .result-card');
  assert.ok(card, 'the off-hand page has a result card');
  // Press on the card itself, clear of any text control inside it.
  const at = await app.eval('widget-offhand', `
    const card = document.querySelector('#offhand .result-card');
    const r = card.getBoundingClientRect();
    for (let y = r.top + 4; y < r.bottom; y += 4)
      for (let x = r.left + 4; x < r.right; x += 8) {
        const el = document.elementFromPoint(x, y);
        if (el && card.contains(el) && !el.closest('input,select,textarea,button,a,label,[role="button"],.slider,.help-icon')) return { x, y };
      }
    return null;`);
  assert.ok(at, 'a plain spot on the result card');
  const g = await geometry(x, widget.xid);
  await dragMouse(x, Math.round(g.x + at.x), Math.round(g.y + at.y), -200, 80);
  const after = await waitFor(async () => {
    const now = await geometry(x, widget.xid);
    return now.x !== g.x || now.y !== g.y ? now : null;
  }, { what: 'widget moved' });
  assert.ok(Math.abs(after.x - g.x + 200) <= 12 && Math.abs(after.y - g.y - 80) <= 12, `moved to ${after.x},${after.y} from ${g.x},${g.y}`);
});

test('the main window minimises and closes with its own buttons; the open widget keeps working', async () => {
  const { x, app } = d;
  assert.ok(await app.window('widget-offhand'), 'widget from the previous test');
  await app.eval('main', `const m = window.__VEMMO__.windows.self(); await m.show(); await m.focus();`);
  await waitFor(async () => (await activeWindow(x)) === app.main.xid, { what: 'main in front' });

  await clickElement(x, app, 'main', '.vemmo-main-controls [data-action="minimize"]');
  await waitFor(async () => /_NET_WM_STATE_HIDDEN/.test(await netWmState(x, app.main.xid)), { what: 'main minimised' });

  await app.eval('widget-offhand', `const m = await window.__VEMMO__.windows.find('main'); await m.show(); await m.focus();`);
  await waitFor(async () => (await activeWindow(x)) === app.main.xid, { what: 'main restored' });
  await clickElement(x, app, 'main', '.vemmo-main-controls [data-action="close"]');
  await waitFor(async () => !(await app.window('main')), { what: 'main closed' });
  assert.ok(app.alive());

  // Type into the widget's first number field with the keyboard; its result follows.
  const widget = await app.window('widget-offhand');
  await app.eval('widget-offhand', `const m = window.__VEMMO__.windows.self(); await m.show(); await m.focus();`);
  await waitFor(async () => (await activeWindow(x)) === widget.xid, { what: 'widget focused' });
  const resultBefore = await app.eval('widget-offhand', `return document.querySelector('#offhand .result-card').textContent`);
  const field = await app.eval('widget-offhand', `
    const f = document.querySelector('#offhand input[type="number"], #offhand input');
    return f && f.id;`);
  assert.ok(field, 'the off-hand page has an input');
  await clickElement(x, app, 'widget-offhand', `#${field}`);
  await xdotool(x, 'key', 'ctrl+a');
  await xdotool(x, 'type', '--delay', '50', '37');
  await waitFor(async () => (await app.eval('widget-offhand', `return document.getElementById('${field}').value`)) === '37', { what: 'typed value' });
  await waitFor(async () => (await app.eval('widget-offhand', `return document.querySelector('#offhand .result-card').textContent`)) !== resultBefore,
    { what: 'result recalculated' });
});
