// The dungeon pictures as the page shows them: where the pictures are served,
// how a dungeon is named in the zone list, in which order, and which of its
// monsters the application's filters list. Pure: the page script and the Node
// tests use it. Which dungeons there are and where they stand is the world's
// (data/atlas/world/dungeons.js).
import { realmDungeons } from '../../../../data/atlas/world/index.js';
import { realmMonsters, shownMonsters } from '../../src/contract.js';

// The folder of the dungeon pictures, relative to the Atlas page.
export const PICTURE_DIR = './maps/dungeons/';

// The zone-list option of a dungeon: "Tomb of Mithra (5-15)".
export const optionText = (d) => `${d.name} (${d.levelRange})`;

// The realm's dungeons in the user's collation order of their names.
export function dungeonsByName(realm, collator = new Intl.Collator()) {
  return realmDungeons(realm).sort((a, b) => collator.compare(a.name, b.name));
}

// The dungeon monsters a realm lists under the application's filters, in data
// order, by the application's own filter rule.
export function listedMonsters(monsters, { realm, zone = 'all', search = '', named = true }) {
  return shownMonsters(realmMonsters(monsters, realm), { namedVisible: named, zone, search });
}
