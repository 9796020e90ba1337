// The Atlas application's derived values, as pure functions of its state.
import { REALM_MAPS, zoneLatLng } from '../../../data/atlas/world/index.js';
import { LAYER_ROWS } from './names.js';
import { searchMatcher } from './search.js';

// The realm's records, in data-set order.
export const realmMonsters = (monsters, realm) => monsters.filter((m) => m.realm === realm);

// The distinct zone names of the records, in plain character-code order.
export function zoneNames(monsters) {
  const names = [...new Set(monsters.map((m) => m.zone))];
  return names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// The records that pass the filters; none while the named layer is off. The search
// looks for its text in the name, the zone and the level text (see search.js).
export function shownMonsters(monsters, { namedVisible, zone, search }) {
  if (!namedVisible) return [];
  const matches = searchMatcher(search);
  return monsters.filter((m) => (zone === 'all' || m.zone === zone) && (!matches || matches(m.name, m.zone, m.level)));
}

// The "Locations" rows: only the named layer is ready and counted.
export const layerRows = (realmCount) =>
  LAYER_ROWS.map((row) => ({ ...row, count: row.id === 'named' ? realmCount : 0, ready: row.id === 'named' }));

// Where a record's marker goes, or null when its zone is not in the realm's table.
export function markerPosition(record) {
  const map = REALM_MAPS[record.realm];
  const zone = map && Object.prototype.hasOwnProperty.call(map.zones, record.zoneId) ? map.zones[record.zoneId] : null;
  if (!zone) return null;
  const x = Number(record.x);
  const y = Number(record.y);
  if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
  return zoneLatLng(map, zone, x, y);
}
