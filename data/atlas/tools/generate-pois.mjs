// Writes data/atlas/pois.jsonl (the Atlas's points of interest, one record per
// line) and data/atlas/horse-routes.json (the stable masters' rides). Seeded, so a
// run gives the same files; the files themselves are the source of truth and may
// be edited by hand (tests/unit/pois-content.test.mjs checks them).
//   node data/atlas/tools/generate-pois.mjs
//
// Every town is written with the people who serve in it, all on the town's spot;
// a few services stand on their own (a stable yard outside the walls, a hermit
// healer). Frontier places (keeps, relic temples, scouting outposts, supply
// camps) lie in each realm's four frontier zones, and each realm has seven
// dungeon entrances. Places are put on dry land of the painted map, inside their
// zone square, off the zone's name and apart from each other.
import fs from 'node:fs';
import { REALM_MAPS, ZONE_NAMES, zonePixel, ZONE_GRID, zoneLabelBox } from '../world/index.js';
import { POIS_FILE, ROUTES_FILE, isLand } from '../index.mjs';
import { rng } from '../../tools/rng.mjs';

const random = rng(446);
const pick = (list) => list[Math.floor(random() * list.length)];
const between = (a, b) => a + Math.floor(random() * (b - a + 1));

// ---- names ----

const PEOPLE = {
  albion: {
    men: ['Aldous', 'Alaric', 'Bertram', 'Cedric', 'Cuthbert', 'Edmund', 'Edric', 'Godwin', 'Hugh', 'Osric', 'Percival',
      'Roderick', 'Tristram', 'Walter', 'Wystan', 'Gareth', 'Lionel', 'Bors', 'Ector', 'Anselm', 'Baldric', 'Geraint',
      'Jory', 'Piran', 'Tobias', 'Wilfred', 'Oswin', 'Leofric'],
    women: ['Agnes', 'Beatrice', 'Edith', 'Elowen', 'Isolde', 'Maud', 'Rowena', 'Enid', 'Gwendolyn', 'Clarice', 'Ygraine',
      'Lunete', 'Morwen', 'Tamsin', 'Wenna', 'Alys', 'Eleanor', 'Joan', 'Mabyn', 'Senara', 'Hawise', 'Petronel'],
    surnames: ['Ashdown', 'Blackwood', 'Brightwater', 'Carrow', 'Fairweather', 'Fletcher', 'Hale', 'Kestrel', 'Marsh',
      'Penrose', 'Thorne', 'Tremayne', 'Wickham', 'Pollard', 'Trevelyan', 'Hawkridge', 'Oakley', 'Redmayne', 'Stroud',
      'Vane', 'Whitlock', 'Cobb', 'Harrow', 'Nance'],
  },
  hibernia: {
    men: ['Aodhan', 'Bran', 'Cathal', 'Ciaran', 'Colm', 'Conall', 'Diarmuid', 'Eamon', 'Lorcan', 'Niall', 'Oisin',
      'Seanan', 'Fionn', 'Cormac', 'Donal', 'Ruairi', 'Breasal', 'Fergal', 'Enda', 'Faolan', 'Tadhg', 'Cianan'],
    women: ['Aine', 'Brid', 'Caoimhe', 'Clodagh', 'Deirdre', 'Eabha', 'Muirin', 'Orla', 'Roisin', 'Saoirse', 'Siobhan',
      'Una', 'Ailbhe', 'Blathnaid', 'Dearbhla', 'Fiadh', 'Meabh', 'Nuala', 'Grainne', 'Sorcha'],
    surnames: ['Mac Cuill', 'Mac Aodha', 'O Briain', 'O Floinn', 'Mac Ruairi', 'O Ceallaigh', 'O Dubhda', 'O Muirchu',
      'O Riain', 'O Tuama', 'O Cathain', 'Mac Carthaigh', 'O Duinn', 'Mac Gabhann', 'O Laoire', 'Mac Fhlannchadha'],
    // Hibernian stable masters go by one name, as Truichon does.
    grooms: ['Aengus', 'Bearach', 'Dathi', 'Eoghan', 'Flann', 'Garbhan', 'Lachtna', 'Mochta', 'Naoise', 'Odhran',
      'Riordan', 'Senan', 'Tighearnach', 'Uallach', 'Colmcille'],
  },
  midgard: {
    men: ['Asgeir', 'Bjarni', 'Eirik', 'Gunnar', 'Halvard', 'Ingvar', 'Knut', 'Leif', 'Orvar', 'Sigurd', 'Sten',
      'Torvald', 'Vidar', 'Brynjar', 'Hallkel', 'Arnulf', 'Geir', 'Hauk', 'Kolbjorn', 'Ragnar'],
    women: ['Arnbjorg', 'Astrid', 'Bergljot', 'Dagny', 'Freydis', 'Gudrun', 'Hild', 'Ingrid', 'Ragnhild', 'Sigrid',
      'Solveig', 'Thora', 'Torunn', 'Yrsa', 'Aslaug', 'Gyda', 'Herdis', 'Sunniva'],
    fathers: ['Asgeir', 'Eirik', 'Gunnar', 'Harald', 'Ketil', 'Olaf', 'Svein', 'Thor', 'Ulf', 'Grim', 'Orm', 'Hakon'],
  },
};

