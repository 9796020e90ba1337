// Writes data/atlas/named-monsters.jsonl: the named monsters of the three realms,
// one record per line. Seeded, so a run gives the same file byte for byte; the
// file is the committed source, and the content tests check that this script
// still writes it, so change the tables here and run it again.
//   node data/atlas/tools/generate-named.mjs          rewrite the file
//   node data/atlas/tools/generate-named.mjs --check  exit 1 if the file is out of date
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { REALM_MAPS, ZONE_NAMES, zonePixel } from '../world/index.js';
import { NAMED_FILE, isLand } from '../index.mjs';
import { rng } from '../../tools/rng.mjs';

// The stream every draw below comes from; generateNamed() starts it afresh.
let random = rng(681);
const pick = (list) => list[Math.floor(random() * list.length)];
const between = (a, b) => a + Math.floor(random() * (b - a + 1));

export const COUNTS = { albion: 212, hibernia: 244, midgard: 225 };

// Zones in the order their records are listed, with the level band of each.
const ZONES = {
  albion: [
    ['z008', 15, 30], ['z000', 2, 14], ['z001', 10, 24], ['z002', 15, 30], ['z003', 25, 40], ['z004', 40, 52],
    ['z006', 20, 35], ['z007', 30, 45], ['z009', 30, 45], ['z010', 40, 55], ['z011', 35, 50], ['z012', 45, 60],
    ['z014', 45, 60], ['z015', 50, 65],
  ],
  hibernia: [
    ['z214', 2, 14], ['z211', 25, 40], ['z212', 10, 25], ['z210', 35, 50], ['z203', 20, 35], ['z207', 15, 30],
    ['z200', 5, 20], ['z201', 30, 45], ['z202', 25, 40], ['z204', 35, 50], ['z216', 40, 55], ['z205', 45, 60],
    ['z206', 40, 55], ['z208', 50, 66],
  ],
  midgard: [
    ['z100', 2, 14], ['z112', 10, 25], ['z101', 12, 26], ['z102', 15, 30], ['z108', 25, 40], ['z103', 30, 45],
    ['z107', 30, 45], ['z113', 35, 50], ['z106', 40, 55], ['z105', 40, 55], ['z116', 45, 60], ['z104', 50, 66],
    ['z115', 50, 62], ['z111', 45, 60],
  ],
};

// The records' own spelling of zone names.
const zoneName = (realm, zoneId) => (realm === 'albion' && zoneId === 'z015' ? 'Hadrians Walls' : ZONE_NAMES[realm][zoneId]);

