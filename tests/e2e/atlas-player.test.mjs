// The player's own map on the real Atlas page, served by the real store to
// Chromium: the pointer readout, "Go to", links (a fresh page, back and forward,
// Copy link), pins with markup in their names, hunting checklists, respawn
// timers, export and import (hostile files refused), storage shared by two pages
// and stored data that cannot be read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { orrimSuite, openPage } from './harness.mjs';
import { settled } from './atlas-settled.mjs';
import { REALM_MAPS, zoneLatLng } from '../../data/atlas/world/index.js';
import { readNamedMonsters } from '../../data/atlas/index.mjs';

const env = orrimSuite();
const WIDE = { width: 1366, height: 768 };
const named = readNamedMonsters();
const arachneida = named.find((m) => m.name === 'Arachneida');
const midgardFirst = named.find((m) => m.realm === 'midgard');
const latLngOf = (m) => zoneLatLng(REALM_MAPS[m.realm], REALM_MAPS[m.realm].zones[m.zoneId], m.x, m.y);
// A spot a little east of a monster, clear of its skull.
const besideOf = (m) => {
  const [lat, lng] = latLngOf(m);
  return [lat, lng + 24];
};
const STORE_KEY = 'atlas_player';

async function openAtlas({ hash = '', context, contextOptions, initScript } = {}) {
  let ctx = context;
  if (!ctx) {
    ({ context: ctx } = await env.newContext({ locale: 'en-US', ...contextOptions }));
    if (initScript) await ctx.addInitScript(initScript);
  }
  const page = await openPage(ctx, `${env.server.url}atlas/index.html${hash}`, { viewport: WIDE });
  await page.waitForFunction(() => window.__veyraMap && document.getElementById('atlasMessage') && document.querySelector('.poi-filter'));
  await settled(page);
  return { page, context: ctx };
}

const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), STORE_KEY);
const popupName = (page) => page.evaluate(() => document.querySelector('.leaflet-popup article h3')?.textContent ?? null);
const view = (page) => page.evaluate(() => {
  const m = window.__veyraMap;
  const c = m.getCenter();
  return { zoom: m.getZoom(), lat: c.lat, lng: c.lng, realm: document.querySelector('.realm-switch .realm-active').textContent, hash: location.hash };
});
// The screen point of a map position.
const screenOf = (page, latLng) => page.evaluate((ll) => {
  const p = window.__veyraMap.latLngToContainerPoint(ll);
  const r = window.__veyraMap.getContainer().getBoundingClientRect();
  return { x: r.left + p.x, y: r.top + p.y };
}, latLng);
// The pins on the map: those of the shown realm's layer.
const shownPins = (page) => page.evaluate(() => Number(document.querySelector('.leaflet-playerPins-pane canvas')?.dataset.pins ?? 0));
const setView = (page, latLng, zoom) => page.evaluate(([ll, z]) => window.__veyraMap.setView(ll, z, { animate: false }), [latLng, zoom]);

async function addPin(page, latLng, { name, note = '', glyph = 'pin' }) {
  await setView(page, latLng, 0);
  const at = await screenOf(page, latLng);
  await page.mouse.click(at.x, at.y, { button: 'right' });
  await page.getByRole('menuitem', { name: 'Add a pin here' }).click();
  await page.fill('.player-pin-form input[name="name"]', name);
  await page.fill('.player-pin-form textarea', note);
  await page.click(`.player-pin-form input[value="${glyph}"]`, { force: true });
  await page.click('.player-pin-form button[type="submit"]');
  await page.waitForFunction((n) => [...document.querySelectorAll('.player-pin-list strong')].some((s) => s.textContent === n), name);
  // The editor's popup may have panned the map: it stands still again first.
  await settled(page);
}