const used = { albion: new Set(), hibernia: new Set(), midgard: new Set() };
function unique(realm, make) {
  for (;;) {
    const name = make();
    if (!used[realm].has(name)) {
      used[realm].add(name);
      return name;
    }
  }
}

// A person's name in the realm's manner; some trades carry a title.
function personName(realm, type) {
  const p = PEOPLE[realm];
  const woman = random() < 0.45;
  const given = () => pick(woman ? p.women : p.men);
  if (realm === 'albion') {
    if (type === 'healer') return unique(realm, () => `${woman ? 'Sister' : 'Brother'} ${given()}`);
    if (type === 'hastener') return unique(realm, () => `Minstrel ${given()}`);
    if (type === 'porter') return unique(realm, () => `${given()} Acolyte`);
    return unique(realm, () => `${given()} ${pick(p.surnames)}`);
  }
  if (realm === 'hibernia') {
    if (type === 'stable master') return unique(realm, () => pick(p.grooms));
    if (type === 'hastener') return unique(realm, () => `Bard ${given()}`);
    return unique(realm, () => `${given()} ${pick(p.surnames)}`);
  }
  if (type === 'hastener') return unique(realm, () => `Skald ${given()}`);
  return unique(realm, () => `${given()} ${pick(p.fathers)}${woman ? 'sdottir' : 'sson'}`);
}

// ---- the places ----

const SERVICE = {
  B: 'bindstone', A: 'arrow merchant', P: 'poison merchant', H: 'healer', Ha: 'hastener', Po: 'porter',
  S: 'stable master', V: 'vault keeper',
};
// "B A Ha2 S" → ['bindstone', 'arrow merchant', 'hastener', 'hastener', 'stable master']
const services = (list) =>
  list.split(/\s+/).filter(Boolean).flatMap((token) => {
    const m = /^([A-Za-z]+?)(\d*)$/.exec(token);
    return Array(Number(m[2] || 1)).fill(SERVICE[m[1]]);
  });

// A town: zone id, name, a position hint in zone units (or an exact `at`), its
// services, a note, and people that must have these names.
const town = (zone, name, hint, list, { note = '', at, people = {} } = {}) => ({ zone, hint, at, town: { name, note }, services: services(list), people });
// A spot without a town.
const yard = (zone, hint, list, { people = {}, notes = {} } = {}) => ({ zone, hint, services: services(list), people, notes });