const WORDS = {
  albion: {
    given: ['Agravaine', 'Annowre', 'Brunor', 'Breunis', 'Caradoc', 'Carados', 'Dagonet', 'Galeron', 'Helyes', 'Maleagant',
      'Meliot', 'Turquine', 'Brastias', 'Morgause', 'Cador', 'Gorlois', 'Ysolde', 'Lynet', 'Pellam', 'Garlon', 'Bertilak',
      'Vortigern', 'Hengist', 'Ryence', 'Evadeam', 'Segwarides', 'Dinadan', 'Hellawes', 'Priamus', 'Tarquin', 'Lucan',
      'Madoc', 'Urien', 'Elaine', 'Nimue', 'Balan', 'Dornar', 'Escanor', 'Hervis', 'Ironside'],
    titles: ['Sir', 'Lady', 'Dame', 'Baron', 'Abbot', 'Friar', 'Squire', 'Canon'],
    epithets: ['the Grim', 'the Faithless', 'the Red Knight', 'the Green Knight', 'the Hollow', 'of the Barrows', 'the Forsworn',
      'the Pale', 'Ironhand', 'the Mad', 'the Unshriven', 'of the Black Thorn', 'the Usurper', 'Nine-Fingers', 'the Widow',
      'the Drowned', 'of the Tor', 'the Hermit', 'Blackmantle', 'the Leper King'],
    creatures: ['Wyvern', 'Ettin', 'Barrow Wight', 'Boggart', 'Hag', 'Grendlock', 'Wyrm', 'Basilisk', 'Gargoyle', 'Barghest',
      'Knocker', 'Redcap', 'Spriggan', 'Wolfhound', 'Bugbear', 'Bogle', 'Ghoul Knight', 'Mire Troll', 'Hobgoblin', 'Cockatrice'],
    adjectives: ['Blackthorn', 'Pale', 'Rotting', 'Ancient', 'Wailing', 'Moss-Grown', 'Gaunt', 'Ashen', 'Bloodied', 'Hollow-Eyed',
      'Cinder', 'Frost-Rimed', 'Gilded', 'Thornback', 'Grey', 'Wicked'],
    places: ['Dozmary', 'Tintagel', 'the Fens', 'Glastonbury', 'Lyonesse', 'Carbonek', 'the Tor', 'Caer Sidi', 'Dinas Emrys',
      'Camlann', 'the Perilous Bed', 'Logres', 'the Weald', 'Sarras', 'Brocéliande', 'the Wastes'],
    owners: ['Morgana', 'Mordred', 'Vortigern', 'Merlin', 'Pelles', 'Maleagant', 'Morgause', 'King Lot', 'Nimue'],
    invented: ['Gorlagon', 'Scorbutha', 'Mawkin', 'Grimbold', 'Vexmoor', 'Slathe', 'Brackenmaw', 'Hobthrush', 'Tregeagle',
      'Cadwallon', 'Gwenhidw', 'Uthrax', 'Morvoren', 'Blodwen', 'Skarrow', 'Wendigast'],
  },
  hibernia: {
    given: ['Fiachra', 'Cathbad', 'Ailill', 'Conaire', 'Bodb', 'Aoibheall', 'Dubhthach', 'Fergus', 'Eochaid', 'Lugaid',
      'Muirenn', 'Niamh', 'Tadhg', 'Uaithne', 'Cairbre', 'Donn', 'Eithne', 'Fionnuala', 'Goll', 'Ibar', 'Labraid', 'Medb',
      'Nechtan', 'Ronan', 'Sreng', 'Tethra', 'Cethlenn', 'Indech', 'Elatha', 'Bres', 'Delbaeth', 'Mongan', 'Sadhbh', 'Cian',
      'Fodla', 'Grian', 'Aodh', 'Crom', 'Macha', 'Scoriath'],
    titles: ['Old', 'Queen', 'Druid', 'Chieftain', 'Bard', 'Ollamh', 'Brehon', 'Mother'],
    epithets: ['the Red', 'Mac Roth', 'of the Long Hand', 'the Silent', 'Ui Neill', 'of the Mists', 'the Cursed', 'Mac Lir',
      'of the Hollow Hill', 'the Blind', 'Greyhand', 'the Wanderer', 'of the Bog', 'the Oathbreaker', 'Mac Datho',
      'the Keener', 'of the Sidhe', 'the Thrice-Drowned', 'Blackbriar', 'the Hungry'],
    creatures: ['Fomorian', 'Banshee', 'Pooka', 'Selkie', 'Dullahan', 'Cu Sith', 'Fachan', 'Merrow', 'Grogoch', 'Bocanach',
      'Each-Uisge', 'Sluagh', 'Far Darrig', 'Leanan Sidhe', 'Wisp', 'Cat Sith', 'Bog Wraith', 'Oakheart', 'Luricawn', 'Ghillie'],
    adjectives: ['Weeping', 'Moonlit', 'Briar', 'Silver-Maned', 'Hollow', 'Mist-Born', 'Sorrowing', 'Antlered', 'Pallid',
      'Gnarled', 'Ember-Eyed', 'Drowned', 'Mossy', 'Howling', 'Keening', 'Thornwood'],
    places: ['Tara', 'Magh Tuireadh', 'the Burren', 'Cruachan', 'Tir na nOg', 'Emain', 'the Bog', 'Loch Rudraige', 'Sliab Mis',
      'Dun Aengus', 'the Hollow Hill', 'Mag Mell', 'Brugh na Boinne', 'Ailech', 'Dun Scaith', 'the Fianna Stones'],
    owners: ['Balor', 'Morrigan', 'Crom Cruach', 'Bres', 'Tethra', 'Badb', 'Nemain', 'Cethlenn', 'Medb'],
    invented: ['Brionach', 'Caoilte', 'Dreolin', 'Fethnaid', 'Glasrach', 'Murchadh', 'Scathra', 'Tuathrin', 'Uathach',
      'Sceolan', 'Bodhmall', 'Aillen', 'Ciabhan', 'Dairine', 'Fachtna', 'Grainne'],
  },
  midgard: {
    given: ['Hrothgar', 'Skarde', 'Bjolf', 'Ulfhedin', 'Thorgrim', 'Grimnir', 'Sigrun', 'Eyvind', 'Hakon', 'Ragnvald', 'Kolbeinn',
      'Orm', 'Gunnhild', 'Asgrim', 'Hjalmar', 'Bolverk', 'Starkad', 'Hrolf', 'Ivar', 'Thyra', 'Vali', 'Hogni', 'Alrek', 'Egil',
      'Frodi', 'Geirrod', 'Halfdan', 'Ingjald', 'Ketil', 'Mimung', 'Narfi', 'Ottar', 'Sote', 'Svipdag', 'Thrym', 'Ulf',
      'Vermund', 'Yngvar', 'Brusi', 'Hallbjorn'],
    titles: ['Jarl', 'Old', 'Seeress', 'Skald', 'Chieftain', 'Berserker', 'Hersir', 'Godi'],
    epithets: ['Bonebreaker', 'the Oathless', 'Ironjaw', 'Frostbeard', 'Skullsplitter', 'the Unburied', 'Wolfcoat', 'Bloodaxe',
      'the Hanged', 'Grimsson', 'Snow-Blind', 'Ashfist', 'the Outlaw', 'Stormborn', 'Haraldsson', 'the Gaunt', 'Rimecloak',
      'Oathsworn', 'the Drowned', 'Longspear'],
    creatures: ['Troll', 'Draugr', 'Jotun', 'Wight', 'Lindworm', 'Nokken', 'Huldra', 'Mara', 'Dverg', 'Svartalf', 'Varg',
      'Hill Giant', 'Frost Giant', 'Fire Giant', 'Wolf Mother', 'Valkyrie', 'Ice Wyrm', 'Fossegrim', 'Grendel', 'Ettin'],
    adjectives: ['Rime', 'Black', 'Iron', 'Howling', 'Ash', 'Grey', 'Bone', 'Storm', 'Elder', 'Ember', 'Gloom', 'Frozen',
      'Blood', 'Hoar', 'Stone', 'Night'],
    places: ['Niflheim', 'the Fjord', 'Jotunheim', 'Hel', 'the Barrow', 'Ginnungagap', 'Svartalfheim', 'the Ice Wastes',
      'Utgard', 'Bifrost', 'Gjallarbru', 'the Vale', 'Hvergelmir', 'Nastrond', 'the Longhouse', 'the Skerries'],
    owners: ['Fenrir', 'Hel', 'Loki', 'Surtr', 'Ymir', 'Thrym', 'Angrboda', 'Skadi', 'Nidhogg'],
    invented: ['Skoll', 'Grimhild', 'Hrungnir', 'Kvasir', 'Modgud', 'Rungnir', 'Skrymir', 'Thjazi', 'Ulfrun', 'Vidblain',
      'Hyrrokkin', 'Glamr', 'Bergelmir', 'Gymir', 'Hraesvelg', 'Jarnsaxa'],
  },
};