test('the pointer readout names the zone and its coordinates, and nothing off the zones', async () => {
  const { page } = await openAtlas();
  await setView(page, latLngOf(arachneida), 2);
  const at = await screenOf(page, latLngOf(arachneida));
  await page.mouse.move(at.x, at.y);
  const text = await page.textContent('#atlasPointer');
  const m = /^Campacorentin Forest (\d+),(\d{3}) \/ (\d+),(\d{3})$/.exec(text);
  assert.ok(m, text);
  // Half a screen pixel at zoom 2 is 8 units of the zone grid.
  assert.ok(Math.abs(Number(m[1] + m[2]) - 51700) <= 8 && Math.abs(Number(m[3] + m[4]) - 28300) <= 8, text);
  // The open sea west of the realm belongs to no zone.
  await setView(page, [REALM_MAPS.albion.height - 40, 40], 0);
  const sea = await screenOf(page, [REALM_MAPS.albion.height - 40, 40]);
  await page.mouse.move(sea.x, sea.y);
  assert.equal(await page.textContent('#atlasPointer'), '');
  assert.equal(await page.isVisible('#atlasPointer'), false);
});

test('"Go to" centres the map on a typed spot with a mark, and a bad entry says what it expects', async () => {
  const { page } = await openAtlas();
  const centreNear = async (ll) => {
    await page.waitForFunction(([lat, lng]) => {
      const c = window.__veyraMap.getCenter();
      return Math.abs(c.lat - lat) < 1 && Math.abs(c.lng - lng) < 1 && !window.__veyraMap._animatingZoom;
    }, ll);
  };
  await page.fill('#atlasGoto', 'Campacorentin Forest 51700 28300');
  await page.press('#atlasGoto', 'Enter');
  await centreNear(latLngOf(arachneida));
  assert.equal(await page.locator('.player-goto-mark').count(), 1);

  await page.fill('#atlasGoto', 'north of the bridge');
  await page.press('#atlasGoto', 'Enter');
  assert.match(await page.textContent('#atlasGotoError'), /Type x \/ y \(0 to 65,535\)/);
  await page.fill('#atlasGoto', '1200 / 3300');
  await page.press('#atlasGoto', 'Enter');
  assert.match(await page.textContent('#atlasGotoError'), /Which zone\?/);
  // With the zone chosen in the zone list, "x, y" is enough.
  await page.selectOption('.zone-field select', 'Cornwall');
  const cornwall = named.find((m) => m.realm === 'albion' && m.zone === 'Cornwall');
  await page.fill('#atlasGoto', `${cornwall.x}, ${cornwall.y}`);
  await page.press('#atlasGoto', 'Enter');
  await centreNear(latLngOf(cornwall));
  assert.equal(await page.textContent('#atlasGotoError'), '');
});

test('a link opened in a fresh page shows its realm, view and popup; Copy link gives it back', async () => {
  const name = midgardFirst.name;
  const [lat, lng] = latLngOf(midgardFirst);
  const [x, y] = [Math.round(lng), Math.round(REALM_MAPS.midgard.height - lat)];
  const hash = `#midgard/0/${x},${y}/named:${encodeURIComponent(name)}`;
  const { page, context } = await openAtlas({ hash, contextOptions: { permissions: ['clipboard-read', 'clipboard-write'] } });
  await page.waitForFunction((n) => document.querySelector('.leaflet-popup article h3')?.textContent === n, name);
  const v = await view(page);
  assert.equal(v.realm, 'Midgard');
  assert.equal(v.zoom, 0);
  assert.ok(Math.abs(v.lng - x) < 1 && Math.abs(v.lat - (REALM_MAPS.midgard.height - y)) < 1, JSON.stringify(v));
  assert.equal(v.hash, hash);
  await page.click('#atlasCopyLink');
  await page.waitForFunction(() => /copied/.test(document.getElementById('atlasMessage').textContent));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${env.server.url}atlas/index.html${hash}`);
  // "Copy link" in the popup too; a place link names the place.
  await page.click('.leaflet-popup [data-copy-link]');
  assert.match(await page.evaluate(() => navigator.clipboard.readText()), /\/named:/);
  const place = await openAtlas({ context, hash: `#albion/-1/3500,4900/place:${encodeURIComponent("Yarley's Farm")}` });
  await place.page.waitForFunction(() => document.querySelector('.leaflet-popup article.poi-popup h3')?.textContent === "Yarley's Farm");
  assert.equal((await view(place.page)).zoom, -1);
  // A link to nothing known leaves the Atlas as it starts.
  const wrong = await openAtlas({ context, hash: '#atlantis/0/1,2' });
  assert.equal((await view(wrong.page)).realm, 'Albion');
});

