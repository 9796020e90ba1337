// The points of interest and the horse routes on the real Atlas page, served by the
// real store to Chromium: stacks, badges, rings by click and by zoom, icon sizes,
// popups, the "Locations" rows (towns off, one service at a time, realm switches),
// and the stable masters' rides with their rings and dashed line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite, openPage } from './harness.mjs';
import { settled } from './atlas-settled.mjs';
import { pos, spotKey } from '../../web/atlas/addons/pois/model.js';
import { readPois, readHorseRoutes, readNamedMonsters } from '../../data/atlas/index.mjs';

const env = orrimSuite();
const WIDE = { width: 1450, height: 900 };
const pois = readPois();
const routes = readHorseRoutes();
const find = (realm, type, name) => pois.find((r) => r.realm === realm && r.type === type && r.name === name);
const SHELLS = '.leaflet-marker-pane .poi-marker-shell';

async function switchRealm(page, label) {
  await page.click(`.realm-switch button:has-text("${label}")`);
  await page.waitForFunction((r) => document.querySelector('.poi-filter') && [...document.querySelectorAll('.poi-filter')].every((e) => e.dataset.realm === r), label.toLowerCase());
  await settled(page);
}
async function openAtlas() {
  const { context } = await env.newContext({ locale: 'en-US' });
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport: WIDE });
  await page.waitForFunction(() => window.__veyraMap && document.querySelector('.leaflet-marker-pane .poi-marker-shell') && document.querySelector('.poi-filter'));
  await settled(page);
  return page;
}

// Centres the map on a record at a zoom, without animation (the redraw runs at once).
const view = (page, record, zoom) => page.evaluate(([ll, z]) => window.__veyraMap.setView(ll, z, { animate: false }), [pos(record), zoom]);

// The icons on the map: title, classes, screen centre, size and badge.
const icons = (page, selector = '') => page.$$eval(`${SHELLS}${selector}`, (els) => els.map((e) => {
  const r = e.getBoundingClientRect();
  return { title: e.title, cls: e.className, x: r.x + r.width / 2, y: r.y + r.height / 2, w: parseFloat(e.style.width), badge: e.querySelector('.poi-count')?.textContent ?? null };
}));
const titled = async (page, title) => (await icons(page)).filter((i) => i.title === title);
const popupText = (page) => page.evaluate(() => {
  const a = document.querySelector('.leaflet-popup article.poi-popup');
  return a && [...a.children].filter((c) => c.tagName !== 'SECTION').map((c) => c.textContent);
});
const countBy = (list, pick) => list.reduce((m, x) => m.set(pick(x), (m.get(pick(x)) || 0) + 1), new Map());
const kindOf = (icon) => icon.cls.split(' ').find((c) => c.startsWith('poi-') && !['poi-marker-shell', 'poi-large', 'poi-town-priority', 'poi-map-scaled'].includes(c));

test("Yarley's Farm: a badge of 3, a ring and the popup on one click, both gone on the second", async () => {
  const page = await openAtlas();
  const yarley = find('albion', 'town', "Yarley's Farm");
  await view(page, yarley, -1);
  const [town] = await titled(page, "Yarley's Farm");
  assert.equal(town.badge, '3');
  assert.match(town.cls, /\bpoi-town\b.*\bpoi-town-priority\b/);
  assert.deepEqual(await icons(page, '.poi-large'), []);

  await page.locator(`${SHELLS}[title="Yarley's Farm"]`).click();
  await page.waitForSelector('.leaflet-popup .poi-popup');
  // The popup pans the map: measure around the town once it stands still.
  await settled(page);
  const [centre] = await titled(page, "Yarley's Farm");
  const ring = await icons(page, '.poi-large');
  assert.deepEqual(ring.map((i) => i.title).sort(), ['Addard Yarley', 'Minstrel of Albion', 'Visur Acolyte']);
  // A ring opened by a click at zoom -1: 32 px × 0.70, rounded.
  const r = 22;
  for (const m of ring) {
    assert.ok(Math.abs(Math.hypot(m.x - centre.x, m.y - centre.y) - r) <= 1.5, `${m.title} at ${r} px`);
    assert.equal(m.w, 24);
    assert.equal(m.badge, null);
  }
  // In data order among equals, the first straight above the town, then clockwise.
  const angle = (m) => Math.round((Math.atan2(m.y - centre.y, m.x - centre.x) * 180) / Math.PI);
  assert.deepEqual(ring.map((m) => [m.title, angle(m)]).sort((a, b) => a[1] - b[1]), [['Addard Yarley', -90], ['Visur Acolyte', 30], ['Minstrel of Albion', 150]]);
  assert.deepEqual(await popupText(page), ["Yarley's Farm", 'Cornwall · Town', 'Location 17,850 / 49,120']);
  // The apostrophe is shown as it is, and the record's text never became markup.
  assert.equal(await page.$eval('.leaflet-popup .poi-popup h3', (h) => h.innerHTML), 'Yarley\'s Farm');

  await page.locator(`${SHELLS}[title="Yarley's Farm"]`).click();
  await page.waitForFunction(() => !document.querySelector('.leaflet-popup'));
  assert.deepEqual(await icons(page, '.poi-large'), []);

  // One ring at a time: with a ring open, a click on another stack only closes it.
  await page.locator(`${SHELLS}[title="Yarley's Farm"]`).click();
  await page.waitForFunction(() => document.querySelectorAll('.poi-large').length === 3);
  const clickTown = (name) => page.$eval(`${SHELLS}[title="${name}"]`, (e) => e.click());
  await clickTown('Camelot');
  assert.equal((await icons(page, '.poi-large')).length, 0);
  await clickTown('Camelot');
  const camelot = find('albion', 'town', 'Camelot');
  assert.equal((await icons(page, '.poi-large')).length, pois.filter((p) => p !== camelot && spotKey(p) === spotKey(camelot)).length);
});

