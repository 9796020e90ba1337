// Marker spiderfy in the real Atlas page against the real store: stack badges and
// rings, spreading on the first click, the click rules, collapsing, and the town
// rule. Stacks come from the data (named monsters gather in camps on one spot, the
// Greyback pack of Varulvhamn among them) and from markers placed on the map for
// the test where the data has none of the kind (ten or twenty on one spot, a town
// among skulls).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite, openPage } from './harness.mjs';
import { readDungeonMonsters, readNamedMonsters } from '../../data/atlas/index.mjs';

const env = orrimSuite();
const WIDE = { width: 1450, height: 900 };
// An empty stretch of the Albion map between the realm picture and the dungeon row.
const EMPTY = [-90, 300];

async function openAtlas() {
  const { context } = await env.newContext({ locale: 'en-US' });
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport: WIDE });
  await page.waitForFunction(() => window.__veyraMap && document.querySelectorAll('.dungeon-monster-shell').length > 0, null, { timeout: 60000 });
  return page;
}

// Sets the view at once and waits for the badges to follow (80 ms after the last change).
// The map may still be answering earlier input (a realm switch's animated zoom, a wheel
// zoom that starts after its debounce), and Leaflet puts that zoom's end view back when
// it ends; so the view is set again until it holds. The map may pan to keep the view
// inside its bounds: the spot must end well inside the map.
async function viewAt(page, latlng, zoom) {
  let seen;
  for (let attempt = 0; attempt < 5; attempt++) {
    await page.waitForFunction(() => !window.__veyraMap._animatingZoom && !(window.__veyraMap._panAnim && window.__veyraMap._panAnim._inProgress));
    await page.evaluate(([ll, z]) => window.__veyraMap.setView(ll, z, { animate: false }), [latlng, zoom]);
    await settle(page);
    seen = await page.evaluate((ll) => {
      const m = window.__veyraMap;
      const p = m.latLngToContainerPoint(ll);
      const size = m.getSize();
      return [p.x, p.y, size.x, size.y, m.getZoom()];
    }, latlng);
    const [x, y, w, h, z] = seen;
    if (z === zoom && x > 60 && y > 60 && x < w - 60 && y < h - 60) return;
  }
  assert.fail(`spot at ${seen.slice(0, 2)} of ${seen.slice(2, 4)}, zoom ${seen[4]}`);
}
async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => {
    let timer = setTimeout(done, 250);
    const watch = new MutationObserver(() => { clearTimeout(timer); timer = setTimeout(done, 250); });
    function done() { watch.disconnect(); resolve(); }
    watch.observe(document.documentElement, { subtree: true, childList: true, attributes: true });
  }));
}

// Markers placed for a test: skulls of the given cons (and optionally a town) on one spot.
function place(page, latlng, cons, { town = false, dx = 0 } = {}) {
  return page.evaluate(([ll, list, withTown, shift]) => {
    const L = window.__veyraL;
    const map = window.__veyraMap;
    window.__placed = window.__placed || [];
    const skull = (con) => `<svg class="monster-skull con-${con}" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10"/></svg>`;
    if (withTown) {
      window.__placed.push(L.marker(ll, { icon: L.divIcon({ className: 'poi-marker-shell poi-town poi-town-priority', iconSize: [18, 18] }), zIndexOffset: 1000 }).addTo(map));
    }
    list.forEach((con, i) => {
      const at = [ll[0], ll[1] + i * shift];
      const m = L.marker(at, { title: `placed ${i}`, icon: L.divIcon({ className: 'monster-marker-shell', html: skull(con), iconSize: [16, 16], iconAnchor: [8, 8] }) });
      window.__placed.push(m.addTo(map));
    });
  }, [latlng, cons, town, dx]);
}
const clearPlaced = (page) => page.evaluate(() => { for (const m of window.__placed || []) m.remove(); window.__placed = []; });

// The badges on markers whose hover title matches `titles` (the data's camps have badges of their own).
const PLACED = '^(placed |$)';
const badges = (page, titles = PLACED) => page.$$eval('[data-stack-count]', (els, pattern) => els.filter((e) => new RegExp(pattern).test(e.title)).map((e) => ({
  title: e.title, count: e.getAttribute('data-stack-count'), ring: e.style.getPropertyValue('--stack-ring'),
  town: e.classList.contains('poi-town-priority'),
  after: getComputedStyle(e, '::after').content, before: getComputedStyle(e, '::before').content,
})), titles);
const spread = (page) => page.$$eval('.veyra-spiderfied', (els) => els.map((e) => [e.title, e.style.translate, e.style.getPropertyValue('z-index'), e.style.getPropertyPriority('z-index')]));
// Spread skulls glide out over 160 ms: wait until each stands at its offset.
const glided = (page) => page.waitForFunction(() => {
  const els = [...document.querySelectorAll('.veyra-spiderfied')];
  return els.length > 0 && els.every((e) => getComputedStyle(e).translate === e.style.translate);
});
const centreOf = (page, selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });

