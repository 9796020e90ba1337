// Writes monsters.jsonl, the monster records of the monster list, one JSON record
// per line, from the hand-written tables below: the zones of each realm with their
// landscape, the creatures that live in each realm grouped by body type, and how many
// records each realm holds of each body type.
//
//   node data/monsters/generate.mjs          rewrite monsters.jsonl
//   node data/monsters/generate.mjs --check  exit 1 if monsters.jsonl is out of date
//
// The output is the committed source; the generator is kept so that the whole set can
// be reshaped consistently. It is deterministic (seeded), so running it again gives the
// same file byte for byte.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { rng } from '../tools/rng.mjs';

export const SOURCE = path.join(path.dirname(fileURLToPath(import.meta.url)), 'monsters.jsonl');

// ---------------------------------------------------------------------------
// Body types: names and resistance profiles (crush, slash, thrust, heat, cold,
// matter, body, spirit, energy). A code "A/B" is make-up A wearing armour B:
// its name joins both names with " + " and its resistances add up.

export const RESIST_KEYS = ['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en'];

export const BODY_TYPES = {
  Cl: ['Cloth', [0, 0, 0, 0, 0, 0, 0, 0, 0]],
  Lr: ['Leather', [0, -15, 15, -15, 10, 0, 0, 0, 0]],
  St: ['Studded Leather', [-10, 0, 10, 10, -5, 0, 0, 0, -5]],
  Ch: ['Chain', [0, 15, -15, 10, 0, 0, 0, 0, -10]],
  Pl: ['Plate', [-10, 5, 0, 10, -10, 0, 0, 0, -10]],
  BU: ['Bony Undead', [-20, 0, 20, -5, 15, 0, 0, -30, 0]],
  DV: ['Darkness/Void', [0, 0, 0, 0, 0, 20, 0, -10, 0]],
  EA: ['Elemental Air', [10, 10, 10, -10, 10, 0, 0, -30, 5]],
  EE: ['Elemental Earth', [-15, 10, 15, 10, -10, 0, 0, -30, 0]],
  EF: ['Elemental Fire', [10, 10, 10, 20, -20, 0, 0, -30, 0]],
  EI: ['Elemental Ice', [-10, 10, -10, -20, 20, 0, 0, -30, -10]],
  EW: ['Elemental Water', [15, 10, 10, -15, -10, 0, 0, 0, -10]],
  FA: ['Furry Animal', [0, -10, -10, -15, 5, 0, -5, 0, 0]],
  'FA-Rp': ['Drakulv (Furry Animal)', [0, 5, -15, 0, -15, 0, 0, 0, 0]],
  FM: ['Feeble-Minded', [0, 0, 0, 0, 0, 0, 0, 0, 0]],
  FU: ['Fleshy Undead', [10, -15, -15, -10, 10, 0, 0, -30, 0]],
  IU: ['Incorporeal Undead', [15, 15, 15, -10, -10, 0, 20, -30, 0]],
  LE: ['Light Energy', [15, 15, 15, 0, 0, 20, 0, 0, 0]],
  ME: ['Magical Energy', [15, 15, 15, 0, 0, 0, 0, -10, 0]],
  Rp: ['Reptile (Scaled)', [0, 15, -15, 0, -15, 0, 0, 0, 0]],
  Sh: ['Shell (Chitin)', [-15, 0, 0, 10, -10, 0, 0, 0, 0]],
  Soft: ['Soft', [0, 0, 0, 0, 0, 0, 0, 0, 0]],
  TP: ['Tree/Plant', [0, -20, 15, -20, 0, 0, 15, 0, 10]],
  Tr: ['Troll-like', [15, -10, -10, -25, 15, 0, 5, 0, -15]],
};

export function bodyType(code) {
  if (BODY_TYPES[code]) return { name: BODY_TYPES[code][0], resists: BODY_TYPES[code][1] };
  const [makeUp, armour] = code.split('/');
  if (!armour || !BODY_TYPES[makeUp] || !BODY_TYPES[armour]) throw new Error(`unknown body type ${code}`);
  return {
    name: `${BODY_TYPES[makeUp][0]} + ${BODY_TYPES[armour][0]}`,
    resists: BODY_TYPES[makeUp][1].map((v, i) => v + BODY_TYPES[armour][1][i]),
  };
}

// ---------------------------------------------------------------------------
// Zones and their landscape. Letters: F forest, H hills or moor, M mountains,
// W marsh or bog, C coast, P plains and farmland, L lakes and rivers, R ruins,
// barrows and caves, X the high borderlands, I ice and snow, V fire and lava.

const ZONES = {
  Albion: {
    'Camelot Hills': 'HP',
    'Salisbury Plains': 'PR',
    'Black Mountains South': 'MH',
    'Black Mountains North': 'MF',
    Dartmoor: 'HWR',
    Cornwall: 'CH',
    'Llyn Barfog': 'LF',
    'Campacorentin Forest': 'F',
    'Avalon Marsh': 'WL',
    Lyonesse: 'RWC',
    'Forest Sauvage': 'FX',
    Snowdonia: 'MX',
    'Pennine Mountains': 'MX',
    "Hadrian's Wall": 'XRH',
    'Glastonbury Tor': 'HR',
    'Tintagel Cliffs': 'CR',
    'Caer Sidi Barrows': 'R',
    'Dozmary Mere': 'LW',
    'Camlann Fields': 'PR',
  },
  Hibernia: {
    'Emain Macha': 'XH',
    'Cruachan Gorge': 'MX',
    Breifine: 'FX',
    'Mount Collory': 'MH',
    'Cliffs of Moher': 'CM',
    Connacht: 'HP',
    'Lough Derg': 'LP',
    'Silvermine Mountains': 'MR',
    'Shannon Estuary': 'CWL',
    'Lough Gur': 'LF',
    'Sheeroe Hills': 'HR',
    'Bog of Cullen': 'WR',
    'Valley of Bri Leith': 'FR',
    'Cursed Forest': 'FRW',
    'Hill of Tara': 'HR',
    'Boyne Valley': 'LPR',
    'Slieve Bloom': 'MF',
    'Lough Corrib': 'LW',
    'Dunmore Caves': 'RM',
  },
  Midgard: {
    'Vale of Mularn': 'PF',
    'East Svealand': 'PF',
    'West Svealand': 'PH',
    Gotar: 'CL',
    Muspelheim: 'V',
    'Myrkwood Forest': 'FR',
    'Skona Ravine': 'MR',
    'Vanern Swamp': 'WL',
    Raumarik: 'FX',
    Uppland: 'MXI',
    'Yggdra Forest': 'FX',
    'Jamtland Mountains': 'MIX',
    "Odin's Gate": 'XRM',
    Malmohus: 'CW',
    'Jotunheim Pass': 'MI',
    'Nidavellir Deeps': 'RMV',
    'Helgafell Barrows': 'RH',
    'Trollheim Fells': 'HM',
    'Gjallar Fjord': 'CI',
  },
  'RvR / Shared': {
    'Darkness Falls': 'FHMWCPLRXIV',
  },
};

