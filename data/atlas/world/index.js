// The Atlas world model: realms, zones and their names, the tile rule, map-space
// transforms, zone label boxes, the land and water rule, the dungeons with their
// squares and positions, and the dungeon floor rule. It imports nothing from
// outside this folder, so the pages, the generators and the painters' input can
// all build on it.
export * from './realms.js';
export * from './shapes.js';
export * from './terrain.js';
export * from './labels.js';
export * from './dungeons.js';
export * from './floor.js';
