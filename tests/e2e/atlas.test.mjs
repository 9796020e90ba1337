// The Atlas page in Chromium against the real store: page document, tiles,
// markers, filters, popups, realm switches, reset, narrow windows, and the page
// without its map library. Apart from the page document, these tests check the
// application with the points of interest beside it; the add-ons that rework the
// sidebar, add monsters and counts or take clicks on stacked skulls (browser,
// dungeons, spiderfy) are answered empty here and have tests of their own
// (atlas-browser, atlas-dungeons, atlas-spiderfy).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { orrimSuite, openPage } from './harness.mjs';
import { REALM_MAPS, ZONE_NAMES, realmOverview, realmTiles } from '../../data/atlas/world/index.js';
import { CON_COLORS } from '../../web/atlas/src/con.js';
import { ATLAS_ADDONS } from '../../web/build.mjs';

const env = orrimSuite();
const WIDE = { width: 1450, height: 900 };
const addonsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'atlas', 'addons');
const ADDONS = ATLAS_ADDONS.filter((name) => fs.existsSync(path.join(addonsDir, name, 'index.js')));
const HELD_BACK = new RegExp('/atlas/(spiderfy|named-browser|dungeons)\\.(js|css)$');

async function openAtlas({ viewport = WIDE, blockLeaflet = false, addons = false } = {}) {
  const { context, net } = await env.newContext();
  if (!addons) {
    await context.route(HELD_BACK, (route) => route.fulfill({
      status: 200, contentType: route.request().url().endsWith('.css') ? 'text/css' : 'text/javascript', body: '',
    }));
  }
  if (blockLeaflet) await context.route(/\/atlas\/assets\/leaflet-src-[^/]*\.js$/, (route) => route.abort('blockedbyclient'));
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport });
  if (!blockLeaflet) await mapSettled(page);
  return { page, net };
}

// Map ready, markers drawn, every tile loaded and no animation running.
async function mapSettled(page) {
  await page.waitForFunction(() => {
    const map = window.__veyraMap;
    if (!map || map._animatingZoom || (map._panAnim && map._panAnim._inProgress) || map._flyToFrame) return false;
    const tiles = [...document.querySelectorAll('.leaflet-overlay-pane img')];
    return tiles.length > 0 && tiles.every((t) => t.complete && t.naturalWidth > 0);
  }, null, { timeout: 20000 });
  await page.waitForTimeout(350);
}

// The result cards follow the markers in a render of their own; the list is busy until then.
const listSettled = (page) => page.waitForFunction(() => !document.querySelector('.results-list[aria-busy]'));
const sidebarState = async (page) => (await listSettled(page), page.evaluate(() => ({
  status: document.querySelector('.database-status').textContent,
  eyebrow: document.querySelector('.sidebar-heading').textContent,
  zones: [...document.querySelectorAll('.zone-field option')].map((o) => [o.value, o.textContent]),
  zone: document.querySelector('.zone-field select').value,
  search: document.querySelector('.search-field input').value,
  level: document.querySelector('select.level-field').value,
  count: document.querySelector('.results-section .section-title-row').textContent,
  cards: document.querySelectorAll('.result-card').length,
  markers: document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length,
  empty: document.querySelector('.empty-state')?.textContent ?? null,
  loading: document.querySelector('.map-loading')?.textContent ?? null,
})));

const cardNames = async (page) => (await listSettled(page), page.$$eval('.result-card .result-copy strong', (els) => els.map((e) => e.textContent)));