test('from zoom -0.25 every town stands in its ring of 38 px, at 0 and above 42 px, without badges', async () => {
  const page = await openAtlas();
  const yarley = find('albion', 'town', "Yarley's Farm");
  const albion = pois.filter((p) => p.realm === 'albion');
  const townSpots = new Set(albion.filter((p) => p.type === 'town').map(spotKey));
  const members = albion.filter((p) => p.type !== 'town' && townSpots.has(spotKey(p))).length;
  for (const [zoom, radius] of [[-0.25, 38], [0, 42], [1, 42]]) {
    await view(page, yarley, zoom);
    const ring = await icons(page, '.poi-large');
    assert.equal(ring.length, members, `every service of every town at ${zoom}`);
    const [town] = await titled(page, "Yarley's Farm");
    assert.equal(town.badge, null);
    const around = ring.filter((m) => ['Visur Acolyte', 'Minstrel of Albion', 'Addard Yarley'].includes(m.title));
    assert.equal(around.length, 3);
    for (const m of around) assert.ok(Math.abs(Math.hypot(m.x - town.x, m.y - town.y) - radius) <= 1.5, `${m.title} at zoom ${zoom}`);
    const badges = (await icons(page)).filter((i) => i.badge !== null);
    assert.ok(badges.every((i) => !i.cls.includes('poi-town ')), 'no town carries a badge');
  }
  // Just below, the rings close and the badges come back.
  await view(page, yarley, -0.5);
  assert.deepEqual(await icons(page, '.poi-large'), []);
  assert.equal((await titled(page, "Yarley's Farm"))[0].badge, '3');
  // Towns are drawn above every other icon.
  const z = await page.$$eval(SHELLS, (els) => els.map((e) => [e.classList.contains('poi-town'), Number(getComputedStyle(e).zIndex)]));
  const lowestTown = Math.min(...z.filter(([t]) => t).map(([, v]) => v));
  assert.ok(z.filter(([t]) => !t).every(([, v]) => v < lowestTown));
});

test('a bind stone and a hastener: the stone on top with a badge of 2, its popup headed "Bindstone"', async () => {
  const page = await openAtlas();
  const spots = new Map();
  for (const p of pois.filter((r) => r.realm === 'albion')) spots.set(spotKey(p), [...(spots.get(spotKey(p)) || []), p]);
  const [stone] = [...spots.values()].find((g) => g.map((p) => p.type).sort().join() === 'bindstone,hastener');
  await view(page, stone, -1);
  const here = await page.evaluate((ll) => window.__veyraMap.latLngToContainerPoint(ll), pos(stone));
  const box = await page.$eval('.leaflet-map', (m) => m.getBoundingClientRect().toJSON());
  const icon = (await icons(page)).find((i) => Math.hypot(i.x - (box.x + here.x), i.y - (box.y + here.y)) < 2);
  assert.ok(icon, 'the stone stands on its spot');
  assert.match(icon.cls, /\bpoi-bindstone\b/);
  assert.equal(icon.badge, '2');
  assert.equal(icon.w, 18);
  await page.mouse.click(icon.x, icon.y);
  await page.waitForSelector('.leaflet-popup .poi-popup');
  await settled(page);
  const text = await popupText(page);
  assert.deepEqual(text.slice(0, 2), ['Bindstone', `${stone.zone} · Bindstone`]);
  const ring = await icons(page, '.poi-large');
  assert.deepEqual(ring.map((i) => kindOf(i)), ['poi-hastener']);
});