const TOWNS = {
  albion: [
    town('z000', 'Camelot', [24000, 30000], 'B A P H2 Ha3 Po2', { note: 'Capital city' }),
    town('z000', 'Cotswold', [42000, 52000], 'B A P H Ha2 Po'),
    town('z001', 'Prydwen Crossing', [30000, 22000], 'B A H Ha Po', { note: 'Bridge over the Avon' }),
    town('z001', 'West Downs', [50000, 13000], 'B A H Ha Po S'),
    town('z001', 'Caer Ulfwych', [7000, 36000], 'B A P H Ha Po S'),
    town('z002', 'Ludlow', [30000, 36000], 'B A H Ha Po S', { note: 'Mining village' }),
    town('z003', 'Humberton', [36000, 42000], 'B A P H Ha2 Po S'),
    town('z006', "Yarley's Farm", null, 'S Po Ha', {
      at: [17850, 49120],
      people: { 'stable master': ['Addard Yarley'], porter: ['Visur Acolyte'], hastener: ['Minstrel of Albion'] },
    }),
    town('z006', 'Cornwall Station', [48000, 20000], 'A H Ha Po S'),
    town('z007', 'Llyn Barfog Encampment', [12000, 54000], 'B H Ha Po S', { note: 'Camp on the lake shore' }),
    town('z008', 'Campacorentin Station', [50000, 13000], 'B A H Ha Po S'),
    town('z009', 'Caer Withrin', [34000, 22000], 'B A P H Ha Po S', {
      people: { 'poison merchant': ['Etie'] },
    }),
    town('z011', 'Castle Sauvage', [30000, 42000], 'B A P H Ha2 Po S', { note: 'Gate to the frontier' }),
    town('z012', 'Snowdonia Fortress', [40000, 22000], 'B A P H Ha Po S', { note: 'Gate to the frontier' }),
    town('z012', 'Snowdonia Station', [20000, 52000], 'H Ha S'),
    town('z010', 'Lethowstow', [40000, 30000], 'A H Ha'),
    town('z004', 'Brentor', [30000, 25000], 'B', { note: 'Hamlet under the tor' }),
  ],
  hibernia: [
    town('z207', 'Tir na Nog', [46000, 24000], 'B A P H2 Ha2 Po2 V', { note: 'Capital city' }),
    town('z200', 'Mag Mell', [38000, 61000], 'B A P H Ha2 Po S'),
    town('z200', 'Tir Na mBeo', [12000, 30000], 'B A P H Ha Po S', { people: { 'stable master': ['Truichon'] } }),
    town('z200', 'East Lough Derg', [58000, 30000], 'A P H Ha Po S', { note: 'Ferry across the lough' }),
    town('z203', 'Ardagh', [50000, 46000], 'B A H Ha Po S'),
    town('z207', 'Howth', [20000, 40000], 'B A P H Ha2 Po S', { note: 'Harbour town' }),
    town('z203', 'Connla', [28000, 30000], 'A P H Ha Po S'),
    town('z202', 'Innis Carthaig', [30000, 30000], 'B A P H Ha Po S V', { people: { 'vault keeper': ['Ghearic Chauclon'] } }),
    town('z204', 'Culraid', [30000, 40000], 'P H Ha Po S'),
    town('z201', 'Ardee', [40000, 5000], 'Ha S', { note: 'Crossroads by the lough' }),
    town('z214', 'Druim Ligen', [30000, 42000], 'B A P H Ha2 Po S', { note: 'Gate to the frontier' }),
    town('z206', 'Tir Urphost', [24000, 30000], 'A H Ha S'),
    town('z212', 'Druim Cain', [34000, 46000], 'B A P H Ha2 Po S', { note: 'Gate to the frontier' }),
    town('z206', 'Brynach', [56000, 42000], 'P Ha Po S'),
    town('z211', 'Tir na Nog North', [20000, 56000], 'B Ha Po S'),
    town('z208', 'Cursed Forest Encampment', [12000, 40000], 'Ha Po S', { note: 'Camp at the forest edge' }),
    town('z205', 'Lios Mor', [30000, 30000], 'H Ha', { note: 'Village on the bog road' }),
    town('z204', 'Dun Bolg', [50000, 14000], 'Ha'),
    town('z210', 'Cnoc Aine', [30000, 30000], 'Po'),
    town('z202', 'Cill Mhuire', [50000, 52000], 'A'),
    town('z212', 'Rath Breifne', [50000, 16000], ''),
    town('z208', 'Caille Dubh', [46000, 20000], '', { note: 'Woodcutters\' hamlet' }),
  ],
  midgard: [
    town('z103', 'Valdheim', [30000, 30000], 'B A P H Ha2 Po', { note: 'Capital city' }),
    town('z100', 'Mularn', [30000, 42000], 'B A H Ha2 Po S', { people: { 'stable master': ['Gularg'] } }),
    town('z104', 'Fort Atla', [30000, 42000], 'A Ha Po S', { people: { 'stable master': ['Rundorik'] } }),
    town('z116', 'Galplen', [30000, 30000], 'B A H Ha Po S', { people: { 'stable master': ['Treflun'] } }),
    town('z101', 'Vasudheim', [40000, 26000], 'B A P H Ha Po'),
    town('z102', 'Haggerfel', [30000, 40000], 'A Ha Po S', { people: { 'stable master': ['Yolafson'] } }),
    // Audliten's stable master keeps his horses in Huginfel's yard.
    town('z105', 'Huginfel', [30000, 20000], 'B A P H Ha2 Po S2', { people: { 'stable master': ['Prulgar', 'Fraglock'] } }),
    town('z113', 'Vindsaul Faste', [30000, 50000], 'B A P H Ha2 Po S', { note: 'Gate to the frontier', people: { 'stable master': ['Hjordis'] } }),
    town('z107', 'Nalliten', [26000, 20000], 'A Ha Po S', { people: { 'stable master': ['Eryklan'] } }),
    town('z106', 'Gna Faste', [45000, 50000], 'A Ha Po S', { people: { 'stable master': ['Wolgrun'] } }),
    town('z106', 'West Skona', [12000, 28000], 'Ha Po S', { people: { 'stable master': ['Felisha'] } }),
    town('z115', 'Fort Veldon', [40000, 45000], 'B A P H Ha Po S', { note: 'Gate to the frontier', people: { 'stable master': ['Arskar'] } }),
    town('z111', 'Svasud Faste', [30000, 50000], 'P Ha S', { note: 'Gate to the frontier', people: { 'stable master': ['Vorgar'] } }),
    town('z112', 'Dvalin', [30000, 35000], 'Po', { note: 'Dwarf-delved halls' }),
    town('z108', 'Aegirhamn', [16000, 54000], '', { note: 'Harbour on the western sea' }),
  ],
};