test('three on one pixel at zoom 0: badge 3 and ring; a click spreads them; a spread skull opens its popup', async () => {
  const page = await openAtlas();
  await page.click('.realm-switch button:has-text("Midgard")');
  await page.waitForFunction(() => document.querySelector('.dungeon-monster-shell[title="Greyback Packleader"]'));
  const pack = await page.evaluate(() => {
    const map = window.__veyraMap;
    let at = null;
    map.eachLayer((l) => { if (l.options && l.options.title === 'Greyback Packleader') at = l.getLatLng(); });
    return [at.lat, at.lng];
  });
  await viewAt(page, pack, 0);
  assert.deepEqual(await badges(page, '^Greyback'), [{
    title: 'Greyback Stalker', count: '3', town: false, after: '"3"', before: '""',
    ring: 'conic-gradient(#278cff 0.000% 50.000%, #28d85a 50.000% 100.000%)',
  }]);
  const look = await page.$eval('[data-stack-count][title^="Greyback"]', (e) => {
    const badge = getComputedStyle(e, '::after');
    const ring = getComputedStyle(e, '::before');
    return [badge.backgroundColor, badge.color, badge.left, badge.top, badge.fontSize, badge.pointerEvents, ring.width, ring.left, ring.pointerEvents];
  });
  assert.deepEqual(look, ['rgb(214, 182, 95)', 'rgb(23, 25, 20)', '12px', '-9px', '10px', 'none', '22px', '-3px', 'none']);
  assert.equal(await page.$$eval('#veyra-spiderfy-style', (s) => s.length), 1);

  const [x, y] = await centreOf(page, '[data-stack-count][title^="Greyback"]');
  await page.mouse.click(x, y);
  await glided(page);
  assert.deepEqual(await spread(page), [
    ['Greyback Packleader', '0px -28px', '10000', 'important'],
    ['Greyback Howler', '24px 14px', '10001', 'important'],
    ['Greyback Stalker', '-24px 14px', '10002', 'important'],
  ]);
  assert.equal(await page.$('.leaflet-popup'), null, 'the first click opens no popup');
  assert.deepEqual(await badges(page, '^Greyback'), []);
  // The skulls now stand apart on screen, the first straight above the spot.
  const top = await centreOf(page, '.veyra-spiderfied[title="Greyback Packleader"]');
  assert.ok(Math.abs(top[0] - x) < 2 && Math.abs(top[1] - (y - 28)) < 2, `${top} vs ${[x, y]}`);
  await page.mouse.click(top[0], top[1]);
  await page.waitForFunction(() => document.querySelector('.leaflet-popup h3')?.textContent === 'Greyback Packleader');
  assert.equal((await spread(page)).length, 3, 'a click on a spread skull leaves the group spread');

  // A click on the map collapses; the badge returns.
  await page.mouse.click(900, 300);
  await page.waitForFunction(() => document.querySelectorAll('.veyra-spiderfied').length === 0 && document.querySelector('[data-stack-count="3"][title^="Greyback"]'));
  assert.deepEqual(await page.$$eval('.dungeon-monster-shell[title^="Greyback"]', (els) => els.map((e) => [e.style.translate, e.style.getPropertyValue('z-index') === '' || Number(e.style.zIndex) < 10000])), [['', true], ['', true], ['', true]]);
  assert.deepEqual(page.pageErrors, []);
});

