// Points of interest on the Atlas map, as data and arithmetic: the kinds of place
// and their order, the zone table, positions, grouping by spot, icon sizes, the
// ring a stack opens into, the "Locations" rows and the rules of their boxes.
// Pure: the page wiring (app.js) and the Node tests both use it.
import { REALM_IDS, REALM_MAPS, ZONE_NAMES, zoneLatLng } from '../../../../data/atlas/world/index.js';
import { roundHalfUp as round, searchMatcher } from '../../src/contract.js';

// From this zoom on, every town's services stand around it without a click.
export const AUTO_SPIDER_ZOOM = -0.25;

// Every kind of place: its stacking priority (the highest of a spot is drawn on
// top), the label of its "Locations" row (none: always shown) and whether it is a
// town service.
export const TYPES = Object.freeze({
  town: { priority: 100, label: 'Towns', child: false },
  'relic temple': { priority: 95, label: null, child: false },
  keep: { priority: 90, label: null, child: false },
  'scouting outpost': { priority: 88, label: null, child: false },
  'supply camp': { priority: 86, label: null, child: false },
  dungeon: { priority: 70, label: 'Dungeons', child: false },
  bindstone: { priority: 60, label: 'Bindstones', child: true },
  'arrow merchant': { priority: 50, label: 'Arrow merchants', child: true },
  'poison merchant': { priority: 50, label: 'Poison merchants', child: true },
  healer: { priority: 40, label: 'Healers', child: true },
  hastener: { priority: 40, label: 'Hasteners', child: true },
  porter: { priority: 40, label: 'Porters', child: true },
  'stable master': { priority: 40, label: 'Stable masters', child: true },
  'vault keeper': { priority: 40, label: 'Vault keepers', child: true },
});

const own = (obj, key) => (obj && typeof key === 'string' && Object.hasOwn(obj, key) ? obj[key] : undefined);

// The town services, which follow the "Towns" box.
export const childTypes = Object.freeze(Object.keys(TYPES).filter((t) => TYPES[t].child));
// The rows added to "Locations", in this order.
export const FILTER_TYPES = Object.freeze(['town', ...childTypes, 'dungeon']);
// Kinds that can be switched off; the others (scouting outposts, supply camps,
// anything unknown) are always drawn.
export const FLAG_TYPES = Object.freeze([...FILTER_TYPES, 'keep', 'relic temple']);
// Kinds whose icon grows and shrinks with the map.
const MAP_SCALED = new Set(['keep', 'relic temple']);

export const initialVisible = () => Object.fromEntries(FLAG_TYPES.map((t) => [t, true]));
export const isShown = (visible, type) => own(visible, type) !== false;
export const priority = (type) => own(TYPES, type)?.priority ?? 0;
export const isChildType = (type) => own(TYPES, type)?.child === true;
export const isMapScaled = (type) => MAP_SCALED.has(type);

// "stable master" → "Stable Master", "bindstone" → "Bindstone".
export const typeTitle = (type) => String(type ?? '').replace(/(^|\s)(\S)/g, (_, space, letter) => space + letter.toUpperCase());
// What a place is called on the map: its name, or what it is when it has none.
export const displayName = (record) => (record.name ? String(record.name) : typeTitle(record.type));
// "poi-stable-master": the kind as a class name, kept to letters, digits and hyphens.
export const typeClass = (type) => `poi-${String(type ?? '').trim().toLowerCase().replace(/\s+/g, '-').replace(/[^a-z0-9-]/g, '')}`;

// Zone offsets per realm, keyed by the zone names the records use. No place of
// ours lies in Sheeroe Hills, so Hibernia lists thirteen zones.
const WITHOUT = { hibernia: ['z216'] };
export const CFG = Object.freeze(
  Object.fromEntries(
    REALM_IDS.map((id) => {
      const map = REALM_MAPS[id];
      const zones = Object.entries(map.zones)
        .filter(([zoneId]) => !(WITHOUT[id] || []).includes(zoneId))
        .map(([zoneId, z]) => [ZONE_NAMES[id][zoneId], Object.freeze([z.x, z.y])]);
      return [id, Object.freeze({ height: map.height, zoneSize: map.zoneSize, zones: Object.freeze(Object.fromEntries(zones)) })];
    }),
  ),
);

// The map position [lat, lng] of a record, or null when its realm or zone is not
// in the table or its coordinates are not numbers.
export function pos(record, cfg = CFG) {
  const realm = own(cfg, record?.realm);
  const zone = realm && own(realm.zones, record.zone);
  if (!zone || !Number.isFinite(record.x) || !Number.isFinite(record.y)) return null;
  return zoneLatLng(realm, { x: zone[0], y: zone[1] }, record.x, record.y);
}