test('towns off: towns and services go, services turn into radio buttons, Healers alone come back', async () => {
  const page = await openAtlas();
  const albion = pois.filter((p) => p.realm === 'albion');
  const ALWAYS = ['poi-dungeon', 'poi-keep', 'poi-relic-temple', 'poi-scouting-outpost', 'poi-supply-camp'];
  const kinds = async () => countBy(await icons(page), kindOf);
  const before = await kinds();
  const inputs = () => page.$$eval('.poi-filter input', (els) => els.map((e) => [e.dataset.type, e.type, e.name, e.checked]));
  assert.ok((await inputs()).every(([, type, , checked]) => type === 'checkbox' && checked));

  await page.click('.poi-filter:has(input[data-type="town"]) input');
  await page.waitForFunction(() => !document.querySelector('.leaflet-marker-pane .poi-town'));
  const off = await kinds();
  assert.deepEqual([...off.keys()].sort(), ALWAYS.filter((k) => before.has(k)).sort());
  for (const k of ALWAYS) assert.equal(off.get(k), before.get(k), k);
  assert.deepEqual(await inputs(), [
    ['town', 'checkbox', '', false],
    ...['bindstone', 'arrow merchant', 'poison merchant', 'healer', 'hastener', 'porter', 'stable master'].map((t) => [t, 'radio', 'poi-town-child', false]),
    ['dungeon', 'checkbox', '', true],
  ]);

  await page.click('.poi-filter:has(input[data-type="healer"]) input');
  await page.waitForFunction(() => document.querySelector('.leaflet-marker-pane .poi-healer'));
  const healers = await kinds();
  const healerSpots = new Set(albion.filter((p) => p.type === 'healer').map(spotKey)).size;
  assert.equal(healers.get('poi-healer'), healerSpots);
  assert.deepEqual([...healers.keys()].sort(), [...ALWAYS.filter((k) => before.has(k)), 'poi-healer'].sort());
  assert.deepEqual((await inputs()).filter(([, , , c]) => c).map(([t]) => t), ['healer', 'dungeon']);

  // Another service replaces it.
  await page.click('.poi-filter:has(input[data-type="porter"]) input');
  await page.waitForFunction(() => !document.querySelector('.leaflet-marker-pane .poi-healer'));
  assert.ok((await kinds()).get('poi-porter') > 0);
  // Dungeons go on their own box.
  await page.click('.poi-filter:has(input[data-type="dungeon"]) input');
  await page.waitForFunction(() => !document.querySelector('.leaflet-marker-pane .poi-dungeon'));
  // Towns back: boxes again; the porters stay and the towns return.
  await page.click('.poi-filter:has(input[data-type="town"]) input');
  await page.waitForFunction(() => document.querySelector('.leaflet-marker-pane .poi-town'));
  assert.ok((await inputs()).every(([, type]) => type === 'checkbox'));
  assert.deepEqual((await inputs()).filter(([, , , c]) => c).map(([t]) => t), ['town', 'porter']);
});

