// The Atlas page's contract with its add-on scripts (points of interest, the
// named-monster browser, dungeon maps, marker spiderfy). The application renders
// these class names, ids and texts, and the add-ons find the page by them alone;
// both import them from here, so a name changes in one place or not at all.
//
// Add-ons reach the map only through the two globals, which the application sets
// once the map exists and never clears. They learn of user actions by listening
// at document level to the clicks, changes and inputs the application handles,
// and act a little after it (see the helpers at the end).

export const MAP_GLOBAL = '__veyraMap';
export const LEAFLET_GLOBAL = '__veyraL';

// Class names.
export const CLASS = Object.freeze({
  shell: 'app-shell',
  topbar: 'topbar',
  brandMark: 'brand-mark',
  brandLogo: 'brand-logo',
  brandCopy: 'brand-copy',
  kicker: 'kicker',
  topbarActions: 'topbar-actions',
  databaseStatus: 'database-status',
  statusDot: 'status-dot',
  filtersButton: 'mobile-filter-button',
  workspace: 'workspace',
  sidebar: 'sidebar',
  sidebarOpen: 'sidebar-open',
  sidebarHeading: 'sidebar-heading',
  eyebrow: 'eyebrow',
  closePanel: 'close-panel',
  realmSwitch: 'realm-switch',
  realmActive: 'realm-active',
  searchField: 'search-field',
  zoneField: 'zone-field',
  levelSection: 'level-section',
  levelField: 'level-field',
  conLegend: 'con-legend',
  legendDot: 'legend-dot',
  filterSection: 'filter-section',
  filterList: 'filter-list',
  filterRow: 'filter-row',
  filterRowDisabled: 'filter-row-disabled',
  filterSymbol: 'filter-symbol',
  filterLabel: 'filter-label',
  filterCount: 'filter-count',
  resultsSection: 'results-section',
  sectionTitleRow: 'section-title-row',
  resultsCount: 'results-count',
  resultsList: 'results-list',
  resultCard: 'result-card',
  resultCardActive: 'result-card-active',
  resultLevel: 'result-level',
  resultCopy: 'result-copy',
  // Result cards of places (added by an add-on): listed beside the monsters,
  // never counted among them.
  placeResultCard: 'place-result-card',
  emptyState: 'empty-state',
  resetButton: 'reset-button',
  mapStage: 'map-stage',
  mapHint: 'map-hint',
  leafletMap: 'leaflet-map',
  mapLoading: 'map-loading',
  coordinateNote: 'coordinate-note',
  markerShell: 'monster-marker-shell',
  markerSkull: 'monster-skull',
  popup: 'monster-popup',
  popupMeta: 'popup-meta',
  popupCon: 'popup-con',
  popupCoordinates: 'popup-coordinates',
});

// "symbol-named", "symbol-towns", …: the symbol box of a "Locations" row.
export const symbolClass = (rowId) => `symbol-${rowId}`;
// "albion-map-image": the class of a realm's tile overlays.
export const mapImageClass = (realmId) => `${realmId}-map-image`;
// "con-red" on skull glyphs and legend dots, "con-text-red" on popup con lines.
export { conClass, conTextClass } from './geometry.js';
// The skull glyph of a con, exactly as the application's markers draw it.
export { skullMarkup } from './markers.js';

export const ID = Object.freeze({
  root: 'root',
  playerLevelLabel: 'player-level-label',
  locationTypes: 'location-types',
  resultsTitle: 'results-title',
});

// Texts the add-ons read or match.
export const TEXT = Object.freeze({
  title: 'Veyra Atlas',
  kicker: 'Orrim',
  filters: 'Filters',
  closeFilters: 'Close filters',
  explore: 'Explore ',
  realmLegend: 'Realm',
  search: 'Search',
  searchPlaceholder: 'Monster, zone or level…',
  zone: 'Zone',
  playerLevel: 'Your character level',
  conLegend: 'Monster difficulty color legend',
  locations: 'Locations',
  namedMonsters: 'Named monsters',
  shownSuffix: ' shown',
  emptyResults: 'No named monsters match these filters.',
  reset: 'Reset filters and view',
  mapHint: ' Click a marker for monster details',
  coordinateNote: 'Zone coordinates use the Orrim 0–65,535 grid',
  loadedSuffix: ' locations loaded',
});

export const allZonesText = (realmLabel) => `All ${realmLabel} zones`;
export const statusText = (count, realmLabel) => `${count} ${realmLabel}${TEXT.loadedSuffix}`;
export const shownText = (count) => `${count}${TEXT.shownSuffix}`;
export const loadingText = (realmLabel) => `Unrolling the ${realmLabel} map…`;
export const mapStageLabel = (realmLabel) => `Interactive ${realmLabel} map`;

// The rows of the "Locations" list the application renders; only "named" is live.
export const LAYER_ROWS = Object.freeze([
  { id: 'named', label: 'Named monsters' },
  { id: 'towns', label: 'Towns' },
  { id: 'keeps', label: 'Keeps' },
  { id: 'bindstones', label: 'Bindstones' },
]);

