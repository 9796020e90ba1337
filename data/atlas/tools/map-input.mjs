// Prints what the tile painter (orrim_maps) needs as one JSON document: every
// realm's picture size, zone squares with their names and ground, where each
// zone's name goes, the coast, lakes and rivers, the tile rectangles, and the file
// and size of the small picture of the whole realm.
//   node data/atlas/tools/map-input.mjs atlas-maps.json
import fs from 'node:fs';
import { REALM_IDS, REALM_MAPS, ZONE_NAMES, realmOverview, realmTiles, zoneLabelBox } from '../world/index.js';
import { terrainOf } from '../index.mjs';

const realms = REALM_IDS.map((id) => {
  const map = REALM_MAPS[id];
  const { doc } = terrainOf(id);
  return {
    id,
    width: map.width,
    height: map.height,
    zoneSize: map.zoneSize,
    tilePath: map.tilePath,
    zones: Object.entries(map.zones).map(([zoneId, z]) => ({
      id: zoneId, name: ZONE_NAMES[id][zoneId], x: z.x, y: z.y, ground: doc.ground[zoneId], label: zoneLabelBox(map, z),
    })),
    coast: doc.coast,
    lakes: doc.lakes,
    rivers: doc.rivers,
    tiles: realmTiles(map).map(({ file, left, top, width, height }) => ({ file, left, top, width, height })),
    overview: (({ file, width, height }) => ({ file, width, height }))(realmOverview(map)),
  };
});
fs.writeFileSync(process.argv[2], JSON.stringify({ realms }));