// Services that stand away from any town: alone, or with one or two others.
const YARDS = {
  albion: [
    yard('z000', [60000, 24000], 'S', { people: { 'stable master': ['Vuloch'] } }),
    yard('z001', [42000, 54000], 'S', { people: { 'stable master': ['Fluvon'] } }),
    yard('z007', [20000, 22000], 'H', { notes: { healer: 'Hermitage on the hill' } }),
    yard('z014', [30000, 50000], 'A'),
    yard('z004', [50000, 50000], 'Po'),
    // The crossroads stone: a bind stone and a hastener with no name of his own.
    yard('z002', [50000, 14000], 'B Ha', { people: { hastener: [''] } }),
    yard('z003', [12000, 22000], 'S Ha', { people: { 'stable master': ['Grank'] } }),
  ],
  hibernia: [
    yard('z205', [50000, 50000], 'H', { notes: { healer: 'Hut by the healing spring' } }),
    yard('z203', [16000, 52000], 'A'),
    yard('z210', [50000, 50000], 'P'),
    yard('z201', [30000, 40000], 'B Ha Po'),
  ],
  midgard: [
    yard('z108', [30000, 28000], 'S', { people: { 'stable master': ['Larsson'] } }),
    yard('z105', [50000, 50000], 'H'),
    yard('z113', [14000, 24000], 'A'),
    yard('z116', [50000, 50000], 'P'),
    yard('z101', [18000, 50000], 'S Ha', { people: { 'stable master': ['Harlfug'] } }),
    yard('z103', [52000, 54000], 'B Ha'),
    yard('z107', [50000, 40000], 'Po H'),
    yard('z105', [14000, 50000], 'A P'),
  ],
};

const DUNGEONS = {
  albion: [
    ['z006', 'Catacombs of Cardova', '26-36', [31690, 50840]],
    ['z010', 'Keltoi Fogou', '20-30'],
    ['z001', 'Stonehenge Barrows', '30-50'],
    ['z002', "Tepok's Mine", '15-35'],
    ['z000', 'Tomb of Mithra', '5-15'],
    ['z014', 'Darkness Falls', '25-50'],
    ['z004', 'Hall of the corrupt', '42-52'],
  ],
  hibernia: [
    ['z201', 'Coruscating Mines', '30-50'],
    ['z203', 'Koalinth Caverns', '17-28'],
    ['z200', 'Muire Tomb', '10-20'],
    ['z206', 'Spraggon Den', '17-26'],
    ['z208', 'Treibh Caillte', '30-40'],
    ['z210', 'Darkness Falls', '25-50'],
    ['z205', 'Marfach Cavern', '36-46'],
  ],
  midgard: [
    ['z103', 'Cursed Tomb', '15-25'],
    ['z100', "Nisse's Lair", '8-18'],
    ['z104', 'Spindelhalla', '35-50'],
    ['z107', 'Varulvhamn', '34-46'],
    ['z101', 'Vendo Caverns', '18-30'],
    ['z113', 'Darkness Falls', '25-50'],
    ['z116', 'Dodens Gruva', '40-50'],
  ],
};