// ---------------------------------------------------------------------------
// Creatures: per realm and body type, [name, lowest level, highest level, landscape
// letters or a list of zones].
// The count in front of each list is how many records that realm holds of that body
// type; the creatures of a list share them evenly, the first ones taking one more
// when they do not divide.

const ALBION = {
  Cl: [75, [
    ['Apprentice Conjurer', 5, 10, 'P'],
    ['Pilgrim', 2, 6, 'PH'],
    ['Wandering Friar', 4, 9, 'HP'],
    ['Pagan Hermit', 6, 12, 'FH'],
    ['Hedge Wizard', 8, 14, 'HP'],
    ['Wandering Bard', 10, 15, 'HP'],
    ['Druid Initiate', 12, 18, 'PR'],
    ['Cult Acolyte', 14, 20, 'R'],
    ['Fenland Cunning Woman', 16, 22, 'W'],
    ['Cornish Witch', 18, 24, 'CH'],
    ['Hermit of the Tor', 20, 26, ['Glastonbury Tor']],
    ['Heretic Monk', 20, 26, 'RH'],
    ['Rogue Alchemist', 22, 28, 'HR'],
    ['Moor Hag', 24, 30, 'HW'],
    ['Saxon Wise Woman', 26, 32, 'CX'],
    ['Renegade Enchanter', 28, 34, 'HM'],
    ['Grail Zealot', 30, 36, 'PR'],
    ['Votary of the Lake', 32, 38, 'LW'],
    ['Necromancer Adept', 34, 40, 'R'],
    ['Mithraic Priest', 35, 42, 'R'],
    ['Cabalist Adept', 38, 44, 'RX'],
    ['Lyonesse Sea Witch', 40, 46, ['Lyonesse', 'Tintagel Cliffs', 'Cornwall']],
    ['Pictish Shaman', 44, 50, 'X'],
    ['Morgana’s Handmaiden', 48, 54, 'RX'],
    ['Avalonian Magus', 50, 56, ['Avalon Marsh', 'Dozmary Mere', 'Glastonbury Tor']],
    ['Summoner of Caer Sidi', 55, 60, ['Caer Sidi Barrows']],
  ]],
  Lr: [40, [
    ['Footpad', 3, 7, 'HP'],
    ['Poacher', 6, 11, 'F'],
    ['Brigand Lookout', 8, 12, 'HP'],
    ['Smuggler', 10, 15, 'C'],
    ['Highwayman', 12, 17, 'PH'],
    ['Moorland Trapper', 14, 19, 'HW'],
    ['Outlaw Archer', 16, 22, 'F'],
    ['Wrecker', 18, 24, 'C'],
    ['Greenwood Outlaw', 20, 26, 'F'],
    ['Fen Hunter', 22, 28, 'W'],
    ['Barrow Robber', 24, 30, 'R'],
    ['Saxon Skirmisher', 28, 34, 'CX'],
    ['Renegade Forester', 34, 40, 'FX'],
    ['Pictish Hunter', 40, 46, 'XM'],
  ]],
  St: [38, [
    ['Brigand', 10, 15, 'HP'],
    ['Deserter', 14, 20, 'PH'],
    ['Mercenary Scout', 18, 24, 'HM'],
    ['Sellsword', 20, 26, 'PR'],
    ['Bandit Chief', 22, 28, 'FH'],
    ['Renegade Bowman', 26, 32, 'FH'],
    ['Saxon Raider', 30, 36, 'CX'],
    ['Marauder of Camlann', 36, 42, ['Camlann Fields', 'Salisbury Plains']],
    ['Border Reaver', 38, 44, 'X'],
    ['Pictish Warrior', 42, 48, 'XM'],
    ['Jutish Reaver', 44, 50, 'CX'],
  ]],
  Ch: [15, [
    ['Man-at-Arms', 18, 24, 'PH'],
    ['Renegade Sergeant', 28, 34, 'RP'],
    ['Rogue Warden', 32, 38, 'MH'],
    ['Mercenary Captain', 34, 40, 'HP'],
    ['Saxon Thegn', 38, 44, 'CX'],
    ['Border Guard', 44, 50, 'X'],
  ]],
  Pl: [30, [
    ['Questing Knight', 26, 32, 'HP'],
    ['Errant Knight', 30, 36, 'PH'],
    ['Mordred’s Squire', 36, 42, 'RX'],
    ['Renegade Knight', 40, 46, 'FX'],
    ['Red Knight', 44, 50, 'PX'],
    ['Saxon Champion', 46, 52, 'CX'],
    ['Templar of Mithra', 48, 54, 'R'],
    ['Black Knight', 50, 56, 'RX'],
    ['Fallen Paladin', 54, 58, 'R'],
    ['Green Knight', 60, 64, 'FX'],
  ]],
  BU: [14, [
    ['Skeleton', 5, 10, 'R'],
    ['Rattling Bones', 12, 16, 'RW'],
    ['Skeletal Sentry', 20, 26, 'RH'],
    ['Skeletal Archer', 25, 30, 'R'],
    ['Barrow Skeleton', 30, 36, 'R'],
    ['Ancient Bones', 44, 50, 'RX'],
  ]],
  EA: [5, [
    ['Whirlwind', 20, 26, 'PH'],
    ['Wind Elemental', 30, 36, 'MH'],
    ['Storm Elemental', 50, 56, 'MX'],
  ]],
  EE: [16, [
    ['Boulderling', 10, 15, 'HM'],
    ['Clay Golem', 18, 24, 'WL'],
    ['Earth Elemental', 25, 31, 'MH'],
    ['Stone Golem', 35, 41, 'MR'],
    ['Cairn Guardian', 40, 46, 'RH'],
    ['Tor Colossus', 52, 58, ['Glastonbury Tor', 'Dartmoor']],
  ]],
  EF: [1, [
    ['Flame Elemental', 34, 38, 'R'],
  ]],
  EI: [2, [
    ['Frost Elemental', 44, 50, 'MX'],
  ]],
  EW: [7, [
    ['Water Elemental', 24, 30, 'LW'],
    ['Mere Guardian', 34, 40, 'LW'],
    ['Tide Elemental', 40, 46, 'CR'],
  ]],
  FA: [83, [
    ['Field Mouse', 0, 0, 'P'],
    ['Weasel', 1, 3, 'PH'],
    ['Sewer Rat', 1, 3, 'PR'],
    ['Red Deer', 1, 4, 'PF'],
    ['Wolf Pup', 2, 5, 'HP'],
    ['Fox', 2, 5, 'HF'],
    ['Badger', 3, 6, 'HF'],
    ['Wild Boar', 5, 9, 'FP'],
    ['Wild Hound', 6, 10, 'HP'],
    ['Otter', 6, 10, 'LWC'],
    ['Moor Pony', 6, 9, 'HW'],
    ['Cave Bat', 4, 8, 'RM'],
    ['Grey Wolf', 8, 12, 'FH'],
    ['Stag', 8, 12, 'F'],
    ['Black Ram', 10, 14, 'H'],
    ['Wildcat', 10, 14, 'FM'],
    ['Brown Bear', 12, 16, 'FM'],
    ['Mountain Goat', 12, 16, 'MH'],
    ['Timber Wolf', 14, 18, 'FM'],
    ['Lynx', 16, 22, 'MF'],
    ['Giant Bat', 18, 24, 'R'],
    ['Black Wolf', 20, 24, 'MF'],
    ['Great Boar', 20, 25, 'FH'],
    ['Dire Wolf', 26, 32, 'FX'],
    ['Vampire Bat', 26, 32, 'RW'],
    ['Mountain Cat', 28, 34, 'MX'],
    ['White Hart', 30, 34, 'F'],
    ['Cave Bear', 30, 36, 'M'],
    ['Tusker', 32, 38, 'FX'],
    ['Aurochs', 36, 42, 'PX'],
    ['Grizzled Bear', 40, 46, 'MX'],
  ]],
  FM: [3, [
    ['Befuddled Peasant', 2, 5, 'PH'],
    ['Moonstruck Wanderer', 10, 14, 'HW'],
  ]],
  FU: [20, [
    ['Risen Peasant', 4, 8, 'PR'],
    ['Zombie', 8, 14, 'RW'],
    ['Plague Victim', 14, 20, 'RP'],
    ['Bog Body', 18, 24, 'W'],
    ['Ghoul', 24, 30, 'R'],
    ['Drowned Sailor', 28, 34, 'CWR'],
    ['Barrow Ghoul', 34, 40, 'R'],
    ['Ghast', 44, 50, 'RX'],
  ]],
  IU: [55, [
    ['Restless Spirit', 6, 10, 'RP'],
    ['Poltergeist', 8, 12, 'R'],
    ['Ghost', 10, 16, 'R'],
    ['Moaning Spirit', 14, 20, 'RW'],
    ['Fetch', 16, 22, 'RH'],
    ['Grey Lady', 18, 24, 'R'],
    ['Bog Wight', 22, 28, 'W'],
    ['Spectre', 26, 32, 'R'],
    ['Phantom Hound', 30, 36, 'RH'],
    ['Moor Spectre', 30, 36, 'HW'],
    ['Wraith', 36, 42, 'RX'],
    ['Drowned Soul', 38, 44, 'CW'],
    ['Barrow Wight', 40, 46, 'R'],
    ['Haunt of Tintagel', 44, 50, ['Tintagel Cliffs']],
    ['Shade of Camlann', 46, 52, ['Camlann Fields']],
    ['Lady of Lyonesse', 50, 54, ['Lyonesse']],
  ]],
  LE: [2, [
    ['Will-o’-Wisp', 12, 18, 'WL'],
  ]],
  ME: [1, [
    ['Arcane Anomaly', 40, 44, 'R'],
  ]],
  Rp: [45, [
    ['Grass Snake', 1, 4, 'P'],
    ['Slow Worm', 1, 3, 'HP'],
    ['Adder', 2, 6, 'HP'],
    ['Marsh Newt', 3, 6, 'WL'],
    ['Moor Lizard', 8, 12, 'HW'],
    ['Fen Viper', 10, 14, 'W'],
    ['Giant Lizard', 12, 17, 'H'],
    ['Cave Salamander', 16, 20, 'RM'],
    ['River Serpent', 20, 26, 'L'],
    ['Wyrmling', 22, 28, 'M'],
    ['Hill Drake', 30, 36, 'HM'],
    ['Gwiber', 34, 40, 'MC'],
    ['Cockatrice', 38, 44, 'RH'],
    ['Wyvern', 40, 46, 'MX'],
    ['Sea Serpent', 46, 52, 'C'],
    ['Basilisk', 50, 56, 'R'],
    ['Snowdonia Wyrm', 58, 64, ['Snowdonia']],
  ]],
  Sh: [45, [
    ['Dung Beetle', 1, 4, 'P'],
    ['Shore Crab', 3, 7, 'C'],
    ['Stag Beetle', 4, 8, 'F'],
    ['Cave Spider', 6, 10, 'R'],
    ['Giant Ant', 8, 12, 'PH'],
    ['Forest Spider', 10, 15, 'F'],
    ['Carrion Beetle', 12, 16, 'RW'],
    ['Wolf Spider', 14, 18, 'FH'],
    ['Ant Soldier', 14, 18, 'PH'],
    ['Marsh Mantis', 16, 22, 'W'],
    ['Giant Spider', 18, 24, 'FR'],
    ['Giant Crab', 22, 28, 'C'],
    ['Cave Scorpion', 26, 32, 'R'],
    ['Barrow Centipede', 30, 36, 'R'],
    ['Silkweaver Spider', 36, 42, 'FX'],
    ['Tor Crawler', 40, 46, ['Glastonbury Tor', 'Dartmoor']],
  ]],
  Soft: [14, [
    ['Mud Worm', 2, 5, 'WL'],
    ['Bog Leech', 4, 8, 'W'],
    ['Giant Slug', 6, 10, 'FW'],
    ['Cave Slime', 10, 14, 'R'],
    ['Grave Worm', 14, 20, 'R'],
    ['Mire Ooze', 18, 24, 'W'],
  ]],
  TP: [15, [
    ['Bramble Creeper', 8, 12, 'FH'],
    ['Mandrake', 16, 20, 'W'],
    ['Strangling Vine', 20, 26, 'FW'],
    ['Moss Shambler', 24, 30, 'W'],
    ['Treant', 30, 36, 'F'],
    ['Hollow Oak', 38, 44, 'FX'],
    ['Sauvage Thornling', 44, 50, ['Forest Sauvage']],
  ]],
  'FA/Cl': [2, [
    ['Werewolf Shaman', 34, 40, 'FX'],
  ]],
  'FA/Lr': [8, [
    ['Werewolf Skirmisher', 24, 30, 'FH'],
    ['Werewolf Stalker', 30, 36, 'F'],
    ['Lycanthrope Hunter', 40, 46, 'FX'],
  ]],
  'FM/Cl': [3, [
    ['Enthralled Acolyte', 20, 26, 'R'],
  ]],
  'FU/Ch': [1, [
    ['Rotting Man-at-Arms', 30, 34, 'R'],
  ]],
  'FU/Cl': [4, [
    ['Plague Monk', 22, 28, 'R'],
    ['Ghoul Priest', 36, 40, 'R'],
  ]],
  'FU/Lr': [2, [
    ['Rotting Poacher', 16, 20, 'FR'],
  ]],
  'IU/Ch': [3, [
    ['Spectral Sergeant', 36, 42, 'RX'],
  ]],
  'IU/Cl': [8, [
    ['Spectral Monk', 20, 26, 'RH'],
    ['Phantom Druid', 28, 34, 'RP'],
    ['Ghostly Sorceress', 44, 50, 'RW'],
  ]],
  'IU/Lr': [3, [
    ['Ghostly Huntsman', 32, 38, 'FR'],
  ]],
  'IU/Pl': [4, [
    ['Spectral Knight', 44, 50, 'RX'],
    ['Wraith Knight', 52, 58, 'RX'],
  ]],
  'IU/St': [1, [
    ['Phantom Brigand', 24, 28, 'RH'],
  ]],
  'BU/Pl': [2, [
    ['Skeletal Knight', 40, 46, 'R'],
  ]],
  'BU/St': [3, [
    ['Skeletal Brigand', 26, 32, 'R'],
  ]],
};

