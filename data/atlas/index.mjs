// The Atlas content for Node: terrain descriptions, the land rule and the
// named-monster records, read from the readable files beside this one. Used by
// the build (the application's data module), the generators and the tests.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { REALM_IDS, REALM_MAPS, createTerrain } from './world/index.js';

export const DATA_DIR = path.dirname(fileURLToPath(import.meta.url));
export const TERRAIN_DIR = path.join(DATA_DIR, 'terrain');
export const NAMED_FILE = path.join(DATA_DIR, 'named-monsters.jsonl');
export const POIS_FILE = path.join(DATA_DIR, 'pois.jsonl');
export const ROUTES_FILE = path.join(DATA_DIR, 'horse-routes.json');

// The source lists the named-monster records were compiled from, one per realm.
export const NAMED_SOURCES = ['data/named.txt', 'data/hibernia-named.txt', 'data/midgard-named.txt'];

const terrains = new Map();
export function terrainOf(realmId) {
  if (!terrains.has(realmId)) {
    const doc = JSON.parse(fs.readFileSync(path.join(TERRAIN_DIR, `${realmId}.json`), 'utf8'));
    terrains.set(realmId, { doc, ...createTerrain(REALM_MAPS[realmId], doc) });
  }
  return terrains.get(realmId);
}

// Whether picture pixel (px, py) of the realm is dry land.
export const isLand = (realmId, px, py) => terrainOf(realmId).isLand(px, py);

// One record per non-blank line, in file order.
export function readJsonLines(file) {
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => JSON.parse(line));
}

export const readNamedMonsters = (file = NAMED_FILE) => readJsonLines(file);
// The points of interest, in the order the map groups them.
export const readPois = (file = POIS_FILE) => readJsonLines(file);
// The stable masters' rides, in table order.
export const readHorseRoutes = (file = ROUTES_FILE) => JSON.parse(fs.readFileSync(file, 'utf8'));

// The data set the application is built with.
export function namedDataset(monsters = readNamedMonsters()) {
  const order = new Map(REALM_IDS.map((id, i) => [id, i]));
  const sorted = [...monsters].sort((a, b) => (order.get(a.realm) ?? 9) - (order.get(b.realm) ?? 9));
  return { generatedFrom: NAMED_SOURCES, count: sorted.length, monsters: sorted, skipped: [] };
}

// ---- the dungeons ----

// Floor plans of the dungeon pictures, one file per picture (named like it), and
// the dungeons' named monsters: a JSON array, one record per line, bundled into
// the Atlas page's dungeon script as it stands.
export const DUNGEON_DIR = path.join(DATA_DIR, 'dungeons');
export const DUNGEON_MONSTERS_FILE = path.join(DATA_DIR, 'dungeon-monsters.json');
// The side of a dungeon picture (and of its plan) in pixels.
export const PLAN_SIZE = 883;

export function readDungeonMonsters(file = DUNGEON_MONSTERS_FILE) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

// The dungeon monsters' file text: a JSON array, one record per line.
export const dungeonMonstersText = (records) => `[\n${records.map((r) => JSON.stringify(r)).join(',\n')}\n]\n`;

// The plan of a dungeon of the layout table (by its picture file name).
export function readDungeonPlan(file) {
  return JSON.parse(fs.readFileSync(path.join(DUNGEON_DIR, file.replace(/\.png$/, '.json')), 'utf8'));
}
