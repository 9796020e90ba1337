// Links in the desktop Atlas window: a window opened on a link shows its realm,
// view and popup; a link given to the open window takes it there; "Copy link",
// clicked with the real pointer, puts the link where the player can paste it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, clickElement, waitFor } from './harness.mjs';
import { REALM_MAPS, zoneLatLng } from '../../data/atlas/world/index.js';
import { readNamedMonsters } from '../../data/atlas/index.mjs';

const d = useDesktop();
const named = readNamedMonsters();

// A link centred on a monster with its popup open, at zoom 0.
function linkTo(monster) {
  const info = REALM_MAPS[monster.realm];
  const [lat, lng] = zoneLatLng(info, info.zones[monster.zoneId], monster.x, monster.y);
  const x = Math.round(lng);
  const y = Math.round(info.height - lat);
  return { hash: `#${monster.realm}/0/${x},${y}/named:${encodeURIComponent(monster.name)}`, lat: info.height - y, lng: x };
}

const shown = (app) => app.eval('atlas', `
  const map = window.__veyraMap;
  if (!map || map._animatingZoom) return null;
  const c = map.getCenter();
  return JSON.stringify({
    realm: document.querySelector('.realm-switch .realm-active')?.textContent, zoom: map.getZoom(), lat: c.lat, lng: c.lng,
    popup: document.querySelector('.leaflet-popup article h3')?.textContent ?? null, hash: location.hash,
  });`);

async function waitForView(app, link, name, label) {
  const seen = await waitFor(async () => {
    const now = await shown(app);
    const v = now && JSON.parse(now);
    return v && v.popup === name && v.realm === label ? v : null;
  }, { what: `${name} shown in the Atlas window`, timeoutMs: 90000 });
  assert.equal(seen.zoom, 0);
  assert.ok(Math.abs(seen.lat - link.lat) < 1 && Math.abs(seen.lng - link.lng) < 1, JSON.stringify(seen));
  assert.equal(seen.hash, link.hash);
}

test('the Atlas window opened on a link shows its realm, view and popup; a link given to the open window takes it there', async () => {
  const { app } = d;
  const monster = named.find((m) => m.realm === 'midgard');
  const link = linkTo(monster);
  await app.eval('main', `window.__VEMMO__.windows.open('atlas', ${JSON.stringify({ url: `atlas/index.html?vemmo=1${link.hash}`, width: 1366, height: 768, decorations: false })})`);
  await app.waitForPage('atlas');
  await waitForView(app, link, monster.name, 'Midgard');

  const other = named.find((m) => m.name === 'Arachneida');
  const second = linkTo(other);
  await app.eval('atlas', `location.hash = ${JSON.stringify(second.hash)}; return 1;`);
  await waitForView(app, second, other.name, 'Albion');
});

test('"Copy link" with the real pointer: on the clipboard, or offered selected to copy', async () => {
  const { x, app } = d;
  await app.eval('atlas', "document.getElementById('atlasMessage').textContent = ''; return 1;");
  await clickElement(x, app, 'atlas', '#atlasCopyLink');
  const result = await waitFor(async () => {
    const r = JSON.parse(await app.eval('atlas', `
      const offer = document.querySelector('.player-offer');
      return JSON.stringify({
        message: document.getElementById('atlasMessage').textContent,
        offered: offer && !offer.hidden ? offer.querySelector('textarea').value : null,
        selected: String(getSelection()) || (document.activeElement && document.activeElement.tagName === 'TEXTAREA'
          ? document.activeElement.value.slice(document.activeElement.selectionStart, document.activeElement.selectionEnd) : ''),
        href: location.href,
      });`));
    return r.message === 'Link copied.' || r.offered ? r : null;
  }, { what: 'the link copied or offered' });
  console.log(`# Copy link in the desktop window: ${result.message === 'Link copied.' ? 'written by the clipboard API' : 'offered in a selected field'}`);
  if (result.message !== 'Link copied.') {
    assert.equal(result.offered, result.href);
    assert.equal(result.selected, result.href);
  } else {
    // What the clipboard holds, read back through the same API.
    const back = await app.eval('atlas', 'try { return await navigator.clipboard.readText(); } catch (e) { return "unreadable: " + e.message; }');
    console.log(`# clipboard read back: ${back}`);
    assert.ok(back === result.href || back.startsWith('unreadable'), back);
  }
});

test('Export in the desktop window: the data offered, selected, as the JSON file would hold it', async () => {
  const { x, app } = d;
  await app.eval('atlas', "document.querySelector('.player-offer').hidden = true; return 1;");
  await clickElement(x, app, 'atlas', '#atlasExport');
  const offered = await waitFor(async () => {
    const r = JSON.parse(await app.eval('atlas', `
      const offer = document.querySelector('.player-offer');
      const area = offer.querySelector('textarea');
      return JSON.stringify({ shown: !offer.hidden, text: area.value, selected: area.value.slice(area.selectionStart, area.selectionEnd), focused: document.activeElement === area });`));
    return r.shown ? r : null;
  }, { what: 'the export offered' });
  const doc = JSON.parse(offered.text);
  assert.deepEqual([doc.format, doc.version, Array.isArray(doc.pins)], ['orrim-atlas-player', 1, true]);
  assert.deepEqual([offered.selected, offered.focused], [offered.text, true]);
});