const HIBERNIA = {
  Cl: [50, [
    ['Lough Pilgrim', 1, 4, 'LP'],
    ['Cottage Herbalist', 2, 6, 'PL'],
    ['Hedge Druid', 6, 10, 'FP'],
    ['Wandering Fili', 8, 14, 'HP'],
    ['Shore Witch', 18, 24, 'CW'],
    ['Bandrui', 20, 26, 'FR'],
    ['Bog Witch', 22, 28, 'WR'],
    ['Mound Keeper', 26, 32, 'RH'],
    ['Fir Bolg Sage', 28, 34, 'PH'],
    ['Cailleach Acolyte', 30, 36, 'MH'],
    ['Ollamh of the Hill', 34, 40, 'HR'],
    ['Glamour Weaver', 36, 42, 'FR'],
    ['Sidhe Enchantress', 40, 46, 'FR'],
    ['Fomorian Shaman', 42, 48, 'CX'],
    ['Tuatha Exile', 48, 54, 'XR'],
    ['Balor’s Augur', 50, 56, 'XM'],
  ]],
  Lr: [30, [
    ['Bog Poacher', 6, 10, 'W'],
    ['Cattle Raider', 10, 16, 'PH'],
    ['Shore Smuggler', 12, 16, 'C'],
    ['Cateran', 14, 20, 'HM'],
    ['Kern', 18, 24, 'HP'],
    ['Glen Outlaw', 20, 26, 'FH'],
    ['Fianna Deserter', 24, 30, 'FX'],
    ['Fir Bolg Hunter', 30, 36, 'PF'],
    ['Siabra Scout', 36, 42, 'FM'],
    ['Fomorian Tracker', 40, 46, 'CX'],
  ]],
  St: [22, [
    ['Cattle Reaver', 16, 22, 'PH'],
    ['Clan Enforcer', 20, 26, 'H'],
    ['Fir Bolg Warrior', 24, 30, 'P'],
    ['Gallowglass', 30, 36, 'HX'],
    ['Fomorian Raider', 40, 46, 'CX'],
    ['Siabra Marauder', 44, 50, 'XM'],
  ]],
  Ch: [6, [
    ['Gallowglass Captain', 42, 48, 'X'],
    ['Fomorian Sentinel', 50, 54, 'CX'],
  ]],
  Pl: [6, [
    ['Red Branch Renegade', 46, 52, 'XH'],
    ['Fomorian Champion', 54, 60, 'X'],
  ]],
  BU: [6, [
    ['Cairn Bones', 10, 16, 'R'],
    ['Skeletal Kern', 24, 30, 'R'],
    ['Ancient Cairn Warrior', 38, 44, 'RX'],
  ]],
  DV: [2, [
    ['Umbral Mist', 44, 50, 'RX'],
  ]],
  EA: [5, [
    ['Cliff Wind', 20, 26, 'CM'],
    ['Sidhe Gale', 30, 36, 'MC'],
  ]],
  EE: [12, [
    ['Limestone Elemental', 18, 24, 'CM'],
    ['Stone Watcher', 24, 30, 'M'],
    ['Silvermine Golem', 28, 34, ['Silvermine Mountains', 'Dunmore Caves']],
    ['Living Dolmen', 34, 40, 'RH'],
    ['Ogham Golem', 40, 46, 'R'],
  ]],
  EW: [7, [
    ['Bog Elemental', 16, 22, 'W'],
    ['Lough Elemental', 24, 30, 'L'],
    ['Estuary Surge', 30, 36, 'CL'],
  ]],
  FA: [55, [
    ['Hare', 1, 3, 'P'],
    ['Red Fox', 2, 5, 'F'],
    ['Red Deer', 2, 6, 'FP'],
    ['Badger', 3, 6, 'HF'],
    ['Otter', 4, 8, 'L'],
    ['Pine Marten', 5, 8, 'F'],
    ['Wild Boar', 6, 10, 'F'],
    ['Wild Goat', 6, 10, 'M'],
    ['Grey Seal', 8, 12, 'C'],
    ['Feral Wolfhound', 12, 18, 'HP'],
    ['Brown Bear', 14, 18, 'FM'],
    ['Bog Hound', 16, 20, 'W'],
    ['Irish Elk', 20, 26, 'PH'],
    ['Selkie', 20, 26, 'C'],
    ['Cave Bear', 28, 34, 'M'],
    ['Pooka', 30, 36, 'HF'],
    ['Dobhar-chu', 34, 40, 'LW'],
    ['Cu Sidhe', 36, 42, 'FR'],
    ['Great Elk', 40, 46, 'X'],
    ['Torc Triath', 48, 52, 'FX'],
  ]],
  FM: [3, [
    ['Addled Cottager', 2, 6, 'PL'],
    ['Fey-Struck Wanderer', 8, 14, 'FH'],
  ]],
  FU: [8, [
    ['Bog Corpse', 18, 24, 'W'],
    ['Risen Kern', 26, 32, 'R'],
    ['Dearg Due', 36, 42, 'R'],
  ]],
  IU: [40, [
    ['Lost Spirit', 6, 10, 'RL'],
    ['Wailing Spirit', 14, 20, 'R'],
    ['Fetch', 16, 22, 'RH'],
    ['Grey Man', 20, 26, 'CM'],
    ['Ghost of the Cairn', 22, 28, 'R'],
    ['Sorrowful Shade', 24, 30, 'R'],
    ['Banshee', 30, 36, 'RW'],
    ['Mist Wraith', 34, 40, 'WL'],
    ['Wood Phantom', 38, 44, 'FR'],
    ['Dullahan', 44, 50, 'RX'],
    ['Spirit of Tara', 46, 52, ['Hill of Tara', 'Boyne Valley']],
  ]],
  LE: [4, [
    ['Fairy Light', 10, 16, 'WF'],
    ['Shimmering Mote', 28, 34, 'RF'],
  ]],
  ME: [2, [
    ['Wellspring Shard', 30, 36, 'L'],
    ['Glamour Vortex', 40, 46, 'R'],
  ]],
  Rp: [30, [
    ['Common Lizard', 1, 4, 'PH'],
    ['Bog Newt', 2, 5, 'W'],
    ['Hill Serpent', 14, 20, 'HR'],
    ['Marsh Drake', 22, 28, 'W'],
    ['Lough Serpent', 26, 32, 'L'],
    ['Stone Drake', 30, 36, 'M'],
    ['Cliff Wyvern', 38, 44, 'CM'],
    ['Muirdris', 46, 52, 'CL'],
    ['Emerald Drake', 48, 54, 'XF'],
  ]],
  Sh: [34, [
    ['Estuary Crab', 4, 8, 'C'],
    ['Bog Beetle', 4, 8, 'W'],
    ['Hill Ant', 6, 10, 'HP'],
    ['Glow Beetle', 8, 12, 'FR'],
    ['Forest Spider', 10, 14, 'F'],
    ['Red Ant Soldier', 14, 18, 'HP'],
    ['Moher Crab', 18, 24, ['Cliffs of Moher']],
    ['Silvermine Spider', 20, 26, ['Silvermine Mountains', 'Dunmore Caves']],
    ['Fen Mantis', 24, 30, 'W'],
    ['Grave Spider', 30, 36, 'R'],
    ['Widow Spider', 38, 44, 'FR'],
    ['Carapace Crawler', 42, 48, 'X'],
  ]],
  Soft: [12, [
    ['Mud Worm', 2, 5, 'WL'],
    ['Bog Leech', 4, 8, 'W'],
    ['Lough Jelly', 10, 16, 'L'],
    ['Marsh Slime', 16, 22, 'W'],
    ['Cave Ooze', 24, 30, 'RM'],
  ]],
  TP: [20, [
    ['Toadstool Creeper', 6, 10, 'FW'],
    ['Blackthorn Creeper', 10, 16, 'FH'],
    ['Sphagnum Shambler', 18, 24, 'W'],
    ['Dryad', 24, 30, 'F'],
    ['Oak Guardian', 30, 36, 'F'],
    ['Wicker Man', 36, 42, 'RH'],
    ['Hawthorn Sentinel', 40, 46, 'FR'],
    ['Cursed Yew', 44, 50, 'FR'],
  ]],
  'DV/Cl': [1, [
    ['Umbral Adept', 46, 50, 'RX'],
  ]],
  'DV/Lr': [1, [
    ['Shadow Cateran', 40, 44, 'RX'],
  ]],
  'FA/Cl': [1, [
    ['Mac Tire Seer', 34, 38, 'FX'],
  ]],
  'FA/Lr': [5, [
    ['Mac Tire Stalker', 28, 34, 'FH'],
    ['Mac Tire Ranger', 36, 42, 'FX'],
  ]],
  'FM/Cl': [2, [
    ['Glamoured Novice', 14, 20, 'FR'],
  ]],
  'FU/Cl': [2, [
    ['Rotting Druid', 30, 36, 'R'],
  ]],
  'FU/Lr': [1, [
    ['Bog-Risen Poacher', 20, 24, 'WR'],
  ]],
  'IU/Ch': [1, [
    ['Phantom Gallowglass', 42, 46, 'RX'],
  ]],
  'IU/Cl': [6, [
    ['Spectral Fili', 24, 30, 'R'],
    ['Ghostly Ollamh', 38, 44, 'RH'],
  ]],
  'IU/Lr': [2, [
    ['Ghost of the Fianna', 36, 42, 'FR'],
  ]],
  'IU/St': [1, [
    ['Phantom Cateran', 30, 34, 'RH'],
  ]],
  'Rp/Cl': [1, [
    ['Muirdris Oracle', 44, 48, 'CL'],
  ]],
};