test('back and forward go through realm switches and opened popups, not through pans', async () => {
  const { page } = await openAtlas();
  const start = await page.evaluate(() => history.length);
  await setView(page, [4000, 3000], -1);
  await setView(page, [4100, 3100], -1.5);
  await page.waitForFunction(() => location.hash.startsWith('#albion/-1.5/'));
  assert.equal(await page.evaluate(() => history.length), start, 'pans make no history entries');

  await page.click('.realm-switch button:has-text("Hibernia")');
  await page.waitForFunction(() => location.hash.startsWith('#hibernia/'));
  await settled(page);
  const hib = named.find((m) => m.realm === 'hibernia');
  await setView(page, latLngOf(hib), 0);
  await page.locator(`.leaflet-marker-pane .monster-marker-shell[title="${hib.name}"]`).first().click({ force: true });
  await page.waitForFunction(() => /\/named:/.test(location.hash));
  assert.equal(await popupName(page), hib.name);

  await page.goBack();
  await page.waitForFunction(() => !document.querySelector('.leaflet-popup'));
  assert.equal((await view(page)).realm, 'Hibernia');
  await page.goBack();
  await page.waitForFunction(() => document.querySelector('.realm-switch .realm-active').textContent === 'Albion');
  await settled(page);
  const back = await view(page);
  assert.equal(back.zoom, -1.5);
  assert.ok(Math.abs(back.lat - 4100) < 1 && Math.abs(back.lng - 3100) < 1, JSON.stringify(back));
  await page.goForward();
  await page.waitForFunction(() => document.querySelector('.realm-switch .realm-active').textContent === 'Hibernia');
  await page.goForward();
  await page.waitForFunction((n) => document.querySelector('.leaflet-popup article h3')?.textContent === n, hib.name);
});

