// The Atlas's points of interest and horse routes as written in data/atlas: the
// counts per realm and kind, the spots, the telling rows, where every place stands
// (on land, inside its zone, off the zone's name), the dungeon entrances, and the
// stops, destinations and times of the stable masters' rides.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { REALM_IDS, REALM_MAPS, zonePixel, zoneLabelBox } from '../../data/atlas/world/index.js';
import { CFG, TYPES, childTypes, initialVisible, pos, spotKey, spotsOf } from '../../web/atlas/addons/pois/model.js';
import { createRouteBook, destinationName, travelTime } from '../../web/atlas/addons/pois/routes.js';
import { readPois, readHorseRoutes, isLand } from '../../data/atlas/index.mjs';

const pois = readPois();
const routes = readHorseRoutes();
const book = createRouteBook(pois, routes);
const inRealm = (list, realm) => list.filter((r) => r.realm === realm);
const find = (realm, type, name) => pois.filter((r) => r.realm === realm && r.type === type && r.name === name);
const pixelOf = (r) => {
  const [x, y] = CFG[r.realm].zones[r.zone];
  return zonePixel(REALM_MAPS[r.realm], { x, y }, r.x, r.y);
};

const TYPE_COUNTS = {
  town: [17, 22, 15],
  'relic temple': [2, 2, 2],
  keep: [7, 7, 7],
  'scouting outpost': [8, 8, 8],
  'supply camp': [7, 7, 7],
  dungeon: [7, 7, 7],
  bindstone: [14, 10, 8],
  'arrow merchant': [14, 13, 13],
  'poison merchant': [7, 12, 8],
  healer: [17, 15, 9],
  hastener: [23, 24, 19],
  porter: [16, 17, 14],
  'stable master': [15, 15, 14],
  'vault keeper': [0, 2, 0],
};

test('points of interest: fields, counts per realm and kind, spots, notes and blank names', () => {
  assert.equal(pois.length, 446);
  for (const r of pois) {
    assert.deepEqual(Object.keys(r), ['realm', 'zone', 'type', 'name', 'x', 'y', 'note'], JSON.stringify(r));
    assert.ok(REALM_IDS.includes(r.realm) && Object.hasOwn(TYPES, r.type), JSON.stringify(r));
    assert.ok(typeof r.name === 'string' && typeof r.note === 'string', JSON.stringify(r));
  }
  const counts = Object.fromEntries(Object.keys(TYPE_COUNTS).map((type) => [type, REALM_IDS.map((realm) => pois.filter((r) => r.realm === realm && r.type === type).length)]));
  assert.deepEqual(counts, TYPE_COUNTS);

  const spots = new Map();
  for (const r of pois) spots.set(spotKey(r), (spots.get(spotKey(r)) || 0) + 1);
  const shared = [...spots.values()].filter((n) => n > 1);
  assert.deepEqual([spots.size, shared.length, Math.max(...shared)], [166, 58, 11]);
  // A spot never straddles realms.
  for (const key of spots.keys()) assert.equal(new Set(pois.filter((r) => spotKey(r) === key).map((r) => r.realm)).size, 1, key);

  assert.equal(pois.filter((r) => r.note === '').length, 255);
  const blank = pois.filter((r) => r.name === '');
  assert.deepEqual([blank.filter((r) => r.type === 'bindstone').length, blank.filter((r) => r.type === 'hastener').length, blank.length], [32, 1, 33]);
  assert.ok(pois.filter((r) => r.type === 'bindstone').every((r) => r.name === ''));
});

test('points of interest: the telling rows', () => {
  const at = (r) => r && [r.zone, r.x, r.y, r.note];
  const [yarley] = find('albion', 'town', "Yarley's Farm");
  assert.deepEqual(at(yarley).slice(0, 3), ['Cornwall', 17850, 49120]);
  const onYarley = pois.filter((r) => r !== yarley && spotKey(r) === spotKey(yarley)).map((r) => [r.type, r.name]);
  assert.deepEqual(onYarley.sort(), [['hastener', 'Minstrel of Albion'], ['porter', 'Visur Acolyte'], ['stable master', 'Addard Yarley']]);
  assert.deepEqual(find('albion', 'dungeon', 'Catacombs of Cardova').map(at), [['Cornwall', 31690, 50840, 'Level 26-36']]);
  const etie = find('albion', 'poison merchant', 'Etie');
  assert.deepEqual(etie.map((r) => [r.zone, r.note]), [['Avalon Marsh', 'Keep, take stairs, second door, poisons level 23+']]);
  assert.deepEqual(find('hibernia', 'vault keeper', 'Ghearic Chauclon').map((r) => r.zone), ['Shannon Estuary']);
  // The stable master who shares the spot of a town spelled otherwise than its stop.
  const [truichon] = find('hibernia', 'stable master', 'Truichon');
  assert.deepEqual(pois.filter((r) => r.type === 'town' && spotKey(r) === spotKey(truichon)).map((r) => r.name), ['Tir Na mBeo']);
  // A spot of only a bind stone and a hastener.
  assert.ok(spotsOf(pois, 'albion', initialVisible()).some((s) => s.top.type === 'bindstone' && s.members.map((m) => m.type).join() === 'hastener'));
});