const MIDGARD = {
  Cl: [55, [
    ['Thrall Healer', 4, 8, 'P'],
    ['Skald', 8, 14, 'PH'],
    ['Kobold Shaman', 10, 16, 'MR'],
    ['Rune Carver', 16, 22, 'MH'],
    ['Huldra', 18, 24, 'F'],
    ['Seidkona', 20, 26, 'FR'],
    ['Cultist of Loki', 22, 28, 'R'],
    ['Fjord Witch', 24, 30, 'CI'],
    ['Hag of Myrkwood', 26, 32, ['Myrkwood Forest']],
    ['Norn Acolyte', 28, 34, 'RX'],
    ['Volva', 30, 36, 'RH'],
    ['Renegade Runemaster', 34, 40, 'MR'],
    ['Seidmadr', 36, 42, 'RF'],
    ['Svartalf Sorcerer', 40, 46, 'RM'],
    ['Hel Priestess', 44, 50, 'R'],
    ['Jotun Shaman', 48, 54, 'IM'],
    ['Svartalf Enchanter', 52, 58, 'RX'],
  ]],
  Lr: [37, [
    ['Kobold Forager', 2, 6, 'PF'],
    ['Kobold Scout', 4, 8, 'PM'],
    ['Svear Trapper', 8, 12, 'FP'],
    ['Nithing', 12, 18, 'FH'],
    ['Exile Archer', 20, 26, 'FX'],
    ['Troll Hunter', 26, 32, 'HM'],
    ['Svartalf Stalker', 36, 42, 'RM'],
    ['Jotun Tracker', 44, 50, 'IM'],
  ]],
  St: [39, [
    ['Thrall Rebel', 6, 10, 'P'],
    ['Kobold Warrior', 12, 18, 'MP'],
    ['Reaver', 18, 24, 'C'],
    ['Sea Raider', 22, 28, 'CL'],
    ['Dwarf Renegade', 26, 32, 'MR'],
    ['Berserker', 30, 36, 'XH'],
    ['Ulfhedinn Raider', 34, 40, 'FX'],
    ['Jomsviking', 40, 46, 'XC'],
    ['Svartalf Blade', 44, 50, 'R'],
  ]],
  Ch: [14, [
    ['Huscarl Renegade', 32, 38, 'XH'],
    ['Dwarven Ironguard', 36, 42, 'MR'],
    ['Jarl’s Oathbreaker', 42, 48, 'XR'],
    ['Svartalf Sentry', 46, 52, 'R'],
  ]],
  Pl: [12, [
    ['Valkyrie Exile', 48, 54, 'X'],
    ['Dwarf Ironlord', 50, 56, 'MR'],
    ['Svartalf Champion', 54, 60, 'R'],
    ['Jotun Warlord', 56, 62, 'IM'],
  ]],
  BU: [10, [
    ['Barrow Bones', 8, 14, 'RH'],
    ['Skeletal Viking', 20, 26, 'RC'],
    ['Bone Thrall', 30, 36, 'R'],
    ['Helgafell Skeleton', 40, 46, ['Helgafell Barrows']],
  ]],
  EA: [5, [
    ['Fjord Gale', 24, 30, 'C'],
    ['Storm Elemental', 34, 40, 'IX'],
  ]],
  EE: [14, [
    ['Boulderling', 8, 12, 'MH'],
    ['Rock Golem', 20, 26, 'M'],
    ['Cairn Warder', 28, 34, 'RH'],
    ['Runestone Golem', 36, 42, 'RM'],
    ['Mountain Elemental', 44, 50, 'MX'],
    ['Iron Golem', 50, 56, 'RM'],
  ]],
  EF: [5, [
    ['Ember Elemental', 36, 42, 'V'],
    ['Muspel Flame', 48, 54, 'V'],
    ['Surtling', 56, 62, 'V'],
  ]],
  EI: [9, [
    ['Hrimling', 22, 28, 'I'],
    ['Rime Elemental', 30, 36, 'I'],
    ['Frost Elemental', 40, 46, 'I'],
    ['Glacier Golem', 50, 56, 'IM'],
  ]],
  EW: [6, [
    ['Swamp Elemental', 20, 26, 'WL'],
    ['Fjord Elemental', 28, 34, 'CI'],
    ['Maelstrom', 44, 50, 'C'],
  ]],
  FA: [86, [
    ['Wild Hare', 1, 3, 'P'],
    ['Red Squirrel', 1, 3, 'FP'],
    ['Wolf Pup', 2, 5, 'PF'],
    ['Badger', 3, 6, 'FH'],
    ['Wild Boar', 5, 9, 'FP'],
    ['Reindeer', 6, 10, 'IP'],
    ['Cave Bat', 6, 10, 'RM'],
    ['Grey Wolf', 8, 12, 'FH'],
    ['Arctic Fox', 8, 12, 'I'],
    ['Mountain Goat', 10, 14, 'MH'],
    ['Brown Bear', 12, 16, 'FM'],
    ['Timber Wolf', 14, 18, 'FM'],
    ['Lynx', 16, 22, 'MF'],
    ['Wolverine', 18, 24, 'MF'],
    ['Musk Ox', 20, 26, 'IP'],
    ['Great Elk', 24, 30, 'FP'],
    ['Frost Lynx', 28, 34, 'I'],
    ['Cave Bear', 28, 34, 'M'],
    ['Winter Wolf', 30, 36, 'IM'],
    ['Ice Bear', 36, 42, 'IC'],
    ['Varg', 40, 46, 'X'],
    ['Hound of Hel', 44, 50, 'R'],
    ['Mammoth', 50, 56, 'IX'],
    ['Fenrir’s Whelp', 52, 58, 'XI'],
  ]],
  'FA-Rp': [19, [
    ['Drakulv Pup', 20, 26, 'CW'],
    ['Drakulv Scout', 30, 36, 'CWX'],
    ['Drakulv Hunter', 40, 46, 'CWX'],
    ['Drakulv Ravager', 50, 56, 'CWX'],
    ['Drakulv Howler', 55, 62, 'CWX'],
    ['Drakulv Alpha', 60, 66, 'CW'],
  ]],
  FM: [2, [
    ['Mead-Addled Thrall', 4, 8, 'P'],
    ['Mindless Thrall', 12, 16, 'R'],
  ]],
  FU: [12, [
    ['Rotting Thrall', 10, 16, 'RW'],
    ['Swamp Corpse', 18, 24, 'W'],
    ['Draugr', 30, 36, 'R'],
    ['Sea Draugr', 34, 40, 'C'],
    ['Barrow Draugr', 40, 46, 'RH'],
  ]],
  IU: [32, [
    ['Myling', 10, 16, 'RF'],
    ['Restless Shade', 14, 20, 'R'],
    ['Mare', 22, 28, 'RF'],
    ['Spirit of the Fjord', 26, 32, 'C'],
    ['Fylgja', 30, 36, 'FX'],
    ['Gjenganger', 36, 42, 'R'],
    ['Nifl Spectre', 40, 46, 'I'],
    ['Hel Wraith', 46, 52, 'RX'],
  ]],
  Rp: [43, [
    ['Rock Lizard', 2, 6, 'MP'],
    ['Swamp Lizard', 6, 10, 'W'],
    ['Marsh Adder', 8, 12, 'WL'],
    ['Sea Wyrmling', 20, 26, 'C'],
    ['Young Lindworm', 26, 32, 'M'],
    ['Cave Drake', 30, 36, 'MR'],
    ['Fjord Serpent', 36, 42, 'C'],
    ['Salamander', 40, 46, 'V'],
    ['Lindworm', 44, 50, 'MX'],
    ['Frost Drake', 48, 54, 'I'],
    ['Nidhogg Spawn', 54, 60, 'R'],
  ]],
  Sh: [42, [
    ['Dung Beetle', 1, 4, 'P'],
    ['Bloodtick', 4, 8, 'FP'],
    ['Rock Crab', 6, 10, 'C'],
    ['Swamp Beetle', 10, 14, 'W'],
    ['Fire Ant', 14, 18, 'PV'],
    ['Myrkwood Spider', 20, 26, ['Myrkwood Forest']],
    ['Fjord Crab', 22, 28, 'C'],
    ['Ice Beetle', 28, 34, 'I'],
    ['Cave Centipede', 30, 36, 'RM'],
    ['Widow of Myrkwood', 38, 44, ['Myrkwood Forest']],
    ['Magma Scorpion', 44, 50, 'V'],
  ]],
  Soft: [11, [
    ['Swamp Leech', 4, 8, 'W'],
    ['Cave Slime', 10, 14, 'R'],
    ['Bog Worm', 12, 16, 'W'],
    ['Sludge', 18, 24, 'WR'],
    ['Frost Jelly', 26, 32, 'I'],
  ]],
  TP: [9, [
    ['Thorn Creeper', 10, 16, 'F'],
    ['Root of Yggdra', 30, 36, ['Yggdra Forest']],
    ['Myrkwood Treant', 40, 46, ['Myrkwood Forest']],
  ]],
  Tr: [7, [
    ['Cave Troll', 30, 36, 'MR'],
    ['Mountain Troll', 40, 46, 'MX'],
    ['Frost Troll', 50, 56, 'I'],
  ]],
  'BU/Pl': [1, [
    ['Skeletal Jarl', 44, 50, 'R'],
  ]],
  'BU/St': [2, [
    ['Skeletal Raider', 26, 32, 'RC'],
  ]],
  'EI/Cl': [4, [
    ['Frostbound Mystic', 30, 36, 'I'],
    ['Rimebound Seidkona', 38, 44, 'I'],
  ]],
  'FA/Cl': [1, [
    ['Varg Shaman', 36, 40, 'FX'],
  ]],
  'FA/Lr': [14, [
    ['Varg Tracker', 24, 30, 'F'],
    ['Varg Hunter', 30, 36, 'FX'],
    ['Wolfkin Skirmisher', 38, 44, 'X'],
  ]],
  'FM/Cl': [2, [
    ['Hel-Touched Novice', 24, 28, 'R'],
  ]],
  'FU/Cl': [3, [
    ['Draugr Seidmadr', 38, 44, 'R'],
  ]],
  'FU/Lr': [2, [
    ['Draugr Huntsman', 32, 36, 'RF'],
  ]],
  'IU/Ch': [3, [
    ['Phantom Huscarl', 40, 46, 'RX'],
  ]],
  'IU/Cl': [5, [
    ['Spectral Skald', 24, 30, 'RH'],
    ['Ghostly Volva', 34, 40, 'R'],
  ]],
  'IU/Lr': [2, [
    ['Ghostly Trapper', 28, 32, 'FR'],
  ]],
  'IU/Pl': [1, [
    ['Einherjar Shade', 55, 60, 'XR'],
  ]],
  'IU/St': [1, [
    ['Phantom Berserker', 36, 40, 'RX'],
  ]],
};