test('pins: markup in names stays text; listed, searched, edited, deleted, per realm, shared with a second page', async () => {
  const { page, context } = await openAtlas();
  const second = await openAtlas({ context });
  const evil = '<img src=x onerror="window.__owned=1"><b>Den</b>';
  await addPin(page, besideOf(arachneida), { name: evil, note: 'Bring <script>window.__owned=2</script> potions', glyph: 'flag' });
  // The pin is drawn where it was put: the glyph's middle, 14 px above its foot.
  const foot = await screenOf(page, besideOf(arachneida));
  const drawn = await page.evaluate(([x, y]) => {
    const canvas = document.querySelector('.leaflet-playerPins-pane canvas');
    const r = canvas.getBoundingClientRect();
    const k = canvas.width / r.width;
    return [...canvas.getContext('2d').getImageData(Math.round((x - r.left) * k), Math.round((y - r.top) * k), 1, 1).data];
  }, [foot.x, foot.y - 14]);
  assert.ok(drawn[3] > 200, `pin pixel ${drawn}`);
  // Hovering names it (as text, in the map's title); a click opens its popup.
  await page.mouse.move(foot.x, foot.y - 14);
  assert.equal(await page.getAttribute('.leaflet-map', 'title'), evil);
  await page.mouse.click(foot.x, foot.y - 14);
  await page.waitForSelector('.leaflet-popup .player-pin-popup');
  const shown = await page.evaluate(() => {
    const a = document.querySelector('.player-pin-popup');
    return { name: a.querySelector('h3').textContent, note: a.querySelector('.player-pin-note').textContent, tags: a.querySelectorAll('img,b,script').length, owned: window.__owned ?? null };
  });
  assert.deepEqual(shown, { name: evil, note: 'Bring <script>window.__owned=2</script> potions', tags: 0, owned: null });
  assert.match(await page.textContent('.player-pin-popup .popup-meta'), /^Flag · Campacorentin Forest \d+,\d+ \/ \d+,\d+$/);
  // Pins stand above the realm picture and below the skulls and popups.
  const z = await page.evaluate(() => ['overlayPane', 'playerPins', 'markerPane', 'popupPane'].map((n) => Number(getComputedStyle(window.__veyraMap.getPane(n)).zIndex)));
  assert.ok(z[0] < z[1] && z[1] < z[2] && z[2] < z[3], String(z));

  // The second page of the origin has it without a reload.
  await second.page.waitForFunction((n) => [...document.querySelectorAll('.player-pin-list strong')].some((s) => s.textContent === n), evil);
  assert.equal(await shownPins(second.page), 1);

  await addPin(page, [REALM_MAPS.albion.height - 5000, 2400], { name: 'Quiet glade', note: 'herbs' });
  assert.equal(await page.textContent('.player-pin-list').then((t) => t.includes('Quiet glade')), true);
  // The search field finds pins by name or note, in the list and among the results.
  await page.click('.named-browser-launcher');
  await page.fill('.search-field input', 'herb');
  await page.waitForFunction(() => document.querySelectorAll('.results-list .player-pin-card').length === 1);
  assert.equal(await page.textContent('.results-list .player-pin-card strong'), 'Quiet glade');
  assert.deepEqual(await page.$$eval('.player-pin-list strong', (s) => s.map((x) => x.textContent)), ['Quiet glade']);
  await page.fill('.search-field input', '');
  await page.click('.named-browser-back');

  // Edit, then delete.
  await page.click('.player-pin-list [aria-label="Edit pin Quiet glade"]');
  await page.fill('.player-pin-form input[name="name"]', 'Loud glade');
  await page.click('.player-pin-form button[type="submit"]');
  await page.waitForFunction(() => [...document.querySelectorAll('.player-pin-list strong')].some((s) => s.textContent === 'Loud glade'));
  assert.deepEqual((await stored(page)).pins.map((p) => p.name), [evil, 'Loud glade']);
  await page.click('.player-pin-list [aria-label="Delete pin Loud glade"]');
  await page.waitForFunction(() => document.querySelectorAll('.player-pin-list li').length === 1);
  assert.equal(await shownPins(page), 1);

  // Per realm.
  await page.click('.realm-switch button:has-text("Midgard")');
  await settled(page);
  assert.deepEqual([await shownPins(page), await page.locator('.player-pin-list li').count()], [0, 0]);
  assert.equal(await page.evaluate(() => window.__owned ?? null), null);
});

