// player.js: the player's own map (pointer readout, go to a spot, links, pins
// and notes, hunting checklists, respawn timers, export and import).
import NAMED from '../../../../data/atlas/named-monsters.jsonl';
import DUNGEON_MONSTERS from '../../../../data/atlas/dungeon-monsters.json';
import { startPlayer } from './app.js';

// Only what the checklists and the goto need of each monster.
const pick = (m) => ({ realm: m.realm, name: String(m.name), zone: m.zone, zoneId: m.zoneId || null });
startPlayer({ monsters: [...NAMED, ...DUNGEON_MONSTERS].map(pick) });
