// The Atlas application's derived values, as pure functions of its state.
import { REALM_MAPS, zoneLatLng } from './geometry.js';
import { LAYER_ROWS } from './contract.js';

// The realm's records, in data-set order.
export const realmMonsters = (monsters, realm) => monsters.filter((m) => m.realm === realm);

// The distinct zone names of the records, in plain character-code order.
export function zoneNames(monsters) {
  const names = [...new Set(monsters.map((m) => m.zone))];
  return names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// The search text as the filter compares it.
export const searchKey = (search) => String(search || '').trim().toLowerCase();

// The records that pass the filters; none while the named layer is off. The search
// is a plain substring test: no pattern syntax.
export function shownMonsters(monsters, { namedVisible, zone, search }) {
  if (!namedVisible) return [];
  const q = searchKey(search);
  return monsters.filter((m) => {
    if (zone !== 'all' && m.zone !== zone) return false;
    if (!q) return true;
    return (
      String(m.name).toLowerCase().includes(q) ||
      String(m.zone).toLowerCase().includes(q) ||
      String(m.level).toLowerCase().includes(q)
    );
  });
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
