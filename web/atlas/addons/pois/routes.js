// Horse rides between stables: which stop a stable master serves, where a
// destination stands on the map, which rides leave a stable and how long they
// take. Pure: the page wiring and the Node tests both use it.
import { sameSpot } from './model.js';

// Stable masters who do not stand on the spot of the town they serve.
export const STABLE_ALIASES = Object.freeze({
  albion: new Map([['Vuloch', 'East Camelot Gates'], ['Grank', "Adribard's Retreat"], ['Fluvon', "Gronyr's Farm"]]),
  midgard: new Map([
    ['Harlfug', 'Vasudheim'], ['Larsson', 'Raumarik'], ['Prulgar', 'Huginfel'], ['Fraglock', 'Audliten'],
    ['Gularg', 'Mularn'], ['Yolafson', 'Haggerfel'], ['Arskar', 'Fort Veldon'], ['Vorgar', 'Svasud Faste'],
    ['Rundorik', 'Fort Atla'], ['Eryklan', 'Nalliten'], ['Treflun', 'Galplen'], ['Wolgrun', 'Gna Faste'],
    ['Felisha', 'West Skona'],
  ]),
});

// Destinations the route table spells otherwise than the stop they lead to
// (keys in lower case).
export const DESTINATION_ALIASES = Object.freeze({
  hibernia: new Map([['cursed forest', 'Cursed Forest Encampment']]),
  albion: new Map([['caste sauvage', 'Castle Sauvage']]),
});

const norm = (name) => (typeof name === 'string' ? name.trim().toLowerCase() : '');
// Two names are the same whatever their case and surrounding spaces; a blank
// name is the same as nothing.
export const sameName = (a, b) => norm(a) !== '' && norm(a) === norm(b);

export const destinationName = (name, realm) => DESTINATION_ALIASES[realm]?.get(norm(name)) ?? name;

// "0:44", "8:34".
export function travelTime(seconds) {
  const s = Math.max(0, Math.round(Number(seconds) || 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// Looks up stops, destinations and rides over one point-of-interest list and
// one route table; answers are remembered per record and name.
export function createRouteBook(data, routes) {
  const stops = new Map();
  const points = new Map();
  const rides = new Map();

  // The stop a stable master serves: an alias by name, or the town on its spot.
  function stopOf(record) {
    if (!record || record.type !== 'stable master') return null;
    if (stops.has(record)) return stops.get(record);
    let stop = STABLE_ALIASES[record.realm]?.get(record.name) ?? null;
    if (!stop) {
      const town = data.find((r) => r && r.type === 'town' && r.realm === record.realm && sameSpot(r, record));
      stop = town && norm(town.name) ? town.name : null;
    }
    stops.set(record, stop);
    return stop;
  }

  // The record whose spot marks a destination: the stable master serving it,
  // else the town of that name; null when the destination is not on the map.
  function destinationPoint(name, realm) {
    const key = `${realm}\u0000${norm(name)}`;
    if (points.has(key)) return points.get(key);
    const wanted = destinationName(name, realm);
    const point =
      data.find((r) => r && r.realm === realm && r.type === 'stable master' && sameName(stopOf(r), wanted)) ??
      data.find((r) => r && r.realm === realm && r.type === 'town' && sameName(r.name, wanted)) ??
      null;
    points.set(key, point);
    return point;
  }

  // The rides leaving a stable master's stop, shortest first (ties in table order).
  function routesOf(record) {
    if (rides.has(record)) return rides.get(record);
    const stop = stopOf(record);
    const list = stop
      ? routes.filter((r) => r && r.realm === record.realm && sameName(r.start, stop)).sort((a, b) => a.seconds - b.seconds)
      : [];
    rides.set(record, list);
    return list;
  }

  return { stopOf, destinationPoint, routesOf };
}
