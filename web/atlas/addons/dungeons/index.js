// Dungeon maps: each realm's five dungeons as pictures in a row below the realm
// picture, with labels, their named monsters (skulls, popups and result cards
// that follow the application's filters and player level), dungeon entries in
// the zone list, combined counts, and "Go to dungeon" in the popups of dungeon
// entrances.
import MONSTERS from '../../../../data/atlas/dungeon-monsters.json';
import {
  MAPS, dungeonBounds, dungeonLatLng, extendedBounds, findDungeon, realmDungeons,
} from '../../../../data/atlas/world/index.js';
import {
  ADDON_CLASS, CLASS, SELECTOR, TEXT, afterUserAction, buildPopup, closePanel, conColor, currentRealm, el, firstNumber, flyToAndOpen,
  localeNumber, mapImageClass, namedLayerOn, namedRow, openMarkerPopup, playerLevel, resultsListBusy, searchText, setText,
  skullIcon, whenMapReady, zoneFilter,
} from '../../src/contract.js';
import { PICTURE_DIR, dungeonsByName, listedMonsters, optionText } from './layout.js';

const DUNGEON_SHELL = ADDON_CLASS.dungeonMarkerShell;
const DUNGEON_CARD = ADDON_CLASS.dungeonResultCard;
const GO_BUTTON = ADDON_CLASS.goDungeonButton;
const FOCUS_PADDING = [36, 36];
// Labels stand in a pane of their own above the markers, so that no skull covers
// a dungeon's name; each is as wide as its picture on screen leaves room for (at
// most LABEL_WIDTH), shortened where it must be, with the whole text as its title.
const LABEL_PANE = 'dungeon-label-pane';
const LABEL_WIDTH = 220;
const LABEL_INSET = 2;
// Narrower than this, a label leaves its level range to the title.
const LABEL_WITH_RANGE = 140;

const STYLE = `
/* A box shadow, not a filter: the pictures are square, and a filter is worked out again on every repaint. */
.dungeon-map-image { box-shadow: 0 0 18px #000, 0 6px 26px #000c; }
.leaflet-marker-icon.dungeon-map-label-shell { background: transparent; border: 0; pointer-events: none; }
.dungeon-map-label {
  display: flex; align-items: center; gap: 7px; max-width: 220px; height: 28px; padding: 0 10px; box-sizing: border-box;
  white-space: nowrap; overflow: hidden; border-radius: 6px; pointer-events: auto; cursor: default;
  background: rgba(10, 13, 10, .88); border: 1px solid #d6b65f66; box-shadow: 0 4px 14px #000a;
  color: #eee9d8; font: bold 11px/1 Inter, system-ui, sans-serif; letter-spacing: .02em;
}
.dungeon-map-label-name { flex: 0 1 auto; min-width: 0; overflow: hidden; text-overflow: ellipsis; }
.dungeon-map-label-range { flex: 0 0 auto; font-size: 9.5px; color: #d9c15e; letter-spacing: .04em; }
.dungeon-map-label-narrow { padding: 0 6px; height: 22px; }
.dungeon-map-label-narrow .dungeon-map-label-range { display: none; }
.monster-popup .${GO_BUTTON} {
  display: block; width: 100%; margin-top: 12px; padding: 8px 10px; border-radius: 8px; cursor: pointer;
  border: 1px solid #d6b65f80; background: linear-gradient(180deg, #d6b65f33, #d6b65f1a);
  color: #f1e8c5; font: bold 12px/1.2 Inter, system-ui, sans-serif; letter-spacing: .04em;
  transition: background .15s, border-color .15s;
}
.monster-popup .${GO_BUTTON}:hover { background: linear-gradient(180deg, #d6b65f4d, #d6b65f26); border-color: #d6b65fc0; }
`;


const byDungeonId = new Map(MAPS.map((d) => [d.id, d]));

