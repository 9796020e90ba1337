// The Atlas in its own desktop window: opened from the tool page's link, it shows
// the realm map from the content store (tiles decoded and on screen, skulls
// drawn), and its drag strip moves the window with the real pointer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, geometry, clickElement, dragMouse, waitFor } from './harness.mjs';

const d = useDesktop();

test('the Atlas link opens the map in the "atlas" window, painted from its tiles', async () => {
  const { x, app } = d;
  await clickElement(x, app, 'main', '[data-atlas-link]');
  await app.waitForPage('atlas');
  await waitFor(async () => app.eval('atlas', `
    const tiles = [...document.querySelectorAll('.leaflet-overlay-pane img.albion-map-image')];
    return !!window.__veyraMap && tiles.length === 48 && tiles.every((t) => t.complete && t.naturalWidth > 0)
      && document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell:not(.dungeon-monster-shell)').length === 212;`), { what: 'Albion map with its markers', timeoutMs: 120000 });

  const seen = await app.eval('atlas', `
    const stage = document.querySelector('.map-stage').getBoundingClientRect();
    const visible = [...document.querySelectorAll('.leaflet-overlay-pane img')].filter((t) => {
      const r = t.getBoundingClientRect();
      return r.right > stage.left && r.left < stage.right && r.bottom > stage.top && r.top < stage.bottom;
    });
    // What the tiles hold: draw each visible one and sort its pixels into water and land.
    const canvas = document.createElement('canvas');
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    let water = 0, land = 0;
    const colours = new Set();
    canvas.width = 96; canvas.height = 96;
    for (const t of visible) {
      ctx.drawImage(t, 0, 0, 96, 96);
      const data = ctx.getImageData(0, 0, 96, 96).data;
      for (let i = 0; i < data.length; i += 4 * 7) {
        const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
        colours.add(r + ',' + g + ',' + b);
        if (b > r + 15 && b >= g) water++; else land++;
      }
    }
    const mid = document.elementFromPoint((stage.left + stage.right) / 2, (stage.top + stage.bottom) / 2);
    return {
      visible: visible.length, water, land, colours: colours.size,
      middle: mid ? mid.className.baseVal ?? mid.className : '',
      cover: !!document.querySelector('.map-loading'),
      status: document.querySelector('.database-status').textContent,
      bar: !!document.getElementById('vemmoAtlasControls'),
    };`);
  assert.ok(seen.visible >= 6, `${seen.visible} tiles on screen`);
  assert.ok(seen.water > 100 && seen.land > 100 && seen.colours > 200, JSON.stringify(seen));
  assert.match(String(seen.middle), /leaflet-map|leaflet-image-layer|monster/, 'the map, not a cover, fills the middle of the stage');
  assert.deepEqual([seen.cover, seen.status, seen.bar], [false, '212 Albion locations loaded', true]);
});

test('the drag strip along the top of the Atlas window moves it', async () => {
  const { x, app } = d;
  const atlas = await app.window('atlas');
  const before = await geometry(x, atlas.xid);
  await dragMouse(x, before.x + 300, before.y + 16, -120, 70);
  const after = await waitFor(async () => {
    const g = await geometry(x, atlas.xid);
    return g.x !== before.x || g.y !== before.y ? g : null;
  }, { what: 'atlas window moved' });
  assert.ok(Math.abs(after.x - before.x + 120) <= 12 && Math.abs(after.y - before.y - 70) <= 12, `moved to ${after.x},${after.y} from ${before.x},${before.y}`);
  // A press on the map itself pans the map, not the window. Zoomed in first: at the
  // first view the whole realm fits, and a pan would only spring back inside it.
  await app.eval('atlas', 'window.__veyraMap.setView([3774, 3040], -1, { animate: false }); return 1;');
  const g = await geometry(x, atlas.xid);
  const centre = await app.eval('atlas', 'const c = window.__veyraMap.getCenter(); return [c.lat, c.lng];');
  await dragMouse(x, g.x + 900, g.y + 500, -100, -80);
  const still = await geometry(x, atlas.xid);
  assert.deepEqual([still.x, still.y], [g.x, g.y]);
  const moved = await app.eval('atlas', 'const c = window.__veyraMap.getCenter(); return [c.lat, c.lng];');
  assert.notDeepEqual(moved, centre);
});