test('every place stands on land, inside its zone square, off the zone name and apart from the next spot', () => {
  for (const r of pois) {
    const what = `${r.realm} ${r.type} ${r.name || '(unnamed)'}`;
    assert.ok(Object.hasOwn(CFG[r.realm].zones, r.zone), `${what}: zone ${r.zone}`);
    assert.ok([r.x, r.y].every((v) => Number.isInteger(v) && v >= 0 && v <= 65535), `${what}: ${r.x}/${r.y}`);
    assert.ok(pos(r), what);
    const [px, py] = pixelOf(r);
    assert.ok(isLand(r.realm, px, py), `${what} stands in water`);
    const [zx, zy] = CFG[r.realm].zones[r.zone];
    const box = zoneLabelBox(REALM_MAPS[r.realm], { x: zx, y: zy });
    assert.ok(!(px >= box.x && px <= box.x + box.width && py >= box.y && py <= box.y + box.height), `${what} covers the zone name`);
  }
  for (const realm of REALM_IDS) {
    const tops = spotsOf(pois, realm, initialVisible()).map((s) => pixelOf(s.top));
    const least = (96 * REALM_MAPS[realm].zoneSize) / 1024;
    for (let i = 0; i < tops.length; i++)
      for (let j = i + 1; j < tops.length; j++) {
        const d = Math.hypot(tops[i][0] - tops[j][0], tops[i][1] - tops[j][1]);
        assert.ok(d >= least, `${realm}: two spots ${d.toFixed(1)} px apart`);
      }
  }
});

test('town services stand on their town, one town per spot', () => {
  for (const realm of REALM_IDS) {
    const towns = pois.filter((r) => r.realm === realm && r.type === 'town');
    const townSpots = new Set(towns.map(spotKey));
    assert.equal(townSpots.size, towns.length, `${realm}: one town per spot`);
    const services = pois.filter((r) => r.realm === realm && childTypes.includes(r.type));
    const inTown = services.filter((r) => townSpots.has(spotKey(r)));
    assert.ok(inTown.length >= services.length * 0.85, `${realm}: ${inTown.length} of ${services.length} services in town`);
    // The few that stand alone are not a near miss of a town's spot.
    for (const r of services.filter((s) => !townSpots.has(spotKey(s)))) {
      const [px, py] = pixelOf(r);
      for (const t of towns) {
        const [tx, ty] = pixelOf(t);
        assert.ok(Math.hypot(px - tx, py - ty) > (40 * REALM_MAPS[realm].zoneSize) / 1024, `${r.name} stands just beside ${t.name}`);
      }
    }
    // Every town of any size has a healer, a hastener or a porter.
    const served = towns.filter((t) => services.some((s) => spotKey(s) === spotKey(t)));
    assert.ok(served.length >= towns.length - 3, `${realm}: ${served.length} of ${towns.length} towns served`);
  }
});

test('dungeon entrances: the dungeons of the maps with their level ranges, and those without pictures', () => {
  const MAPPED = {
    albion: [['Catacombs of Cardova', '26-36'], ['Keltoi Fogou', '20-30'], ['Stonehenge Barrows', '30-50'], ["Tepok's Mine", '15-35'], ['Tomb of Mithra', '5-15']],
    hibernia: [['Coruscating Mines', '30-50'], ['Koalinth Caverns', '17-28'], ['Muire Tomb', '10-20'], ['Spraggon Den', '17-26'], ['Treibh Caillte', '30-40']],
    midgard: [['Cursed Tomb', '15-25'], ["Nisse's Lair", '8-18'], ['Spindelhalla', '35-50'], ['Varulvhamn', '34-46'], ['Vendo Caverns', '18-30']],
  };
  const UNMAPPED = { albion: ['Darkness Falls', 'Hall of the corrupt'], hibernia: ['Darkness Falls', 'Marfach Cavern'], midgard: ['Darkness Falls', 'Dodens Gruva'] };
  for (const realm of REALM_IDS) {
    const entrances = pois.filter((r) => r.realm === realm && r.type === 'dungeon');
    assert.deepEqual(entrances.map((r) => r.name).sort(), [...MAPPED[realm].map(([n]) => n), ...UNMAPPED[realm]].sort(), realm);
    for (const [name, range] of MAPPED[realm]) assert.equal(entrances.find((r) => r.name === name).note, `Level ${range}`, name);
    for (const r of entrances) assert.match(r.note, /^Level \d+-\d+$/, r.name);
  }
});