test('Locations rows per realm, in order with counts; vault keepers only in Hibernia; rows follow realm switches', async () => {
  const page = await openAtlas();
  const rows = () => page.$$eval('.filter-list .filter-row', (els) => els.map((r) => [
    r.querySelector('.filter-label').textContent, r.querySelector('.filter-count').textContent, r.classList.contains('poi-filter') ? r.dataset.realm : '',
    r.querySelector('.filter-symbol')?.className ?? '', !!r.querySelector('.poi-filter-symbol .poi-svg'),
  ]));
  const expected = (realm) => {
    const LABELS = [['town', 'Towns'], ['bindstone', 'Bindstones'], ['arrow merchant', 'Arrow merchants'], ['poison merchant', 'Poison merchants'],
      ['healer', 'Healers'], ['hastener', 'Hasteners'], ['porter', 'Porters'], ['stable master', 'Stable masters'], ['vault keeper', 'Vault keepers'], ['dungeon', 'Dungeons']];
    return LABELS.map(([type, label]) => [label, pois.filter((p) => p.realm === realm && p.type === type).length])
      .filter(([, n]) => n > 0).map(([label, n]) => [label, String(n), realm, 'filter-symbol poi-filter-symbol', true]);
  };
  // The named row counts the overworld and the dungeon monsters together (the dungeon script's doing).
  const named = (n) => ['Named monsters', String(n), '', 'filter-symbol symbol-named', false];
  const counted = (n) => page.waitForFunction((want) => document.querySelector('.filter-row .filter-count')?.textContent === want, String(n));
  await counted(251);
  assert.deepEqual(await rows(), [named(251), ...expected('albion')]);
  assert.ok(!(await rows()).some(([label]) => label === 'Vault keepers'));
  for (const [label, realm, count] of [['Hibernia', 'hibernia', 288], ['Midgard', 'midgard', 271], ['Albion', 'albion', 251]]) {
    await switchRealm(page, label);
    await counted(count);
    assert.deepEqual(await rows(), [named(count), ...expected(realm)], realm);
  }
  assert.equal(expected('hibernia').filter(([l]) => l === 'Vault keepers')[0][1], '2');
  // The relic temples show the relic of the realm on view.
  await switchRealm(page, 'Midgard');
  assert.ok(await page.$('.leaflet-marker-pane .poi-relic-midgard'));
  assert.equal(await page.$$eval('.leaflet-marker-pane .poi-relic-albion, .leaflet-marker-pane .poi-relic-hibernia', (e) => e.length), 0);
  const tops = await icons(page);
  assert.ok(tops.some((i) => i.title === 'Mularn') && !tops.some((i) => i.title === "Yarley's Farm"));
  // Rows lost to anything else come back with the once-a-second check, in their state.
  await page.click('.poi-filter:has(input[data-type="dungeon"]) input');
  await page.evaluate(() => document.querySelectorAll('.poi-filter').forEach((r) => r.remove()));
  await page.waitForFunction(() => document.querySelectorAll('.poi-filter').length > 0, null, { timeout: 3000 });
  await counted(271);
  assert.deepEqual(await rows(), [named(271), ...expected('midgard')]);
  assert.equal(await page.$eval('.poi-filter input[data-type="dungeon"]', (i) => i.checked), false);
});

test('keeps and relic temples scale with the zoom, from 20.8 px to 187 px', async () => {
  const page = await openAtlas();
  const keep = pois.find((p) => p.realm === 'albion' && p.type === 'keep');
  const sizes = [];
  for (const zoom of [-3, -2, -1, 0, 1, 2]) {
    await view(page, keep, zoom);
    const [icon] = await titled(page, keep.name);
    const glyph = await page.$eval(`${SHELLS}[title="${keep.name}"] .poi-svg`, (s) => s.getBoundingClientRect().width);
    sizes.push([zoom, icon.w, Math.round(glyph * 10) / 10]);
  }
  assert.deepEqual(sizes, [[-3, 20.8, 20.8], [-2, 20.8, 20.8], [-1, 23, 23], [0, 47, 47], [1, 94, 94], [2, 187, 187]]);
  // Every glyph on the map is a vector drawing with its dark shadow drawn in, not a filter to work out on each repaint.
  const looks = await page.$$eval('.leaflet-marker-pane .poi-svg', (els) => els.map((e) => {
    const style = getComputedStyle(e);
    const drawing = decodeURIComponent(style.backgroundImage);
    return [drawing.startsWith('url("data:image/svg+xml,'), drawing.includes('<g transform="translate(0 1)" opacity=".5">'), style.filter];
  }));
  assert.ok(looks.length > 50 && looks.every(([drawn, shadow, filter]) => drawn && shadow && filter === 'none'), JSON.stringify(looks[0]));
  const town = await titled(page, (pois.find((p) => p.realm === 'albion' && p.type === 'town')).name);
  assert.equal(town[0].w, 18);
});

// ---- horse routes ----

