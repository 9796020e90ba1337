// Dungeon maps in the real Atlas page against the real store: the pictures in
// their row and the extended bounds, labels, zone options, the dungeon monsters'
// markers, popups, cards and counts, "Go to dungeon", focusing by name, and a
// picture that cannot be loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { orrimSuite, openPage } from './harness.mjs';
import { settled as mapAtRest } from './atlas-settled.mjs';
import { MAPS, dungeonBounds, realmDungeons } from '../../data/atlas/world/index.js';

const env = orrimSuite();
const HAS_POIS = fs.existsSync(path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'atlas', 'addons', 'pois', 'index.js'));
const WIDE = { width: 1450, height: 900 };

async function openAtlas({ route, initScript } = {}) {
  const { context, net } = await env.newContext({ locale: 'en-US' });
  if (route) await context.route(...route);
  if (initScript) await context.addInitScript(initScript);
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport: WIDE });
  await settled(page, 'albion');
  return { page, net };
}

// The realm's pictures placed, its dungeon monsters drawn, no animation running.
async function settled(page, realm) {
  await page.waitForFunction((want) => {
    const map = window.__veyraMap;
    if (!map || map._animatingZoom || (map._panAnim && map._panAnim._inProgress) || map._flyToFrame) return false;
    const pictures = [...document.querySelectorAll('.leaflet-overlay-pane img.dungeon-map-image')];
    return pictures.length > 0 && pictures.every((p) => p.getAttribute('src').includes(`/${want}_`) && p.complete)
      && document.querySelector('.realm-switch .realm-active')?.textContent.toLowerCase() === want
      && document.querySelectorAll('.dungeon-monster-shell').length > 0
      // After a realm switch the result cards come just after the markers.
      && !document.querySelector('.results-list[aria-busy]');
  }, realm, { timeout: 60000 });
  await page.waitForTimeout(150);
}

// Waits until the view has come to rest on a dungeon's rectangle, close up (zoom at
// most 1). (Leaflet never clears its fly-to frame id, so it says nothing here.)
async function viewOnDungeon(page, name) {
  const rect = dungeonBounds(MAPS.find((d) => d.name === name));
  await page.waitForFunction(([[s, w], [n, e]]) => {
    const map = window.__veyraMap;
    if (map._animatingZoom || (map._panAnim && map._panAnim._inProgress)) return false;
    const b = map.getBounds();
    return b.getSouth() <= s + 1 && b.getWest() <= w + 1 && b.getNorth() >= n - 1 && b.getEast() >= e - 1
      && b.getEast() - b.getWest() < 2000 && map.getZoom() <= 1;
  }, rect, { timeout: 10000 });
}

const view = (page) => page.evaluate(() => {
  const map = window.__veyraMap;
  const b = map.getBounds();
  const mb = map.options.maxBounds;
  return {
    zoom: map.getZoom(),
    bounds: [[b.getSouth(), b.getWest()], [b.getNorth(), b.getEast()]],
    max: mb && [[mb.getSouth(), mb.getWest()], [mb.getNorth(), mb.getEast()]],
  };
});

