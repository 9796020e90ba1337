// The player's own map on the Atlas page: the pointer readout, "Go to a spot",
// links that name the realm, the view and the open popup (with history), pins
// and notes, hunting checklists, respawn timers, and export and import of all of
// it. Everything the player typed is set as text, never as markup.
import {
  ADDON_CLASS, CLASS, OPEN_PLACE_GLOBAL, PLACE_OPTION, SELECTOR, afterUserAction, closePanel, currentRealm, el, flyToAndOpen,
  searchMatcher, searchText, setText, whenElement, whenMapReady, zoneFilter,
} from '../../src/contract.js';
import { REALM_IDS, REALM_MAPS } from '../../../../data/atlas/world/index.js';
import {
  DocError, GLYPHS, LIMITS, MAX_FILE_BYTES, activeList, addChecklist, chooseChecklist, deleteChecklist, deletePin, exportText,
  mergeDocs, monsterKey, parseDoc, pinFrom, putPin, respawnOf, setHunted, setRespawn, splitMonsterKey, startTimer, stopTimer,
} from './doc.js';
import {
  clockText, formatLink, gotoLatLng, linkCentre, parseDuration, parseGoto, parseLink, pictureOf, placeId, spotText, splitPlaceId,
  zoneAt, zoneIndex,
} from './place.js';
import { huntCounts } from './counts.js';
import { createPinLayerClass } from './pinLayer.js';
import { createStore } from './store.js';
import { GLYPH_TITLES, installStyle, pinGlyphs } from './style.js';

export const ID = Object.freeze({
  pointer: 'atlasPointer',
  goto: 'atlasGoto',
  copyLink: 'atlasCopyLink',
  exportButton: 'atlasExport',
  importInput: 'atlasImport',
  message: 'atlasMessage',
});
const P = 'player';
const PIN_PANE = 'playerPins';
// Pins listed in the sidebar at a time; the search finds the rest.
const PIN_LIST_MAX = 100;
const GOTO_MARK_MS = 6000;
const LONG_PRESS_MS = 550;
const RECORD_MS = 120;
// The marker option by which a pin marker names its pin.
const PIN_OPTION = 'orrimPin';
// In the desktop window the host asks where to save the export, in its own save dialog.
const inDesktopWindow = (win) => new win.URLSearchParams(win.location.search).has('vemmo');

