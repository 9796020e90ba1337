// window.__VEMMO__ from the pages' side, checked against what the window
// manager sees.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, BRIDGE_WORLD, geometry, decorations, minimumSize, maximumSize, activeWindow, netWmState, waitFor } from './harness.mjs';

const d = useDesktop();

// Opens a window from `from` and resolves with "created" or the "vemmo://error" payload.
const OPEN = (label, options) => `
  const h = window.__VEMMO__.windows.open(${JSON.stringify(label)}, ${JSON.stringify(options)});
  return await new Promise((resolve) => {
    h.once('vemmo://error', (e) => resolve('error: ' + e.payload));
    h.once('vemmo://created', () => resolve('created'));
  });`;

// Calls a bridge command directly and returns "ok" or the rejection text.
const INVOKE = (cmd, label, args) => `
  try { await window.__VEMMO__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(label)}, ${JSON.stringify(args)}); return 'ok'; }
  catch (e) { return e.message; }`;

const WIDGET = {
  url: 'index.html?widget=evade&vemmoWidget=1#evade',
  title: 'Evade Chance Widget',
  width: 500,
  height: 720,
  minWidth: 360,
  minHeight: 260,
  resizable: true,
  decorations: false,
  shadow: false,
  transparent: true,
  center: true,
  focus: true,
};

test('find answers a handle for an open label and null otherwise; self needs no round trip', async () => {
  const { app } = d;
  assert.deepEqual(
    await app.eval('main', `
      const w = window.__VEMMO__.windows;
      const self = w.self();
      const found = await w.find('main');
      return [self instanceof Promise, self.label, found && found.label, await w.find('atlas')];`),
    [false, 'main', 'main', null],
  );
});

test('open creates a window with the given options; a second open of the label fails with "already exists"', async () => {
  const { x, app } = d;
  assert.equal(await app.eval('main', OPEN('widget-evade-chance', WIDGET)), 'created');
  const w = await app.waitForPage('widget-evade-chance');
  assert.equal(w.title, 'Evade Chance Widget');
  assert.equal(w.uri, 'orrim://app/index.html?widget=evade&vemmoWidget=1#evade');
  const g = await geometry(x, w.xid);
  // Without a compositing manager a transparent widget is opaque and takes its card's
  // height, at most the one asked for (window-ground.test.mjs).
  assert.equal(g.width, 500);
  assert.ok(g.height <= 720, `${g.height} px tall`);
  assert.equal(g.x, (1920 - 500) / 2);
  assert.equal((await decorations(x, w.xid)).decorated, false);
  assert.deepEqual(await minimumSize(x, w.xid), { width: 360, height: 260 });
  assert.equal((await geometry(x, app.main.xid)).depth, 24, 'the main window is opaque');
  // The new window's bridge knows its own label.
  assert.equal(await app.eval('widget-evade-chance', 'return window.__VEMMO__.windows.self().label'), 'widget-evade-chance');

  const again = await app.eval('main', OPEN('widget-evade-chance', WIDGET));
  assert.match(again, /^error: .*already exists/);
  assert.equal((await app.windows()).filter((x) => x.label === 'widget-evade-chance').length, 1);
});

test('options left out take the defaults; resizable false fixes the size', async () => {
  const { x, app } = d;
  assert.equal(await app.eval('main', OPEN('widget-fixed', { url: 'index.html#home', width: 420, height: 300, resizable: false })), 'created');
  const w = await app.waitForPage('widget-fixed');
  assert.equal(w.title, 'Orrim Tools');
  assert.equal((await decorations(x, w.xid)).decorated, true, 'decorations are on unless turned off');
  const g = await geometry(x, w.xid);
  assert.deepEqual([g.width, g.height], [420, 300]);
  assert.deepEqual(await maximumSize(x, w.xid), { width: 420, height: 300 });
  await app.eval('main', `await (await window.__VEMMO__.windows.find('widget-fixed')).close()`);
  await waitFor(async () => !(await app.window('widget-fixed')), { what: 'fixed window closed' });
});