test('hunting: marked in the popup or on the card, dimmed or hidden, counted per realm and zone, one checklist per character', async () => {
  const { page } = await openAtlas({ hash: '#albion/0/3976,5142/named:Arachneida' });
  await page.waitForFunction(() => document.querySelector('.leaflet-popup article h3')?.textContent === 'Arachneida');
  assert.equal(await page.textContent('.player-section .player-count-row .player-count'), '0 / 251 hunted');
  await page.click('.leaflet-popup [data-hunt]');
  await page.waitForFunction(() => document.querySelector('.player-count-row .player-count').textContent === '1 / 251 hunted');
  const skull = page.locator('.leaflet-marker-pane .monster-marker-shell[title="Arachneida"]');
  assert.equal(await skull.evaluate((e) => getComputedStyle(e).opacity), '0.34');
  assert.equal(await page.textContent('.leaflet-popup [data-hunt]'), 'Hunted ✓');
  await page.click('.player-zones summary');
  assert.ok((await page.textContent('.player-zone-list')).includes('Campacorentin Forest1 / '), 'the zone counts');

  // The tick on a result card marks another without flying to it.
  await page.click('.named-browser-launcher');
  const card = page.locator('.result-card', { hasText: 'Grunge' }).first();
  const before = await view(page);
  await card.locator('.player-hunt-mark').click();
  await page.waitForFunction(() => document.querySelector('.player-count-row .player-count').textContent === '2 / 251 hunted');
  assert.equal((await view(page)).zoom, before.zoom);
  await page.click('.named-browser-back');

  await page.check('.player-check input');
  assert.equal(await skull.evaluate((e) => getComputedStyle(e).display), 'none');
  await page.uncheck('.player-check input');

  // A checklist per character.
  await page.click('.player-section button[aria-label="New checklist"]');
  await page.fill('.player-new-checklist input', 'Thane');
  await page.click('.player-new-checklist button[type="submit"]');
  await page.waitForFunction(() => document.querySelector('.player-count-row .player-count').textContent === '0 / 251 hunted');
  assert.equal(await skull.evaluate((e) => getComputedStyle(e).opacity), '1');
  await page.selectOption('#player-checklist', 'Main');
  await page.waitForFunction(() => document.querySelector('.player-count-row .player-count').textContent === '2 / 251 hunted');
  await page.selectOption('#player-checklist', 'Thane');
  await page.click('.player-section button[aria-label="Delete this checklist"]');
  await page.click('.player-confirm button:has-text("Delete")');
  await page.waitForFunction(() => document.querySelector('.player-count-row .player-count').textContent === '2 / 251 hunted');
  assert.deepEqual((await stored(page)).checklists.map((c) => [c.name, c.hunted.length]), [['Main', 2]]);
});

test('respawn timers: remembered duration, countdown on the marker and in the list, a pulse and a notification when due', async () => {
  const { context } = await env.newContext({ locale: 'en-US', permissions: ['notifications'] });
  await context.clock.install();
  // Notices are counted on their way to the browser's own.
  await context.addInitScript(() => {
    const Real = window.Notification;
    window.__notices = [];
    window.Notification = class extends Real {
      constructor(title, options) {
        super(title, options);
        window.__notices.push(title);
      }
    };
  });
  const { page } = await openAtlas({ context, hash: '#albion/0/3976,5142/named:Arachneida' });
  await page.waitForFunction(() => document.querySelector('.leaflet-popup article h3')?.textContent === 'Arachneida');
  await page.fill('.leaflet-popup .player-respawn-field', 'soon');
  await page.click('.leaflet-popup [data-killed]');
  assert.match(await page.textContent('#atlasMessage'), /Type the respawn time/);
  await page.fill('.leaflet-popup .player-respawn-field', '2:00');
  await page.click('.leaflet-popup [data-killed]');
  await page.waitForFunction(() => document.querySelector('.player-timer-list li'));
  assert.deepEqual((await stored(page)).respawns, [{ monster: 'albion/Arachneida', seconds: 120 }]);
  await page.clock.runFor(30000);
  const tag = page.locator('.monster-marker-shell[title="Arachneida"] .player-timer-tag');
  assert.match(await tag.textContent(), /^1:(29|30|31)$/);
  assert.match(await page.textContent('.player-timer-list .player-timer-clock'), /^1:(29|30|31)$/);
  await page.clock.runFor(91000);
  await page.waitForFunction(() => document.querySelector('.monster-marker-shell[title="Arachneida"]').classList.contains('player-due'));
  assert.equal(await page.textContent('.player-timer-list .player-timer-clock'), 'Respawned');
  assert.deepEqual(await page.evaluate(() => window.__notices), ['Arachneida has respawned']);
  // The duration is remembered: the popup offers it again.
  await page.evaluate(() => window.__veyraMap.closePopup());
  await page.locator('.leaflet-marker-pane .monster-marker-shell[title="Arachneida"]').click({ force: true });
  await page.waitForSelector('.leaflet-popup .player-respawn-field');
  assert.equal(await page.inputValue('.leaflet-popup .player-respawn-field'), '2:00');
  await page.click('.player-timer-list [data-timer-stop]');
  await page.waitForFunction(() => !document.querySelector('.player-timer-list li') && !document.querySelector('.player-timer-tag'));
});