export function startPlayer({ monsters, doc = document }) {
  const win = doc.defaultView;
  installStyle(doc);
  const state = {
    map: null,
    L: null,
    realm: currentRealm(doc),
    // Each realm's pins as a layer, on the map while the realm is shown.
    pinLayers: new Map(),
    gotoMark: null,
    // A link being applied: no history entries are made meanwhile.
    applying: 0,
    // The popup open, as a link names it: { kind, id } or null.
    open: null,
    notified: new Set(),
  };
  const store = createStore(win, () => refreshAll());
  const ui = {};

  // ---- small helpers ----

  // `fn` when the page has nothing else to do (within a fifth of a second), or a
  // little later where the engine cannot tell.
  const whenIdle = (fn) => (typeof win.requestIdleCallback === 'function' ? win.requestIdleCallback(fn, { timeout: 200 }) : win.setTimeout(fn, 50));

  function button(text, className = `${P}-button`, attrs = {}) {
    const b = el(doc, 'button', className, text);
    b.type = 'button';
    for (const [k, v] of Object.entries(attrs)) b.setAttribute(k, v);
    return b;
  }

  function say(text, { error = false } = {}) {
    const m = ui.message;
    if (!m) return;
    m.classList.toggle(`${P}-error`, error);
    setText(m, text);
  }

  function save(next, options) {
    if (!store.save(next, options)) say('Your browser would not store the change; it lasts until this page closes.', { error: true });
    refreshAll();
  }

  // Every change goes through here: a refusal is said, never thrown at the page.
  function change(make, done) {
    try {
      save(make(store.doc));
      if (done) say(done);
      return true;
    } catch (e) {
      if (!(e instanceof DocError)) throw e;
      say(`${e.message}.`, { error: true });
      return false;
    }
  }

  // ---- monsters ----

  const realmMonsters = new Map(REALM_IDS.map((r) => [r, monsters.filter((m) => m.realm === r)]));
  const monsterKeys = new Set(monsters.map((m) => monsterKey(m.realm, m.name)));
  const huntedSet = () => new Set(activeList(store.doc).hunted);

  // The monster of a skull marker: by its title, in the shown realm.
  function markerMonster(marker) {
    const className = marker?.options?.icon?.options?.className || '';
    if (!className.includes(CLASS.markerShell)) return null;
    const key = monsterKey(state.realm, marker.options.title);
    return monsterKeys.has(key) ? key : null;
  }

  // ---- the pointer readout ----

  function startPointer(stage) {
    const readout = el(doc, 'p', `${P}-pointer`);
    readout.id = ID.pointer;
    readout.setAttribute('aria-live', 'off');
    stage.append(readout);
    let shown = '';
    state.map.on('mousemove', (e) => {
      const spot = zoneAt(state.realm, e.latlng.lat, e.latlng.lng);
      const text = spot ? spotText(spot) : '';
      if (text === shown) return;
      shown = text;
      readout.textContent = text;
      readout.classList.toggle(`${P}-pointer-on`, text !== '');
    });
    state.map.getContainer().addEventListener('mouseleave', () => {
      shown = '';
      readout.textContent = '';
      readout.classList.remove(`${P}-pointer-on`);
    });
  }

  // ---- go to a spot ----

  // In the sidebar, under the zone list it reads, rather than over the map, where
  // it would cover the popups that open near the top of the map.
  function startGoto(zoneField) {
    const form = el(doc, 'form', `${P}-goto`);
    form.setAttribute('role', 'search');
    const label = el(doc, 'label', `${P}-goto-label`, 'Go to');
    label.htmlFor = ID.goto;
    const input = el(doc, 'input', `${P}-goto-input`);
    input.id = ID.goto;
    input.type = 'text';
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.placeholder = 'x / y, or Zone x y';
    input.setAttribute('aria-describedby', `${ID.goto}Error`);
    const go = button('Go', `${P}-goto-button`);
    go.type = 'submit';
    const error = el(doc, 'p', `${P}-goto-error`);
    error.id = `${ID.goto}Error`;
    error.setAttribute('role', 'alert');
    form.append(label, input, go, error);
    zoneField.after(form);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const realm = state.realm;
      const records = realmMonsters.get(realm).filter((m) => m.zoneId);
      const spot = parseGoto(input.value, realm, zoneIndex(realm, records), zoneFilter(doc));
      if (spot.error) {
        setText(error, spot.error);
        form.classList.add(`${P}-goto-bad`);
        input.setAttribute('aria-invalid', 'true');
        return;
      }
      setText(error, '');
      form.classList.remove(`${P}-goto-bad`);
      input.removeAttribute('aria-invalid');
      showGotoMark(gotoLatLng(realm, spot));
      closePanel(doc);
    });
    input.addEventListener('input', () => {
      if (!form.classList.contains(`${P}-goto-bad`)) return;
      setText(error, '');
      form.classList.remove(`${P}-goto-bad`);
      input.removeAttribute('aria-invalid');
    });
  }

  function showGotoMark(latLng) {
    const { map, L } = state;
    if (state.gotoMark) state.gotoMark.remove();
    const icon = L.divIcon({ className: `${P}-goto-mark`, iconSize: [34, 34], iconAnchor: [17, 17], html: '' });
    const mark = L.marker(latLng, { icon, interactive: false, keyboard: false, pane: PIN_PANE });
    state.gotoMark = mark.addTo(map);
    map.setView(latLng, Math.max(map.getZoom(), 0), { animate: true });
    win.setTimeout(() => {
      if (state.gotoMark === mark) {
        mark.remove();
        state.gotoMark = null;
      }
    }, GOTO_MARK_MS);
  }

  // ---- links ----

  function currentLink() {
    const { map } = state;
    const c = map.getCenter();
    const { x, y } = pictureOf(state.realm, c.lat, c.lng);
    return formatLink({ realm: state.realm, zoom: map.getZoom(), x, y, open: state.open });
  }

  function linkUrl() {
    return `${win.location.href.replace(/#.*$/, '')}${currentLink()}`;
  }

  // History is written a little after the change, once for a burst of them: a
  // history write costs the browser more than the rest of a realm switch, and a
  // pan ends in several moves. A new entry is made when any change of the burst
  // asked for one (a realm, a popup); a pan only rewrites the current one.
  let recordTimer = null;
  let recordPush = false;
  function record(push) {
    if (state.applying || !state.map) return;
    recordPush = recordPush || push;
    if (recordTimer !== null) return;
    recordTimer = win.setTimeout(writeRecord, RECORD_MS);
  }
  function writeRecord() {
    const push = recordPush;
    recordTimer = null;
    recordPush = false;
    if (state.applying || !state.map) return;
    const hash = currentLink();
    if (win.location.hash === hash) return;
    try {
      if (push) win.history.pushState(null, '', hash);
      else win.history.replaceState(null, '', hash);
    } catch {
      // A history the page may not write (a sandbox): links still copy.
    }
  }

  // What a popup shows, as a link names it.
  function openOf(popup) {
    if (!popup) return null;
    const source = popup._source;
    if (popup.options?.[PIN_OPTION]) return { kind: 'pin', id: popup.options[PIN_OPTION] };
    if (!source) return null;
    if (popup.options?.[PIN_OPTION]) return { kind: 'pin', id: popup.options[PIN_OPTION] };
    const place = source.options?.[PLACE_OPTION];
    if (place) return { kind: 'place', id: placeId(place.name, place.x, place.y, place.unique) };
    if (markerMonster(source)) return { kind: 'named', id: source.options.title };
    return null;
  }

  const frame = () => new Promise((r) => win.requestAnimationFrame(() => r()));
  async function until(test, ms) {
    const end = win.performance.now() + ms;
    while (!test()) {
      if (win.performance.now() > end) return false;
      await frame();
    }
    return true;
  }
  const moving = () => {
    const { map } = state;
    return map._animatingZoom || (map._panAnim && map._panAnim._inProgress) || !!map._flyToFrame;
  };

  function findMarker(test) {
    let found = null;
    state.map.eachLayer((layer) => {
      if (!found && layer instanceof state.L.Marker && test(layer)) found = layer;
    });
    return found;
  }

  function openWithoutPan(marker) {
    const popup = marker.getPopup();
    if (!popup) return false;
    const autoPan = popup.options.autoPan;
    popup.options.autoPan = false;
    marker.openPopup();
    popup.options.autoPan = autoPan;
    return true;
  }

  function openNamed(open) {
    if (open.kind === 'named') {
      const marker = findMarker((m) => m.options.title === open.id && markerMonster(m));
      return marker ? openWithoutPan(marker) : false;
    }
    if (open.kind === 'pin') {
      return openPin(open.id, { pan: false });
    }
    const place = splitPlaceId(open.id);
    return typeof win[OPEN_PLACE_GLOBAL] === 'function' && win[OPEN_PLACE_GLOBAL](place.name, place.x, place.y);
  }

  let applyingHash = null;
  // The application's own first view of a realm (a fit to the whole of it) comes
  // once its picture is on the map; a link's view goes in after it.
  const realmShown = () => !!doc.querySelector('.leaflet-overlay-pane img[class*="-map-overview"]') && !moving();

  async function applyLink(hash) {
    const link = parseLink(hash);
    if (!link || !state.map || hash === applyingHash) return;
    applyingHash = hash;
    state.applying++;
    try {
      const { map } = state;
      await until(realmShown, 5000);
      if (currentRealm(doc) !== link.realm) {
        let moved = false;
        const onMove = () => (moved = true);
        map.on('moveend', onMove);
        [...doc.querySelectorAll(SELECTOR.realmButtons)].find((b) => b.textContent.trim().toLowerCase() === link.realm)?.click();
        await until(() => currentRealm(doc) === link.realm && moved && !moving(), 3000);
        map.off('moveend', onMove);
        syncRealm();
      }
      map.setView(linkCentre(link.realm, link.x, link.y), link.zoom, { animate: false });
      if (link.open) {
        // Markers of a realm just shown, and places, come a little after the view.
        const opened = await until(() => openNamed(link.open), 3000);
        if (!opened) say(`The link's ${link.open.kind === 'pin' ? 'pin' : link.open.kind === 'place' ? 'place' : 'monster'} “${splitPlaceId(link.open.id).name}” is not on this map.`, { error: true });
      } else map.closePopup();
    } finally {
      state.applying--;
      applyingHash = null;
    }
    state.open = openOf(state.map._popup && state.map.hasLayer(state.map._popup) ? state.map._popup : null);
    record(false);
  }

  async function copyLink() {
    const url = linkUrl();
    try {
      if (!win.navigator.clipboard || !win.isSecureContext) throw new Error('no clipboard');
      await win.navigator.clipboard.writeText(url);
      say('Link copied.');
    } catch {
      offerText(url, 'Copy this link:');
    }
  }

  // Where the clipboard or a download is not available: the text in a field the
  // player can copy from, selected.
  function offerText(textValue, heading) {
    ui.offerHeading.textContent = heading;
    ui.offer.value = textValue;
    ui.offerBox.hidden = false;
    ui.offer.focus();
    ui.offer.select();
    say('');
  }

  // ---- realm ----

  function syncRealm() {
    const realm = currentRealm(doc);
    if (realm === state.realm) return false;
    state.realm = realm;
    // The hunted marks go in with the realm's skulls, its pins just before the
    // frame that draws them; the sidebar's lists follow in that frame too, after
    // the application's own render.
    refreshHuntedStyle();
    win.requestAnimationFrame(() => {
      showPins();
      refreshTimersOnMarkers();
      // The sidebar's lists once that frame is out and the page is idle, as the
      // result cards come after the skulls.
      whenIdle(() => {
        markCards();
        refreshCounts();
        refreshPinList();
      });
    });
    if (!state.applying) record(true);
    return true;
  }

  // ---- pins ----

  function pinPopup(pin) {
    const article = el(doc, 'article', `${CLASS.popup} ${P}-pin-popup`);
    article.append(el(doc, 'h3', '', pin.name));
    const spot = zoneAt(pin.realm, REALM_MAPS[pin.realm].height - pin.y, pin.x);
    article.append(el(doc, 'p', CLASS.popupMeta, `${GLYPH_TITLES[pin.glyph]} · ${spot ? spotText(spot) : 'off the zones'}`));
    if (pin.note) article.append(el(doc, 'p', `${P}-pin-note`, pin.note));
    const actions = el(doc, 'div', `${P}-popup-actions`);
    const edit = button('Edit', `${P}-button`, { 'data-pin-edit': pin.id });
    const remove = button('Delete', `${P}-button ${P}-danger`, { 'data-pin-delete': pin.id });
    actions.append(edit, remove, copyLinkButton());
    article.append(actions);
    return article;
  }

  // A pin's popup, opened where the pin stands; `pan` false keeps the view (a link
  // names its view). Whether it opened.
  function openPin(id, { pan = true } = {}) {
    const pin = store.doc.pins.find((p) => p.id === id);
    const latLng = pin && pin.realm === state.realm ? state.pinLayers.get(pin.realm)?.latLngOf(id) : null;
    if (!latLng) return false;
    state.L.popup({ maxWidth: 300, minWidth: 230, offset: [0, -22], autoPan: pan, [PIN_OPTION]: id })
      .setLatLng(latLng)
      .setContent(pinPopup(pin))
      .openOn(state.map);
    return true;
  }

  // Every realm's pins as they are stored; only the shown realm's layer is on the map.
  function drawPins() {
    if (state.pinLayers.size === 0) return;
    for (const [realm, layer] of state.pinLayers) {
      layer.setPins(store.doc.pins.filter((p) => p.realm === realm), (p) => linkCentre(p.realm, p.x, p.y));
    }
    showPins();
  }

  function showPins() {
    for (const [realm, layer] of state.pinLayers) {
      const on = realm === state.realm;
      if (state.map.hasLayer(layer) !== on) {
        if (on) layer.addTo(state.map);
        else layer.remove();
      }
    }
  }

  function pinEditor(latLng, pin) {
    const { map, L } = state;
    const form = el(doc, 'form', `${P}-pin-form`);
    form.append(el(doc, 'h3', '', pin ? 'Edit pin' : 'Add a pin'));
    const name = el(doc, 'input', `${P}-field`);
    name.name = 'name';
    name.required = true;
    name.maxLength = LIMITS.pinName;
    name.placeholder = 'Name';
    name.setAttribute('aria-label', 'Pin name');
    name.value = pin ? pin.name : '';
    const note = el(doc, 'textarea', `${P}-field ${P}-note-field`);
    note.name = 'note';
    note.rows = 3;
    note.maxLength = LIMITS.note;
    note.placeholder = 'Note';
    note.setAttribute('aria-label', 'Pin note');
    note.value = pin ? pin.note : '';
    const glyphs = el(doc, 'fieldset', `${P}-glyphs`);
    glyphs.append(el(doc, 'legend', '', 'Glyph'));
    for (const g of GLYPHS) {
      const choice = el(doc, 'label', `${P}-glyph-choice`);
      choice.title = GLYPH_TITLES[g];
      const radio = el(doc, 'input');
      radio.type = 'radio';
      radio.name = 'glyph';
      radio.value = g;
      radio.checked = (pin ? pin.glyph : GLYPHS[0]) === g;
      radio.setAttribute('aria-label', GLYPH_TITLES[g]);
      choice.append(radio, el(doc, 'span', `${P}-pin ${P}-pin-${g} ${P}-glyph-swatch`));
      glyphs.append(choice);
    }
    const actions = el(doc, 'div', `${P}-popup-actions`);
    const submit = button(pin ? 'Save' : 'Add pin', `${P}-button ${P}-primary`);
    submit.type = 'submit';
    const cancel = button('Cancel');
    actions.append(submit, cancel);
    const error = el(doc, 'p', `${P}-form-error`);
    error.setAttribute('role', 'alert');
    form.append(name, note, glyphs, actions, error);
    const popup = L.popup({ maxWidth: 300, minWidth: 250, className: `${P}-editor` }).setLatLng(latLng).setContent(form);
    cancel.addEventListener('click', () => map.closePopup(popup));
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const glyph = form.querySelector('input[name="glyph"]:checked')?.value;
      const { x, y } = pin ? pin : pictureOf(state.realm, latLng.lat, latLng.lng);
      let made;
      try {
        made = pinFrom({ realm: pin ? pin.realm : state.realm, x: Math.round(x * 10) / 10, y: Math.round(y * 10) / 10, name: name.value, note: note.value, glyph }, pin ? pin.id : newId());
        save(putPin(store.doc, made));
      } catch (e) {
        if (!(e instanceof DocError)) throw e;
        error.textContent = `${e.message[0].toUpperCase()}${e.message.slice(1)}.`;
        return;
      }
      map.closePopup(popup);
      say(pin ? `Pin “${made.name}” saved.` : `Pin “${made.name}” added.`);
    });
    popup.openOn(map);
    name.focus();
  }

  const newId = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;

  function contextMenu(latLng) {
    const { map, L } = state;
    const menu = el(doc, 'div', `${P}-menu`);
    menu.setAttribute('role', 'menu');
    const add = button('Add a pin here', `${P}-menu-item`, { role: 'menuitem' });
    menu.append(add);
    const popup = L.popup({ className: `${P}-menu-popup`, closeButton: false, minWidth: 140, autoPan: false }).setLatLng(latLng).setContent(menu);
    add.addEventListener('click', () => pinEditor(latLng, null));
    popup.openOn(map);
    add.focus();
  }

  function startContextMenu() {
    const { map } = state;
    map.on('contextmenu', (e) => {
      e.originalEvent?.preventDefault?.();
      contextMenu(e.latlng);
    });
    // A long press of a finger or pen, where no context menu event comes.
    const container = map.getContainer();
    let press = null;
    const cancel = () => {
      if (press) win.clearTimeout(press.timer);
      press = null;
    };
    container.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse' || e.target.closest('.leaflet-marker-icon, .leaflet-popup')) return;
      cancel();
      const at = { x: e.clientX, y: e.clientY };
      press = {
        at,
        timer: win.setTimeout(() => {
          press = null;
          const r = container.getBoundingClientRect();
          contextMenu(map.containerPointToLatLng([at.x - r.left, at.y - r.top]));
        }, LONG_PRESS_MS),
      };
    });
    container.addEventListener('pointermove', (e) => {
      if (press && Math.hypot(e.clientX - press.at.x, e.clientY - press.at.y) > 10) cancel();
    });
    for (const type of ['pointerup', 'pointercancel']) container.addEventListener(type, cancel);
  }

  // ---- hunting ----

  // The shown realm's hunted skulls are dimmed (or hidden) by one style rule per
  // name: nothing is done marker by marker, so a realm switch or a filter change
  // costs the page no more than before.
  function refreshHunted() {
    refreshHuntedStyle();
    markCards();
    refreshTimersOnMarkers();
  }

  // A style sheet per realm, written when the checklist changes; a realm switch
  // only turns the realm's sheet on and the others off.
  let huntedFor = null;
  function refreshHuntedStyle() {
    const list = activeList(store.doc);
    if (huntedFor !== list) {
      huntedFor = list;
      const keys = list.hunted.map(splitMonsterKey).filter(Boolean);
      const shells = `.leaflet-marker-pane .${CLASS.markerShell}`;
      for (const [realm, style] of ui.huntedStyles) {
        // Each selector ends in the shell's class, so the engine only tries them on shells.
        const titled = keys.filter((k) => k.realm === realm).map((k) => `${shells}[title="${win.CSS.escape(k.name)}"]`);
        const text = titled.length
          ? `${titled.join(',\n')} { opacity: .34; }\n${titled.map((t) => `.${P}-hide-hunted ${t}`).join(',\n')} { display: none; }`
          : '';
        if (style.textContent !== text) style.textContent = text;
      }
    }
    for (const [realm, style] of ui.huntedStyles) {
      if (style.sheet && style.sheet.disabled !== (realm !== state.realm)) style.sheet.disabled = realm !== state.realm;
    }
  }

  // A tick on each monster card of the result list: marks it hunted or not.
  function markCards() {
    const list = doc.querySelector(SELECTOR.resultsList);
    if (!list) return;
    const hunted = huntedSet();
    for (const card of list.children) {
      if (!card.classList.contains(CLASS.resultCard) || card.classList.contains(CLASS.placeResultCard) || card.classList.contains(`${P}-pin-card`)) continue;
      const name = card.querySelector(`.${CLASS.resultCopy} strong`)?.textContent;
      if (!name) continue;
      const key = monsterKey(state.realm, name);
      if (!monsterKeys.has(key)) continue;
      let mark = card.querySelector(`.${P}-hunt-mark`);
      if (!mark) {
        mark = el(doc, 'span', `${P}-hunt-mark`);
        mark.setAttribute('aria-hidden', 'true');
        card.append(mark);
      }
      const on = hunted.has(key);
      if (mark.dataset.monster !== key) mark.dataset.monster = key;
      if (mark.classList.contains('is-hunted') !== on) mark.classList.toggle('is-hunted', on);
      const title = on ? 'Hunted: click to unmark' : 'Mark as hunted';
      if (mark.title !== title) mark.title = title;
    }
  }

  function toggleHunted(key, on) {
    change((d) => setHunted(d, key, on));
  }

  function refreshCounts() {
    const counts = huntCounts(realmMonsters.get(state.realm), huntedSet());
    setText(ui.realmCount, `${counts.realm.hunted} / ${counts.realm.total} hunted`);
    const rows = counts.zones.map((z) => {
      const li = el(doc, 'li', z.hunted === z.total && z.total > 0 ? `${P}-zone-done` : '');
      li.append(el(doc, 'span', `${P}-zone-name`, z.zone), el(doc, 'span', `${P}-zone-count`, `${z.hunted} / ${z.total} hunted`));
      return li;
    });
    ui.zoneList.replaceChildren(...rows);
    const zone = zoneFilter(doc);
    const chosen = counts.zones.find((z) => z.zone === zone);
    setText(ui.zoneCount, chosen ? `${chosen.zone}: ${chosen.hunted} / ${chosen.total} hunted` : '');
  }

  function refreshChecklists() {
    const d = store.doc;
    const options = d.checklists.map((c) => {
      const o = el(doc, 'option', '', c.name);
      o.value = c.name;
      return o;
    });
    ui.checklist.replaceChildren(...options);
    ui.checklist.value = d.activeChecklist;
  }

  // ---- timers ----

  function refreshTimersOnMarkers() {
    if (!state.map) return;
    const now = Date.now();
    const mine = new Map(store.doc.timers.map((t) => [t.monster, t]));
    for (const tag of doc.querySelectorAll(`.${P}-timer-tag`)) {
      const shell = tag.parentElement;
      const key = monsterKey(state.realm, shell?.title ?? '');
      if (!mine.has(key)) {
        shell?.classList.remove(`${P}-due`);
        tag.remove();
      }
    }
    for (const t of mine.values()) {
      const k = splitMonsterKey(t.monster);
      if (k.realm !== state.realm) continue;
      const shell = doc.querySelector(`.leaflet-marker-pane .${CLASS.markerShell}[title="${win.CSS.escape(k.name)}"]`);
      if (!shell) continue;
      let tag = shell.querySelector(`.${P}-timer-tag`);
      if (!tag) {
        tag = el(doc, 'span', `${P}-timer-tag`);
        shell.append(tag);
      }
      const left = t.endsAt - now;
      setText(tag, left > 0 ? clockText(left) : 'Up');
      shell.classList.toggle(`${P}-due`, left <= 0);
    }
  }

  function refreshTimers() {
    const now = Date.now();
    const timers = [...store.doc.timers].sort((a, b) => a.endsAt - b.endsAt);
    const items = timers.map((t) => {
      const k = splitMonsterKey(t.monster);
      const left = t.endsAt - now;
      const li = el(doc, 'li', left <= 0 ? `${P}-timer-due` : '');
      li.dataset.monster = t.monster;
      const name = button(k.name, `${P}-link-button`, { 'data-timer-go': t.monster });
      const realm = el(doc, 'span', `${P}-timer-realm`, REALM_MAPS[k.realm].label);
      const clock = el(doc, 'span', `${P}-timer-clock`, left > 0 ? clockText(left) : 'Respawned');
      const stop = button('×', `${P}-icon-button`, { 'data-timer-stop': t.monster, 'aria-label': `Stop the timer of ${k.name}` });
      li.append(name, realm, clock, stop);
      return li;
    });
    ui.timerList.replaceChildren(...items);
    // The open popup's line of time left.
    for (const section of doc.querySelectorAll(`.leaflet-popup .${P}-monster-actions`)) {
      const t = store.doc.timers.find((x) => x.monster === section.dataset.monster);
      setText(section.querySelector(`.${P}-respawn-status`), t ? (t.endsAt > now ? `Respawns in ${clockText(t.endsAt - now)}` : 'Respawned') : '');
    }
    ui.timerEmpty.hidden = items.length > 0;
    refreshTimersOnMarkers();
    for (const t of timers) {
      if (t.endsAt <= now && !state.notified.has(`${t.monster}@${t.endsAt}`)) {
        state.notified.add(`${t.monster}@${t.endsAt}`);
        notify(t.monster);
      } else if (t.endsAt > now) state.notified.delete(`${t.monster}@${t.endsAt}`);
    }
  }

  function notify(key) {
    const k = splitMonsterKey(key);
    const N = win.Notification;
    if (typeof N !== 'function' || N.permission !== 'granted') return;
    try {
      // One notice per monster, whichever window of the Atlas sends it.
      new N(`${k.name} has respawned`, { body: `${REALM_MAPS[k.realm].label} · Veyra Atlas`, tag: `atlas-respawn-${key}`, silent: false });
    } catch {
      // Notices are a courtesy; the pulsing marker and the list say it too.
    }
  }

  function askNotifications() {
    const N = win.Notification;
    if (typeof N === 'function' && N.permission === 'default') {
      try {
        const asked = N.requestPermission();
        if (asked && typeof asked.catch === 'function') asked.catch(() => {});
      } catch {
        // Nothing to ask for here.
      }
    }
  }

  // ---- popups of monsters and places ----

  function copyLinkButton() {
    return button('Copy link', `${P}-button ${P}-copy-link`, { 'data-copy-link': '' });
  }

  function monsterActions(key) {
    const d = store.doc;
    const section = el(doc, 'section', `${P}-popup-actions ${P}-monster-actions`);
    section.dataset.monster = key;
    const hunted = activeList(d).hunted.includes(key);
    const hunt = button(hunted ? 'Hunted ✓' : 'Mark as hunted', `${P}-button${hunted ? ` ${P}-on` : ''}`, { 'data-hunt': key, 'aria-pressed': String(hunted) });
    const respawnRow = el(doc, 'div', `${P}-respawn`);
    const label = el(doc, 'label', '', 'Respawn');
    const input = el(doc, 'input', `${P}-field ${P}-respawn-field`);
    input.id = `${P}-respawn-${Math.random().toString(36).slice(2, 8)}`;
    label.htmlFor = input.id;
    input.placeholder = '45:00';
    input.title = 'Minutes (45), m:ss (45:00) or h:mm:ss (1:30:00)';
    input.dataset.respawn = key;
    const seconds = respawnOf(d, key);
    if (seconds !== null) input.value = clockText(seconds * 1000);
    const killed = button('Killed now', `${P}-button ${P}-primary`, { 'data-killed': key });
    respawnRow.append(label, input, killed);
    const timer = d.timers.find((t) => t.monster === key);
    const status = el(doc, 'div', `${P}-respawn-status`, timer ? (timer.endsAt > Date.now() ? `Respawns in ${clockText(timer.endsAt - Date.now())}` : 'Respawned') : '');
    section.append(hunt, copyLinkButton(), respawnRow, status);
    return section;
  }

  function decoratePopup(popup) {
    const root = popup.getElement()?.querySelector('.leaflet-popup-content');
    const article = root?.querySelector(`article.${CLASS.popup}`);
    if (!article || article.classList.contains(`${P}-pin-popup`)) return;
    for (const old of article.querySelectorAll(`.${P}-popup-actions`)) old.remove();
    const key = markerMonster(popup._source);
    if (key) article.append(monsterActions(key));
    else if (article.classList.contains(ADDON_CLASS.poiPopup)) {
      // A section, as the other add-ons' additions to a place's popup are.
      const actions = el(doc, 'section', `${P}-popup-actions`);
      actions.append(copyLinkButton());
      article.insertBefore(actions, article.querySelector(`.${ADDON_CLASS.goDungeonButton}`));
    } else return;
    // Laid out again for the longer content; not update(), which would build the
    // content anew from the marker's function and drop what was added.
    popup._updateLayout();
    popup._updatePosition();
    if (!state.applying) popup._adjustPan();
  }

  function killedNow(key, input) {
    const typed = input ? input.value : '';
    const seconds = parseDuration(typed);
    if (typed.trim() && seconds === null) {
      say('Type the respawn time as minutes (45), m:ss (45:00) or h:mm:ss (1:30:00).', { error: true });
      input?.focus();
      return;
    }
    askNotifications();
    if (!change((d) => startTimer(seconds !== null ? setRespawn(d, key, seconds) : d, key, Date.now()))) {
      input?.focus();
      return;
    }
    const { name } = splitMonsterKey(key);
    say(`Timer started for ${name}.`);
    const popup = state.map._popup;
    if (popup && state.map.hasLayer(popup)) decoratePopup(popup);
  }

  // ---- the sidebar section ----

  function buildSection() {
    const section = el(doc, 'section', `${P}-section`);
    section.setAttribute('aria-labelledby', `${P}-title`);
    const title = el(doc, 'h2', '', 'Your map');
    title.id = `${P}-title`;
    section.append(title);

    // Checklists
    const hunt = el(doc, 'div', `${P}-block`);
    const row = el(doc, 'div', `${P}-row`);
    const label = el(doc, 'label', `${P}-label`, 'Checklist');
    ui.checklist = el(doc, 'select', `${P}-select`);
    ui.checklist.id = `${P}-checklist`;
    label.htmlFor = ui.checklist.id;
    const add = button('New', `${P}-button ${P}-small`, { 'aria-label': 'New checklist' });
    const del = button('Delete', `${P}-button ${P}-small ${P}-danger`, { 'aria-label': 'Delete this checklist' });
    row.append(label, ui.checklist, add, del);
    const create = el(doc, 'form', `${P}-row ${P}-new-checklist`);
    create.hidden = true;
    const createName = el(doc, 'input', `${P}-field`);
    createName.placeholder = 'Character name';
    createName.maxLength = LIMITS.checklistName;
    createName.setAttribute('aria-label', 'Character name');
    const createGo = button('Create', `${P}-button ${P}-small ${P}-primary`);
    createGo.type = 'submit';
    const createCancel = button('Cancel', `${P}-button ${P}-small`);
    create.append(createName, createGo, createCancel);
    const confirm = el(doc, 'div', `${P}-row ${P}-confirm`);
    confirm.hidden = true;
    const confirmText = el(doc, 'span', `${P}-confirm-text`);
    const confirmYes = button('Delete', `${P}-button ${P}-small ${P}-danger`);
    const confirmNo = button('Keep', `${P}-button ${P}-small`);
    confirm.append(confirmText, confirmYes, confirmNo);
    const hide = el(doc, 'label', `${P}-check`);
    ui.hideHunted = el(doc, 'input');
    ui.hideHunted.type = 'checkbox';
    hide.append(ui.hideHunted, doc.createTextNode(' Hide hunted'));
    ui.realmCount = el(doc, 'span', `${P}-count`);
    const countRow = el(doc, 'div', `${P}-row ${P}-count-row`);
    countRow.append(hide, ui.realmCount);
    ui.zoneCount = el(doc, 'p', `${P}-zone-chosen`);
    const zones = el(doc, 'details', `${P}-zones`);
    zones.append(el(doc, 'summary', '', 'Hunted by zone'));
    ui.zoneList = el(doc, 'ul', `${P}-zone-list`);
    zones.append(ui.zoneList);
    hunt.append(row, create, confirm, countRow, ui.zoneCount, zones);

    ui.checklist.addEventListener('change', () => change((d) => chooseChecklist(d, ui.checklist.value)));
    add.addEventListener('click', () => {
      confirm.hidden = true;
      create.hidden = false;
      createName.value = '';
      createName.focus();
    });
    createCancel.addEventListener('click', () => (create.hidden = true));
    create.addEventListener('submit', (event) => {
      event.preventDefault();
      const name = createName.value.trim();
      if (change((d) => addChecklist(d, name), `Checklist “${name}” created.`)) create.hidden = true;
    });
    del.addEventListener('click', () => {
      create.hidden = true;
      confirmText.textContent = `Delete “${store.doc.activeChecklist}” and its ${activeList(store.doc).hunted.length} marks?`;
      confirm.hidden = false;
      confirmNo.focus();
    });
    confirmNo.addEventListener('click', () => (confirm.hidden = true));
    confirmYes.addEventListener('click', () => {
      const name = store.doc.activeChecklist;
      confirm.hidden = true;
      change((d) => deleteChecklist(d, name), `Checklist “${name}” deleted.`);
    });
    ui.hideHunted.addEventListener('change', () => {
      doc.body.classList.toggle(`${P}-hide-hunted`, ui.hideHunted.checked);
    });

    // Pins
    const pins = el(doc, 'div', `${P}-block`);
    const pinsHead = el(doc, 'h3', `${P}-subtitle`, 'Pins ');
    ui.pinCount = el(doc, 'span', `${P}-count`);
    pinsHead.append(ui.pinCount);
    ui.pinEmpty = el(doc, 'p', `${P}-empty`, 'Right-click the map (or press and hold) to add a pin.');
    ui.pinList = el(doc, 'ul', `${P}-pin-list`);
    ui.pinMore = el(doc, 'p', `${P}-empty ${P}-more`);
    pins.append(pinsHead, ui.pinEmpty, ui.pinList, ui.pinMore);

    // Timers
    const timers = el(doc, 'div', `${P}-block`);
    timers.append(el(doc, 'h3', `${P}-subtitle`, 'Timers'));
    ui.timerEmpty = el(doc, 'p', `${P}-empty`, 'No timers running. “Killed now” in a named monster’s popup starts one.');
    ui.timerList = el(doc, 'ul', `${P}-timer-list`);
    timers.append(ui.timerEmpty, ui.timerList);

    // Export and import
    const transfer = el(doc, 'div', `${P}-block ${P}-transfer`);
    const exportButton = button('Export', `${P}-button`);
    exportButton.id = ID.exportButton;
    const importLabel = el(doc, 'label', `${P}-button ${P}-file`);
    importLabel.append(doc.createTextNode('Import…'));
    const importInput = el(doc, 'input');
    importInput.type = 'file';
    importInput.id = ID.importInput;
    importInput.accept = 'application/json,.json';
    importLabel.append(importInput);
    ui.importMode = el(doc, 'select', `${P}-select`);
    ui.importMode.setAttribute('aria-label', 'How to import');
    for (const [value, textValue] of [['merge', 'Merge with mine'], ['replace', 'Replace mine']]) {
      const o = el(doc, 'option', '', textValue);
      o.value = value;
      ui.importMode.append(o);
    }
    transfer.append(exportButton, importLabel, ui.importMode);
    exportButton.addEventListener('click', exportFile);
    importInput.addEventListener('change', () => {
      const file = importInput.files && importInput.files[0];
      importInput.value = '';
      if (file) importFile(file);
    });

    ui.message = el(doc, 'p', `${P}-message`);
    ui.message.id = ID.message;
    ui.message.setAttribute('role', 'status');
    ui.offerBox = el(doc, 'div', `${P}-offer`);
    ui.offerBox.hidden = true;
    ui.offerHeading = el(doc, 'p', `${P}-label`);
    ui.offer = el(doc, 'textarea', `${P}-field ${P}-offer-text`);
    ui.offer.readOnly = true;
    ui.offer.rows = 3;
    ui.offer.setAttribute('aria-label', 'Text to copy');
    const offerClose = button('Done', `${P}-button ${P}-small`);
    offerClose.addEventListener('click', () => (ui.offerBox.hidden = true));
    ui.offerBox.append(ui.offerHeading, ui.offer, offerClose);

    section.append(hunt, pins, timers, transfer, ui.message, ui.offerBox);
    return section;
  }

  function refreshPinList() {
    const matches = searchMatcher(searchText(doc));
    const pins = store.doc.pins.filter((p) => p.realm === state.realm);
    const listed = matches ? pins.filter((p) => matches(p.name, p.note)) : pins;
    setText(ui.pinCount, matches ? `${listed.length} of ${pins.length}` : String(pins.length));
    ui.pinEmpty.hidden = pins.length > 0;
    // The newest first; past the first hundred, the search finds them.
    const rows = listed.slice(-PIN_LIST_MAX).reverse();
    const more = listed.length - rows.length;
    setText(ui.pinMore, more > 0 ? `…and ${more} more: search to find them.` : '');
    ui.pinList.replaceChildren(...rows.map(pinRow));
    listPinCards(matches, listed);
  }

  // A pin's row of the list, made once for each version of the pin.
  const pinRows = new WeakMap();
  function pinRow(pin) {
    let row = pinRows.get(pin);
    if (!row) {
      const li = el(doc, 'li', `${P}-pin-item`);
      const go = button('', `${P}-pin-go`, { 'data-pin-go': pin.id });
      go.append(el(doc, 'span', `${P}-pin ${P}-pin-${pin.glyph} ${P}-glyph-swatch`), el(doc, 'strong', '', pin.name));
      if (pin.note) go.append(el(doc, 'span', `${P}-pin-item-note`, pin.note));
      const edit = button('Edit', `${P}-icon-button`, { 'data-pin-edit': pin.id, 'aria-label': `Edit pin ${pin.name}` });
      const remove = button('×', `${P}-icon-button ${P}-danger`, { 'data-pin-delete': pin.id, 'aria-label': `Delete pin ${pin.name}` });
      li.append(go, edit, remove);
      row = li;
      pinRows.set(pin, row);
    }
    return row;
  }

  // Pins the search finds, as cards after the monsters and places (in the
  // browser's list); not counted among the monsters.
  function listPinCards(matches, listed) {
    const list = doc.querySelector(SELECTOR.resultsList);
    if (!list) return;
    for (const old of list.querySelectorAll(`.${P}-pin-card`)) old.remove();
    if (!matches) return;
    for (const pin of listed) {
      const card = button('', `${CLASS.resultCard} ${P}-pin-card`, { 'data-pin-go': pin.id });
      const kind = el(doc, 'span', 'result-kind');
      kind.append(el(doc, 'span', `${P}-pin ${P}-pin-${pin.glyph} ${P}-glyph-swatch`));
      const copy = el(doc, 'span', CLASS.resultCopy);
      const spot = zoneAt(pin.realm, REALM_MAPS[pin.realm].height - pin.y, pin.x);
      copy.append(el(doc, 'strong', '', pin.name), el(doc, 'span', '', `Your pin · ${spot ? spot.zone : 'off the zones'}`));
      card.append(kind, copy);
      list.append(card);
    }
  }

  function goToPin(id) {
    const pin = store.doc.pins.find((p) => p.id === id);
    const latLng = pin && state.pinLayers.get(pin.realm)?.latLngOf(id);
    if (!latLng) return;
    flyToAndOpen(state.map, latLng, () => openPin(id));
    closePanel(doc);
  }

  function goToMonster(key) {
    const k = splitMonsterKey(key);
    const go = () => {
      const marker = findMarker((m) => m.options.title === k.name && markerMonster(m));
      if (marker) flyToAndOpen(state.map, marker.getLatLng(), () => marker._map && marker.openPopup());
    };
    if (k.realm !== state.realm) {
      [...doc.querySelectorAll(SELECTOR.realmButtons)].find((b) => b.textContent.trim().toLowerCase() === k.realm)?.click();
      until(() => currentRealm(doc) === k.realm && !moving(), 3000).then(() => win.setTimeout(go, 50));
    } else go();
  }

  // ---- export and import ----

  function exportFile() {
    const textValue = exportText(store.doc);
    const name = `orrim-atlas-${new Date().toISOString().slice(0, 10)}.json`;
    try {
      const url = win.URL.createObjectURL(new win.Blob([textValue], { type: 'application/json' }));
      const a = el(doc, 'a');
      a.href = url;
      a.download = name;
      a.hidden = true;
      doc.body.append(a);
      a.click();
      a.remove();
      win.setTimeout(() => win.URL.revokeObjectURL(url), 60000);
      say(inDesktopWindow(win) ? `Choose where to save ${name}.` : `Saved as ${name}.`);
    } catch {
      offerText(textValue, `Copy this into a file named ${name}:`);
    }
  }

  function importFile(file) {
    if (file.size > MAX_FILE_BYTES) {
      say(`“${file.name}” was not imported: it is larger than 5 MB. Your data is unchanged.`, { error: true });
      return;
    }
    const reader = new win.FileReader();
    reader.onerror = () => say(`“${file.name}” could not be read. Your data is unchanged.`, { error: true });
    reader.onload = () => {
      const mode = ui.importMode.value;
      let incoming;
      try {
        incoming = parseDoc(String(reader.result));
        const next = mode === 'replace' ? { ...incoming, timers: store.doc.timers } : mergeDocs(store.doc, incoming);
        save(next, { keepBefore: true });
      } catch (e) {
        if (!(e instanceof DocError)) throw e;
        say(`“${file.name}” was not imported: ${e.message}. Your data is unchanged.`, { error: true });
        return;
      }
      const hunted = incoming.checklists.reduce((n, c) => n + c.hunted.length, 0);
      say(`${mode === 'replace' ? 'Replaced your data with' : 'Merged'} “${file.name}”: ${incoming.pins.length} pins, ${incoming.checklists.length} checklists, ${hunted} hunted marks, ${incoming.respawns.length} respawn times.`);
    };
    reader.readAsText(file);
  }

  // ---- clicks anywhere (popups, cards, lists) ----

  function onClick(event) {
    const t = event.target instanceof win.Element ? event.target : null;
    if (!t) return;
    const mark = t.closest(`.${P}-hunt-mark`);
    if (mark) {
      // A tick on a result card: the card itself does not fly.
      event.stopPropagation();
      event.preventDefault();
      toggleHunted(mark.dataset.monster, !mark.classList.contains('is-hunted'));
      return;
    }
    const hit = t.closest('[data-hunt],[data-killed],[data-copy-link],[data-pin-edit],[data-pin-delete],[data-pin-go],[data-timer-go],[data-timer-stop]');
    if (!hit) return;
    const d = hit.dataset;
    if (d.hunt !== undefined) {
      const on = hit.getAttribute('aria-pressed') !== 'true';
      toggleHunted(d.hunt, on);
      hit.setAttribute('aria-pressed', String(on));
      hit.classList.toggle(`${P}-on`, on);
      hit.textContent = on ? 'Hunted ✓' : 'Mark as hunted';
    } else if (d.killed !== undefined) {
      killedNow(d.killed, hit.closest(`.${P}-respawn`)?.querySelector('input'));
    } else if (d.copyLink !== undefined) {
      copyLink();
    } else if (d.pinEdit !== undefined) {
      const pin = store.doc.pins.find((p) => p.id === d.pinEdit);
      if (pin) pinEditor(linkCentre(pin.realm, pin.x, pin.y), pin);
    } else if (d.pinDelete !== undefined) {
      const pin = store.doc.pins.find((p) => p.id === d.pinDelete);
      if (pin) {
        state.map.closePopup();
        change((doc0) => deletePin(doc0, pin.id), `Pin “${pin.name}” deleted.`);
      }
    } else if (d.pinGo !== undefined) {
      goToPin(d.pinGo);
    } else if (d.timerGo !== undefined) {
      goToMonster(d.timerGo);
    } else if (d.timerStop !== undefined) {
      change((doc0) => stopTimer(doc0, d.timerStop));
    }
  }

  function refreshAll() {
    if (!ui.section) return;
    refreshChecklists();
    refreshHunted();
    refreshCounts();
    refreshPinList();
    refreshTimers();
    drawPins();
  }

  // ---- start ----

  whenMapReady(({ map, L }) => {
    state.map = map;
    state.L = L;
    // Above the realm picture and its zone names, below the skulls and popups.
    map.createPane(PIN_PANE).style.zIndex = '580';
    const PinLayer = createPinLayerClass(L, doc);
    const glyphs = pinGlyphs(doc, () => {
      for (const layer of state.pinLayers.values()) layer.redraw();
    });
    for (const realm of REALM_IDS) {
      state.pinLayers.set(realm, new PinLayer(PIN_PANE, { className: `${P}-pins`, glyphs, onOpen: (id) => openPin(id) }));
    }
    ui.huntedStyles = new Map(REALM_IDS.map((realm) => {
      const style = el(doc, 'style');
      style.id = `${P}-hunted-${realm}`;
      doc.head.append(style);
      return [realm, style];
    }));
    const stage = doc.querySelector(`.${CLASS.mapStage}`);
    if (stage) startPointer(stage);
    startContextMenu();

    whenElement(SELECTOR.resetButton, (reset) => {
      ui.section = buildSection();
      reset.before(ui.section);
      const zoneField = doc.querySelector(`.${CLASS.zoneField}`);
      if (zoneField) startGoto(zoneField);
      const actions = doc.querySelector(`.${CLASS.topbarActions}`);
      if (actions) {
        const copy = button('Copy link', `${P}-header-button`);
        copy.id = ID.copyLink;
        copy.addEventListener('click', copyLink);
        actions.prepend(copy);
      }
      if (store.problem) {
        say(`Your saved Atlas data could not be read (${store.problem}); it was kept aside and the Atlas starts empty.`, { error: true });
      }
      state.realm = currentRealm(doc);
      refreshAll();
      const list = doc.querySelector(SELECTOR.resultsList);
      if (list) {
        // Cards come and go with every filter: ticks follow in the same frame.
        let queued = false;
        new win.MutationObserver(() => {
          if (queued) return;
          queued = true;
          win.requestAnimationFrame(() => {
            queued = false;
            markCards();
          });
        }).observe(list, { childList: true });
      }
      if (parseLink(win.location.hash)) applyLink(win.location.hash);
      else record(false);
    });

    map.on('popupopen', (e) => {
      decoratePopup(e.popup);
      const open = openOf(e.popup);
      if (!open) return;
      state.open = open;
      record(true);
    });
    map.on('popupclose', (e) => {
      if (state.open && openOf(e.popup)?.id === state.open.id) {
        state.open = null;
        record(false);
      }
    });
    map.on('moveend', () => {
      syncRealm();
      record(false);
    });
    // Skull markers come anew with a realm switch and a filter change: their timer
    // tags follow.
    map.on('layeradd', queueMarkerTags);
    win.addEventListener('popstate', () => applyLink(win.location.hash));
    win.addEventListener('hashchange', () => {
      if (win.location.hash !== currentLink()) applyLink(win.location.hash);
    });
    doc.addEventListener('click', onClick, true);
    // The realm follows the active realm button as soon as the application has
    // rendered it, so that a realm's pins show with its picture and skulls.
    const realmSwitch = doc.querySelector(`.${CLASS.realmSwitch}`);
    if (realmSwitch) new win.MutationObserver(() => syncRealm()).observe(realmSwitch, { subtree: true, attributeFilter: ['class'] });
    afterUserAction(['click'], () => syncRealm(), { delay: 30 });
    afterUserAction(['input', 'change'], () => {
      refreshPinList();
      refreshCounts();
    }, { delay: 30 });
    win.setInterval(refreshTimers, 1000);
  });

  let tagsQueued = false;
  function queueMarkerTags() {
    if (tagsQueued || store.doc.timers.length === 0) return;
    tagsQueued = true;
    win.requestAnimationFrame(() => {
      tagsQueued = false;
      refreshTimersOnMarkers();
    });
  }
}