test('pictures in a centred row below the realm, labels, bounds; Midgard and Hibernia too', async () => {
  const { page, net } = await openAtlas();
  for (const [realm, max] of [['albion', [[-1166, -90], [7548, 6170]]], ['midgard', [[-622, -90], [3582, 2394]]], ['hibernia', [[-1166, -90], [7680, 4698]]]]) {
    if (realm !== 'albion') {
      await page.click(`.realm-switch button:has-text("${realm[0].toUpperCase()}${realm.slice(1)}")`);
      await settled(page, realm);
      await page.waitForFunction((want) => JSON.stringify(window.__veyraMap.options.maxBounds.toBBoxString()) !== '""'
        && window.__veyraMap.options.maxBounds.getSouth() === want, max[0][0]);
    }
    const got = await page.evaluate(() => {
      const map = window.__veyraMap;
      const L = window.__veyraL;
      const pictures = [];
      map.eachLayer((l) => {
        if (!(l instanceof L.ImageOverlay) || !l.getElement().classList.contains('dungeon-map-image')) return;
        const b = l.getBounds();
        const el = l.getElement();
        pictures.push({ src: el.getAttribute('src'), bounds: [[b.getSouth(), b.getWest()], [b.getNorth(), b.getEast()]], interactive: l.options.interactive, natural: [el.naturalWidth, el.naturalHeight] });
      });
      const labels = [...document.querySelectorAll('.dungeon-map-label-shell')].map((s) => {
        const r = s.getBoundingClientRect();
        return { text: [...s.querySelectorAll('.dungeon-map-label > span')].map((x) => x.textContent), size: [r.width, r.height], events: getComputedStyle(s).pointerEvents };
      });
      const mb = map.options.maxBounds;
      return { pictures, labels, max: [[mb.getSouth(), mb.getWest()], [mb.getNorth(), mb.getEast()]] };
    });
    const want = realmDungeons(realm);
    assert.deepEqual(got.pictures.map((p) => [p.src, p.bounds, p.interactive]), want.map((d) => [`./maps/dungeons/${d.file}`, dungeonBounds(d), false]), realm);
    for (const p of got.pictures) assert.ok(Math.abs(p.natural[0] - 883) <= 2 && p.natural[0] === p.natural[1], `${p.src} is a square of about 883 px`);
    assert.deepEqual(got.labels.map((l) => l.text), want.map((d) => [d.name, d.levelRange]));
    assert.ok(got.labels.every((l) => l.size[0] <= 220 && l.events === 'none'), JSON.stringify(got.labels[0]));
    assert.deepEqual(got.max, max, `${realm} bounds`);
  }
  // Albion's row can be reached by dragging down: the view goes below the realm's bottom edge and stops 90 units under the row.
  await page.click('.realm-switch button:has-text("Albion")');
  await settled(page, 'albion');
  await page.evaluate(() => window.__veyraMap.setView([-600, 3000], -1, { animate: false }));
  const box = await page.$eval('.leaflet-map', (e) => e.getBoundingClientRect().toJSON());
  await page.mouse.move(box.x + box.width / 2, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + 100, { steps: 5 });
  await page.mouse.up();
  // Leaflet starts the glide after a drag (and the pan back inside the bounds that
  // ends it) on the next animation frame: wait until the map has been still a while.
  await mapAtRest(page);
  const v = await view(page);
  assert.ok(v.bounds[0][0] >= -1166 - 2 && v.bounds[0][0] < -1076, `bottom of the view ${v.bounds[0][0]}`);
  const onScreen = await page.$$eval('.leaflet-overlay-pane img.dungeon-map-image', (imgs) => {
    const stage = document.querySelector('.leaflet-map').getBoundingClientRect();
    return imgs.filter((i) => { const r = i.getBoundingClientRect(); return r.bottom > stage.top && r.top < stage.bottom && r.right > stage.left && r.left < stage.right; }).length;
  });
  assert.ok(onScreen >= 3, `${onScreen} dungeon pictures on screen`);
  assert.deepEqual(net.failed, []);
  assert.deepEqual(page.pageErrors, []);
});