// Records on the very same spot belong together.
export const spotKey = (record) => JSON.stringify([String(record.zone), record.x, record.y]);
export const sameSpot = (a, b) => spotKey(a) === spotKey(b);

// The realm's shown records grouped by spot, groups in data order. Each group is
// sorted by priority (ties keep data order): `top` is drawn, `members` open
// around it.
export function spotsOf(data, realm, visible) {
  const groups = new Map();
  for (const record of data) {
    if (!record || record.realm !== realm || !isShown(visible, record.type)) continue;
    const key = spotKey(record);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(record);
  }
  return [...groups.values()].map((group) => {
    const sorted = [...group].sort((a, b) => priority(b.type) - priority(a.type));
    return { top: sorted[0], members: sorted.slice(1) };
  });
}

// The figure on a stack's icon, or 0 for none: a town counts its services, any
// other stack everything on it; a town whose ring is open shows none.
export function badgeCount({ top, members }, autoOpen) {
  if (top.type === 'town') return autoOpen ? 0 : members.length > 1 ? members.length : 0;
  return members.length + 1 > 1 ? members.length + 1 : 0;
}

// The side of an icon in pixels. Keeps and relic temples follow the map's scale
// between 20.8 and 187.2 pixels; ring members ("large") are drawn bigger.
export function iconSize(type, large, zoom) {
  if (type === 'scouting outpost') return large ? 30 : 24;
  if (isMapScaled(type)) return Math.min(187.2, Math.max(20.8, round((large ? 62.4 : 46.8) * 2 ** zoom)));
  return large ? 24 : 18;
}

// Rings draw closer together as the map zooms out.
export function ringFactor(zoom) {
  if (zoom <= -2) return 0.55;
  if (zoom <= -1.5) return 0.62;
  if (zoom <= -1) return 0.7;
  if (zoom <= -0.5) return 0.8;
  if (zoom < 0) return 0.9;
  return 1;
}

// Ring radii in pixels: rings opened by a click start from 32, those opened by
// the zoom from 42.
export const CLICK_RING = 32;
export const AUTO_RING = 42;
export const ringRadius = (base, zoom) => Math.max(17, round(base * ringFactor(zoom)));

// Screen offsets of n ring members at radius r: the first straight above the
// centre, the others clockwise.
export function ringOffsets(n, r) {
  return Array.from({ length: n }, (_, i) => {
    const a = ((-90 + (360 * i) / n) * Math.PI) / 180;
    return [r * Math.cos(a), r * Math.sin(a)];
  });
}

// The realm's places that the search text finds by name or kind ("healer",
// "Yarley", "stable masters"), compared as the monster search compares; only
// kinds shown on the map, and nothing for an empty search. In data order.
export function searchPlaces(data, realm, visible, query) {
  const matches = searchMatcher(query);
  if (!matches) return [];
  return data.filter((r) => r && r.realm === realm && isShown(visible, r.type) && pos(r) !== null && matches(displayName(r), typeTitle(r.type)));
}

// The "Locations" rows of a realm: each kind of the row list that the realm has,
// with its count of records.
export function filterRowsFor(data, realm) {
  const counts = new Map();
  for (const record of data) if (record && record.realm === realm) counts.set(record.type, (counts.get(record.type) || 0) + 1);
  return FILTER_TYPES.filter((type) => counts.get(type) > 0).map((type) => ({ type, label: TYPES[type].label, count: counts.get(type) }));
}

// A row's box changed: the flags that follow. Switching towns off switches their
// services off too; while towns are off the services go one at a time.
export function applyFilterChange(visible, type, checked) {
  const next = { ...visible };
  if (type === 'town') {
    next.town = checked;
    if (!checked) for (const t of childTypes) next[t] = false;
  } else if (isChildType(type) && next.town === false) {
    for (const t of childTypes) next[t] = false;
    next[type] = true;
  } else if (FLAG_TYPES.includes(type)) {
    next[type] = checked;
  }
  return next;
}

// How a row's input looks for the flags: town services are radio buttons of one
// group while towns are off.
export function rowInput(visible, type) {
  const radio = isChildType(type) && visible.town === false;
  return { type: radio ? 'radio' : 'checkbox', name: radio ? 'poi-town-child' : '', checked: isShown(visible, type) };
}