// The frontier: four zones per realm, seven keeps (each with its supply camp),
// two relic temples and eight scouting outposts.
const FRONTIER = {
  albion: {
    zones: ['z015', 'z014', 'z012', 'z011'],
    keeps: ['Caer Aldwyn', 'Caer Bedwyr', 'Caer Cadarn', 'Caer Dinas', 'Caer Emrys', 'Caer Gawain', 'Caer Pelles'],
    temples: ['Temple of the Scabbard', "Temple of Merlin's Staff"],
    outposts: ["Kay's Lookout", "Lucan's Watch", "Gareth's Tower", 'Tor Watch', 'Ravensbeacon', 'Greymoor Watch',
      "Wayland's Perch", 'Highcross Lookout'],
  },
  hibernia: {
    zones: ['z214', 'z212', 'z211', 'z210'],
    keeps: ['Dun Ailinne', 'Dun Beara', 'Dun Cruithne', 'Dun Dealgan', 'Dun Eamhna', 'Dun Fiachra', 'Dun Lughaid'],
    temples: ["Temple of Lugh's Spear", "Temple of the Dagda's Cauldron"],
    outposts: ['Cuailnge Watch', 'Fianna Lookout', "Crow's Cairn", 'Sidhe Hill Watch', 'Mist Ridge Watch',
      'Ogham Stone Lookout', 'Heron Tower', 'Oak Cairn Watch'],
  },
  midgard: {
    zones: ['z115', 'z113', 'z111', 'z112'],
    keeps: ['Bifrost Faste', 'Gimle Faste', 'Hrafnheim Faste', 'Jotunvakt Faste', 'Sleipnir Faste', 'Valaskjalf Faste',
      'Ymirsborg Faste'],
    temples: ['Temple of Mjollnir', 'Temple of Gjallarhorn'],
    outposts: ["Huginn's Perch", "Muninn's Perch", "Heimdall's Watch", 'Raven Cairn', 'Wolfsvakt', 'Eagle Crag Watch',
      'Frostvakt', 'Skjold Lookout'],
  },
};
const RELICS = ['Holds the relic of strength', 'Holds the relic of power'];
const WALLS = ['north', 'east', 'south', 'west'];
const POISON_SPOTS = ['Inn, ground floor', 'Behind the smithy', 'Market stalls', 'Guild hall, upstairs', 'Tavern cellar',
  'By the well', 'Tower room', 'Under the stairs'];
const POISON_LEVELS = [5, 10, 15, 20, 25, 30, 35, 40, 45];

// ---- placement ----

const spots = { albion: [], hibernia: [], midgard: [] };
const pixelOf = (realm, zone, x, y) => zonePixel(REALM_MAPS[realm], REALM_MAPS[realm].zones[zone], x, y);
const scale = (realm) => REALM_MAPS[realm].zoneSize / 1024;
const MARGIN = 3500;

function onSettledLand(realm, px, py) {
  const r = 10 * scale(realm);
  return [[0, 0], [r, 0], [-r, 0], [0, r], [0, -r], [r, r], [-r, -r], [r, -r], [-r, r]].every(([dx, dy]) => isLand(realm, px + dx, py + dy));
}

// Whether a spot may go here: on land, inside the square and off its name, and
// at least `apart` picture pixels from every spot already placed.
function fits(realm, zone, x, y, apart) {
  if (x < MARGIN || y < MARGIN || x > ZONE_GRID - MARGIN || y > ZONE_GRID - MARGIN) return false;
  const map = REALM_MAPS[realm];
  const [px, py] = pixelOf(realm, zone, x, y);
  const box = zoneLabelBox(map, map.zones[zone]);
  const pad = 16 * scale(realm);
  if (px > box.x - pad && px < box.x + box.width + pad && py > box.y - pad && py < box.y + box.height + pad) return false;
  for (const [id, z] of Object.entries(map.zones)) {
    if (id !== zone && px >= z.x - 4 && px < z.x + map.zoneSize + 4 && py >= z.y - 4 && py < z.y + map.zoneSize + 4) return false;
  }
  if (!onSettledLand(realm, px, py)) return false;
  return spots[realm].every((s) => {
    const [qx, qy] = pixelOf(realm, s.zone, s.x, s.y);
    return Math.hypot(px - qx, py - qy) >= apart * scale(realm);
  });
}

