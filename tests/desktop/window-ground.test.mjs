// How windows look before and as their pages paint, on the screen as it is: every
// window shows its page's dark ground from its first frame; a widget window on a
// screen without a compositing manager is opaque and as tall as its card, with no
// black slab below it; and text a widget repaints leaves nothing of the old text.
import { test, before, after } from 'node:test';
import { spawn } from 'node:child_process';
import assert from 'node:assert/strict';
import { startDisplay, startApp, geometry, recordScreen, brightShare, isComposited, waitFor, SCREEN } from './harness.mjs';

let x, app;
before(async () => (x = await startDisplay()));
after(async () => {
  await app?.stop();
  await x?.stop();
});

// Where a centred window of this size lands on the test screen.
const centred = (width, height) => ({ x: (SCREEN.width - width) / 2, y: (SCREEN.height - height) / 2, width, height });
const WIDGET = {
  url: 'index.html?widget=evade&vemmoWidget=1#evade', title: 'Evade Chance Widget', width: 500, height: 720, minWidth: 360, minHeight: 260,
  resizable: true, decorations: false, shadow: false, transparent: true, center: true, focus: true,
};
const ATLAS = { url: 'atlas/index.html?vemmo=1', title: 'Veyra Atlas', width: 1450, height: 900, minWidth: 900, minHeight: 650, decorations: false, center: true };
// The page has painted everything it shows: loaded, its fonts in, two frames drawn.
const painted = (label, extra = 'true') => waitFor(() => app.eval(label, `
  if (document.readyState !== 'complete' || !(${extra})) return false;
  await document.fonts.ready;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  return true;`), { what: `${label} painted`, timeoutMs: 60000 });

// The light pixels in each recorded frame: a window that shows the toolkit's grey or
// a white web view before its page paints is nearly all light; the dark pages are
// nearly all dark, text and pictures included.
function lightestFrame(frames) {
  return Math.max(...frames.map((f) => brightShare(f, 150)));
}

test('the main window, the Atlas and a widget show their page\'s dark ground from the first frame', async () => {
  const main = await recordScreen(x, centred(1280, 850), { step: 4 });
  app = await startApp(x);
  await painted('main');
  let frames = await main.stop();
  assert.ok(frames.length >= 2, 'the window appeared while recorded');
  assert.ok(lightestFrame(frames) < 0.05, `main window: ${(lightestFrame(frames) * 100).toFixed(1)} % light pixels in its lightest frame`);

  for (const [label, options, rect, ready] of [
    ['atlas', ATLAS, centred(1450, 900), `[...document.querySelectorAll('img.leaflet-image-layer')].some((i) => i.complete && i.naturalWidth > 0)`],
    ['widget-evade-chance', WIDGET, centred(500, 720), `!!document.querySelector('#evade.active')`],
  ]) {
    const recording = await recordScreen(x, rect, { step: 4 });
    await app.eval('main', `window.__VEMMO__.windows.open(${JSON.stringify(label)}, ${JSON.stringify(options)})`);
    await app.waitForPage(label);
    await painted(label, ready);
    frames = await recording.stop();
    assert.ok(lightestFrame(frames) < 0.05, `${label}: ${(lightestFrame(frames) * 100).toFixed(1)} % light pixels in its lightest frame`);
  }

  // The colour shown first is the one each page paints itself.
  const grounds = Object.fromEntries((await app.windows()).map((w) => [w.label, w.background]));
  const [r, g, b] = (await app.eval('main', 'return getComputedStyle(document.documentElement).backgroundColor')).match(/\d+/g).map(Number);
  assert.deepEqual(grounds.main, [r, g, b, 255]);
  assert.deepEqual(grounds['widget-evade-chance'], [r, g, b, 255]);
  const atlasGround = (await app.eval('atlas', 'return getComputedStyle(document.body).backgroundColor')).match(/\d+/g).map(Number);
  assert.deepEqual(grounds.atlas, [...atlasGround, 255]);
  await app.eval('atlas', 'window.__VEMMO__.windows.self().close()').catch(() => {});
});