test('dungeon labels fit their pictures at every zoom, never overlap, carry the whole name as title and stay above the skulls', async () => {
  const { page } = await openAtlas();
  for (const realm of ['albion', 'midgard']) {
    if (realm !== 'albion') {
      await page.click(`.realm-switch button:has-text("${realm[0].toUpperCase()}${realm.slice(1)}")`);
      await settled(page, realm);
    }
    const row = realmDungeons(realm);
    const [[south], [north]] = dungeonBounds(row[0]);
    const middle = [(south + north) / 2, (row[0].x0 + row.at(-1).x0 + row.at(-1).size) / 2];
    const least = await page.evaluate(() => window.__veyraMap.getMinZoom());
    for (let zoom = least; zoom <= 2; zoom += 0.5) {
      await page.evaluate(([ll, z]) => window.__veyraMap.setView(ll, z, { animate: false }), [middle, zoom]);
      const seen = await page.evaluate(() => {
        const box = (e) => e.getBoundingClientRect().toJSON();
        const pictures = [...document.querySelectorAll('.leaflet-overlay-pane img.dungeon-map-image')].map(box);
        const labels = [...document.querySelectorAll('.dungeon-map-label')].map((l) => ({
          box: box(l), title: l.title, name: l.querySelector('.dungeon-map-label-name').textContent,
          shown: [...l.children].filter((c) => getComputedStyle(c).display !== 'none').map((c) => c.textContent),
        }));
        return { pictures, labels };
      });
      assert.equal(seen.labels.length, 5);
      seen.labels.forEach((l, i) => {
        const d = row[i];
        const p = seen.pictures[i];
        assert.equal(l.title, `${d.name} (${d.levelRange})`);
        assert.equal(l.shown[0], d.name, 'the name is always written (shortened where it must be)');
        assert.ok(l.box.left >= p.left && l.box.right <= p.right + 0.5 && l.box.top >= p.top && l.box.bottom <= p.bottom,
          `${d.name} at ${zoom}: label ${JSON.stringify(l.box)} on picture ${JSON.stringify(p)}`);
        for (const o of seen.labels.slice(i + 1)) assert.ok(l.box.right <= o.box.left, `${d.name} and ${o.name} overlap at ${zoom}`);
      });
      // Wherever there is room, the level range is written too.
      if (seen.pictures[0].width >= 400) assert.ok(seen.labels.every((l, i) => l.shown[1] === row[i].levelRange), `ranges at ${zoom}`);
    }
    // A skull put under a label's middle stays under it.
    await page.evaluate(([ll]) => window.__veyraMap.setView(ll, -1, { animate: false }), [middle]);
    const covered = await page.evaluate(() => {
      const map = window.__veyraMap;
      const L = window.__veyraL;
      const label = document.querySelectorAll('.dungeon-map-label')[2];
      const r = label.getBoundingClientRect();
      const c = map.getContainer().getBoundingClientRect();
      const at = map.containerPointToLatLng([r.left + r.width / 2 - c.left, r.top + r.height / 2 - c.top]);
      const skull = L.marker(at, { icon: L.divIcon({ className: 'monster-marker-shell dungeon-monster-shell', html: '<svg class="monster-skull con-red" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10"/></svg>', iconSize: [16, 16], iconAnchor: [8, 8] }), zIndexOffset: 100000 }).addTo(map);
      const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      skull.remove();
      return label.contains(top);
    });
    assert.equal(covered, true, `${realm}: the label is drawn above a skull on its spot`);
  }
  assert.deepEqual(page.pageErrors, []);
});

test('counts: realm total in the named row and launcher, status keeps the overworld count', async () => {
  const { page } = await openAtlas();
  const counts = () => page.evaluate(() => [
    document.querySelector('.filter-row.named-location-row-hidden .filter-count').textContent,
    document.querySelector('.named-browser-launch-count').textContent,
    document.querySelector('.database-status').textContent,
    document.querySelector('.results-count').textContent,
  ]);
  assert.deepEqual(await counts(), ['251', '251', '212 Albion locations loaded', '251 shown']);
  await page.click('.realm-switch button:has-text("Hibernia")');
  await settled(page, 'hibernia');
  await page.waitForFunction(() => document.querySelector('.named-browser-launch-count').textContent === '288'
    && document.querySelector('.results-count').textContent === '288 shown', null, { timeout: 5000 }).catch(() => {});
  assert.deepEqual(await counts(), ['288', '288', '244 Hibernia locations loaded', '288 shown']);
  await page.click('.realm-switch button:has-text("Midgard")');
  await settled(page, 'midgard');
  await page.waitForFunction(() => document.querySelector('.named-browser-launch-count').textContent === '271'
    && document.querySelector('.results-count').textContent === '271 shown', null, { timeout: 5000 }).catch(() => {});
  assert.deepEqual(await counts(), ['271', '271', '225 Midgard locations loaded', '271 shown']);
});