// The nearest fitting point to a hint, searched on rings around it.
function place(realm, zone, hint, apart = 90) {
  const [hx, hy] = hint;
  for (let ring = 0; ring < 60; ring++) {
    const steps = Math.max(1, ring * 8);
    for (let k = 0; k < steps; k++) {
      const a = (2 * Math.PI * k) / steps;
      const x = Math.round(hx + Math.cos(a) * ring * 700);
      const y = Math.round(hy + Math.sin(a) * ring * 700);
      if (fits(realm, zone, x, y, apart)) return [x, y];
    }
  }
  throw new Error(`no room in ${realm} ${zone} near ${hint}`);
}

function placeRandom(realm, zone, apart = 110) {
  for (let tries = 0; tries < 4000; tries++) {
    const x = between(MARGIN, ZONE_GRID - MARGIN);
    const y = between(MARGIN, ZONE_GRID - MARGIN);
    if (fits(realm, zone, x, y, apart)) return [x, y];
  }
  return place(realm, zone, [32768, 32768], apart * 0.6);
}

function addSpot(realm, zone, at, records) {
  const spot = { zone, x: at[0], y: at[1], records };
  spots[realm].push(spot);
  return spot;
}

const zoneName = (realm, zone) => ZONE_NAMES[realm][zone];
const rec = (realm, zone, type, name, note = '') => ({ realm, zone: zoneName(realm, zone), type, name, note });

function peopleOf(realm, list, people, notes = {}) {
  const given = Object.fromEntries(Object.entries(people).map(([t, names]) => [t, [...names]]));
  for (const names of Object.values(given)) for (const n of names) if (n) used[realm].add(n);
  return list.map((type) => {
    let name;
    if (type === 'bindstone') name = '';
    else if (given[type] && given[type].length) name = given[type].shift();
    else name = personName(realm, type);
    return { type, name, note: notes[type] || '' };
  });
}

for (const realm of Object.keys(TOWNS)) {
  // Fixed spots first, then towns and yards near their hints, then dungeons and
  // the frontier wherever there is room.
  const towns = [...TOWNS[realm]].sort((a, b) => (b.at ? 1 : 0) - (a.at ? 1 : 0));
  for (const t of towns) {
    const at = t.at || place(realm, t.zone, t.hint);
    const records = [rec(realm, t.zone, 'town', t.town.name, t.town.note)];
    for (const p of peopleOf(realm, t.services, t.people)) records.push(rec(realm, t.zone, p.type, p.name, p.note));
    t.spot = addSpot(realm, t.zone, at, records);
  }
  for (const y of YARDS[realm]) {
    const records = peopleOf(realm, y.services, y.people, y.notes).map((p) => rec(realm, y.zone, p.type, p.name, p.note));
    addSpot(realm, y.zone, place(realm, y.zone, y.hint), records);
  }
  for (const [zone, name, range, at] of DUNGEONS[realm]) {
    addSpot(realm, zone, at || placeRandom(realm, zone), [rec(realm, zone, 'dungeon', name, `Level ${range}`)]);
  }
  const f = FRONTIER[realm];
  const keeps = f.keeps.map((name, i) => {
    const zone = f.zones[i % 4];
    return { name, zone, spot: addSpot(realm, zone, placeRandom(realm, zone, 160), [rec(realm, zone, 'keep', name, `Keep entrance on the ${pick(WALLS)} wall`)]) };
  });
  f.temples.forEach((name, i) => {
    const zone = f.zones[i];
    addSpot(realm, zone, placeRandom(realm, zone, 160), [rec(realm, zone, 'relic temple', name, RELICS[i])]);
  });
  for (const k of keeps) {
    const short = k.name.replace(/^(Caer|Dun) /, '').replace(/ Faste$/, '');
    const at = place(realm, k.zone, [k.spot.x + between(-9000, 9000), k.spot.y + between(-9000, 9000)], 100);
    addSpot(realm, k.zone, at, [rec(realm, k.zone, 'supply camp', `${short} Supply Camp`, `Siege supplies for ${k.name}`)]);
  }
  f.outposts.forEach((name, i) => {
    const zone = f.zones[(i + 1) % 4];
    const at = placeRandom(realm, zone, 130);
    const near = nearest(realm, zone, at, keeps.map((k) => k.spot));
    addSpot(realm, zone, at, [rec(realm, zone, 'scouting outpost', name, `Watchtower over ${near.records[0].name}`)]);
  });
}