test('the page document: title, description, icon, head and body order, offline', async () => {
  const { page, net } = await openAtlas({ addons: true });
  const doc = await page.evaluate(() => ({
    title: document.title,
    description: document.querySelector('meta[name="description"]').content,
    icon: document.querySelector('link[rel="icon"]').getAttribute('href'),
    head: [...document.head.querySelectorAll('script, link[rel="stylesheet"]')].map((e) => [e.tagName, e.type || '', e.getAttribute('src') || e.getAttribute('href')]),
    body: [...document.body.children].filter((e) => e.id === 'root' || e.tagName === 'SCRIPT').map((e) => e.id || e.getAttribute('src')),
    roots: document.querySelectorAll('#root > main.app-shell').length,
  }));
  assert.equal(doc.title, 'Veyra Atlas');
  assert.equal(doc.description, 'Explore named monsters and points of interest across Albion in Orrim.');
  assert.equal(doc.icon, './favicon.ico');
  const styles = ADDONS.includes('named-browser') ? ['./named-browser.css'] : [];
  assert.equal(doc.head.length, 3 + styles.length);
  assert.match(doc.head[0].join(' '), /^SCRIPT module \.\/assets\/main-[\w-]+\.js$/);
  assert.match(doc.head[1].join(' '), /^LINK\s+\.\/assets\/main-[\w-]+\.css$/);
  assert.deepEqual(doc.head.slice(2), [...styles, './vemmo-atlas.css'].map((href) => ['LINK', '', href]));
  // The add-on scripts the build made, in their fixed order, the window bar's last.
  assert.deepEqual(doc.body, ['root', ...ADDONS.map((name) => `./${name}.js`), './vemmo-atlas.js']);
  assert.ok(doc.body.includes('./pois.js'));
  assert.equal(doc.roots, 1);
  // Leaflet came as its own document, after the application module.
  const assets = net.requests.filter((u) => u.includes('/atlas/assets/')).map((u) => u.replace(/.*\/assets\//, ''));
  assert.ok(/^main-.*\.js$/.test(assets.find((a) => a.endsWith('.js'))), assets.join());
  assert.ok(assets.some((a) => /^leaflet-src-.*\.js$/.test(a)), assets.join());
  assert.deepEqual(net.blocked, []);
  assert.deepEqual(net.failed, []);
  assert.deepEqual(page.pageErrors, []);
  for (const res of ['favicon.ico', 'veyraHome.png']) {
    const r = await page.request.get(env.server.url + 'atlas/' + res);
    assert.equal(r.status(), 200);
    assert.match(r.headers()['content-type'], /^image\//);
  }
});

test('start: status, zone list, counts, layer rows, legend, map options and globals', async () => {
  const { page } = await openAtlas();
  const s = await sidebarState(page);
  assert.equal(s.status, '212 Albion locations loaded');
  assert.equal(s.eyebrow.replace('×', ''), 'Explore Albion');
  const albionZones = ['Avalon Marsh', 'Black Mountains North', 'Black Mountains South', 'Camelot Hills', 'Campacorentin Forest', 'Cornwall',
    'Dartmoor', 'Forest Sauvage', 'Hadrians Walls', 'Llyn Barfog', 'Lyonesse', 'Pennine Mountains', 'Salisbury Plains', 'Snowdonia'];
  assert.deepEqual(s.zones, [['all', 'All Albion zones'], ...albionZones.map((z) => [z, z])]);
  assert.equal(s.count, 'Named monsters212 shown');
  assert.deepEqual([s.cards, s.markers, s.level, s.loading], [212, 212, '50', null]);
  const more = await page.evaluate(() => ({
    realms: [...document.querySelectorAll('.realm-switch button')].map((b) => [b.textContent, b.classList.contains('realm-active')]),
    legend: [...document.querySelectorAll('.con-legend li')].map((li) => [li.querySelector('.legend-dot').className, li.innerText.trim()]),
    legendName: document.querySelector('.con-legend').getAttribute('aria-label'),
    levels: [...document.querySelectorAll('select.level-field option')].map((o) => o.value + ':' + o.textContent),
    rows: [...document.querySelectorAll('.filter-row:not(.poi-filter)')].map((r) => [
      r.querySelector('.filter-label').textContent, r.querySelector('.filter-count').textContent, r.querySelector('input').checked,
      r.querySelector('input').disabled, r.classList.contains('filter-row-disabled'), r.querySelector('.filter-symbol').className]),
    heading: document.getElementById('location-types').textContent,
    placeholder: document.querySelector('.search-field input').placeholder,
    stage: document.querySelector('.map-stage').getAttribute('aria-label'),
    note: document.querySelector('.coordinate-note').textContent,
    hint: document.querySelector('.map-hint').textContent,
    options: (({ crs, minZoom, maxZoom, zoomSnap, zoomDelta, maxBoundsViscosity }) => ({
      simple: crs === window.__veyraL.CRS.Simple, minZoom, maxZoom, zoomSnap, zoomDelta, maxBoundsViscosity,
    }))(window.__veyraMap.options),
    attribution: !!document.querySelector('.leaflet-control-attribution'),
    zoomControl: !!document.querySelector('.leaflet-top.leaflet-left .leaflet-control-zoom'),
    container: window.__veyraMap.getContainer().className.includes('leaflet-map'),
    leaflet: typeof window.__veyraL.marker === 'function' && window.__veyraL.version,
  }));
  assert.deepEqual(more.realms, [['Albion', true], ['Hibernia', false], ['Midgard', false]]);
  assert.deepEqual(more.legend.map(([cls, text]) => [cls, text]), ['gray', 'green', 'blue', 'yellow', 'orange', 'red', 'purple']
    .map((c) => [`legend-dot con-${c}`, c[0].toUpperCase() + c.slice(1)]));
  assert.equal(more.legendName, 'Monster difficulty color legend');
  assert.equal(more.levels.length, 50);
  assert.deepEqual([more.levels[0], more.levels[49]], ['1:Level 1', '50:Level 50']);
  // The stand-in rows (Towns, Keeps, Bindstones) have given way to the
  // points-of-interest rows by now; the contract test sees them as first rendered.
  assert.deepEqual(more.rows, [['Named monsters', '212', true, false, false, 'filter-symbol symbol-named']]);
  assert.equal(more.heading, 'Locations');
  assert.equal(more.placeholder, 'Monster, zone or level…');
  assert.equal(more.stage, 'Interactive Albion map');
  assert.equal(more.note, 'Zone coordinates use the Orrim 0–65,535 grid');
  assert.equal(more.hint, ' Click a marker for monster details');
  // Albion's 7548 px stand in this window's 828 px high map at zoom -3.5, below the usual least zoom of -3.
  assert.deepEqual(more.options, { simple: true, minZoom: -3.5, maxZoom: 2, zoomSnap: 0.25, zoomDelta: 0.5, maxBoundsViscosity: 0.8 });
  assert.deepEqual([more.attribution, more.zoomControl, more.container, more.leaflet], [false, true, true, '1.9.4']);
  // Skulls carry the con colour of level 50, as their fill.
  const skull = await page.evaluate(() => {
    const s = document.querySelector('.leaflet-marker-pane .monster-skull.con-gray');
    const shell = s.closest('.monster-marker-shell');
    const shadow = s.querySelector('.monster-skull-shadow');
    return {
      fill: getComputedStyle(s).fill, size: [shell.offsetWidth, shell.offsetHeight], title: shell.title,
      // The dark shadow is drawn in the glyph, a copy of its shape, not a filter worked out on each repaint.
      shadow: [getComputedStyle(s).filter, shadow?.getAttribute('d') === s.lastElementChild.getAttribute('d'), shadow && getComputedStyle(shadow).fill],
    };
  });
  assert.equal(skull.fill, 'rgb(185, 185, 185)');
  assert.deepEqual(skull.shadow, ['none', true, 'rgb(0, 0, 0)']);
  assert.deepEqual(skull.size, [16, 16]);
  assert.ok(skull.title.length > 0);
  assert.equal(CON_COLORS.gray.marker, '#b9b9b9');
});

// Every overlay of the realm: its file, its rectangle, its place on screen and its pixels.
async function overlays(page) {
  return page.evaluate(() => {
    const map = window.__veyraMap;
    const L = window.__veyraL;
    const c = map.getContainer().getBoundingClientRect();
    const list = [];
    map.eachLayer((l) => {
      if (!(l instanceof L.ImageOverlay)) return;
      const b = l.getBounds();
      const el = l.getElement();
      const r = el.getBoundingClientRect();
      const nw = map.latLngToContainerPoint(b.getNorthWest());
      const se = map.latLngToContainerPoint(b.getSouthEast());
      list.push({
        src: el.getAttribute('src'),
        cls: el.className,
        interactive: l.options.interactive,
        bounds: [[b.getSouth(), b.getWest()], [b.getNorth(), b.getEast()]],
        natural: [el.naturalWidth, el.naturalHeight],
        shown: getComputedStyle(el).visibility === 'visible',
        offset: Math.max(Math.abs(r.left - c.left - nw.x), Math.abs(r.top - c.top - nw.y), Math.abs(r.width - (se.x - nw.x)), Math.abs(r.height - (se.y - nw.y))),
      });
    });
    return list;
  });
}

async function assertRealmShown(page, realm) {
  const info = REALM_MAPS[realm];
  const want = realmTiles(info);
  const all = await overlays(page);
  // The small picture of the whole realm first, then the tiles.
  const [overview, ...got] = all;
  const small = realmOverview(info);
  assert.deepEqual([overview.src, overview.bounds, overview.interactive, overview.natural, overview.shown],
    [small.path, [[0, 0], [info.height, info.width]], false, [small.width, small.height], true], `${realm} overview`);
  assert.ok(overview.offset < 1.5);
  assert.equal(got.length, want.length, `${realm}: one overlay per tile`);
  got.forEach((o, i) => {
    const t = want[i];
    assert.equal(o.src, t.path);
    assert.deepEqual(o.bounds, t.bounds, t.file);
    assert.deepEqual(o.natural, [t.width, t.height], `${t.file} has the size of its rectangle`);
    assert.ok(o.offset < 1.5, `${t.file} placed on its rectangle (off by ${o.offset} px)`);
    assert.match(o.cls, new RegExp(`\\b${realm}-map-image\\b`));
    assert.equal(o.interactive, false);
  });
  // The view fits the whole picture with 18 px to spare, and the bounds are 18 % wider.
  const view = await page.evaluate(([h, w]) => {
    const map = window.__veyraMap;
    const L = window.__veyraL;
    const rect = L.latLngBounds([[0, 0], [h, w]]);
    const c = map.getCenter();
    const mb = map.options.maxBounds;
    return {
      zoom: map.getZoom(),
      fitZoom: Math.max(map.getMinZoom(), map.getBoundsZoom(rect, false, L.point(36, 36))),
      center: [c.lat, c.lng],
      max: [[mb.getSouth(), mb.getWest()], [mb.getNorth(), mb.getEast()]],
    };
  }, [info.height, info.width]);
  assert.equal(view.zoom, view.fitZoom);
  const pixel = 2 ** -view.zoom; // map units per screen pixel
  assert.ok(Math.abs(view.center[0] - info.height / 2) <= 2 * pixel && Math.abs(view.center[1] - info.width / 2) <= 2 * pixel, `centre ${view.center}`);
  const close = (a, b) => Math.abs(a - b) < 1e-6;
  const wantMax = [[-0.18 * info.height, -0.18 * info.width], [1.18 * info.height, 1.18 * info.width]];
  assert.ok(view.max.flat().every((v, i) => close(v, wantMax.flat()[i])), `max bounds ${JSON.stringify(view.max)}`);
}

test('realm switches: tiles on their rectangles, view and bounds; search and zone reset, level kept', async () => {
  const { page } = await openAtlas();
  await assertRealmShown(page, 'albion');
  await page.fill('.search-field input', 'gr');
  await page.selectOption('.zone-field select', 'Snowdonia');
  await page.selectOption('select.level-field', '20');
  await page.click('.realm-switch button:has-text("Midgard")');
  await mapSettled(page);
  const s = await sidebarState(page);
  assert.deepEqual([s.search, s.zone, s.level], ['', 'all', '20']);
  assert.equal(s.status, '225 Midgard locations loaded');
  assert.deepEqual([s.cards, s.markers, s.count], [225, 225, 'Named monsters225 shown']);
  assert.equal(s.zones[0][1], 'All Midgard zones');
  assert.equal(s.zones.length, 15);
  assert.match(s.eyebrow, /^Explore Midgard/);
  await assertRealmShown(page, 'midgard');
  // The map object survived the switch and stays published.
  assert.equal(await page.evaluate(() => window.__veyraMap === window.__veyraMap && !!window.__veyraMap._loaded), true);
  await page.click('.realm-switch button:has-text("Hibernia")');
  await mapSettled(page);
  assert.equal((await sidebarState(page)).status, '244 Hibernia locations loaded');
  await assertRealmShown(page, 'hibernia');
  assert.deepEqual(page.pageErrors, []);
});

// The realm picture's corners on screen, against the map's own box (container pixels).
const pictureOnScreen = (page, realm) => page.evaluate(([h, w]) => {
  const map = window.__veyraMap;
  const nw = map.latLngToContainerPoint([h, 0]);
  const se = map.latLngToContainerPoint([0, w]);
  const size = map.getSize();
  return { left: Math.round(nw.x), top: Math.round(nw.y), right: Math.round(size.x - se.x), bottom: Math.round(size.y - se.y), zoom: map.getZoom() };
}, [REALM_MAPS[realm].height, REALM_MAPS[realm].width]);

test('at the far zooms the overview stands in for the tiles, which are not drawn; from zoom -2.75 the tiles show over it', async () => {
  const { page } = await openAtlas();
  const drawn = () => page.evaluate(() => {
    const imgs = [...document.querySelectorAll('.leaflet-overlay-pane img')];
    const shown = (e) => getComputedStyle(e).visibility === 'visible';
    return {
      zoom: window.__veyraMap.getZoom(),
      overview: imgs.filter((e) => e.classList.contains('albion-map-overview')).map(shown),
      tiles: imgs.filter((e) => e.classList.contains('albion-map-image')).filter(shown).length,
    };
  });
  // The overview is drawn at 1/8 of the tiles' size, so it is sharp up to zoom -3.
  for (const [zoom, tiles] of [[-3.5, 0], [-3, 0], [-2.75, 48], [0, 48]]) {
    await page.evaluate((z) => window.__veyraMap.setView([3774, 3040], z, { animate: false }), zoom);
    assert.deepEqual(await drawn(), { zoom, overview: [true], tiles }, `at ${zoom}`);
  }
  // Hidden, the tiles have still come, ready for the closer zooms.
  assert.equal(await page.$$eval('.leaflet-overlay-pane img.albion-map-image', (els) => els.filter((e) => e.complete && e.naturalWidth > 0).length), 48);
});

test('the whole realm picture at the start, after a realm switch and after reset, at window sizes from 900 × 650 up', async () => {
  const cut = [];
  for (const viewport of [{ width: 900, height: 650 }, { width: 1280, height: 850 }, { width: 1366, height: 768 }, { width: 800, height: 600 }]) {
    const { page } = await openAtlas({ viewport });
    const check = async (realm, when) => {
      await mapSettled(page);
      const p = await pictureOnScreen(page, realm);
      // The picture's edges stay inside the map, with no more room around it than a zoom step leaves.
      if (Math.min(p.left, p.top, p.right, p.bottom) < 0) cut.push(`${realm} ${when} at ${viewport.width} × ${viewport.height}: ${JSON.stringify(p)}`);
      assert.ok(Math.min(p.left + p.right, p.top + p.bottom) < 300, `${realm} ${when}: fits snugly ${JSON.stringify(p)}`);
    };
    await check('albion', 'at the start');
    for (const realm of ['hibernia', 'midgard', 'albion']) {
      await page.evaluate((r) => [...document.querySelectorAll('.realm-switch button')].find((b) => b.textContent.toLowerCase() === r).click(), realm);
      await check(realm, 'after the switch');
    }
    await page.evaluate(() => window.__veyraMap.setView([4000, 3000], 1, { animate: false }));
    await page.evaluate(() => document.querySelector('.reset-button').click());
    await check('albion', 'after reset');
    assert.deepEqual(page.pageErrors, []);
  }
  assert.deepEqual(cut, []);
});

// The zone-name layer at the map's zoom: each name with its box on screen, its font
// size and whether it is shown, and its zone's square on screen.
const zoneNames = (page) => page.evaluate(() => {
  const map = window.__veyraMap;
  const pane = map.getPane('zone-label-pane');
  const box = (r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  return {
    zoom: map.getZoom(),
    layer: !pane.hidden && getComputedStyle(pane).display !== 'none',
    names: [...pane.querySelectorAll('.zone-label')].map((el) => ({
      text: el.textContent,
      shown: getComputedStyle(el).visibility === 'visible',
      font: parseFloat(getComputedStyle(el).fontSize),
      box: box(el.getBoundingClientRect()),
    })),
  };
});

test('zone names: readable at every zoom, inside their zones, never overlapping; the tiles letter them from close zooms', async () => {
  const { page } = await openAtlas({ viewport: { width: 1366, height: 768 } });
  // Where the tiles' own lettering (29 px, 14.5 px in Midgard's half-scale picture) is 12 px or more on screen.
  const tilesFrom = { albion: -1.25, midgard: -0.25 };
  for (const realm of ['albion', 'midgard']) {
    if (realm === 'midgard') {
      await page.click('.realm-switch button:has-text("Midgard")');
      await mapSettled(page);
    }
    const info = REALM_MAPS[realm];
    const zones = Object.fromEntries(Object.entries(info.zones).map(([id, z]) => [ZONE_NAMES[realm][id], z]));
    const least = await page.evaluate(() => window.__veyraMap.getMinZoom());
    for (let zoom = least; zoom <= 2; zoom += 0.25) {
      // The middle of the realm picture in the middle of the map.
      await page.evaluate(([ll, z]) => window.__veyraMap.setView(ll, z, { animate: false }), [[info.height / 2, info.width / 2], zoom]);
      const seen = await zoneNames(page);
      assert.equal(seen.zoom, zoom);
      assert.deepEqual(seen.names.map((n) => n.text).sort(), Object.keys(zones).sort());
      assert.equal(seen.layer, zoom < tilesFrom[realm], `${realm} at ${zoom}: the layer ${seen.layer ? 'shows' : 'stands aside'}`);
      if (!seen.layer) continue;
      const shown = seen.names.filter((n) => n.shown);
      if (zoom <= -2) assert.ok(shown.length >= 5, `${realm} at ${zoom}: ${shown.length} names`);
      if (realm === 'albion' && zoom >= -2) assert.equal(shown.length, 14, `${realm} at ${zoom}: every zone named`);
      // Each zone's top-left corner on the page.
      const corner = await page.evaluate((list) => list.map((ll) => {
        const map = window.__veyraMap;
        const c = map.getContainer().getBoundingClientRect();
        const p = map.latLngToContainerPoint(ll);
        return [c.left + p.x, c.top + p.y];
      }), shown.map((n) => [info.height - zones[n.text].y, zones[n.text].x]));
      const side = info.zoneSize * 2 ** zoom;
      shown.forEach((n, i) => {
        assert.ok(n.font >= 11, `${n.text}: ${n.font} px`);
        // The name starts inside its zone's square.
        const [x, y] = corner[i];
        assert.ok(n.box.left >= x - 8 && n.box.left < x + side && n.box.top >= y - 8 && n.box.top < y + side, `${realm} ${n.text} at ${zoom}: ${JSON.stringify(n.box)} vs zone at ${x}, ${y} (${side} px)`);
        for (const o of shown.slice(i + 1)) {
          const apart = n.box.right <= o.box.left || o.box.right <= n.box.left || n.box.bottom <= o.box.top || o.box.bottom <= n.box.top;
          assert.ok(apart, `${realm} at ${zoom}: ${n.text} and ${o.text} overlap`);
        }
      });
    }
  }
  assert.deepEqual(page.pageErrors, []);
});

test('rounds of realm switches, some from a close-up far off the new realm, each end on the whole new realm', async () => {
  // Where the old view lies outside the new realm's bounds, Leaflet's pan toward
  // those bounds must not run on through the realm's fit.
  const { page } = await openAtlas();
  const still = () => page.waitForFunction(() => {
    const map = window.__veyraMap;
    return !map._animatingZoom && !(map._panAnim && map._panAnim._inProgress);
  });
  const off = [];
  for (let round = 0; round < 10; round++) {
    for (const realm of ['midgard', 'albion', 'hibernia']) {
      if (round % 2) await page.evaluate(() => window.__veyraMap.setView([100, 100], 1, { animate: false }));
      await page.click(`.realm-switch button:has-text("${realm[0].toUpperCase()}${realm.slice(1)}")`);
      await page.waitForTimeout(50);
      await still();
      await page.waitForTimeout(400);
      await still();
      const [lat, lng, zoom] = await page.evaluate(() => {
        const map = window.__veyraMap;
        const c = map.getCenter();
        return [c.lat, c.lng, map.getZoom()];
      });
      const { width, height } = REALM_MAPS[realm];
      const pixel = 2 ** -zoom;
      if (Math.abs(lat - height / 2) > 2 * pixel || Math.abs(lng - width / 2) > 2 * pixel) off.push(`${realm} in round ${round} at ${lat.toFixed(0)}, ${lng.toFixed(0)}`);
    }
  }
  assert.deepEqual(off, []);
  assert.deepEqual(page.pageErrors, []);
});

test('filtering: level text, any case, spaces only, zone, and hostile search texts', async () => {
  const { page } = await openAtlas();
  await page.fill('.search-field input', '71');
  assert.ok((await cardNames(page)).includes('Wrath of Mordred'));
  await page.fill('.search-field input', 'UNKNOWN');
  const unknown = await cardNames(page);
  assert.ok(unknown.includes('Grunge'));
  const levels = await page.$$eval('.result-card .result-level', (els) => els.map((e) => e.textContent));
  assert.ok(levels.every((l) => l === 'Unknown'), levels.join());
  assert.equal((await sidebarState(page)).markers, unknown.length);
  await page.fill('.search-field input', '    ');
  assert.equal((await sidebarState(page)).cards, 212);
  await page.fill('.search-field input', '  arachNEIDA ');
  assert.deepEqual(await cardNames(page), ['Arachneida']);
  await page.fill('.search-field input', '');
  await page.selectOption('.zone-field select', 'Llyn Barfog');
  const zone = await page.$$eval('.result-card .result-copy span', (els) => els.map((e) => e.textContent.split(' · ')[0]));
  assert.ok(zone.length > 5 && zone.every((z) => z === 'Llyn Barfog'));
  await page.selectOption('.zone-field select', 'all');
  for (const text of ['.*', '(', '[a-z]+', '\\', '$^', '<b>Grunge</b>', 'x'.repeat(10000)]) {
    await page.fill('.search-field input', text);
    const s = await sidebarState(page);
    assert.deepEqual([s.cards, s.markers, s.count, s.empty], [0, 0, 'Named monsters0 shown', 'No named monsters match these filters.'], text.slice(0, 20));
  }
  assert.deepEqual(page.pageErrors, []);
});

test('named layer off: empty list, 0 shown, no skulls; on again restores them', async () => {
  const { page } = await openAtlas();
  await page.click('.filter-row:has-text("Named monsters") input');
  let s = await sidebarState(page);
  assert.deepEqual([s.cards, s.markers, s.count, s.empty], [0, 0, 'Named monsters0 shown', 'No named monsters match these filters.']);
  assert.equal(s.status, '212 Albion locations loaded');
  await page.click('.filter-row:has-text("Named monsters") input');
  s = await sidebarState(page);
  assert.deepEqual([s.cards, s.markers, s.empty], [212, 212, null]);
});

test('player level recolours every marker; Grunge stays unknown and says so', async () => {
  const { page } = await openAtlas();
  const cons = () => page.$$eval('.leaflet-marker-pane .monster-skull', (els) => els.map((e) => [...e.classList].find((c) => c.startsWith('con-'))));
  await page.selectOption('select.level-field', '1');
  const atOne = await cons();
  assert.equal(atOne.length, 212);
  assert.ok(atOne.filter((c) => c === 'con-purple').length >= 0.9 * 212, 'nearly all purple at level 1');
  await page.selectOption('select.level-field', '50');
  await page.fill('.search-field input', 'Grunge');
  assert.deepEqual(await cons(), ['con-unknown']);
  // At the whole-realm zoom a place icon may cover the skull, so the click goes to the marker itself.
  await page.$eval('.leaflet-marker-pane .monster-marker-shell', (m) => m.click());
  const popup = await page.waitForSelector('.leaflet-popup .monster-popup');
  assert.equal(await popup.$eval('.popup-con', (e) => [e.className, e.textContent].join('|')), 'popup-con con-text-unknown|Con unknown');
  // A level-50 monster is yellow at level 50, orange at 49.
  await page.fill('.search-field input', '');
  await listSettled(page);
  const fifty = await page.evaluate(() => {
    const card = [...document.querySelectorAll('.result-card')].find((c) => c.querySelector('.result-level').textContent === '50');
    return card && card.querySelector('strong').textContent;
  });
  assert.ok(fifty, 'a level-50 monster exists');
  const conAt = (name) => page.evaluate((n) => [...document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell')]
    .find((m) => m.title === n).querySelector('.monster-skull').getAttribute('class'), name);
  assert.match(await conAt(fifty), /\bcon-yellow\b/);
  await page.selectOption('select.level-field', '49');
  assert.match(await conAt(fifty), /\bcon-orange\b/);
});

test('a result card flies to its marker and opens the popup of Arachneida', async () => {
  const { page } = await openAtlas();
  await page.fill('.search-field input', 'arachneida');
  await page.click('.result-card');
  const popup = await page.waitForSelector('.leaflet-popup .monster-popup', { timeout: 5000 });
  const content = await popup.evaluate((a) => ({
    tag: a.tagName,
    name: a.querySelector('h3').textContent,
    lines: [...a.querySelectorAll('p')].map((p) => [p.className, p.textContent]),
    resists: [...a.querySelectorAll('dl div')].map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]),
  }));
  assert.deepEqual(content, {
    tag: 'ARTICLE',
    name: 'Arachneida',
    lines: [
      ['popup-meta', 'Campacorentin Forest · Level 22'],
      ['popup-con con-text-gray', 'Gray con at level 50'],
      ['popup-coordinates', 'Location 51,700 / 28,300'],
    ],
    resists: [['Crush', '-15%'], ['Slash', '0%'], ['Thrust', '0%']],
  });
  const after = await page.evaluate(() => {
    const map = window.__veyraMap;
    const wrapper = document.querySelector('.leaflet-popup-content-wrapper');
    return {
      zoom: map.getZoom(),
      active: document.querySelector('.result-card').classList.contains('result-card-active'),
      bg: getComputedStyle(wrapper).backgroundColor,
      radius: getComputedStyle(wrapper).borderTopLeftRadius,
      popupWidth: wrapper.offsetWidth,
    };
  });
  assert.ok(after.zoom >= 0.5, `zoom ${after.zoom}`);
  assert.equal(after.active, true);
  assert.deepEqual([after.bg, after.radius], ['rgb(24, 28, 24)', '10px']);
  assert.ok(after.popupWidth >= 230 && after.popupWidth <= 300 + 40);
  // The popup stands on the marker, which is now near the middle of the map.
  const near = await page.evaluate(() => {
    const map = window.__veyraMap;
    const p = map.latLngToContainerPoint(map.getCenter());
    const m = document.querySelector('.leaflet-marker-pane .monster-marker-shell').getBoundingClientRect();
    const c = map.getContainer().getBoundingClientRect();
    return Math.hypot(m.left + 8 - c.left - p.x, m.top + 8 - c.top - p.y);
  });
  assert.ok(near < 220, `marker ${near} px from the centre`);
});

test('reset after zooming far in: whole realm again, filters cleared, realm and level kept', async () => {
  const { page } = await openAtlas();
  await page.click('.realm-switch button:has-text("Hibernia")');
  await mapSettled(page);
  await page.selectOption('select.level-field', '30');
  await page.evaluate(() => window.__veyraMap.setView([4000, 2000], 2, { animate: false }));
  await page.fill('.search-field input', 'the');
  await page.selectOption('.zone-field select', 'Lough Derg');
  await page.click('.reset-button');
  await mapSettled(page);
  const s = await sidebarState(page);
  assert.deepEqual([s.search, s.zone, s.level, s.cards], ['', 'all', '30', 244]);
  assert.equal(s.status, '244 Hibernia locations loaded');
  await assertRealmShown(page, 'hibernia');
});

test('narrow window: Filters button and close button drive the sliding panel', async () => {
  const { page } = await openAtlas({ viewport: { width: 760, height: 700 } });
  const look = () => page.evaluate(() => {
    const sidebar = document.querySelector('.sidebar');
    const r = sidebar.getBoundingClientRect();
    const shown = (sel) => getComputedStyle(document.querySelector(sel)).display !== 'none';
    return {
      open: sidebar.classList.contains('sidebar-open'),
      left: Math.round(r.left), width: Math.round(r.width),
      header: document.querySelector('.topbar').offsetHeight,
      kicker: shown('.kicker'), status: shown('.database-status'), note: shown('.coordinate-note'),
      filters: shown('.mobile-filter-button'), close: shown('.close-panel'),
    };
  });
  // Waits until the panel is open or closed and its slide has ended, however busy the machine is.
  const rest = (open) => page.waitForFunction((o) => {
    const sidebar = document.querySelector('.sidebar');
    return sidebar.classList.contains('sidebar-open') === o && sidebar.getAnimations().every((a) => a.playState === 'finished');
  }, open);
  const closed = await look();
  assert.deepEqual({ ...closed, left: closed.left < 0 }, {
    open: false, left: true, width: 380, header: 64, kicker: false, status: false, note: false, filters: true, close: true,
  });
  await page.click('.mobile-filter-button');
  await rest(true);
  assert.deepEqual([(await look()).open, (await look()).left], [true, 0]);
  await page.click('button[aria-label="Close filters"]');
  await rest(false);
  assert.ok((await look()).left < 0);
  // A result card closes the panel too.
  await page.click('.mobile-filter-button');
  await rest(true);
  await page.click('.result-card');
  await rest(false);
  assert.ok((await look()).left < 0);
  // Wide again: the sidebar is a column and the panel controls are gone.
  await page.setViewportSize(WIDE);
  const wide = await look();
  assert.deepEqual([wide.left, wide.header, wide.filters, wide.close, wide.status], [0, 72, false, false, true]);
});

test('without the map library: the cover stays, the sidebar still filters, cards do nothing', async () => {
  const { page, net } = await openAtlas({ blockLeaflet: true });
  await page.waitForFunction(() => document.querySelectorAll('.result-card').length === 212);
  await page.waitForTimeout(1000);
  assert.ok(net.failed.some((f) => /leaflet-src-/.test(f.url)), 'the chunk was asked for and refused');
  let s = await sidebarState(page);
  assert.equal(s.loading, 'Unrolling the Albion map…');
  assert.equal(s.markers, 0);
  assert.deepEqual(await page.evaluate(() => [typeof window.__veyraMap, typeof window.__veyraL]), ['undefined', 'undefined']);
  await page.fill('.search-field input', 'grunge');
  assert.deepEqual(await cardNames(page), ['Grunge']);
  await page.click('.result-card');
  await page.waitForTimeout(300);
  assert.equal(await page.$eval('.result-card', (c) => c.classList.contains('result-card-active')), false);
  await page.click('.realm-switch button:has-text("Midgard")');
  s = await sidebarState(page);
  assert.deepEqual([s.loading, s.status, s.cards], ['Unrolling the Midgard map…', '225 Midgard locations loaded', 225]);
  assert.deepEqual(page.pageErrors, []);
});
