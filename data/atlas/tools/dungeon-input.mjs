// Prints what the dungeon painter (orrim_dungeons) needs as one JSON document:
// every dungeon's picture file and its floor plan.
//   node data/atlas/tools/dungeon-input.mjs atlas-dungeons.json
import fs from 'node:fs';
import { MAPS } from '../world/index.js';
import { readDungeonPlan } from '../index.mjs';

const dungeons = MAPS.map((d) => ({ file: d.file, ...readDungeonPlan(d.file) }));
fs.writeFileSync(process.argv[2], JSON.stringify({ dungeons }));
