// The points-of-interest add-on on the Atlas page: icons for the shown realm's
// places, folded by spot into stacks that open into rings, their popups, the
// "Locations" rows that switch kinds on and off, and the horse routes of the
// stable masters. It reaches the application only through the map globals and
// the page structure of the contract module.
import {
  ADDON_CLASS, CLASS, LAYER_ROWS, OPEN_PLACE_GLOBAL, PLACE_OPTION, SELECTOR, afterUserAction, closePanel, currentRealm, flyToAndOpen, searchText, whenElement, whenMapReady,
} from '../../src/contract.js';
import {
  AUTO_RING, AUTO_SPIDER_ZOOM, CFG, CLICK_RING, applyFilterChange, badgeCount, displayName, filterRowsFor, iconSize,
  initialVisible, isMapScaled, pos, ringOffsets, ringRadius, rowInput, sameSpot, searchPlaces, spotKey, spotsOf, typeClass,
  typeTitle,
} from './model.js';
import { createRouteBook, sameName } from './routes.js';
import { glyphClass } from './glyphs.js';
import { installStyle } from './style.js';
import { buildHorseSection, buildPoiPopup } from './popup.js';

const POPUP_OPTIONS = { maxWidth: 350, minWidth: 260, maxHeight: 520, autoPan: true, autoPanPadding: [24, 24] };
const RING_STYLE = { radius: 10, color: '#d9b47a', weight: 2, opacity: 0.72, fill: false, interactive: false };
const CHOSEN_RING_STYLE = { radius: 13, color: '#f3d56a', weight: 3, opacity: 1, fill: false, interactive: false };
const LINE_STYLE = { color: '#e8cb55', weight: 4, opacity: 0.9, dashArray: '8 6', interactive: false };
const ROW_CLASS = 'poi-filter';
const ROUTE_BUTTON = '.horse-route-btn';
// The application's rows that stand in for ours until we add them.
const STAND_INS = LAYER_ROWS.filter((row) => row.id !== 'named').map((row) => row.label);

// What a place marker tells the player's links: the name and spot of its place,
// and whether that name is the only one of its realm.
function placeRefs(data) {
  const counts = new Map();
  for (const r of data) if (r) counts.set(`${r.realm}|${displayName(r)}`, (counts.get(`${r.realm}|${displayName(r)}`) || 0) + 1);
  return (record) => ({ name: displayName(record), x: record.x, y: record.y, unique: counts.get(`${record.realm}|${displayName(record)}`) === 1 });
}