function start(doc) {
  const win = doc.defaultView;
  const style = el(doc, 'style', '', STYLE);
  style.id = 'veyra-dungeons-style';
  (doc.head || doc.documentElement).appendChild(style);
  const group = localeNumber;

  let map = null;
  let L = null;
  let layers = null;
  const markers = new Map();
  const icons = new Map();
  let drawnRealm = null;
  // A dungeon of another realm asked for by name, shown once that realm is drawn.
  let pendingFocus = null;
  let drawnKey = null;
  let listedCount = 0;
  const labels = [];

  const filters = () => ({
    realm: currentRealm(doc), zone: zoneFilter(doc), search: searchText(doc), level: playerLevel(doc), named: namedLayerOn(doc),
  });
  const keyOf = (f) => JSON.stringify(f);

  // The application's skulls, in a shell that says they stand in a dungeon.
  function iconFor(con) {
    if (!icons.has(con)) icons.set(con, skullIcon(L, con, `${CLASS.markerShell} ${DUNGEON_SHELL}`));
    return icons.get(con);
  }

  // The application's popup, its coordinates grouped the way the user's locale writes numbers.
  const popupOf = (m, con, level) => buildPopup(doc, m, con, level, { group });

  function cardOf(m) {
    const card = el(doc, 'button', `${CLASS.resultCard} ${DUNGEON_CARD}`);
    card.type = 'button';
    card.dataset.dungeonMonster = m.id;
    card.append(el(doc, 'span', `${CLASS.resultLevel}${m.level.length > 2 ? ' result-level-long' : ''}`, m.level));
    const copy = el(doc, 'span', CLASS.resultCopy);
    copy.append(el(doc, 'strong', '', m.name), el(doc, 'span', '', `${m.zone} · ${group(m.x)}, ${group(m.y)}`));
    card.append(copy);
    card.addEventListener('click', () => {
      const marker = markers.get(m.id);
      if (!marker) return;
      flyToAndOpen(map, marker.getLatLng(), openMarkerPopup(marker));
      closePanel(doc);
    });
    return card;
  }

  // The "Named monsters" row and the results count hold overworld and dungeon
  // monsters together; the empty-list text shows only when both lists are empty.
  function updateCounts() {
    const realm = currentRealm(doc);
    const overworld = firstNumber(doc.querySelector(SELECTOR.databaseStatus)?.textContent);
    const count = namedRow(doc)?.querySelector(`.${CLASS.filterCount}`);
    if (count && overworld !== null) {
      setText(count, String(overworld + MONSTERS.filter((m) => m.realm === realm).length));
    }
    const list = doc.querySelector(SELECTOR.resultsList);
    if (!list || resultsListBusy(doc)) return;
    const own = [...list.children].filter((c) => c.classList.contains(CLASS.resultCard) && !c.classList.contains(DUNGEON_CARD)
      && !c.classList.contains(CLASS.placeResultCard)).length;
    setText(doc.querySelector(SELECTOR.resultsCount), `${own + listedCount}${TEXT.shownSuffix}`);
    const empty = list.querySelector(`.${CLASS.emptyState}`);
    if (empty && empty.hidden !== listedCount > 0) empty.hidden = listedCount > 0;
  }

  function drawMonsters() {
    const f = filters();
    drawnKey = keyOf(f);
    layers.monsters.clearLayers();
    markers.clear();
    const listed = listedMonsters(MONSTERS, f);
    for (const m of listed) {
      const d = byDungeonId.get(m.dungeonId);
      if (!d) continue;
      const con = conColor(f.level, m.level);
      // Out of the Tab order, as the application's skulls: the result cards lead to them.
      const marker = L.marker(dungeonLatLng(d, m.x, m.y), { icon: iconFor(con), title: m.name, keyboard: false });
      marker.bindPopup(() => popupOf(m, con, f.level), { maxWidth: 300, minWidth: 230 });
      layers.monsters.addLayer(marker);
      markers.set(m.id, marker);
    }
    listedCount = markers.size;
    const list = doc.querySelector(SELECTOR.resultsList);
    if (list) {
      for (const old of list.querySelectorAll(`.${DUNGEON_CARD}`)) old.remove();
      const cards = doc.createDocumentFragment();
      for (const m of listed) if (markers.has(m.id)) cards.append(cardOf(m));
      list.append(cards);
    }
    updateCounts();
  }

  // The realm's dungeons as options after the application's zone options.
  function rebuildOptions(realm) {
    const select = doc.querySelector(SELECTOR.zoneSelect);
    if (!select) return;
    const value = select.value;
    for (const option of select.querySelectorAll('option[data-dungeon]')) option.remove();
    for (const d of dungeonsByName(realm)) {
      const option = el(doc, 'option', 'dungeon-option', optionText(d));
      option.value = d.name;
      option.dataset.dungeon = d.id;
      select.append(option);
    }
    if (select.value !== value && [...select.options].some((o) => o.value === value)) select.value = value;
  }

  function fitLabels() {
    const scale = 2 ** map.getZoom();
    for (const { label, size } of labels) {
      const width = Math.min(LABEL_WIDTH, Math.floor(size * scale) - 2 * LABEL_INSET);
      label.style.maxWidth = `${Math.max(0, width)}px`;
      label.classList.toggle('dungeon-map-label-narrow', width < LABEL_WITH_RANGE);
    }
  }

  function drawRealm() {
    const realm = currentRealm(doc);
    drawnRealm = realm;
    layers.pictures.clearLayers();
    layers.labels.clearLayers();
    labels.length = 0;
    for (const d of realmDungeons(realm)) {
      const picture = L.imageOverlay(PICTURE_DIR + d.file, dungeonBounds(d), { interactive: false, className: 'dungeon-map-image' });
      // A picture that cannot be loaded is left out rather than shown broken.
      picture.once('error', () => layers.pictures.removeLayer(picture));
      layers.pictures.addLayer(picture);
      const label = el(doc, 'div', 'dungeon-map-label');
      label.title = optionText(d);
      label.append(el(doc, 'span', 'dungeon-map-label-name', d.name), el(doc, 'span', 'dungeon-map-label-range', d.levelRange));
      const [[, west], [north]] = dungeonBounds(d);
      layers.labels.addLayer(L.marker([north, west], {
        icon: L.divIcon({ className: 'dungeon-map-label-shell', html: label, iconSize: null, iconAnchor: [-LABEL_INSET, -4] }),
        pane: LABEL_PANE, interactive: false, keyboard: false,
      }));
      labels.push({ label, size: d.size });
    }
    fitLabels();
    map.setMaxBounds(extendedBounds(realm));
    rebuildOptions(realm);
    drawMonsters();
    win.setTimeout(updateCounts, 40);
    if (pendingFocus) focusWhenStill(pendingFocus);
  }

  // Draws the realm once the application has laid out its picture (whose
  // rebuild sets bounds this script replaces); looks again every 50 ms.
  function drawRealmWhenShown(tries = 0) {
    const realm = currentRealm(doc);
    const shown = doc.querySelector(`.leaflet-overlay-pane img.${mapImageClass(realm)}`);
    if (shown || tries >= 40) drawRealm();
    else win.setTimeout(() => drawRealmWhenShown(tries + 1), 50);
  }

  function fitDungeon(d) {
    map.fitBounds(dungeonBounds(d), { padding: FOCUS_PADDING, maxZoom: 1 });
  }

  // The realm's fit may still be zooming, and the new bounds may still be
  // panning the view inside them. Leaflet drops a new view asked for during a
  // zoom animation, and a pan left running carries on through the dungeon's
  // zoom and ends off the dungeon; so the dungeon's view waits for both.
  // Leaflet starts an asked-for zoom only on the next animation frame, and a
  // long task (the realm's markers being made) can hold that frame back past
  // this script's timers: until then the map looks still, and a dungeon view
  // at the same zoom would be a pan that the realm's zoom overrides. So the
  // look comes after a frame.
  function focusWhenStill(focus) {
    win.requestAnimationFrame(() => win.setTimeout(() => {
      if (pendingFocus !== focus) return;
      if (focus.realm !== currentRealm(doc)) {
        pendingFocus = null;
        return;
      }
      if (map._animatingZoom || (map._panAnim && map._panAnim._inProgress)) {
        map.once('moveend', () => focusWhenStill(focus));
        return;
      }
      pendingFocus = null;
      focusDungeon(focus.name, focus.realm);
    }, 0));
  }

  // Shows a dungeon and makes it the zone filter; an unknown name does nothing.
  function focusDungeon(name, realm) {
    if (!map) return false;
    const realmId = realm ? String(realm).toLowerCase() : currentRealm(doc);
    const d = findDungeon(name, realmId);
    if (!d) return false;
    if (realmId !== currentRealm(doc)) {
      // Another realm's dungeon: show that realm first, then its dungeon.
      const button = [...doc.querySelectorAll(SELECTOR.realmButtons)].find((b) => b.textContent.trim().toLowerCase() === realmId);
      if (!button) return false;
      // The dungeon is fitted once this script has drawn that realm: only then
      // do the map's bounds reach the dungeon pictures beside the realm.
      pendingFocus = { name: d.name, realm: realmId };
      button.click();
      return true;
    }
    pendingFocus = null;
    fitDungeon(d);
    const select = doc.querySelector(SELECTOR.zoneSelect);
    if (select && select.value !== d.name) {
      if (![...select.options].some((o) => o.value === d.name)) rebuildOptions(realmId);
      select.value = d.name;
      const change = new win.Event('change', { bubbles: true });
      change.veyraFocus = true;
      select.dispatchEvent(change);
    }
    return true;
  }

  // "Go to dungeon" at the end of an entrance's popup, when the realm has a picture of it.
  function addGoButton(popup) {
    const root = popup.getElement?.();
    const article = root && root.querySelector(`article.${ADDON_CLASS.poiPopup}`);
    if (!article || article.querySelector(`.${GO_BUTTON}`)) return;
    const heading = article.querySelector('h1, h2, h3, h4');
    const d = heading && findDungeon(heading.textContent, currentRealm(doc));
    if (!d) return;
    const button = el(doc, 'button', GO_BUTTON, 'Go to dungeon');
    button.type = 'button';
    button.addEventListener('click', (event) => {
      event.preventDefault();
      event.stopPropagation();
      map.closePopup();
      focusDungeon(d.name, d.realm);
    });
    article.append(button);
  }

  function afterAction(event) {
    if (!map) return;
    const target = event.target instanceof win.Element ? event.target : null;
    if (target && target.closest(SELECTOR.realmButtons)) return;
    if (drawnRealm !== currentRealm(doc)) {
      drawRealmWhenShown();
      return;
    }
    const select = doc.querySelector(SELECTOR.zoneSelect);
    if (event.type === 'change' && target === select && !event.veyraFocus) {
      const d = findDungeon(select.value, drawnRealm);
      if (d && select.selectedOptions[0]?.dataset.dungeon) fitDungeon(d);
    }
    if (keyOf(filters()) !== drawnKey) drawMonsters();
    else updateCounts();
  }

  win.__veyraFocusDungeon = (name, realm) => focusDungeon(name, realm);

  whenMapReady((globals) => {
    map = globals.map;
    L = globals.L;
    const pane = map.createPane(LABEL_PANE);
    pane.style.zIndex = '630';
    // Only the labels themselves take the pointer, for their titles.
    pane.style.pointerEvents = 'none';
    layers = { pictures: L.layerGroup().addTo(map), labels: L.layerGroup().addTo(map), monsters: L.layerGroup().addTo(map) };
    map.on('zoomend', fitLabels);
    map.on('popupopen', (e) => addGoButton(e.popup));
    afterUserAction(['click', 'change', 'input'], afterAction, { delay: 20, doc });
    afterUserAction(['click'], (event) => {
      const target = event.target instanceof win.Element ? event.target : null;
      if (target && target.closest(SELECTOR.realmButtons)) drawRealmWhenShown();
    }, { delay: 100, doc });
    // Re-renders of the sidebar may rewrite the counts; put them right again.
    let queued = false;
    const sidebar = doc.querySelector(SELECTOR.sidebar);
    if (sidebar) {
      new win.MutationObserver(() => {
        if (queued) return;
        queued = true;
        win.requestAnimationFrame(() => {
          queued = false;
          updateCounts();
        });
      }).observe(sidebar, { childList: true, subtree: true, characterData: true });
    }
    drawRealmWhenShown();
  }, { interval: 120, win });
}

if (typeof document !== 'undefined') start(document);
