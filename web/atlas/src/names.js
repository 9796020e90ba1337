// The names of the Atlas page's contract with its add-on scripts (points of
// interest, the named-monster browser, dungeon maps, marker spiderfy): the class
// names, ids, texts and selectors the application renders and the add-ons find
// the page by, and the classes one add-on renders and another reads. Everyone
// imports them from here, so a name changes in one place or not at all. This
// module imports nothing, so any module can read it at load time.

export const MAP_GLOBAL = '__veyraMap';
export const LEAFLET_GLOBAL = '__veyraL';
// Set by the points of interest: opens a place of the shown realm by name (and
// spot) where the map stands, for the player's links; true when it did.
export const OPEN_PLACE_GLOBAL = '__veyraOpenPlace';
// The marker option by which a place marker names its place:
// { name, x, y, unique } (unique: no other place of the realm has that name).
export const PLACE_OPTION = 'orrimPlace';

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
  // Result cards of places (added by the points of interest): listed beside the
  // monsters, never counted among them.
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
  popupResists: 'popup-resists',
});

// Class names one add-on renders and another reads: the points of interest's
// icons (a town carries the badge of a stack it shares with skulls) and popups
// (where the dungeon maps add "Go to dungeon"), the dungeon monsters' skulls and
// their result cards (counted among the monsters, unlike the place cards), and
// the dungeons' button in an entrance's popup.
export const ADDON_CLASS = Object.freeze({
  poiMarkerShell: 'poi-marker-shell',
  poiTownPriority: 'poi-town-priority',
  poiPopup: 'poi-popup',
  dungeonMarkerShell: 'dungeon-monster-shell',
  dungeonResultCard: 'dungeon-result-card',
  // "Go to dungeon" in an entrance's popup: the popup's last element, which the
  // player's own actions go before.
  goDungeonButton: 'go-dungeon-btn',
});

// "symbol-named", "symbol-towns", …: the symbol box of a "Locations" row.
export const symbolClass = (rowId) => `symbol-${rowId}`;
// "albion-map-image": the class of a realm's tile overlays.
export const mapImageClass = (realmId) => `${realmId}-map-image`;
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