test('minimize, show and focus act on the window found by label', async () => {
  const { x, app } = d;
  const widget = await app.window('widget-evade-chance');
  assert.ok(widget, 'widget from the previous test');
  assert.equal(await app.eval('main', `await (await window.__VEMMO__.windows.find('widget-evade-chance')).minimize(); return 'ok'`), 'ok');
  await waitFor(async () => /_NET_WM_STATE_HIDDEN/.test(await netWmState(x, widget.xid)), { what: 'widget minimised' });

  assert.equal(await app.eval('main', `
    const h = await window.__VEMMO__.windows.find('widget-evade-chance');
    await h.show(); await h.focus(); return 'ok';`), 'ok');
  await waitFor(async () => !/_NET_WM_STATE_HIDDEN/.test(await netWmState(x, widget.xid)), { what: 'widget restored' });
  await waitFor(async () => (await activeWindow(x)) === widget.xid, { what: 'widget focused' });

  // And back to the main window, from the widget's own bridge.
  await app.eval('widget-evade-chance', `const h = await window.__VEMMO__.windows.find('main'); await h.show(); await h.focus();`);
  await waitFor(async () => (await activeWindow(x)) === app.main.xid, { what: 'main focused' });
});

test('a widget may minimise itself and open further windows; close removes the window', async () => {
  const { x, app } = d;
  assert.equal(await app.eval('widget-evade-chance', OPEN('widget-offhand', { ...WIDGET, url: 'index.html?widget=offhand&vemmoWidget=1#offhand', width: 470, height: 570 })), 'created');
  const offhand = await app.waitForPage('widget-offhand');
  assert.equal(await app.eval('widget-offhand', `await window.__VEMMO__.windows.self().minimize(); return 'ok'`), 'ok');
  await waitFor(async () => /_NET_WM_STATE_HIDDEN/.test(await netWmState(x, offhand.xid)), { what: 'offhand minimised' });

  await app.eval('main', `await (await window.__VEMMO__.windows.find('widget-offhand')).close();`);
  await waitFor(async () => !(await app.window('widget-offhand')), { what: 'offhand closed' });
  assert.equal(await app.eval('main', `return await window.__VEMMO__.windows.find('widget-offhand')`), null);
});

test('rejections name the operation: not allowed, not found, and nothing for other labels', async () => {
  const { app } = d;
  assert.equal(await app.eval('main', INVOKE('window.set_title', 'main', { title: 'x' })), 'window.set_title not allowed');
  assert.match(await app.eval('main', INVOKE('window.teleport', 'main')), /window\.teleport.*not found$/);
  assert.match(await app.eval('main', INVOKE('window.close', 'no-such-window')), /no window labelled "no-such-window"/);

  // A window outside the permission set gets the bridge object but no operation.
  assert.equal(await app.eval('main', OPEN('helper', { url: 'index.html#home', width: 400, height: 300 })), 'created');
  await app.waitForPage('helper');
  const refused = await app.eval('helper', `
    const w = window.__VEMMO__.windows;
    const out = [];
    for (const f of [() => w.self().minimize(), () => w.self().close(), () => w.find('main'),
                     () => w.self().beginDrag(), () => w.self().focus()]) {
      try { await f(); out.push('ok'); } catch (e) { out.push(e.message); }
    }
    out.push(await new Promise((r) => w.open('widget-x', {}).once('vemmo://error', (e) => r(e.payload))));
    return out;`);
  for (const text of refused) assert.match(text, /not allowed/);
  assert.match(refused[0], /^window\.minimize not allowed/);
  assert.ok(await app.window('helper'), 'its close was refused');
  assert.equal(await app.window('widget-x'), undefined);
  await app.eval('main', `await (await window.__VEMMO__.windows.find('helper')).close()`);
});

test('malformed calls are refused with a reason and the host keeps running', async () => {
  const { app } = d;
  // Posted straight to the host's handler, which only the bridge's own world can reach.
  const replies = await app.eval('main', `
    const post = (m) => window.webkit.messageHandlers.vemmo.postMessage(m).then(() => 'ok', (e) => String(e.message || e));
    return [
      await post('window.close'),
      await post([1, 2]),
      await post({ cmd: 42 }),
      await post({ cmd: 'window.minimize' }),
      await post({ cmd: 'window.set_size', label: 'main', args: { width: 'wide', height: 1 } }),
      await post({ cmd: 'window.close', label: 'm'.repeat(1000000) }),
      await post({ cmd: 'webview.create_window', args: { label: 'atlas', options: { url: 'https://example.com/' } } }),
    ];`, { world: BRIDGE_WORLD });
  assert.match(replies[0], /must be an object/);
  assert.match(replies[1], /must be an object/);
  assert.match(replies[2], /"cmd" must be a string/);
  assert.match(replies[3], /missing "label"/);
  assert.match(replies[4], /"width" must be a number/);
  assert.match(replies[5], /too (long|large)/);
  assert.match(replies[6], /"url" must be a document of the app/);
  assert.ok(replies.every((r) => r.length < 400));
  assert.ok(app.alive());
  assert.equal(await app.eval('main', 'return 6 * 7'), 42);
});