// Selectors of the extension surface.
const dot = (c) => `.${c}`;
export const SELECTOR = Object.freeze({
  sidebar: dot(CLASS.sidebar),
  sidebarHeading: dot(CLASS.sidebarHeading),
  realmButtons: `${dot(CLASS.realmSwitch)} button`,
  activeRealmButton: `${dot(CLASS.realmSwitch)} button${dot(CLASS.realmActive)}`,
  searchInput: `${dot(CLASS.searchField)} input`,
  searchLabel: `${dot(CLASS.searchField)} label`,
  zoneSelect: `${dot(CLASS.zoneField)} select`,
  levelSelect: `select${dot(CLASS.levelField)}`,
  filterSection: dot(CLASS.filterSection),
  filterList: dot(CLASS.filterList),
  filterRows: dot(CLASS.filterRow),
  resultsSection: dot(CLASS.resultsSection),
  resultsTitleRow: `${dot(CLASS.resultsSection)} ${dot(CLASS.sectionTitleRow)}`,
  resultsCount: `${dot(CLASS.resultsSection)} ${dot(CLASS.resultsCount)}`,
  resultsList: dot(CLASS.resultsList),
  resultCards: dot(CLASS.resultCard),
  placeResultCards: dot(CLASS.placeResultCard),
  databaseStatus: dot(CLASS.databaseStatus),
  resetButton: dot(CLASS.resetButton),
  closePanel: dot(CLASS.closePanel),
  markers: `.leaflet-marker-pane ${dot(CLASS.markerShell)}`,
  skulls: `.leaflet-marker-pane ${dot(CLASS.markerShell)} ${dot(CLASS.markerSkull)}`,
});

// ---- reading the page the way add-ons must ----

const textOf = (el) => (el && el.textContent ? el.textContent : '');

// The realm shown, from the active realm button: "hibernia" or "midgard" when its
// text says so, otherwise (also with no button) "albion".
export function currentRealm(doc = document) {
  const text = textOf(doc.querySelector(SELECTOR.activeRealmButton)).trim().toLowerCase();
  if (text.includes('hibernia')) return 'hibernia';
  if (text.includes('midgard')) return 'midgard';
  return 'albion';
}

// The zone filter: "all" or a zone name.
export function zoneFilter(doc = document) {
  const select = doc.querySelector(SELECTOR.zoneSelect);
  return select && select.value ? select.value : 'all';
}

// The search text as the filter uses it: trimmed, lower case.
export function searchText(doc = document) {
  const input = doc.querySelector(SELECTOR.searchInput);
  return input ? input.value.trim().toLowerCase() : '';
}

// The player level, held between 1 and 50; 50 when it cannot be read.
export function playerLevel(doc = document) {
  const select = doc.querySelector(SELECTOR.levelSelect);
  const n = select ? Number.parseInt(select.value, 10) : NaN;
  return Number.isFinite(n) ? Math.min(50, Math.max(1, n)) : 50;
}

// The "Locations" row of the named-monster layer, found by its label.
export function namedRow(doc = document) {
  for (const row of doc.querySelectorAll(SELECTOR.filterRows)) {
    if (textOf(row.querySelector(dot(CLASS.filterLabel))).trim().toLowerCase() === TEXT.namedMonsters.toLowerCase()) return row;
  }
  return null;
}

// Whether the named-monster layer is on (on when its row is absent).
export function namedLayerOn(doc = document) {
  const box = namedRow(doc)?.querySelector('input[type="checkbox"]');
  return box ? box.checked : true;
}

// Whether the result cards are still those of the realm shown before: after a
// realm switch the new cards come in a render of their own just after the
// markers, and the list says it is busy until then. Counts taken from the cards
// wait for it (the list's children change when the cards come).
export function resultsListBusy(doc = document) {
  return doc.querySelector(SELECTOR.resultsList)?.getAttribute('aria-busy') === 'true';
}

// The map and the Leaflet namespace, or nulls before the map exists.
export function mapGlobals(win = window) {
  return { map: win[MAP_GLOBAL] || null, L: win[LEAFLET_GLOBAL] || null };
}

// Calls `ready({ map, L })` once both globals exist, checking every `interval` ms.
// Returns a function that stops waiting.
export function whenMapReady(ready, { interval = 120, win = window } = {}) {
  let timer = null;
  let stopped = false;
  const check = () => {
    if (stopped) return;
    const g = mapGlobals(win);
    if (g.map && g.L) ready(g);
    else timer = win.setTimeout(check, interval);
  };
  check();
  return () => {
    stopped = true;
    if (timer !== null) win.clearTimeout(timer);
  };
}

// Calls `ready(element)` once `selector` matches, checking every `interval` ms.
export function whenElement(selector, ready, { interval = 100, doc = document } = {}) {
  const win = doc.defaultView || window;
  let timer = null;
  let stopped = false;
  const check = () => {
    if (stopped) return;
    const el = doc.querySelector(selector);
    if (el) ready(el);
    else timer = win.setTimeout(check, interval);
  };
  check();
  return () => {
    stopped = true;
    if (timer !== null) win.clearTimeout(timer);
  };
}

// Runs `action(event)` `delay` ms after every matching user action anywhere in the
// page, so that it sees the page as the application has re-rendered it.
export function afterUserAction(types, action, { delay = 20, doc = document } = {}) {
  const win = doc.defaultView || window;
  const handler = (event) => win.setTimeout(() => action(event), delay);
  for (const type of types) doc.addEventListener(type, handler, true);
  return () => {
    for (const type of types) doc.removeEventListener(type, handler, true);
  };
}