function makeName(realm) {
  const w = WORDS[realm];
  switch (between(0, 7)) {
    case 0: return `${pick(w.titles)} ${pick(w.given)}`;
    case 1:
    case 2: return `${pick(w.given)} ${pick(w.epithets)}`;
    case 3: return `${pick(w.creatures)} of ${pick(w.places)}`;
    case 4: return `${pick(w.adjectives)} ${pick(w.creatures)}`;
    case 5: return `${pick(w.owners)}'s ${pick(w.creatures)}`;
    case 6: return pick(w.invented);
    default: return `${pick(w.invented)} the ${pick(w.creatures)}`;
  }
}

const RESISTS = [-20, -15, -10, -5, 0, 0, 0, 0, 5, 10, 15, 20, 25];

function makeResists() {
  if (random() < 0.04) return { crush: 'x', slash: 'x', thrust: 'x' };
  return { crush: pick(RESISTS), slash: pick(RESISTS), thrust: pick(RESISTS) };
}

// Grunge is the one named monster of Albion whose level nobody knows, so that it
// closes Albion's list sorted by level; elsewhere a few more are unknown. Albion's
// other rolls in that band take a level from the roll itself, which leaves the
// draws of every later record as they were.
function makeLevel(realm, low, high) {
  const roll = random();
  if (roll < 0.03) {
    if (realm !== 'albion') return 'Unknown';
    return String(low + Math.floor((roll / 0.03) * (high - low + 1)));
  }
  const base = between(low, high);
  if (roll < 0.15) return `${base}-${Math.min(base + between(1, 4), 86)}`;
  return String(base);
}

// A position on dry land inside the zone square.
function position(realm, zoneId) {
  const map = REALM_MAPS[realm];
  for (;;) {
    const x = between(1200, 64300);
    const y = between(1200, 64300);
    const [px, py] = zonePixel(map, map.zones[zoneId], x, y);
    if (isLand(realm, px, py) && isLand(realm, px - 6, py) && isLand(realm, px + 6, py) && isLand(realm, px, py - 6) && isLand(realm, px, py + 6))
      return { x, y };
  }
}

// Rows that must read exactly so.
const FIXED = {
  albion: [
    { zoneId: 'z008', name: 'Arachneida', level: '22', resists: { crush: -15, slash: 0, thrust: 0 }, x: 51700, y: 28300 },
    { zoneId: 'z007', name: 'Wrath of Mordred', level: '71-74', resists: { crush: 30, slash: 30, thrust: 30 } },
    { zoneId: 'z012', name: 'Grunge', level: 'Unknown' },
    // The bounds of the level span of the whole set.
    { zoneId: 'z000', name: 'Mawkin the Hobgoblin', level: '2' },
  ],
  hibernia: [{ zoneId: 'z208', name: 'Balor of the Evil Eye', level: '84-86', resists: { crush: 25, slash: 20, thrust: 30 } }],
  midgard: [],
};

