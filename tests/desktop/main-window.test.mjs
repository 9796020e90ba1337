// The main window as the window manager sees it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useDesktop, geometry, decorations, minimumSize, icons, xdotool, xprop, waitFor, SCREEN, ORRIM_EXE } from './harness.mjs';

const d = useDesktop();

test('opens centred at 1280 x 850 with no frame, titled Orrim Tools, on the tool page', async () => {
  const { x, app } = d;
  const main = app.main;
  assert.equal(main.title, 'Orrim Tools');
  assert.equal(main.uri, 'orrim://app/index.html');
  const g = await geometry(x, main.xid);
  assert.deepEqual([g.width, g.height], [1280, 850]);
  assert.equal(g.x, (SCREEN.width - 1280) / 2);
  assert.equal(g.y, (SCREEN.height - 850) / 2);
  const deco = await decorations(x, main.xid);
  assert.equal(deco.decorated, false, 'asks the window manager for no decorations');
  if (deco.frame) assert.deepEqual(deco.frame, [0, 0, 0, 0], 'no frame drawn around it');
  assert.match(await xprop(x, main.xid, 'WM_NAME'), /"Orrim Tools"/);
  // The bridge is in place before the page's own scripts ran.
  assert.equal(await app.eval('main', 'return window.__VEMMO__.windows.self().label'), 'main');
});

test('cannot be made smaller than 900 x 650 but grows freely', async () => {
  const { x, app } = d;
  const xid = app.main.xid;
  assert.deepEqual(await minimumSize(x, xid), { width: 900, height: 650 });
  await xdotool(x, 'windowsize', xid, 500, 400);
  await waitFor(async () => {
    const g = await geometry(x, xid);
    return g.width === 900 && g.height === 650;
  }, { what: 'window clamped to its minimum' });
  await xdotool(x, 'windowsize', xid, 1400, 900);
  await waitFor(async () => {
    const g = await geometry(x, xid);
    return g.width === 1400 && g.height === 900;
  }, { what: 'window grown' });
});

test('carries the 16 x 16 application icon', async () => {
  const { x, app } = d;
  const images = await icons(x, app.main.xid);
  assert.equal(images.length, 1);
  assert.deepEqual([images[0].width, images[0].height], [16, 16]);
  // Same pixels as the build's icon set (RGBA bytes → ARGB cardinals).
  const rgbaFile = path.join(path.dirname(ORRIM_EXE), 'icons', 'window-icon-16.rgba');
  const rgba = fs.readFileSync(rgbaFile);
  const expected = [];
  for (let i = 0; i < rgba.length; i += 4)
    expected.push(((rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]) >>> 0);
  const visible = (argb) => argb.map((p) => (p >>> 24 === 0 ? 0 : p));
  assert.deepEqual(visible(images[0].argb), visible(expected));
  assert.ok(expected.some((p) => p >>> 24 === 255), 'the icon is not blank');
});