test('zone list: dungeon options; Tomb of Mithra lists its six, zooms to it; reset brings all back', async () => {
  const { page } = await openAtlas();
  const options = await page.$$eval('.zone-field option', (os) => os.map((o) => [o.value, o.textContent, o.dataset.dungeon || '']));
  assert.equal(options.length, 1 + 14 + 5);
  assert.deepEqual(options.slice(15), [
    ['Catacombs of Cardova', 'Catacombs of Cardova (26-36)', 'dng_albion_catacombsofcardova'],
    ['Keltoi Fogou', 'Keltoi Fogou (20-30)', 'dng_albion_keltoifogou'],
    ['Stonehenge Barrows', 'Stonehenge Barrows (30-50)', 'dng_albion_stonehengebarrows'],
    ["Tepok's Mine", "Tepok's Mine (15-35)", 'dng_albion_tepoksmine'],
    ['Tomb of Mithra', 'Tomb of Mithra (5-15)', 'dng_albion_tombofmithra'],
  ]);
  await page.selectOption('.zone-field select', { label: 'Tomb of Mithra (5-15)' });
  await viewOnDungeon(page, 'Tomb of Mithra');
  await page.waitForFunction(() => document.querySelectorAll('.result-card').length === 6 && document.querySelector('.results-count').textContent === '6 shown');
  const state = await page.evaluate(() => ({
    value: document.querySelector('.zone-field select').value,
    label: document.querySelector('.zone-field select').selectedOptions[0].textContent,
    cards: [...document.querySelectorAll('.result-card')].map((c) => [c.classList.contains('dungeon-result-card'), c.querySelector('.result-copy span').textContent.split(' · ')[0]]),
    skulls: document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length,
    count: document.querySelector('.results-count').textContent,
    empty: document.querySelector('.empty-state') ? document.querySelector('.empty-state').getClientRects().length : 0,
  }));
  assert.deepEqual(state, {
    value: 'Tomb of Mithra', label: 'Tomb of Mithra (5-15)', cards: Array(6).fill([true, 'Tomb of Mithra']), skulls: 6, count: '6 shown', empty: 0,
  });

  await page.click('.reset-button');
  await page.waitForFunction(() => document.querySelectorAll('.result-card').length === 251);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.zone-field select').value, document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length]), ['all', 251]);
  assert.deepEqual(page.pageErrors, []);
});

test('dungeon monsters follow the player level, the search and their cards', async () => {
  const { page } = await openAtlas();
  const whisperer = () => page.$eval('.dungeon-monster-shell[title="Whisperer"] .monster-skull', (s) => s.getAttribute('class'));
  await page.selectOption('select.level-field', '35');
  await page.waitForFunction(() => document.querySelector('.dungeon-monster-shell[title="Whisperer"] .con-yellow'));
  assert.equal(await whisperer(), 'monster-skull con-yellow');
  assert.equal(await page.$eval('.dungeon-monster-shell[title="Whisperer"] .monster-skull', (s) => getComputedStyle(s).fill), 'rgb(241, 216, 75)');
  await page.selectOption('select.level-field', '40');
  await page.waitForFunction(() => document.querySelector('.dungeon-monster-shell[title="Whisperer"] .con-blue'));
  await page.selectOption('select.level-field', '30');
  await page.waitForFunction(() => document.querySelector('.dungeon-monster-shell[title="Whisperer"] .con-red'));
  const shell = await page.$eval('.dungeon-monster-shell[title="Whisperer"]', (s) => [s.className.includes('monster-marker-shell'), s.offsetWidth, s.offsetHeight]);
  assert.deepEqual(shell, [true, 16, 16]);

  // "lich" on Midgard: the card line in an English locale, and its popup.
  await page.click('.realm-switch button:has-text("Midgard")');
  await settled(page, 'midgard');
  await page.click('.named-browser-launcher');
  await page.waitForFunction(() => document.activeElement === document.querySelector('.search-field input'));
  await page.keyboard.type('lich');
  await page.waitForFunction(() => [...document.querySelectorAll('.result-card strong')].some((s) => s.textContent === 'Dread Lichess'));
  // The dungeon cards follow the search a moment after the application's own.
  await page.waitForFunction(() => [...document.querySelectorAll('.dungeon-result-card')].every((c) => c.textContent.toLowerCase().includes('lich')));
  const card = await page.$eval('.dungeon-result-card', (c) => [c.querySelector('.result-level').textContent, c.querySelector('strong').textContent, c.querySelector('.result-copy span').textContent]);
  assert.deepEqual(card, ['26', 'Dread Lichess', 'Cursed Tomb · 62,390, 55,570']);
  await page.click('.dungeon-result-card');
  const popup = await page.waitForSelector('.leaflet-popup .monster-popup', { timeout: 5000 });
  const content = await popup.evaluate((a) => ({
    name: a.querySelector('h3').textContent,
    lines: [...a.querySelectorAll('p')].map((p) => [p.className, p.textContent]),
    resists: [...a.querySelectorAll('dl div')].map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]),
  }));
  assert.deepEqual(content, {
    name: 'Dread Lichess',
    lines: [['popup-meta', 'Cursed Tomb · Level 26'], ['popup-con con-text-blue', 'Blue con at level 30'], ['popup-coordinates', 'Location 62,390 / 55,570']],
    resists: [['Crush', '-20%'], ['Slash', '0%'], ['Thrust', '+20%']],
  });
  assert.ok((await page.evaluate(() => window.__veyraMap.getZoom())) >= 0.5);
  assert.equal(await page.$eval('.dungeon-result-card', (c) => c.classList.contains('result-card-active')), false);
  assert.deepEqual(page.pageErrors, []);
});