test('spread radii: ten at zoom -2 and twenty at zoom 0; rings of one, two and no cons', async () => {
  const page = await openAtlas();
  for (const [n, zoom, radius] of [[10, -2, 27], [20, 0, 62]]) {
    await clearPlaced(page);
    await place(page, EMPTY, Array(n).fill('gray'));
    await viewAt(page, EMPTY, zoom);
    assert.deepEqual((await badges(page)).map((b) => [b.title, b.count, b.ring]), [[`placed ${n - 1}`, String(n), '#b9b9b9']]);
    const [x, y] = await centreOf(page, '[data-stack-count][title^="placed"]');
    await page.mouse.click(x, y);
    // "62px" stands for "62px 0px".
    const offsets = await page.$$eval('.veyra-spiderfied', (els) => els.map((e) => {
      const [dx, dy = '0'] = e.style.translate.split(' ');
      return [parseFloat(dx), parseFloat(dy)];
    }));
    assert.equal(offsets.length, n);
    assert.deepEqual(offsets[0], [0, -radius]);
    assert.ok(offsets.every(([dx, dy]) => Math.abs(Math.hypot(dx, dy) - radius) < 1), `${n} at zoom ${zoom}: ${JSON.stringify(offsets)}`);
    await page.mouse.click(900, 300);
    await page.waitForFunction(() => document.querySelectorAll('.veyra-spiderfied').length === 0);
  }
  await clearPlaced(page);
  await place(page, EMPTY, ['green', 'green', 'red']);
  await place(page, [EMPTY[0], EMPTY[1] + 200], ['unknown', 'unknown']);
  await viewAt(page, EMPTY, 0);
  assert.deepEqual((await badges(page)).map((b) => [b.count, b.ring]).sort(), [
    ['2', 'transparent'],
    ['3', 'conic-gradient(#28d85a 0.000% 50.000%, #ef3f43 50.000% 100.000%)'],
  ]);
  assert.deepEqual(page.pageErrors, []);
});

test('the town rule, one pixel apart, a lone skull, and a town clicked in a stack', async () => {
  const page = await openAtlas();
  await place(page, EMPTY, ['red', 'blue'], { town: true });
  await place(page, [EMPTY[0] - 100, EMPTY[1]], ['green', 'green'], { dx: 1 });
  await viewAt(page, EMPTY, 0);
  const list = await badges(page);
  assert.deepEqual(list.map((b) => [b.town, b.count, b.after]), [[true, '3', 'none']], 'the town holds the badge and shows none');
  assert.equal(list[0].ring, 'conic-gradient(#ef3f43 0.000% 50.000%, #278cff 50.000% 100.000%)');
  // A town clicked is not spread.
  const town = await centreOf(page, '.poi-town-priority');
  await page.evaluate(() => { document.querySelector('.poi-town-priority').style.zIndex = 20000; });
  await page.mouse.click(town[0], town[1]);
  await page.waitForTimeout(150);
  assert.deepEqual(await spread(page), []);
  // A skull of the town's stack is.
  await page.evaluate(() => document.querySelector('.leaflet-marker-pane .monster-marker-shell[title="placed 1"]').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })));
  assert.deepEqual((await spread(page)).map((s) => s[0]).sort(), ['', 'placed 0', 'placed 1'], 'the town spreads with its skulls');
  await page.mouse.click(900, 300);
  await page.waitForFunction(() => document.querySelectorAll('.veyra-spiderfied').length === 0);

  // A lone skull: its click goes through to its popup.
  await page.click('.realm-switch button:has-text("Hibernia")');
  await page.waitForFunction(() => document.querySelector('.realm-active').textContent === 'Hibernia' && document.querySelectorAll('.dungeon-monster-shell').length === 44);
  await settle(page);
  const lone = await page.evaluate(() => {
    const markers = [...document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell')];
    const keys = new Map();
    for (const m of document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell, .leaflet-marker-pane .poi-marker-shell')) {
      keys.set(m.style.transform, (keys.get(m.style.transform) || 0) + 1);
    }
    const s = document.querySelector('.leaflet-map').getBoundingClientRect();
    const m = markers.find((e) => {
      const r = e.getBoundingClientRect();
      return keys.get(e.style.transform) === 1 && r.left > s.left + 80 && r.right < s.right - 80 && r.top > s.top + 200 && r.bottom < s.bottom - 80;
    });
    m.classList.add('lone-for-test');
    return m.title;
  });
  // Clicked as the element itself: a place icon drawn above may cover part of it.
  await page.$eval('.lone-for-test', (m) => m.click());
  await page.waitForFunction((t) => document.querySelector('.leaflet-popup h3')?.textContent === t, lone);
  assert.deepEqual(await spread(page), []);
  assert.deepEqual(page.pageErrors, []);
});