test('export and import: a file out and back, merged or replacing; foreign, hostile and oversized files refused, nothing lost', async () => {
  const { page } = await openAtlas();
  await addPin(page, besideOf(arachneida), { name: 'Mine' });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#atlasExport')]);
  const exported = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  assert.match(download.suggestedFilename(), /^orrim-atlas-\d{4}-\d{2}-\d{2}\.json$/);
  assert.deepEqual(exported.pins.map((p) => p.name), ['Mine']);

  const before = await stored(page);
  const file = (name, text) => ({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
  const refused = [
    ['notes.json', 'not json at all', /not JSON/],
    ['other.json', JSON.stringify({ markers: [] }), /not Orrim Atlas data/],
    ['evil.json', JSON.stringify({ ...exported, pins: [{ ...exported.pins[0], id: 'x2', glyph: '"><img src=x onerror=alert(1)>' }] }), /unknown glyph/],
    ['huge.json', `{"pad":"${'x'.repeat(5 * 1024 * 1024)}"}`, /larger than 5 MB/],
  ];
  for (const [name, text, reason] of refused) {
    await page.setInputFiles('#atlasImport', file(name, text));
    await page.waitForFunction((n) => document.getElementById('atlasMessage').textContent.includes(n), name);
    const message = await page.textContent('#atlasMessage');
    assert.match(message, reason, name);
    assert.match(message, /Your data is unchanged/);
    assert.deepEqual(await stored(page), before, name);
  }

  const theirs = { ...exported, pins: [{ ...exported.pins[0], id: 'theirs1', name: 'Theirs' }], checklists: [{ name: 'Alt', hunted: ['albion/Arachneida'] }], activeChecklist: 'Alt' };
  await page.setInputFiles('#atlasImport', file('friend.json', JSON.stringify(theirs)));
  await page.waitForFunction(() => /Merged/.test(document.getElementById('atlasMessage').textContent));
  assert.deepEqual((await stored(page)).pins.map((p) => p.name), ['Mine', 'Theirs']);
  assert.deepEqual(await page.$$eval('#player-checklist option', (o) => o.map((x) => x.value)), ['Main', 'Alt']);
  await page.selectOption('.player-transfer select', 'replace');
  await page.setInputFiles('#atlasImport', file('friend.json', JSON.stringify(theirs)));
  await page.waitForFunction(() => /Replaced/.test(document.getElementById('atlasMessage').textContent));
  assert.deepEqual((await stored(page)).pins.map((p) => p.name), ['Theirs']);
  assert.equal(await shownPins(page), 1);
  assert.deepEqual(await page.$$eval('.player-pin-list strong', (p) => p.map((x) => x.textContent)), ['Theirs']);
  // What the replace took away is kept aside.
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('atlas_player_before_import'))).pins.map((p) => p.name), ['Mine', 'Theirs']);
});

test('stored data that cannot be read: the Atlas starts empty, keeps the text aside and says so', async () => {
  const { page } = await openAtlas({ initScript: () => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('atlas_player', '{"format":"orrim-atlas-player","version":1,"pins":[{"id":');
      sessionStorage.setItem('seeded', '1');
    }
  } });
  assert.match(await page.textContent('#atlasMessage'), /could not be read .*kept aside and the Atlas starts empty/);
  assert.equal(await page.evaluate(() => localStorage.getItem('atlas_player_unreadable')), '{"format":"orrim-atlas-player","version":1,"pins":[{"id":');
  assert.equal(await page.textContent('.player-count-row .player-count'), '0 / 251 hunted');
  await addPin(page, besideOf(arachneida), { name: 'Fresh start' });
  assert.deepEqual((await stored(page)).pins.map((p) => p.name), ['Fresh start']);
  assert.deepEqual(page.pageErrors.map(String), []);
});