// A point-of-interest popup as the points-of-interest script builds it (an
// article "poi-popup" headed by the place's name), bound to a marker on the map.
async function openPlacePopup(page, heading) {
  await page.evaluate((name) => {
    const L = window.__veyraL;
    const map = window.__veyraMap;
    const article = document.createElement('article');
    article.className = 'monster-popup poi-popup';
    const h = document.createElement('h3');
    h.textContent = name;
    const p = document.createElement('p');
    p.className = 'poi-note';
    p.textContent = 'Level 15-35';
    article.append(h, p);
    window.__place?.remove();
    window.__place = L.marker([3000, 2000], { icon: L.divIcon({ className: 'poi-marker-shell poi-dungeon', iconSize: [18, 18] }) })
      .bindPopup(article, { maxWidth: 350, minWidth: 260 }).addTo(map);
    window.__place.openPopup();
  }, heading);
  await page.waitForSelector('.leaflet-popup .poi-popup');
}

test('"Go to dungeon" in an entrance popup: once, only for dungeons with a picture, and never from markup', async () => {
  const { page } = await openAtlas();
  await openPlacePopup(page, "Tepok's Mine");
  const button = await page.waitForSelector('.leaflet-popup .poi-popup .go-dungeon-btn');
  const look = await button.evaluate((b) => {
    const s = getComputedStyle(b);
    return [b.textContent, b.tagName, s.color, s.fontWeight, s.fontSize, b.offsetWidth >= b.parentElement.clientWidth - 1, b === b.parentElement.lastElementChild];
  });
  assert.deepEqual(look, ['Go to dungeon', 'BUTTON', 'rgb(241, 232, 197)', '700', '12px', true, true]);
  // Opened again: still one button.
  await page.evaluate(() => { window.__veyraMap.closePopup(); window.__place.openPopup(); });
  await page.waitForSelector('.leaflet-popup .poi-popup');
  assert.equal(await page.$$eval('.leaflet-popup .go-dungeon-btn', (b) => b.length), 1);
  await page.click('.leaflet-popup .go-dungeon-btn');
  await page.waitForFunction(() => document.querySelector('.zone-field select').value === "Tepok's Mine" && !document.querySelector('.leaflet-popup'));
  await page.waitForFunction(() => document.querySelectorAll('.result-card').length === 7);
  await viewOnDungeon(page, "Tepok's Mine");

  for (const heading of ['Darkness Falls', 'Muire Tomb', '<img src=x onerror="window.__pwned=1">Tepok\'s Mine']) {
    await openPlacePopup(page, heading);
    await page.waitForTimeout(50);
    assert.equal(await page.$('.leaflet-popup .go-dungeon-btn'), null, heading);
  }
  assert.equal(await page.evaluate(() => [window.__pwned, document.querySelectorAll('.leaflet-popup img').length].join()), ',0');
  assert.deepEqual(page.pageErrors, []);
});

