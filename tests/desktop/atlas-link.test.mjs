// Links in the desktop Atlas window: a window opened on a link shows its realm,
// view and popup; a link given to the open window takes it there; "Copy link",
// clicked with the real pointer, puts the link where the player can paste it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useDesktop, clickElement, waitFor, windowNamed, xdotool, xprop } from './harness.mjs';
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

// The host's save dialog while it is on screen, or undefined.
const saveDialog = (x, app) => windowNamed(x, app.child.pid, '^Save file$');

test('Export in the desktop window: the host asks where to save, over the Atlas window, and saves the JSON there', async () => {
  const { x, app } = d;
  const stored = await app.eval('atlas', "return localStorage.getItem('atlas_player');");
  await clickElement(x, app, 'atlas', '#atlasExport');
  const dialog = await waitFor(() => saveDialog(x, app), { what: 'the save dialog', timeoutMs: 30000 });
  const atlas = (await app.windows()).find((w) => w.label === 'atlas');
  const props = await xprop(x, dialog, 'WM_TRANSIENT_FOR', '_NET_WM_WINDOW_TYPE');
  assert.match(props, new RegExp(`WM_TRANSIENT_FOR\\(WINDOW\\): window id # 0x${atlas.xid.toString(16)}\\b`, 'i'));
  assert.match(props, /_NET_WM_WINDOW_TYPE_DIALOG/);
  assert.match(await app.eval('atlas', "return document.getElementById('atlasMessage').textContent;"), /^Choose where to save orrim-atlas-\d{4}-\d\d-\d\d\.json\.$/);

  // The page's name is offered in the name field; the test types a whole path over it.
  const target = path.join(app.home.home, 'kept', 'my-atlas.json');
  fs.mkdirSync(path.dirname(target), { recursive: true });
  await xdotool(x, 'windowactivate', '--sync', dialog);
  await waitFor(async () => Number(await xdotool(x, 'getwindowfocus')) === dialog, { what: 'save dialog focused' });
  // The dialog takes keys only once it has drawn itself: while it stays open, the
  // name is typed again (into the dialog only, which has the focus).
  await waitFor(async () => {
    if ((await saveDialog(x, app)) === undefined) return true;
    if (Number(await xdotool(x, 'getwindowfocus')) !== dialog) return false;
    await xdotool(x, 'key', 'ctrl+a');
    await xdotool(x, 'type', '--delay', '20', target);
    await xdotool(x, 'key', 'Return');
    return false;
  }, { what: 'the save dialog answered', timeoutMs: 30000, intervalMs: 2000 });
  const doc = await waitFor(() => {
    try {
      return JSON.parse(fs.readFileSync(target, 'utf8'));
    } catch {
      return null; // still being written
    }
  }, { what: 'the saved file complete' });
  assert.deepEqual([doc.format, doc.version, Array.isArray(doc.pins)], ['orrim-atlas-player', 1, true]);
  if (stored) assert.equal(doc.pins.length, JSON.parse(stored).pins?.length ?? 0);
  assert.equal(fs.readdirSync(path.dirname(target)).length, 1, 'nothing else written beside it');
});

test('notifications: the Atlas window may show them; nothing else is granted', async () => {
  const { app } = d;
  const asked = await app.eval('atlas', `
    const notification = await Notification.requestPermission();
    const where = await new Promise((resolve) => navigator.geolocation
      ? navigator.geolocation.getCurrentPosition(() => resolve('granted'), (e) => resolve(e.code === 1 ? 'denied' : 'error ' + e.code))
      : resolve('denied'));
    return JSON.stringify({ notification, now: Notification.permission, where });`);
  assert.deepEqual(JSON.parse(asked), { notification: 'granted', now: 'granted', where: 'denied' });
});