test('without a compositing manager a widget window is opaque and as tall as its card, no slab below', async () => {
  const widget = await app.window('widget-evade-chance');
  const content = await app.eval('widget-evade-chance', 'return Math.ceil(document.body.getBoundingClientRect().bottom)');
  assert.ok(content < 700, `the evade card (${content} px) is shorter than the 720 px asked for`);
  const g = await waitFor(async () => {
    const now = await geometry(x, widget.xid);
    return now.height === content ? now : null;
  }, { what: `the widget ${content} px tall` });
  assert.equal(g.width, 500);
  assert.equal(g.depth, 24, 'no alpha channel: nothing would show through it');
  // Its last rows are the card's, not the black of an empty see-through window.
  const recording = await recordScreen(x, { x: g.x, y: g.y + g.height - 6, width: g.width, height: 6 });
  const [frame] = await recording.stop();
  let black = 0;
  for (let i = 0; i < frame.rgb.length; i += 3) if (frame.rgb[i] + frame.rgb[i + 1] + frame.rgb[i + 2] === 0) black++;
  assert.equal(black, 0, 'pure black pixels at the foot of the widget');
});

test('text a widget repaints leaves nothing of what it showed before', async () => {
  const widget = await app.window('widget-evade-chance');
  const g = await geometry(x, widget.xid);
  // A label grows long, then short again; where the long text was must be plain card.
  const rect = await app.eval('widget-evade-chance', `
    const label = document.querySelector('#evade .field > span');
    const text = () => {
      const range = document.createRange();
      range.selectNodeContents(label);
      return range.getBoundingClientRect();
    };
    label.textContent = 'W'.repeat(40);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await new Promise((r) => setTimeout(r, 200));
    const r = text();
    label.textContent = 'i';
    const short = text();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { x: Math.ceil(short.right) + 4, y: Math.floor(r.top), width: Math.floor(r.right - short.right) - 8, height: Math.floor(r.height) };`);
  // Recorded until the screen has held still for a moment.
  const area = { x: g.x + rect.x, y: g.y + rect.y, width: rect.width, height: rect.height };
  const still = await waitFor(async () => {
    const recording = await recordScreen(x, area);
    await new Promise((r) => setTimeout(r, 300));
    const frames = await recording.stop();
    return frames.length === 1 ? frames[0] : null;
  }, { what: 'the widget repainted' });
  let lo = 255, hi = 0;
  for (let i = 0; i < still.rgb.length; i += 3) {
    const luma = 0.299 * still.rgb[i] + 0.587 * still.rgb[i + 1] + 0.114 * still.rgb[i + 2];
    lo = Math.min(lo, luma);
    hi = Math.max(hi, luma);
  }
  assert.ok(hi - lo < 12, `traces of the old text where it was (luma ${lo.toFixed(0)} to ${hi.toFixed(0)})`);
});

test('with a compositing manager a widget is see-through only where its web process composites', async () => {
  // A screen of its own, with xcompmgr as its compositing manager.
  const screen = await startDisplay();
  const compositor = spawn('xcompmgr', [], { env: screen.env, stdio: 'ignore' });
  try {
    await waitFor(() => isComposited(screen), { what: 'the compositing manager' });
    // Drawn on the CPU (no render node here), a see-through page would pile its
    // repaints up: opaque and fitted. Composited, it keeps its see-through corners.
    for (const [env, depth] of [[{}, 24], [{ WEBKIT_DISABLE_COMPOSITING_MODE: '0' }, 32]]) {
      const other = await startApp(screen, { env });
      try {
        await other.eval('main', `window.__VEMMO__.windows.open('widget-evade-chance', ${JSON.stringify(WIDGET)})`);
        const w = await other.waitForPage('widget-evade-chance');
        assert.equal((await geometry(screen, w.xid)).depth, depth, JSON.stringify(env));
        assert.equal((await other.window('widget-evade-chance')).background[3], depth === 32 ? 0 : 255);
      } finally {
        await other.stop();
      }
    }
  } finally {
    compositor.kill();
    await screen.stop();
  }
});
