// Reading the Atlas page the way add-ons must, and waiting for it: the page
// state from the sidebar's elements, the map globals, and user actions heard at
// document level.
//
// Add-ons reach the map only through the two globals, which the application sets
// once the map exists and never clears. They learn of user actions by listening
// at document level to the clicks, changes and inputs the application handles,
// and act a little after it.
import { CLASS, LEAFLET_GLOBAL, MAP_GLOBAL, SELECTOR, TEXT } from './names.js';

const dot = (c) => `.${c}`;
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

// Closes the sidebar's panel (in narrow windows) when it is open, as the
// application's own cards do after taking the user to a marker.
export function closePanel(doc = document) {
  const sidebar = doc.querySelector(SELECTOR.sidebar);
  if (sidebar && sidebar.classList.contains(CLASS.sidebarOpen)) doc.querySelector(SELECTOR.closePanel)?.click();
}

// The map and the Leaflet namespace, or nulls before the map exists.
export function mapGlobals(win = window) {
  return { map: win[MAP_GLOBAL] || null, L: win[LEAFLET_GLOBAL] || null };
}

// Calls `ready(found)` once `find()` returns something, asking every `interval`
// ms. Returns a function that stops waiting.
function whenFound(find, ready, interval, win) {
  let timer = null;
  let stopped = false;
  const check = () => {
    if (stopped) return;
    const found = find();
    if (found) ready(found);
    else timer = win.setTimeout(check, interval);
  };
  check();
  return () => {
    stopped = true;
    if (timer !== null) win.clearTimeout(timer);
  };
}

// Calls `ready({ map, L })` once both globals exist, checking every `interval` ms.
// Returns a function that stops waiting.
export function whenMapReady(ready, { interval = 120, win = window } = {}) {
  return whenFound(() => {
    const g = mapGlobals(win);
    return g.map && g.L ? g : null;
  }, ready, interval, win);
}

// Calls `ready(element)` once `selector` matches, checking every `interval` ms.
export function whenElement(selector, ready, { interval = 100, doc = document } = {}) {
  return whenFound(() => doc.querySelector(selector), ready, interval, doc.defaultView || window);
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