test('names: the realm’s own, never a number, unique among its people', () => {
  const PEOPLE = new Set(['arrow merchant', 'poison merchant', 'healer', 'hastener', 'porter', 'stable master', 'vault keeper']);
  for (const realm of REALM_IDS) {
    const people = pois.filter((r) => r.realm === realm && PEOPLE.has(r.type) && r.name);
    assert.equal(new Set(people.map((r) => r.name)).size, people.length, `${realm}: people have their own names`);
    for (const r of inRealm(pois, realm)) {
      assert.doesNotMatch(r.name, /\d|placeholder|unnamed|monster|todo/i, r.name);
      assert.doesNotMatch(r.name, /^\s|\s$|\s\s/, r.name);
    }
  }
  const towns = (realm) => new Set(pois.filter((r) => r.realm === realm && r.type === 'town').map((r) => r.name));
  for (const [a, b] of [['albion', 'hibernia'], ['albion', 'midgard'], ['hibernia', 'midgard']]) {
    assert.deepEqual([...towns(a)].filter((n) => towns(b).has(n)), [], `${a} and ${b} share town names`);
  }
  assert.ok(towns('albion').has('Camelot') && towns('hibernia').has('Tir na Nog') && towns('midgard').has('Mularn'));
  // Hasteners by the realm's title; Midgard's people by their fathers' names, Hibernia's by their clans.
  const TITLE = { albion: 'Minstrel ', hibernia: 'Bard ', midgard: 'Skald ' };
  for (const realm of REALM_IDS) {
    for (const r of pois.filter((p) => p.realm === realm && p.type === 'hastener' && p.name)) assert.ok(r.name.startsWith(TITLE[realm]), r.name);
  }
  const porters = (realm) => pois.filter((r) => r.realm === realm && r.type === 'porter').map((r) => r.name);
  assert.ok(porters('midgard').every((n) => /(sson|sdottir)$/.test(n)), porters('midgard').join());
  assert.ok(porters('hibernia').every((n) => / (Mac|O) /.test(n)), porters('hibernia').join());
});

// ---- horse routes ----

const STOPS = {
  albion: ['East Camelot Gates', 'Humberton', 'Snowdonia Fortress', 'West Downs', "Adribard's Retreat", 'Campacorentin Station', "Gronyr's Farm",
    'Caer Ulfwych', 'Caer Withrin', "Yarley's Farm", 'Castle Sauvage', 'Ludlow', 'Cornwall Station', 'Llyn Barfog Encampment', 'Snowdonia Station'],
  hibernia: ['Mag Mell', 'Tir na mBeo', 'East Lough Derg', 'Ardagh', 'Howth', 'Connla', 'Innis Carthaig', 'Culraid', 'Ardee', 'Druim Ligen',
    'Tir Urphost', 'Druim Cain', 'Brynach', 'Tir na Nog North', 'Cursed Forest Encampment'],
  midgard: ['Fort Atla', 'Mularn', 'Galplen', 'Vasudheim', 'Haggerfel', 'Huginfel', 'Raumarik', 'Vindsaul Faste', 'Nalliten', 'Audliten',
    'Gna Faste', 'West Skona', 'Fort Veldon', 'Svasud Faste'],
};
const sorted = (list) => [...list].sort((a, b) => a.localeCompare(b));
const lower = (s) => s.trim().toLowerCase();

test('horse routes: counts, times, stops, destinations and the telling rows', () => {
  assert.equal(routes.length, 116);
  for (const r of routes) {
    assert.deepEqual(Object.keys(r), ['realm', 'start', 'finish', 'seconds'], JSON.stringify(r));
    assert.ok(Number.isInteger(r.seconds) && r.start !== r.finish, JSON.stringify(r));
  }
  assert.deepEqual(REALM_IDS.map((realm) => inRealm(routes, realm).length), [39, 37, 40]);
  const seconds = routes.map((r) => r.seconds);
  assert.deepEqual([Math.min(...seconds), Math.max(...seconds)], [26, 514]);
  const pairs = routes.map((r) => `${r.realm}|${r.start}|${r.finish}`);
  assert.equal(new Set(pairs).size, pairs.length, 'one row per ride');
  for (const realm of REALM_IDS) {
    const mine = inRealm(routes, realm);
    assert.deepEqual(sorted(new Set(mine.map((r) => r.start))), sorted(STOPS[realm]), realm);
    const odd = mine.filter((r) => !STOPS[realm].includes(r.finish)).map((r) => r.finish);
    assert.deepEqual(odd, realm === 'hibernia' ? ['Cursed Forest'] : [], realm);
  }
  const time = (realm, start, finish) => routes.find((r) => r.realm === realm && r.start === start && r.finish === finish)?.seconds;
  assert.deepEqual(
    [time('albion', 'Caer Ulfwych', 'Campacorentin Station'), time('hibernia', 'Ardee', 'Mag Mell'), time('midgard', 'Fort Veldon', 'West Skona'),
      time('hibernia', 'Mag Mell', 'Howth'), time('hibernia', 'Howth', 'Mag Mell')],
    [44, 26, 514, 125, 124],
  );
});

