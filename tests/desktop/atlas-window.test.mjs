// The Atlas in its own desktop window: opened from the tool page's link, it shows
// the realm map from the content store (tiles decoded and on screen, skulls
// drawn), its drag strip moves the window with the real pointer, and a realm
// switch shows the whole realm at the window sizes players have.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, geometry, clickElement, dragMouse, waitFor, xdotool } from './harness.mjs';
import { REALM_IDS, REALM_MAPS } from '../../data/atlas/world/index.js';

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

test('a realm switch shows the whole realm in the Atlas window at 1366 × 768, 1280 × 850 and 900 × 650', async () => {
  const { x, app } = d;
  const atlas = await app.window('atlas');
  // Zoomed in first, so that every view below is the switch's own doing.
  await app.eval('atlas', 'window.__veyraMap.setView([3774, 3040], 0, { animate: false }); return 1;');
  for (const [width, height] of [[1366, 768], [1280, 850], [900, 650]]) {
    await xdotool(x, 'windowsize', atlas.xid, width, height);
    await waitFor(() => app.eval('atlas', `return innerWidth === ${width} && innerHeight === ${height};`), { what: `an Atlas window of ${width} × ${height}` });
    for (const realm of ['hibernia', 'midgard', 'albion']) {
      const { label, width: w, height: h } = REALM_MAPS[realm];
      await clickElement(x, app, 'atlas', `.realm-switch button:nth-child(${REALM_IDS.indexOf(realm) + 2})`);
      // Settled: the realm is shown, nothing moves, and two looks in a row see the same view.
      let last = null;
      const view = await waitFor(async () => {
        const now = await app.eval('atlas', `
          const map = window.__veyraMap;
          const moving = map._animatingZoom || !!(map._panAnim && map._panAnim._inProgress);
          const nw = map.latLngToContainerPoint([${h}, 0]);
          const se = map.latLngToContainerPoint([0, ${w}]);
          const size = map.getSize();
          return JSON.stringify({
            realm: document.querySelector('.realm-switch .realm-active').textContent, moving, zoom: map.getZoom(),
            left: nw.x, top: nw.y, right: se.x, bottom: se.y, width: size.x, height: size.y,
          });`);
        const settled = last === now && !JSON.parse(now).moving && JSON.parse(now).realm === label;
        last = now;
        return settled ? JSON.parse(now) : null;
      }, { what: `${label} settled at ${width} × ${height}`, intervalMs: 250 });
      const where = `${label} at ${width} × ${height}: ${JSON.stringify(view)}`;
      assert.ok(view.left >= -1 && view.top >= -1 && view.right <= view.width + 1 && view.bottom <= view.height + 1, where);
      // The whole picture, not a sliver of it: it spans the map's height or its width.
      assert.ok(view.bottom - view.top >= view.height * 0.6 || view.right - view.left >= view.width * 0.6, where);
    }
  }
});