// The route layer as Leaflet holds it, and the vector paths drawn for it.
const routeLayer = (page) => page.evaluate(() => {
  const L = window.__veyraL;
  const out = { rings: [], lines: [], paths: document.querySelectorAll('.leaflet-overlay-pane path').length };
  window.__veyraMap.eachLayer((l) => {
    if (l instanceof L.CircleMarker) out.rings.push({ at: [l.getLatLng().lat, l.getLatLng().lng], r: l.getRadius(), color: l.options.color, weight: l.options.weight, opacity: l.options.opacity, fill: l.options.fill });
    else if (l instanceof L.Polyline) out.lines.push({ at: l.getLatLngs().map((p) => [p.lat, p.lng]), color: l.options.color, weight: l.options.weight, dash: l.options.dashArray, d: l._path?.getAttribute('d') });
  });
  return out;
});
const near = (a, b) => Math.abs(a[0] - b[0]) < 1e-6 && Math.abs(a[1] - b[1]) < 1e-6;
const routeButtons = (page) => page.$$eval('.leaflet-popup .horse-route-btn', (els) => els.map((b) => [
  b.querySelector('.horse-route-dest').textContent, b.querySelector('.horse-route-time').textContent, b.disabled, b.classList.contains('is-selected'),
]));

async function openStable(page, realm, name) {
  if (realm !== 'albion') await switchRealm(page, realm[0].toUpperCase() + realm.slice(1));
  const stable = find(realm, 'stable master', name);
  await view(page, stable, 0);
  await page.locator(`${SHELLS}[title="${name}"]`).click();
  await page.waitForSelector('.leaflet-popup .horse-routes');
  return stable;
}

test('Wolgrun: six rides from Gna Faste, shortest first; five rings for six destinations; a ride picked draws its line', async () => {
  const page = await openAtlas();
  const wolgrun = await openStable(page, 'midgard', 'Wolgrun');
  assert.equal(await page.$eval('.leaflet-popup .horse-routes h4', (h) => h.textContent), 'Horse routes (6)');
  assert.deepEqual(await routeButtons(page), [
    ['Galplen', '1:05', false, false], ['West Skona', '1:10', false, false], ['Huginfel', '3:11', false, false],
    ['Audliten', '3:34', false, false], ['Raumarik', '4:07', false, false], ['Fort Veldon', '6:58', false, false],
  ]);
  let layer = await routeLayer(page);
  assert.equal(layer.rings.length, 5, 'Huginfel and Audliten share one ring');
  assert.deepEqual(layer.lines, []);
  assert.ok(layer.rings.every((r) => r.r === 10 && r.color === '#d9b47a' && r.weight === 2 && r.opacity === 0.72 && r.fill === false));

  await page.click('.leaflet-popup .horse-route-btn:has-text("Raumarik")');
  layer = await routeLayer(page);
  const raumarik = pos(find('midgard', 'stable master', 'Larsson'));
  const chosen = layer.rings.filter((r) => r.r === 13);
  assert.equal(chosen.length, 1);
  assert.deepEqual([chosen[0].color, chosen[0].weight, chosen[0].opacity], ['#f3d56a', 3, 1]);
  assert.ok(near(chosen[0].at, raumarik));
  assert.equal(layer.lines.length, 1);
  assert.deepEqual([layer.lines[0].color, layer.lines[0].weight, layer.lines[0].dash], ['#e8cb55', 4, '8 6']);
  assert.ok(near(layer.lines[0].at[0], pos(wolgrun)) && near(layer.lines[0].at[1], raumarik));
  assert.equal(layer.paths, 6);
  assert.deepEqual((await routeButtons(page)).filter((b) => b[3]).map((b) => b[0]), ['Raumarik']);
  // The popup is still open: the click went no further.
  assert.ok(await page.$('.leaflet-popup .horse-routes'));

  // Zooming closes the popup but keeps the rings and the line, drawn at the new zoom.
  const before = layer.lines[0].d;
  await page.evaluate(() => window.__veyraMap.setZoom(-1, { animate: false }));
  await page.waitForFunction(() => !document.querySelector('.leaflet-popup'));
  layer = await routeLayer(page);
  assert.equal(layer.rings.length, 5);
  assert.equal(layer.lines.length, 1);
  assert.notEqual(layer.lines[0].d, before);
  assert.equal(layer.paths, 6);

  // A realm switch forgets them.
  await page.click('.realm-switch button:has-text("Albion")');
  await page.waitForFunction(() => !document.querySelector('.leaflet-overlay-pane path'));
  assert.deepEqual(await routeLayer(page), { rings: [], lines: [], paths: 0 });
});