test('"Go to dungeon" in the popup of the real entrance of Tepok\'s Mine', { skip: !HAS_POIS && 'the points-of-interest script is not part of this build' }, async () => {
  const { page } = await openAtlas();
  await page.waitForSelector('.poi-marker-shell[title="Tepok\'s Mine"]', { timeout: 20000 });
  const openEntrance = async (name) => {
    await page.evaluate((n) => [...document.querySelectorAll('.poi-marker-shell')].find((m) => m.title === n)
      .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })), name);
    await page.waitForFunction((n) => document.querySelector('.leaflet-popup .poi-popup h3')?.textContent === n, name);
  };
  await openEntrance('Darkness Falls');
  await page.waitForTimeout(50);
  assert.equal(await page.$('.leaflet-popup .go-dungeon-btn'), null, 'no picture, no button');
  await openEntrance("Tepok's Mine");
  await page.click('.leaflet-popup .go-dungeon-btn');
  await page.waitForFunction(() => document.querySelector('.zone-field select').value === "Tepok's Mine" && !document.querySelector('.leaflet-popup'));
  await viewOnDungeon(page, "Tepok's Mine");
  assert.deepEqual(page.pageErrors, []);
});

test('focusing by name: unknown names do nothing, another realm is shown first', async () => {
  const { page } = await openAtlas();
  const before = await view(page);
  assert.equal(await page.evaluate(() => window.__veyraFocusDungeon('Darkness Falls')), false);
  assert.equal(await page.evaluate(() => window.__veyraFocusDungeon('<script>')), false);
  await page.waitForTimeout(100);
  assert.deepEqual([await view(page), await page.$eval('.zone-field select', (s) => s.value)], [before, 'all']);
  // After a card's fly-to, as when a player looks at a monster first.
  await page.evaluate(() => document.querySelector('.result-card:not(.dungeon-result-card)').click());
  await page.waitForSelector('.leaflet-popup .monster-popup', { timeout: 5000 });
  await page.evaluate(() => window.__veyraFocusDungeon('spindelhalla', 'midgard'));
  await page.waitForFunction(() => document.querySelector('.zone-field select').value === 'Spindelhalla'
    && document.querySelector('.realm-active').textContent === 'Midgard', null, { timeout: 5000 });
  await viewOnDungeon(page, 'Spindelhalla');
  assert.deepEqual((await view(page)).max, [[-622, -90], [3582, 2394]]);
  // Danin lies past the picture's right edge, as the record says.
  const danin = await page.$eval('.dungeon-monster-shell[title="Danin"]', (m) => m.getBoundingClientRect().left);
  const picture = await page.$eval('img.dungeon-map-image[src$="midgard_spindelhalla.png"]', (i) => i.getBoundingClientRect().right);
  assert.ok(danin > picture, `${danin} right of ${picture}`);
});

// A busy page draws its next frame late, after timers that were due: Leaflet's
// zoom to the new realm, asked for before the dungeon's view, has then not yet
// started when this script looks whether the map is still.
test("focusing on another realm's dungeon while frames come late still ends on the dungeon", async () => {
  const { page } = await openAtlas({
    initScript: () => {
      const frame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (fn) => (window.__lateFrames ? setTimeout(() => frame(fn), 250) : frame(fn));
    },
  });
  await page.evaluate(() => document.querySelector('.result-card:not(.dungeon-result-card)').click());
  await page.waitForSelector('.leaflet-popup .monster-popup', { timeout: 5000 });
  await page.waitForTimeout(400);
  await page.evaluate(() => {
    window.__lateFrames = true;
    window.__veyraFocusDungeon('Spindelhalla', 'midgard');
  });
  await viewOnDungeon(page, 'Spindelhalla');
  await page.waitForTimeout(600);
  await viewOnDungeon(page, 'Spindelhalla');
});

test('a dungeon picture that cannot be loaded is left out; the rest of the page works', async () => {
  const { page } = await openAtlas({ route: [/\/maps\/dungeons\/albion_keltoifogou\.png$/, (r) => r.fulfill({ status: 404, body: 'missing' })] });
  await page.waitForFunction(() => document.querySelectorAll('.leaflet-overlay-pane img.dungeon-map-image').length === 4);
  assert.deepEqual(await page.evaluate(() => [
    [...document.querySelectorAll('img.dungeon-map-image')].some((i) => i.src.includes('keltoifogou')),
    document.querySelectorAll('.dungeon-map-label-shell').length,
    document.querySelectorAll('.dungeon-monster-shell').length,
  ]), [false, 5, 39]);
  assert.deepEqual(page.pageErrors, []);
});