// Named monsters keep company: about 15 % of each realm's records stand in camps
// of two to five on one spot. A camp forms round a monster and takes in its
// nearest neighbours of the same zone, which move onto its spot (on land, as it
// is); the telling rows keep their own spots. A camp that would shrink its
// zone's spread below what the map needs is not made.
const CAMP_SHARE = 0.15;
const CAMP_SIZES = [2, 5];
const MIN_ZONE_SPAN = 30000;

function zoneSpread(list, zoneId) {
  const zone = list.filter((m) => m.zoneId === zoneId);
  const span = (k) => Math.max(...zone.map((m) => m[k])) - Math.min(...zone.map((m) => m[k]));
  return span('x') > MIN_ZONE_SPAN && span('y') > MIN_ZONE_SPAN;
}

function gatherCamps(list, fixedNames, draw) {
  const free = list.filter((m) => !fixedNames.has(m.name));
  const target = Math.round(list.length * CAMP_SHARE);
  const camped = new Set();
  for (let tries = 0; target - camped.size >= CAMP_SIZES[0] && tries < 1000; tries++) {
    const leader = free[Math.floor(draw() * free.length)];
    if (camped.has(leader)) continue;
    const size = Math.min(CAMP_SIZES[0] + Math.floor(draw() * (CAMP_SIZES[1] - CAMP_SIZES[0] + 1)), target - camped.size);
    const distance = (m) => Math.hypot(m.x - leader.x, m.y - leader.y);
    const near = free
      .filter((m) => m !== leader && !camped.has(m) && m.zoneId === leader.zoneId)
      .sort((a, b) => distance(a) - distance(b))
      .slice(0, size - 1);
    if (near.length < size - 1) continue;
    const before = near.map((m) => [m.x, m.y]);
    for (const m of near) [m.x, m.y] = [leader.x, leader.y];
    if (!zoneSpread(list, leader.zoneId)) {
      near.forEach((m, i) => ([m.x, m.y] = before[i]));
      continue;
    }
    for (const m of [leader, ...near]) camped.add(m);
  }
}

export function generateNamed() {
  random = rng(681);
  const records = [];
  for (const realm of Object.keys(COUNTS)) {
    const zones = ZONES[realm];
    const used = new Set();
    // Shares of the realm's count per zone: at least six each.
    const weights = zones.map(() => 0.6 + random() * 0.8);
    const sum = weights.reduce((a, b) => a + b, 0);
    const spare = COUNTS[realm] - 6 * zones.length;
    const counts = weights.map((w) => 6 + Math.floor((w / sum) * spare));
    for (let i = 0; counts.reduce((a, b) => a + b, 0) < COUNTS[realm]; i++) counts[i % counts.length]++;

    zones.forEach(([zoneId, low, high], zi) => {
      const fixed = FIXED[realm].filter((f) => f.zoneId === zoneId);
      for (const f of fixed) used.add(f.name);
      for (let i = 0; i < counts[zi]; i++) {
        const f = fixed[i];
        let name = f?.name;
        while (!name) {
          const candidate = makeName(realm);
          if (!used.has(candidate)) (name = candidate), used.add(candidate);
        }
        const where = f && f.x !== undefined ? { x: f.x, y: f.y } : position(realm, zoneId);
        records.push({
          id: '',
          realm,
          type: 'named-monster',
          name,
          level: f?.level ?? makeLevel(realm, low, high),
          resists: f?.resists ?? makeResists(),
          zoneId,
          zone: zoneName(realm, zoneId),
          x: where.x,
          y: where.y,
        });
      }
    });
  }
  const fixedNames = new Set(Object.values(FIXED).flat().map((f) => f.name));
  const draw = rng(1791);
  for (const realm of Object.keys(COUNTS)) gatherCamps(records.filter((m) => m.realm === realm), fixedNames, draw);
  records.forEach((r, i) => (r.id = `${r.realm}-${r.zoneId}-${i + 1}`));
  return records;
}

export const toJsonLines = (records) => records.map((r) => JSON.stringify(r)).join('\n') + '\n';

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = toJsonLines(generateNamed());
  const where = path.relative(process.cwd(), NAMED_FILE);
  if (process.argv.includes('--check')) {
    if ((fs.existsSync(NAMED_FILE) ? fs.readFileSync(NAMED_FILE, 'utf8') : '') !== text) {
      console.error(`${where} is out of date: run node data/atlas/tools/generate-named.mjs`);
      process.exit(1);
    }
  } else {
    fs.writeFileSync(NAMED_FILE, text);
    console.log(`${text.split('\n').length - 1} named monsters written to ${where}`);
  }
}