test('Truichon rides from "Tir na mBeo"; closing the popup clears the routes; Brynach rides to the Cursed Forest stable', async () => {
  const page = await openAtlas();
  await openStable(page, 'hibernia', 'Truichon');
  const rides = routes.filter((r) => r.realm === 'hibernia' && r.start === 'Tir na mBeo').sort((a, b) => a.seconds - b.seconds);
  assert.deepEqual((await routeButtons(page)).map((b) => b[0]), rides.map((r) => r.finish));
  assert.equal((await routeLayer(page)).rings.length, rides.length);
  await page.click('.leaflet-popup .horse-route-btn');
  assert.equal((await routeLayer(page)).lines.length, 1);
  await page.click('.leaflet-popup-close-button');
  await page.waitForFunction(() => !document.querySelector('.leaflet-popup'));
  assert.deepEqual(await routeLayer(page), { rings: [], lines: [], paths: 0 });

  const brynach = pois.find((p) => p.realm === 'hibernia' && p.type === 'stable master' && pois.some((t) => t.type === 'town' && t.name === 'Brynach' && spotKey(t) === spotKey(p)));
  await view(page, brynach, 0);
  await page.locator(`${SHELLS}[title="${brynach.name}"]`).click();
  await page.waitForSelector('.leaflet-popup .horse-routes');
  await page.click('.leaflet-popup .horse-route-btn:has-text("Cursed Forest")');
  const encampment = pois.find((p) => p.realm === 'hibernia' && p.type === 'stable master' && pois.some((t) => t.type === 'town' && t.name === 'Cursed Forest Encampment' && spotKey(t) === spotKey(p)));
  const layer = await routeLayer(page);
  assert.ok(near(layer.lines[0].at[1], pos(encampment)));
  assert.ok(near(layer.rings.find((r) => r.r === 13).at, pos(encampment)));
  assert.deepEqual((await routeButtons(page)).filter((b) => b[3]).map((b) => b[0]), ['Cursed Forest']);
  // Closed from the map, the popup takes its rings and line along.
  await page.evaluate(() => window.__veyraMap.closePopup());
  assert.deepEqual((await routeLayer(page)).rings, []);
});

test('the search lists places as cards of their own; a card, clicked or taken with Enter, opens the place\'s popup', async () => {
  const page = await openAtlas();
  await page.click('.named-browser-launcher');
  const search = async (text) => {
    await page.fill('.search-field input', text);
    await page.waitForFunction(() => !document.querySelector('.results-list[aria-busy]'));
    await page.waitForTimeout(120);
    return page.$$eval('.results-list > .result-card', (els) => els.map((e) => [e.classList.contains('place-result-card') ? 'place' : 'monster', e.querySelector('strong').textContent, e.querySelector('.result-copy > span').textContent]));
  };
  const places = (cards) => cards.filter(([kind]) => kind === 'place').map(([, name, line]) => `${name} | ${line}`);
  assert.deepEqual(places(await search('Yarley')), ['Addard Yarley | Stable Master · Cornwall', "Yarley's Farm | Town · Cornwall"]);
  // Places are not named monsters: the count leaves them out.
  assert.equal(await page.$eval('.results-count', (e) => e.textContent), '0 shown');
  assert.deepEqual(places(await search('ludlow')), ['Ludlow | Town · Black Mountains South']);
  const healers = places(await search('healer'));
  assert.equal(healers.length, 17);
  assert.ok(healers.every((h) => h.includes(' | Healer · ')));
  // The records spell the zone "Hadrians Walls": the monsters there are found all the same.
  const wall = await search("Hadrian's Wall");
  const there = readNamedMonsters().filter((m) => m.realm === 'albion' && m.zoneId === 'z015').map((m) => m.name).sort();
  assert.deepEqual(wall.filter(([kind]) => kind === 'monster').map(([, name]) => name).sort(), there);

  // Enter on a card opens the popup of its place.
  await search("yarley's farm");
  await page.focus('.place-result-card');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.leaflet-popup .poi-popup h3')?.textContent === "Yarley's Farm");
  // A place in a stack that opens on a click: its ring opens, then its popup.
  await search('Minstrel Ygraine');
  await page.click('.place-result-card');
  await page.waitForFunction(() => document.querySelector('.leaflet-popup .poi-popup h3')?.textContent === 'Minstrel Ygraine', null, { timeout: 5000 });
  // Towns' rings stand open at this zoom; this one is not a town's and opened for the card.
  assert.ok((await page.$$eval(`${SHELLS}.poi-large`, (els) => els.map((e) => e.title))).includes('Minstrel Ygraine'));
  assert.deepEqual(page.pageErrors, []);
});