test('every stable master has its stop, one per stop; aliased ones by name', () => {
  const ALIASED = {
    albion: { Vuloch: 'East Camelot Gates', Grank: "Adribard's Retreat", Fluvon: "Gronyr's Farm" },
    midgard: { Harlfug: 'Vasudheim', Larsson: 'Raumarik', Prulgar: 'Huginfel', Fraglock: 'Audliten', Gularg: 'Mularn', Yolafson: 'Haggerfel',
      Arskar: 'Fort Veldon', Vorgar: 'Svasud Faste', Rundorik: 'Fort Atla', Eryklan: 'Nalliten', Treflun: 'Galplen', Wolgrun: 'Gna Faste', Felisha: 'West Skona' },
  };
  for (const realm of REALM_IDS) {
    const stables = pois.filter((r) => r.realm === realm && r.type === 'stable master');
    const stops = stables.map((s) => book.stopOf(s));
    assert.ok(stops.every(Boolean), `${realm}: ${stables.filter((s) => !book.stopOf(s)).map((s) => s.name)} without a stop`);
    assert.deepEqual(sorted(stops.map(lower)), sorted(STOPS[realm].map(lower)), realm);
    for (const [name, stop] of Object.entries(ALIASED[realm] || {})) assert.deepEqual(find(realm, 'stable master', name).map((s) => book.stopOf(s)), [stop], name);
    // The others serve the town they stand in.
    for (const s of stables.filter((s) => !Object.hasOwn(ALIASED[realm] || {}, s.name))) {
      assert.ok(pois.some((t) => t.type === 'town' && t.realm === realm && spotKey(t) === spotKey(s) && t.name === book.stopOf(s)), s.name);
    }
  }
  assert.equal(book.stopOf(find('hibernia', 'stable master', 'Truichon')[0]), 'Tir Na mBeo');
});

test('every destination has its point on the map, and the rides of the telling stables', () => {
  for (const r of routes) {
    const point = book.destinationPoint(r.finish, r.realm);
    assert.ok(point && pos(point), `${r.realm}: ${r.start} → ${r.finish} is not mapped`);
    assert.ok(point.type === 'stable master' || point.type === 'town', r.finish);
  }
  assert.equal(destinationName('Cursed Forest', 'hibernia'), 'Cursed Forest Encampment');
  const brynachRide = book.destinationPoint('Cursed Forest', 'hibernia');
  assert.equal(book.stopOf(brynachRide), 'Cursed Forest Encampment');

  const ridesOf = (realm, name) => book.routesOf(find(realm, 'stable master', name)[0]).map((r) => [r.finish, travelTime(r.seconds)]);
  assert.deepEqual(ridesOf('midgard', 'Wolgrun'), [
    ['Galplen', '1:05'], ['West Skona', '1:10'], ['Huginfel', '3:11'], ['Audliten', '3:34'], ['Raumarik', '4:07'], ['Fort Veldon', '6:58'],
  ]);
  // Two of Wolgrun's destinations share one spot (and so one ring).
  const spots = new Set(ridesOf('midgard', 'Wolgrun').map(([finish]) => spotKey(book.destinationPoint(finish, 'midgard'))));
  assert.equal(spots.size, 5);
  // Truichon rides from "Tir na mBeo", though his town spells it "Tir Na mBeo".
  const truichon = ridesOf('hibernia', 'Truichon');
  assert.deepEqual(truichon.map(([f]) => f).sort(), inRealm(routes, 'hibernia').filter((r) => r.start === 'Tir na mBeo').map((r) => r.finish).sort());
  assert.ok(truichon.length >= 2);
  assert.ok(ridesOf('albion', 'Addard Yarley').length > 0);
  const brynach = pois.find((r) => r.realm === 'hibernia' && r.type === 'stable master' && book.stopOf(r) === 'Brynach');
  assert.ok(book.routesOf(brynach).some((r) => r.finish === 'Cursed Forest'));
});