export function startPois({ data, routes, doc = document }) {
  const win = doc.defaultView;
  installStyle(doc);
  const book = createRouteBook(data, routes);
  const placeRef = placeRefs(data);
  const state = {
    map: null,
    L: null,
    poiLayer: null,
    routeLayer: null,
    clickRings: [],
    autoRings: [],
    visible: initialVisible(),
    // The stable master whose routes are drawn, the destination picked, and
    // whether a redraw is under way that must not drop them.
    activeStable: null,
    chosen: null,
    keepRoutes: false,
  };
  let PoiIcon = null;
  // The marker drawn for each record (tops of stacks and open ring members), and
  // for each member of a stack that opens on a click, its stack's top marker and
  // members.
  const markerOf = new Map();
  const closedStackOf = new Map();

  // The glyph of a kind (and realm, for relic temples): an empty element whose
  // class draws it.
  function glyph(type, realm) {
    const node = doc.createElement('i');
    node.className = `poi-svg ${glyphClass(type, realm)}`;
    node.setAttribute('aria-hidden', 'true');
    return node;
  }

  function iconFor(record, { realm, zoom, large, badge }) {
    const size = iconSize(record.type, large, zoom);
    const classes = [ADDON_CLASS.poiMarkerShell, typeClass(record.type)];
    if (record.type === 'town') classes.push(ADDON_CLASS.poiTownPriority);
    if (large) classes.push('poi-large');
    if (isMapScaled(record.type)) classes.push('poi-map-scaled');
    return new PoiIcon({
      className: classes.join(' '),
      iconSize: [size, size],
      iconAnchor: [size / 2, size / 2],
      popupAnchor: [0, -size / 2],
      content: () => {
        const nodes = [glyph(record.type, realm)];
        if (badge > 1) {
          const count = doc.createElement('span');
          count.className = 'poi-count';
          count.textContent = String(badge);
          nodes.push(count);
        }
        return nodes;
      },
    });
  }

  // ---- popups and routes ----

  const pointOnMap = (name, realm) => {
    const point = book.destinationPoint(name, realm);
    return point && pos(point) ? point : null;
  };

  function popupFor(record) {
    const extra =
      record.type === 'stable master'
        ? buildHorseSection(doc, book.routesOf(record), (name) => pointOnMap(name, record.realm) !== null)
        : null;
    return buildPoiPopup(doc, record, extra);
  }

  // Rings at the stable's destinations (one per spot), the chosen one bright, and
  // a dashed line to the chosen one.
  function showRoutes() {
    const { L, routeLayer } = state;
    routeLayer.clearLayers();
    const stable = state.activeStable;
    if (!stable) return;
    const chosen = state.chosen === null ? null : pointOnMap(state.chosen, stable.realm);
    const from = pos(stable);
    if (chosen && from) L.polyline([from, pos(chosen)], LINE_STYLE).addTo(routeLayer);
    const drawn = new Set();
    for (const ride of book.routesOf(stable)) {
      const point = pointOnMap(ride.finish, stable.realm);
      if (!point || drawn.has(spotKey(point))) continue;
      drawn.add(spotKey(point));
      // Two destinations may share a spot: its one ring is bright when either is chosen.
      const bright = chosen !== null && sameSpot(point, chosen);
      L.circleMarker(pos(point), bright ? CHOSEN_RING_STYLE : RING_STYLE).addTo(routeLayer);
    }
  }

  function markChosen(name) {
    for (const button of doc.querySelectorAll(ROUTE_BUTTON)) button.classList.toggle('is-selected', name !== null && sameName(button.dataset.dest, name));
  }

  function clearRoutes() {
    state.routeLayer?.clearLayers();
    state.chosen = null;
    markChosen(null);
    state.activeStable = null;
  }

  // ---- icons ----

  function makeMarker(record, latLng, { realm, zoom, large, badge, zIndexOffset }) {
    const { L } = state;
    // Out of the Tab order, as the skulls: the search's place cards lead to them.
    // `place` names the record for the player's links (see PLACE_OPTION).
    const marker = L.marker(latLng, { icon: iconFor(record, { realm, zoom, large, badge }), title: displayName(record), zIndexOffset, keyboard: false, [PLACE_OPTION]: placeRef(record) });
    marker.bindPopup(() => popupFor(record), POPUP_OPTIONS);
    markerOf.set(record, marker);
    if (record.type === 'stable master') {
      marker.on('popupopen', () => {
        state.activeStable = record;
        state.chosen = null;
        showRoutes();
      });
      marker.on('popupclose', () => {
        if (!state.keepRoutes && state.activeStable === record) clearRoutes();
      });
    }
    return marker;
  }

  function removeRing(list) {
    for (const marker of list) {
      state.poiLayer.removeLayer(marker);
      for (const [record, m] of markerOf) if (m === marker) markerOf.delete(record);
    }
    list.length = 0;
  }

  // The members of a stack around its top marker, at a radius that follows the zoom.
  function openRing(top, members, base, list, realm, zoom) {
    const { map, poiLayer } = state;
    const centre = map.latLngToLayerPoint(top.getLatLng());
    ringOffsets(members.length, ringRadius(base, zoom)).forEach(([dx, dy], i) => {
      const at = map.layerPointToLatLng(centre.add([dx, dy]));
      const marker = makeMarker(members[i], at, { realm, zoom, large: true, badge: 0, zIndexOffset: 2000 + i });
      poiLayer.addLayer(marker);
      list.push(marker);
    });
  }

  function draw() {
    const { map, L, poiLayer } = state;
    if (!map) return;
    removeRing(state.clickRings);
    removeRing(state.autoRings);
    poiLayer.clearLayers();
    markerOf.clear();
    closedStackOf.clear();
    const realm = currentRealm(doc);
    if (!Object.hasOwn(CFG, realm)) return;
    const zoom = map.getZoom();
    const autoOpen = zoom >= AUTO_SPIDER_ZOOM;
    for (const spot of spotsOf(data, realm, state.visible)) {
      const at = pos(spot.top);
      if (!at) continue;
      const town = spot.top.type === 'town';
      const marker = makeMarker(spot.top, at, { realm, zoom, large: false, badge: badgeCount(spot, autoOpen), zIndexOffset: town ? 1000 : 100 });
      poiLayer.addLayer(marker);
      if (spot.members.length === 0) continue;
      if (autoOpen && town) {
        openRing(marker, spot.members, AUTO_RING, state.autoRings, realm, zoom);
        continue;
      }
      for (const member of spot.members) closedStackOf.set(member, { marker, members: spot.members });
      marker.on('click', (event) => {
        L.DomEvent.stopPropagation(event);
        // One ring at a time: a click anywhere on a stack first closes the open one.
        if (state.clickRings.length) removeRing(state.clickRings);
        else openRing(marker, spot.members, CLICK_RING, state.clickRings, realm, map.getZoom());
      });
    }
  }

  // Icons are rebuilt for the new zoom; the redraw closes popups, but the routes
  // of the stable in view stay and are drawn again.
  function redrawForZoom() {
    state.keepRoutes = true;
    try {
      draw();
    } finally {
      state.keepRoutes = false;
    }
    if (state.activeStable) showRoutes();
  }

  // ---- places in the search results ----

  // Opens a place's popup where the map stands; a place folded into a stack that
  // opens on a click has its stack's ring opened first. `pan` false keeps the view
  // as it is (a link names its view). Whether the popup opened.
  function showPlace(record, { pan = true } = {}) {
    const { map } = state;
    let marker = markerOf.get(record);
    const stack = closedStackOf.get(record);
    if (!marker && stack) {
      removeRing(state.clickRings);
      openRing(stack.marker, stack.members, CLICK_RING, state.clickRings, record.realm, map.getZoom());
      marker = markerOf.get(record);
    }
    if (!marker || !marker._map) return false;
    const popup = marker.getPopup();
    const autoPan = popup.options.autoPan;
    popup.options.autoPan = pan && autoPan;
    marker.openPopup();
    popup.options.autoPan = autoPan;
    return true;
  }

  // Flies to a place and opens its popup.
  function openPlace(record) {
    const { map } = state;
    const at = pos(record);
    if (!map || !at) return;
    flyToAndOpen(map, at, () => showPlace(record));
    closePanel(doc);
  }

  // A place of the shown realm by its name (and spot, where names repeat), for a
  // link that names it: its popup opens without moving the map.
  win[OPEN_PLACE_GLOBAL] = (name, x = null, y = null) => {
    const realm = currentRealm(doc);
    const record = data.find((r) => r && r.realm === realm && displayName(r) === name && (x === null || (r.x === x && r.y === y)));
    return !!(record && state.map && showPlace(record, { pan: false }));
  };

  function placeCard(record) {
    const card = doc.createElement('button');
    card.type = 'button';
    card.className = `${CLASS.resultCard} ${CLASS.placeResultCard} poi-result-card`;
    const kind = doc.createElement('span');
    kind.className = 'result-kind';
    kind.append(glyph(record.type, record.realm));
    const copy = doc.createElement('span');
    copy.className = CLASS.resultCopy;
    const name = doc.createElement('strong');
    name.textContent = displayName(record);
    const line = doc.createElement('span');
    line.textContent = `${typeTitle(record.type)} · ${record.zone}`;
    copy.append(name, line);
    card.append(kind, copy);
    card.addEventListener('click', () => openPlace(record));
    return card;
  }

  // The places the search finds, as cards after the monsters'. They are made
  // again only when the realm, the search or the kinds shown have changed.
  let listed = { key: null, cards: [] };
  function listPlaces() {
    const list = doc.querySelector(SELECTOR.resultsList);
    if (!list) return;
    const realm = currentRealm(doc);
    const query = searchText(doc);
    const key = JSON.stringify([realm, query, state.visible]);
    if (key === listed.key && listed.cards.every((card) => card.parentNode === list)) return;
    for (const old of list.querySelectorAll(SELECTOR.placeResultCards)) old.remove();
    listed = { key, cards: searchPlaces(data, realm, state.visible, query).map(placeCard) };
    list.append(...listed.cards);
  }

  // ---- the "Locations" rows ----

  function syncInputs() {
    for (const input of doc.querySelectorAll(`.${ROW_CLASS} input`)) {
      const want = rowInput(state.visible, input.dataset.type);
      if (input.type !== want.type) input.type = want.type;
      input.name = want.name;
      input.checked = want.checked;
    }
  }

  function buildRow({ type, label, count }, realm) {
    const row = doc.createElement('label');
    row.className = `${CLASS.filterRow} ${ROW_CLASS}`;
    row.dataset.realm = realm;
    const input = doc.createElement('input');
    input.type = 'checkbox';
    input.dataset.type = type;
    const symbol = doc.createElement('span');
    symbol.className = `${CLASS.filterSymbol} poi-filter-symbol`;
    symbol.setAttribute('aria-hidden', 'true');
    symbol.append(glyph(type, realm));
    const text = doc.createElement('span');
    text.className = CLASS.filterLabel;
    text.textContent = label;
    const figure = doc.createElement('span');
    figure.className = CLASS.filterCount;
    figure.textContent = String(count);
    row.append(input, symbol, text, figure);
    return row;
  }

  // Our rows for the shown realm: kept when they are there already, else built
  // afresh (always when `rebuild`).
  function ensureRows(rebuild) {
    const list = doc.querySelector(SELECTOR.filterList);
    const realm = currentRealm(doc);
    if (!list || !Object.hasOwn(CFG, realm)) return;
    const rows = [...list.querySelectorAll(`.${ROW_CLASS}`)];
    if (!rebuild && rows.length > 0 && rows.every((row) => row.dataset.realm === realm)) {
      syncInputs();
      return;
    }
    for (const row of rows) row.remove();
    for (const row of list.querySelectorAll(`.${CLASS.filterRow}:not(.${ROW_CLASS})`)) {
      if (STAND_INS.some((label) => row.textContent.trim().startsWith(label))) row.remove();
    }
    for (const row of filterRowsFor(data, realm)) list.append(buildRow(row, realm));
    syncInputs();
  }

  // ---- start ----

  whenMapReady(
    ({ map, L }) => {
      state.map = map;
      state.L = L;
      PoiIcon = L.DivIcon.extend({
        createIcon(oldIcon) {
          const div = oldIcon && oldIcon.tagName === 'DIV' ? oldIcon : doc.createElement('div');
          div.replaceChildren(...this.options.content());
          this._setIconStyles(div, 'icon');
          return div;
        },
      });
      state.poiLayer = L.layerGroup().addTo(map);
      state.routeLayer = L.layerGroup().addTo(map);
      whenElement(SELECTOR.filterList, () => ensureRows(false), { interval: 150, doc });
      draw();

      map.on('zoomend', redrawForZoom);
      doc.addEventListener('change', (event) => {
        const input = event.target;
        if (!input?.closest?.(`.${ROW_CLASS}`)) return;
        state.visible = applyFilterChange(state.visible, input.dataset.type, input.checked);
        syncInputs();
        draw();
        listPlaces();
      });
      afterUserAction(['input', 'change', 'click'], listPlaces, { delay: 30, doc });
      doc.addEventListener(
        'click',
        (event) => {
          const target = event.target;
          const button = target?.closest?.(ROUTE_BUTTON);
          if (button) {
            event.stopPropagation();
            const stable = state.activeStable;
            if (button.disabled || !stable || !pointOnMap(button.dataset.dest, stable.realm)) return;
            state.chosen = button.dataset.dest;
            showRoutes();
            markChosen(state.chosen);
            return;
          }
          if (target?.closest?.(SELECTOR.realmButtons)) {
            // The application re-renders after this click: follow it a little later.
            clearRoutes();
            for (const delay of [0, 60, 180]) win.setTimeout(() => ensureRows(true), delay);
            win.setTimeout(() => {
              ensureRows(false);
              draw();
            }, 100);
          }
        },
        true,
      );
      win.setInterval(() => ensureRows(false), 1000);
    },
    { interval: 120, win },
  );
}