const DARKNESS_FALLS = {
  Cl: [15, [
    ['Infernal Acolyte', 22, 28, 'R'],
    ['Demonologist', 30, 36, 'R'],
    ['Pit Summoner', 40, 46, 'R'],
    ['Succubus', 44, 50, 'R'],
    ['Cult Magister', 50, 56, 'R'],
  ]],
  Lr: [7, [
    ['Lost Adventurer', 20, 26, 'R'],
    ['Albion Deserter', 26, 32, 'R'],
    ['Ashen Scout', 34, 40, 'R'],
  ]],
  St: [10, [
    ['Infernal Reaver', 36, 42, 'R'],
    ['Tormentor', 40, 46, 'R'],
  ]],
  Ch: [6, [
    ['Infernal Sentry', 38, 44, 'R'],
    ['Hell Warden', 46, 52, 'R'],
  ]],
  Pl: [10, [
    ['Demon Legionnaire', 48, 54, 'R'],
    ['Pit Champion', 56, 62, 'R'],
    ['Abyssal Knight', 60, 66, 'R'],
  ]],
  BU: [10, [
    ['Charred Skeleton', 24, 30, 'R'],
    ['Bone Warden', 30, 36, 'R'],
    ['Bone Colossus', 50, 56, 'R'],
  ]],
  DV: [4, [
    ['Umbral Terror', 36, 42, 'R'],
    ['Shadow Fiend', 44, 50, 'R'],
    ['Void Horror', 56, 62, 'R'],
    ['Archfiend of the Pit', 74, 74, 'R'],
  ]],
  EA: [2, [
    ['Sulphur Whirlwind', 40, 46, 'R'],
  ]],
  EE: [6, [
    ['Brimstone Golem', 36, 42, 'R'],
    ['Obsidian Golem', 44, 50, 'R'],
  ]],
  EF: [2, [
    ['Hellfire Elemental', 48, 54, 'R'],
  ]],
  FA: [15, [
    ['Demoniac Familiar (Rat)', 16, 20, 'R'],
    ['Demoniac Familiar (Bat)', 18, 22, 'R'],
    ['Hellhound', 36, 42, 'R'],
    ['Pit Hound', 44, 50, 'R'],
  ]],
  FM: [2, [
    ['Witless Captive', 20, 26, 'R'],
  ]],
  FU: [15, [
    ['Rotting Prisoner', 22, 28, 'R'],
    ['Damned Adventurer', 28, 34, 'R'],
    ['Flayed Thrall', 34, 40, 'R'],
    ['Ghoul of the Pit', 42, 48, 'R'],
  ]],
  IU: [20, [
    ['Lost Soul', 20, 26, 'R'],
    ['Tormented Spirit', 30, 36, 'R'],
    ['Wailing Damned', 40, 46, 'R'],
    ['Spectral Reaper', 52, 58, 'R'],
  ]],
  Rp: [12, [
    ['Demoniac Familiar (Snake)', 18, 22, 'R'],
    ['Brimstone Salamander', 30, 36, 'R'],
    ['Pit Drake', 40, 46, 'R'],
    ['Hell Serpent', 48, 54, 'R'],
  ]],
  Sh: [14, [
    ['Demoniac Familiar (Beetle)', 16, 20, 'R'],
    ['Demoniac Familiar (Spider)', 20, 24, 'R'],
    ['Cinder Beetle', 30, 36, 'R'],
    ['Abyssal Scorpion', 42, 48, 'R'],
  ]],
  Soft: [5, [
    ['Bile Slime', 22, 28, 'R'],
    ['Pit Ooze', 30, 36, 'R'],
  ]],
  'BU/Pl': [1, [
    ['Skeletal Legionnaire', 50, 54, 'R'],
  ]],
  'BU/St': [2, [
    ['Skeletal Tormentor', 36, 40, 'R'],
  ]],
  'DV/Cl': [3, [
    ['Voidbound Acolyte', 42, 48, 'R'],
  ]],
  'DV/Lr': [2, [
    ['Umbral Stalker', 46, 50, 'R'],
  ]],
  'DV/St': [1, [
    ['Voidbound Marauder', 50, 54, 'R'],
  ]],
  'FM/Cl': [2, [
    ['Mind-Broken Cultist', 26, 30, 'R'],
  ]],
  'FU/Cl': [4, [
    ['Rotting Demonologist', 38, 44, 'R'],
  ]],
  'FU/Lr': [2, [
    ['Rotting Adventurer', 30, 34, 'R'],
  ]],
  'IU/Ch': [1, [
    ['Spectral Sentry', 40, 44, 'R'],
  ]],
  'IU/Cl': [4, [
    ['Ghost of a Summoner', 44, 50, 'R'],
  ]],
  'IU/Lr': [1, [
    ['Phantom Scout', 34, 38, 'R'],
  ]],
  'IU/Pl': [1, [
    ['Wraith Legionnaire', 54, 58, 'R'],
  ]],
};

