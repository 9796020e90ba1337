// What the Atlas application offers its add-on scripts, in one place: the names
// of the page (classes, ids, texts, selectors), the readers of its state and the
// waits, and the application's own behaviour that the add-ons use rather than
// copy (the con rule and number formats, the skull markers and their popups, the
// filter rule and the search, the flight to a marker, the small DOM helpers).
// Add-ons import the application from here alone; the world (realms, zones,
// dungeons) they import from data/atlas/world.
export * from './names.js';
export * from './page.js';
export * from './con.js';
export { firstNumber, formatThousands, localeNumber, resist } from './format.js';
export { buildPopup, skullIcon, skullMarkup } from './markers.js';
export { realmMonsters, shownMonsters } from './model.js';
export { foldText, searchMatcher } from './search.js';
export { flyToAndOpen, openMarkerPopup } from './fly.js';
export { el, setText } from './dom.js';
export { roundHalfUp } from '../../shared/round.js';