function distance(realm, a, b) {
  const [ax, ay] = pixelOf(realm, a.zone, a.x, a.y);
  const [bx, by] = pixelOf(realm, b.zone, b.x, b.y);
  return Math.hypot(ax - bx, ay - by);
}
function nearest(realm, zone, at, candidates) {
  const here = { zone, x: at[0], y: at[1] };
  return [...candidates].sort((a, b) => distance(realm, here, a) - distance(realm, here, b))[0];
}

// Notes that depend on where things ended up: each porter names the two nearest
// towns with porters of their own, each poison merchant where to find the stall.
for (const realm of Object.keys(spots)) {
  const portals = spots[realm].filter((s) => s.records[0].type === 'town' && s.records.some((r) => r.type === 'porter'));
  for (const s of spots[realm]) {
    for (const r of s.records) {
      if (r.type === 'porter') {
        const [a, b] = portals.filter((p) => p !== s).sort((p, q) => distance(realm, s, p) - distance(realm, s, q));
        r.note = `Portals to ${a.records[0].name} and ${b.records[0].name}`;
      } else if (r.type === 'poison merchant' && !r.note) {
        r.note = r.name === 'Etie' ? 'Keep, take stairs, second door, poisons level 23+' : `${pick(POISON_SPOTS)}, poisons level ${pick(POISON_LEVELS)}+`;
      }
    }
  }
}

const records = Object.values(spots).flat().flatMap((s) => s.records.map((r) => ({
  realm: r.realm, zone: r.zone, type: r.type, name: r.name, x: s.x, y: s.y, note: r.note,
})));
fs.writeFileSync(POIS_FILE, records.map((r) => JSON.stringify(r)).join('\n') + '\n');
console.log(`${records.length} points of interest on ${Object.values(spots).flat().length} spots written to ${POIS_FILE}`);

// ---- horse routes ----

// Rides both ways between these stops (a ride back differs by a few seconds);
// `oneWay` rides have no return. Stops are where their stable master stands.
const RIDES = {
  albion: {
    both: [
      ['East Camelot Gates', 'Castle Sauvage'], ['East Camelot Gates', 'West Downs'], ['East Camelot Gates', 'Ludlow'],
      ['West Downs', 'Caer Ulfwych'], ['Caer Ulfwych', 'Campacorentin Station'], ["Gronyr's Farm", 'Caer Ulfwych'],
      ['Campacorentin Station', 'Caer Withrin'], ['Caer Withrin', "Yarley's Farm"], ["Yarley's Farm", 'Cornwall Station'],
      ['Ludlow', 'Humberton'], ['Humberton', "Adribard's Retreat"], ['Humberton', 'Llyn Barfog Encampment'],
      ["Adribard's Retreat", 'Snowdonia Station'], ['Snowdonia Station', 'Snowdonia Fortress'],
      ['Castle Sauvage', 'Snowdonia Fortress'], ["Gronyr's Farm", 'East Camelot Gates'],
      ['Llyn Barfog Encampment', 'Ludlow'], ['Caer Withrin', 'Cornwall Station'], ['West Downs', 'Ludlow'],
    ],
    oneWay: [['Snowdonia Fortress', 'East Camelot Gates']],
  },
  hibernia: {
    both: [
      ['Mag Mell', 'Howth'], ['Mag Mell', 'Ardee'], ['Mag Mell', 'Tir na mBeo'], ['Tir na mBeo', 'East Lough Derg'],
      ['East Lough Derg', 'Tir Urphost'], ['Tir Urphost', 'Brynach'], ['Brynach', 'Cursed Forest'], ['Howth', 'Ardagh'],
      ['Ardagh', 'Connla'], ['Howth', 'Tir na Nog North'], ['Tir na Nog North', 'Druim Ligen'],
      ['Tir na Nog North', 'Druim Cain'], ['Ardee', 'Innis Carthaig'], ['Innis Carthaig', 'Culraid'],
      ['Tir Urphost', 'Druim Cain'], ['East Lough Derg', 'Ardee'], ['Ardagh', 'Tir na mBeo'], ['Druim Ligen', 'Druim Cain'],
    ],
    oneWay: [['Druim Ligen', 'Mag Mell']],
  },
  midgard: {
    both: [
      ['Gna Faste', 'Galplen'], ['Gna Faste', 'West Skona'], ['Gna Faste', 'Huginfel'], ['Gna Faste', 'Audliten'],
      ['Gna Faste', 'Raumarik'], ['Gna Faste', 'Fort Veldon'], ['Fort Veldon', 'West Skona'], ['Fort Veldon', 'Svasud Faste'],
      ['Fort Veldon', 'Vindsaul Faste'], ['Svasud Faste', 'Mularn'], ['Mularn', 'Fort Atla'], ['Mularn', 'Vasudheim'],
      ['Vasudheim', 'Haggerfel'], ['Haggerfel', 'Raumarik'], ['Haggerfel', 'Vindsaul Faste'], ['Raumarik', 'Nalliten'],
      ['Nalliten', 'West Skona'], ['Huginfel', 'Vasudheim'], ['Audliten', 'Galplen'], ['Fort Atla', 'Svasud Faste'],
    ],
    oneWay: [],
  },
};
// Rides whose times are known exactly; the tests hold them.
const FIXED_TIMES = {
  albion: { 'Caer Ulfwych>Campacorentin Station': 44 },
  hibernia: { 'Ardee>Mag Mell': 26, 'Mag Mell>Howth': 125, 'Howth>Mag Mell': 124 },
  midgard: {
    'Fort Veldon>West Skona': 514, 'Gna Faste>Galplen': 65, 'Gna Faste>West Skona': 70, 'Gna Faste>Huginfel': 191,
    'Gna Faste>Audliten': 214, 'Gna Faste>Raumarik': 247, 'Gna Faste>Fort Veldon': 418,
  },
};
const STABLE_STOPS = {
  albion: { Vuloch: 'East Camelot Gates', Grank: "Adribard's Retreat", Fluvon: "Gronyr's Farm" },
  midgard: {
    Harlfug: 'Vasudheim', Larsson: 'Raumarik', Prulgar: 'Huginfel', Fraglock: 'Audliten', Gularg: 'Mularn',
    Yolafson: 'Haggerfel', Arskar: 'Fort Veldon', Vorgar: 'Svasud Faste', Rundorik: 'Fort Atla', Eryklan: 'Nalliten',
    Treflun: 'Galplen', Wolgrun: 'Gna Faste', Felisha: 'West Skona',
  },
};