const REALMS = [
  ['Albion', ALBION],
  ['Hibernia', HIBERNIA],
  ['Midgard', MIDGARD],
  ['RvR / Shared', DARKNESS_FALLS],
];

// Rows written exactly as they stand; each takes one record of its realm and body
// type out of the counts above.
const FIXED = [
  ['Albion', 'Druid Seer', 'Salisbury Plains', '8', 'Cl'],
  ['Albion', 'Druid Seer', 'Camelot Hills, Glastonbury Tor', '15', 'Cl'],
  ['Albion', 'Druid Seer', 'Camlann Fields', '19-21', 'Cl'],
  ['Albion', 'Black Bear', 'Avalon Marsh, Cornwall, Llyn Barfog', '16-21', 'FA'],
  ['Albion', 'Knight', "Lyonesse, Forest Sauvage, Hadrian's Wall, Pennine Mountains, Snowdonia", '49', 'IU/Pl'],
  ['Midgard', 'Drakulv Klok', 'Malmohus', '65', 'FA-Rp'],
  ['RvR / Shared', 'Demoniac Familiar (Ant)', 'Darkness Falls', '18', 'Sh'],
];

// How many records name one, two, three, four and five zones; and how many levels
// are a single number rather than a range. A handful of ranges are written the
// way some old sources do, higher number first.
const ZONE_COUNTS = [1194, 267, 122, 51, 3];
const SINGLE_LEVELS = 945;
const REVERSED_RANGES = 5;
const LONGEST_RANGE = 6;