test('wheel, window resize, the sidebar and a point-of-interest marker collapse a spread group', async () => {
  const page = await openAtlas();
  await place(page, EMPTY, ['yellow', 'orange', 'purple']);
  await page.evaluate((ll) => {
    const L = window.__veyraL;
    window.__placed.push(L.marker([ll[0], ll[1] + 150], { icon: L.divIcon({ className: 'poi-marker-shell poi-keep', iconSize: [18, 18] }) }).addTo(window.__veyraMap));
  }, EMPTY);
  await viewAt(page, EMPTY, 0);
  const open = async () => {
    await page.waitForFunction(() => document.querySelectorAll('[data-stack-count="3"][title^="placed"]').length === 1);
    const [x, y] = await centreOf(page, '[data-stack-count="3"][title^="placed"]');
    await page.mouse.click(x, y);
    assert.equal((await spread(page)).length, 3);
  };
  const collapsed = () => page.waitForFunction(() => document.querySelectorAll('.veyra-spiderfied').length === 0);
  await open();
  await page.mouse.move(700, 600);
  await page.mouse.wheel(0, 120);
  await collapsed();
  await viewAt(page, EMPTY, 0);
  await open();
  await page.setViewportSize({ width: 1400, height: 880 });
  await collapsed();
  await viewAt(page, EMPTY, 0);
  await open();
  await page.click('.named-browser-launcher');
  await collapsed();
  await page.click('.named-browser-back');
  await viewAt(page, EMPTY, 0);
  await open();
  const keep = await centreOf(page, '.poi-keep');
  await page.mouse.click(keep[0], keep[1]);
  await collapsed();
  assert.deepEqual(page.pageErrors, []);
});

// The camps of a realm in the data: the names on each spot shared by two or more.
function campsOf(realm) {
  const spots = new Map();
  const add = (key, name) => spots.set(key, [...(spots.get(key) || []), name]);
  for (const m of readNamedMonsters()) if (m.realm === realm) add(`${m.zoneId} ${m.x} ${m.y}`, m.name);
  for (const m of readDungeonMonsters()) if (m.realm === realm) add(`${m.dungeonId} ${m.x} ${m.y}`, m.name);
  return [...spots.values()].filter((names) => names.length > 1);
}

test('the camps of every realm are stacks at its first view; spreading a second stack collapses the first', async () => {
  const page = await openAtlas();
  for (const realm of ['albion', 'hibernia', 'midgard']) {
    if (realm !== 'albion') {
      await page.click(`.realm-switch button:has-text("${realm[0].toUpperCase()}${realm.slice(1)}")`);
      await page.waitForFunction((r) => document.querySelector('.realm-active').textContent.toLowerCase() === r
        && document.querySelector('.leaflet-overlay-pane img.dungeon-map-image'), realm);
    }
    await page.waitForFunction(() => !window.__veyraMap._animatingZoom && !(window.__veyraMap._panAnim && window.__veyraMap._panAnim._inProgress));
    await settle(page);
    // Per skull: its stack (the markers on its pixel) and whether it holds the badge.
    const skulls = await page.evaluate(() => {
      const all = [...document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell, .leaflet-marker-pane .poi-marker-shell')];
      const size = new Map();
      for (const m of all) size.set(m.style.transform, (size.get(m.style.transform) || 0) + 1);
      return Object.fromEntries([...document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell')].map((m) => [m.title, {
        key: m.style.transform, stack: size.get(m.style.transform), badge: m.getAttribute('data-stack-count'),
      }]));
    });
    const camps = campsOf(realm);
    assert.ok(camps.length >= 5, `${realm}: ${camps.length} camps`);
    for (const names of camps) {
      const members = names.map((n) => skulls[n]);
      assert.ok(members.every((m) => m && m.key === members[0].key && m.stack >= names.length), `${realm}: ${names} on one pixel`);
      assert.equal(members.filter((m) => m.badge).length, 1, `${realm}: one badge on ${names}`);
      assert.ok(Number(members.find((m) => m.badge).badge) >= names.length);
    }
    if (realm !== 'midgard') continue;

    // Two camps spread one after the other: the first goes back on its spot.
    const [first, second] = camps.filter((names) => skulls[names[0]].stack === names.length);
    const spreadCamp = (names) => page.evaluate((list) => {
      const holder = [...document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell[data-stack-count]')].find((m) => list.includes(m.title));
      holder.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    }, names);
    const marks = (names) => page.$$eval('.leaflet-marker-pane .monster-marker-shell', (els, list) => els.filter((e) => list.includes(e.title))
      .map((e) => [e.title, e.classList.contains('veyra-spiderfied'), e.style.translate, e.style.getPropertyValue('z-index')]).sort(), names);
    await spreadCamp(first);
    assert.ok((await marks(first)).every(([, spread, translate]) => spread && translate !== ''), 'the first camp is spread');
    await spreadCamp(second);
    assert.ok((await marks(second)).every(([, spread, translate]) => spread && translate !== ''), 'the second camp is spread');
    assert.deepEqual(await marks(first), [...first].sort().map((name) => [name, false, '', '']), 'the first camp is collapsed');
  }
  assert.deepEqual(page.pageErrors, []);
});