const routes = [];
for (const realm of Object.keys(RIDES)) {
  // Where each stop's stable master stands.
  const stands = new Map();
  for (const s of spots[realm]) {
    const townName = s.records[0].type === 'town' ? s.records[0].name : null;
    for (const r of s.records) {
      if (r.type !== 'stable master') continue;
      const stop = STABLE_STOPS[realm]?.[r.name] || townName;
      stands.set(stop.toLowerCase(), s);
    }
  }
  stands.set('cursed forest', stands.get('cursed forest encampment'));
  // Horses cover a zone in about 75 seconds, a little more on winding roads.
  const perPixel = 0.075 / scale(realm);
  const time = (a, b) => {
    const d = distance(realm, stands.get(a.toLowerCase()), stands.get(b.toLowerCase()));
    return Math.min(510, Math.max(30, Math.round(18 + d * perPixel * (1.1 + random() * 0.35))));
  };
  const fixed = FIXED_TIMES[realm];
  const row = (start, finish, seconds) => routes.push({ realm, start, finish, seconds: fixed[`${start}>${finish}`] ?? seconds });
  // A ride back takes a few seconds more or less; known times stay the extremes.
  const near = (t) => Math.min(513, Math.max(27, t + between(-3, 3)));
  const stopName = (name) => (name === 'Cursed Forest' ? 'Cursed Forest Encampment' : name);
  for (const [a, b] of RIDES[realm].both) {
    const forth = fixed[`${a}>${b}`];
    const back = fixed[`${stopName(b)}>${a}`];
    const there = forth ?? (back !== undefined ? near(back) : time(a, b));
    row(a, b, there);
    row(stopName(b), a, back ?? near(there));
  }
  for (const [a, b] of RIDES[realm].oneWay) row(a, b, time(a, b));
}
fs.writeFileSync(ROUTES_FILE, '[\n' + routes.map((r) => '  ' + JSON.stringify(r)).join(',\n') + '\n]\n');
console.log(`${routes.length} horse routes written to ${ROUTES_FILE}`);