// ---------------------------------------------------------------------------

function shuffle(list, rand) {
  for (let i = list.length - 1; i > 0; i--) {
    const j = Math.floor(rand() * (i + 1));
    [list[i], list[j]] = [list[j], list[i]];
  }
  return list;
}

const between = (rand, lo, hi) => lo + Math.floor(rand() * (hi - lo + 1));

function makeRecord(r, n, z, l, b) {
  const { name, resists } = bodyType(b);
  const rec = { r, n, z, l, b, t: name };
  RESIST_KEYS.forEach((k, i) => (rec[k] = resists[i]));
  return rec;
}

// A creature's zones: every zone sharing a landscape letter with it, or the zones
// named outright for creatures that carry a place in their name.
function habitat(realm, tags) {
  if (Array.isArray(tags)) {
    for (const zone of tags) if (!(zone in ZONES[realm])) throw new Error(`${realm} has no zone ${zone}`);
    return tags;
  }
  const pool = Object.entries(ZONES[realm])
    .filter(([, land]) => [...tags].some((c) => land.includes(c)))
    .map(([zone]) => zone);
  if (pool.length === 0) throw new Error(`no ${realm} zone has landscape ${tags}`);
  return pool;
}

export function generateMonsters(seed = 0x0d4a11) {
  const rand = rng(seed);

  // One slot per record still to be made: realm, body type and creature.
  const slots = [];
  for (const [realm, table] of REALMS) {
    for (const [code, [count, creatures]] of Object.entries(table)) {
      const fixed = FIXED.filter((f) => f[0] === realm && f[4] === code).length;
      const wanted = count - fixed;
      for (let i = 0; i < wanted; i++) {
        const [name, lo, hi, tags] = creatures[i % creatures.length];
        slots.push({ realm, code, name, lo, hi, pool: habitat(realm, tags) });
      }
    }
  }
  // Same creature next to each other in the file.
  const order = new Map();
  for (const [realm, table] of REALMS) {
    for (const [code, [, creatures]] of Object.entries(table)) {
      creatures.forEach(([name], i) => order.set(`${realm}|${code}|${name}`, order.size + i / 1000));
    }
  }
  slots.sort((a, b) => order.get(`${a.realm}|${a.code}|${a.name}`) - order.get(`${b.realm}|${b.code}|${b.name}`));

  // Zone counts: the largest first, each to a record whose creature roams enough zones.
  const fixedZones = ZONE_COUNTS.map((_, k) => FIXED.filter((f) => f[2].split(', ').length === k + 1).length);
  const home = slots.filter((s) => s.realm !== 'RvR / Shared');
  for (const s of slots) s.zones = 1;
  for (let k = ZONE_COUNTS.length; k >= 2; k--) {
    const need = ZONE_COUNTS[k - 1] - fixedZones[k - 1];
    const fits = shuffle(home.filter((s) => s.zones === 1 && s.pool.length >= k), rand);
    if (fits.length < need) throw new Error(`only ${fits.length} records can roam ${k} zones`);
    for (let i = 0; i < need; i++) fits[i].zones = k;
  }

  // Single levels and ranges. A creature of one fixed level is always a single level.
  const fixedSingles = FIXED.filter((f) => !f[3].includes('-')).length;
  const forced = slots.filter((s) => s.lo === s.hi);
  const free = shuffle(slots.filter((s) => s.lo !== s.hi), rand);
  let singles = SINGLE_LEVELS - fixedSingles - forced.length;
  for (const s of forced) s.range = false;
  for (const s of free) s.range = singles-- <= 0;
  const ranges = slots.filter((s) => s.range);
  for (const s of shuffle([...ranges], rand).slice(0, REVERSED_RANGES)) s.reversed = true;

  const seen = new Set(FIXED.map(([r, n, z, l]) => `${r}|${n}|${z}|${l}`));
  const records = [];
  for (const s of slots) {
    let rec;
    for (let attempt = 0; ; attempt++) {
      if (attempt > 200) throw new Error(`cannot place ${s.name} without repeating a row`);
      const zones = shuffle([...s.pool], rand).slice(0, s.zones).sort();
      let level;
      if (s.range) {
        const a = between(rand, s.lo, s.hi - 1);
        const b = between(rand, a + 1, Math.min(s.hi, a + LONGEST_RANGE));
        level = s.reversed ? `${b}-${a}` : `${a}-${b}`;
      } else {
        level = String(between(rand, s.lo, s.hi));
      }
      rec = makeRecord(s.realm, s.name, zones.join(', '), level, s.code);
      const key = `${rec.r}|${rec.n}|${rec.z}|${rec.l}`;
      if (!seen.has(key)) {
        seen.add(key);
        break;
      }
    }
    records.push(rec);
  }

  // The fixed rows go in beside their own kind.
  for (const [r, n, z, l, b] of FIXED) {
    const rec = makeRecord(r, n, z, l, b);
    const at = records.findIndex((x) => x.r === r && x.b === b);
    const same = records.reduce((last, x, i) => (x.r === r && x.n === n ? i : last), -1);
    records.splice(same >= 0 ? same + 1 : at, 0, rec);
  }

  // Every zone of every realm must be home to something.
  for (const [realm, zones] of Object.entries(ZONES)) {
    const used = new Set(records.filter((x) => x.r === realm).flatMap((x) => x.z.split(', ')));
    for (const zone of Object.keys(zones)) {
      if (!used.has(zone)) throw new Error(`no monster lives in ${realm}'s ${zone}`);
    }
  }
  return records;
}

export function toJsonLines(records) {
  return records.map((rec) => JSON.stringify(rec)).join('\n') + '\n';
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = toJsonLines(generateMonsters());
  if (process.argv.includes('--check')) {
    const current = fs.existsSync(SOURCE) ? fs.readFileSync(SOURCE, 'utf8') : '';
    if (current !== text) {
      console.error(`${path.relative(process.cwd(), SOURCE)} is out of date: run node data/monsters/generate.mjs`);
      process.exit(1);
    }
  } else {
    fs.writeFileSync(SOURCE, text);
    console.log(`wrote ${text.split('\n').length - 1} records to ${path.relative(process.cwd(), SOURCE)}`);
  }
}