test('only the top frame\'s page reaches the bridge: frames and direct posts to the handler reach nothing', async () => {
  const { x, app } = d;
  const size = async () => {
    const g = await geometry(x, app.main.xid);
    return [g.width, g.height];
  };
  const start = await size();
  // What a script of any frame would try: the bridge object, and the message handler
  // behind it, asking to resize the main window.
  await app.frameScript('main', `
    if (window !== window.top) {
      const report = (how) => parent.postMessage({ where: location.href, vemmo: typeof window.__VEMMO__, how }, '*');
      const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vemmo;
      if (!handler) report('no handler');
      else handler.postMessage({ cmd: 'window.set_size', label: 'main', args: { width: 1001, height: 701 } })
        .then(() => report('answered'), (e) => report('refused: ' + (e.message || e)));
    }`);
  const reports = await app.eval('main', `
    const got = [];
    const all = new Promise((resolve) => window.addEventListener('message', (e) => {
      if (e.data && e.data.how) got.push(e.data);
      if (got.length === 3) resolve();
    }));
    const frame = (attrs) => {
      const f = document.createElement('iframe');
      for (const [k, v] of Object.entries(attrs)) f.setAttribute(k, v);
      document.body.appendChild(f);
      return f;
    };
    frame({ sandbox: 'allow-scripts', srcdoc: '<p>sandboxed, opaque origin</p>' });
    frame({ srcdoc: '<p>same origin</p>' });
    const page = frame({ src: 'index.html#castspeed' });
    await all;
    // A same-origin frame's objects are within the parent's reach too.
    await new Promise((r) => (page.contentDocument.readyState === 'complete' ? r() : page.addEventListener('load', r)));
    got.push({ where: 'the app page in a frame, from its parent', vemmo: typeof page.contentWindow.__VEMMO__,
      how: page.contentWindow.webkit && page.contentWindow.webkit.messageHandlers.vemmo ? 'handler' : 'no handler' });
    for (const f of document.querySelectorAll('iframe')) f.remove();
    return got.sort((a, b) => a.where.localeCompare(b.where));`);
  assert.deepEqual(reports.map((r) => [r.vemmo, r.how]), Array(4).fill(['undefined', 'no handler']), JSON.stringify(reports));

  // The page itself cannot post around the bridge either; through it, it still can.
  const direct = await app.eval('main', `
    const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vemmo;
    if (!h) return 'no handler';
    try { await h.postMessage({ cmd: 'window.set_size', label: 'main', args: { width: 1002, height: 702 } }); return 'answered'; }
    catch (e) { return 'refused'; }`);
  assert.equal(direct, 'no handler');
  assert.deepEqual(await size(), start);
  assert.deepEqual(await app.eval('main', 'return await window.__VEMMO__.windows.self().innerSize()'), { width: start[0], height: start[1] });
});

test('a page may have at most 16 windows open; past that, opening one is refused with the reason', async () => {
  const { app } = d;
  const open = (label) => app.eval('main', OPEN(label, { url: 'images/favicon.ico', width: 200, height: 150, focus: false }));
  const already = (await app.windows()).length;
  const extra = [];
  for (let i = already; i < 16; i++) {
    extra.push(`cap-${i}`);
    assert.equal(await open(`cap-${i}`), 'created');
  }
  assert.equal((await app.windows()).length, 16);
  assert.match(await open('cap-over'), /^error: too many windows: at most 16 may be open at once/);
  assert.equal(await app.window('cap-over'), undefined);

  // A closed window makes room again.
  await app.eval('main', `await (await window.__VEMMO__.windows.find(${JSON.stringify(extra[0])})).close()`);
  await waitFor(async () => (await app.windows()).length === 15, { what: 'one window closed' });
  assert.equal(await open('cap-again'), 'created');
  for (const label of [...extra.slice(1), 'cap-again'])
    await app.eval('main', `await (await window.__VEMMO__.windows.find(${JSON.stringify(label)})).close()`);
  await waitFor(async () => (await app.windows()).length === already, { what: 'the extra windows closed' });
});
