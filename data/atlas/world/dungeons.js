// The dungeons of each realm: which they are, and where their pictures stand on
// the realm's map (a row of squares below the realm picture). Pure data and
// arithmetic, shared by the pages, the dungeon generator, the dungeon painter's
// input and the tests.
import { REALM_MAPS } from './realms.js';

// Per realm: the realm picture's size, the side of a dungeon square, the space
// between squares and between the realm picture's bottom edge and the row.
const strip = (realm, size, gap, topGap) => ({ width: REALM_MAPS[realm].width, height: REALM_MAPS[realm].height, size, gap, topGap });
export const REALMS = Object.freeze({
  albion: strip('albion', 896, 64, 180),
  hibernia: strip('hibernia', 896, 32, 180),
  midgard: strip('midgard', 432, 36, 100),
});

const dungeon = (realm, name, levelRange, slug, x0, y0, size) => Object.freeze({
  realm, name, levelRange, id: `dng_${realm}_${slug}`, file: `${realm}_${slug}.png`, x0, y0, size,
});

// Every realm's five dungeons in name order; x0, y0 is the square's top-left
// corner in realm-picture pixels (y downward).
export const MAPS = Object.freeze([
  dungeon('albion', 'Catacombs of Cardova', '26-36', 'catacombsofcardova', 672, 7728, 896),
  dungeon('albion', 'Keltoi Fogou', '20-30', 'keltoifogou', 1632, 7728, 896),
  dungeon('albion', 'Stonehenge Barrows', '30-50', 'stonehengebarrows', 2592, 7728, 896),
  dungeon('albion', "Tepok's Mine", '15-35', 'tepoksmine', 3552, 7728, 896),
  dungeon('albion', 'Tomb of Mithra', '5-15', 'tombofmithra', 4512, 7728, 896),
  dungeon('hibernia', 'Coruscating Mines', '30-50', 'coruscatingmines', 0, 7860, 896),
  dungeon('hibernia', 'Koalinth Caverns', '17-28', 'koalinthcaverns', 928, 7860, 896),
  dungeon('hibernia', 'Muire Tomb', '10-20', 'muiretomb', 1856, 7860, 896),
  dungeon('hibernia', 'Spraggon Den', '17-26', 'spraggonden', 2784, 7860, 896),
  dungeon('hibernia', 'Treibh Caillte', '30-40', 'treibhcaillte', 3712, 7860, 896),
  dungeon('midgard', 'Cursed Tomb', '15-25', 'cursedtomb', 0, 3682, 432),
  dungeon('midgard', "Nisse's Lair", '8-18', 'nisseslair', 468, 3682, 432),
  dungeon('midgard', 'Spindelhalla', '35-50', 'spindelhalla', 936, 3682, 432),
  dungeon('midgard', 'Varulvhamn', '34-46', 'varulvhamn', 1404, 3682, 432),
  dungeon('midgard', 'Vendo Caverns', '18-30', 'vendocaverns', 1872, 3682, 432),
]);

// Positions inside a dungeon square run from 0 to this value across it.
export const DUNGEON_GRID = 65535;

export const realmDungeons = (realm) => MAPS.filter((d) => d.realm === realm);

// Names compared by their lower-case letters and digits: "Tepok's Mine" is "tepoksmine".
export const nameKey = (name) => String(name ?? '').toLowerCase().replace(/[^\p{L}\p{N}]+/gu, '');

// The dungeon of `realm` called `name`, or null.
export function findDungeon(name, realm) {
  const key = nameKey(name);
  if (!key) return null;
  return MAPS.find((d) => d.realm === realm && nameKey(d.name) === key) || null;
}

// The dungeon's square as a map rectangle [[south, west], [north, east]].
export function dungeonBounds(d) {
  const { height } = REALMS[d.realm];
  return [[height - (d.y0 + d.size), d.x0], [height - d.y0, d.x0 + d.size]];
}

// A position inside the dungeon square (0..65535, y downward) on the map; not
// clamped, so values past the grid lie outside the square.
export function dungeonLatLng(d, x, y) {
  const { height } = REALMS[d.realm];
  return [height - (d.y0 + (y / DUNGEON_GRID) * d.size), d.x0 + (x / DUNGEON_GRID) * d.size];
}

// How far the realm's map may be dragged: the realm picture and its row of
// dungeons with 90 units to spare below and at the sides, nothing above.
export function extendedBounds(realm) {
  const r = REALMS[realm];
  const list = realmDungeons(realm);
  const lowest = Math.min(0, ...list.map((d) => r.height - (d.y0 + d.size)));
  const left = Math.min(0, ...list.map((d) => d.x0));
  const right = Math.max(r.width, ...list.map((d) => d.x0 + d.size));
  return [[lowest - 90, left - 90], [r.height, right + 90]];
}

// The monster id: "dungeon-albion-tepoksmine-whisperer-41050-56980".
export const slug = (text) => String(text).toLowerCase().replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-+|-+$/g, '');
export function monsterId(m) {
  const d = MAPS.find((x) => x.id === m.dungeonId);
  const place = d ? d.id.slice(`dng_${d.realm}_`.length) : '';
  return `dungeon-${m.realm}-${place}-${slug(m.name)}-${m.x}-${m.y}`;
}
