// Writes data/atlas/terrain/<realm>.json: the ground of every zone, the coast
// parameters, lakes and rivers. Seeded, so a run gives the same files; the files
// themselves are the source of truth and may be edited by hand.
//   node data/atlas/tools/generate-terrain.mjs
import fs from 'node:fs';
import path from 'node:path';
import { REALM_MAPS, createTerrain, fractalNoise, zoneLabelBox } from '../world/index.js';
import { TERRAIN_DIR } from '../index.mjs';
import { rng } from '../../tools/rng.mjs';


const GROUND = {
  albion: {
    z000: 'hills', z001: 'plains', z002: 'mountains', z003: 'mountains', z004: 'moor', z006: 'heath', z007: 'lakeland',
    z008: 'forest', z009: 'marsh', z010: 'moor', z011: 'forest', z012: 'snow', z014: 'mountains', z015: 'hills',
  },
  hibernia: {
    z214: 'plains', z211: 'mountains', z212: 'forest', z210: 'mountains', z203: 'heath', z207: 'hills', z200: 'lakeland',
    z201: 'mountains', z202: 'marsh', z204: 'lakeland', z216: 'hills', z205: 'marsh', z206: 'forest', z208: 'darkforest',
  },
  midgard: {
    z100: 'plains', z101: 'forest', z102: 'forest', z103: 'hills', z104: 'volcanic', z105: 'darkforest', z106: 'mountains',
    z107: 'marsh', z108: 'snow', z111: 'snow', z112: 'forest', z113: 'snow', z115: 'mountains', z116: 'heath',
  },
};

// Named waters (their names are written on the map), by zone: [name, share of the zone square as radius].
const NAMED_LAKES = {
  albion: { z007: ['Llyn Barfog', 0.2], z009: ['Avalon Mere', 0.13], z010: ['Drowned Pool of Lyonesse', 0.1] },
  hibernia: { z200: ['Lough Derg', 0.24], z204: ['Lough Gur', 0.19], z205: ['Cullen Pool', 0.09] },
  midgard: { z107: ['Lake Vanern', 0.2], z100: ['Mularn Tarn', 0.08] },
};

// Rivers run from the first zone's lake (or centre) towards the sea.
const RIVERS = {
  albion: [['Afon Barfog', 'z007', 16], ['Brue', 'z009', 14], ['Avon', 'z001', 14]],
  hibernia: [['Shannon', 'z200', 22], ['Maigue', 'z204', 14], ['Boyne', 'z212', 14]],
  midgard: [['Gota', 'z107', 9], ['Mularn Beck', 'z100', 7]],
};

const COAST = {
  albion: { seed: 11, margin: 170, swing: 100, scale: 520 },
  hibernia: { seed: 23, margin: 170, swing: 100, scale: 520 },
  midgard: { seed: 37, margin: 85, swing: 50, scale: 260 },
};

function blob(cx, cy, r, random) {
  const n = 56;
  const phase = random() * 100;
  const points = [];
  for (let i = 0; i < n; i++) {
    const a = (i / n) * Math.PI * 2;
    const wobble = 1 + 0.28 * (fractalNoise(Math.cos(a) * 1.6 + phase, Math.sin(a) * 1.6 + phase, 5) * 2 - 1);
    points.push([Math.round(cx + Math.cos(a) * r * wobble * 1.15), Math.round(cy + Math.sin(a) * r * wobble * 0.9)]);
  }
  return points;
}

const overlapsBox = (points, b, pad) =>
  points.some(([x, y]) => x >= b.x - pad && x <= b.x + b.width + pad && y >= b.y - pad && y <= b.y + b.height + pad);

function makeRealm(realmId) {
  const map = REALM_MAPS[realmId];
  const s = map.zoneSize;
  const random = rng([...realmId].reduce((a, c) => a * 31 + c.charCodeAt(0), 7));
  const labelBoxes = Object.values(map.zones).map((z) => zoneLabelBox(map, z));
  const lakes = [];
  const clearOfLabels = (points, pad) => !labelBoxes.some((b) => overlapsBox(points, b, pad));

  // A lake that keeps clear of its square's edges and of every zone name.
  const placeLake = (zoneId, name, share, required = true) => {
    const z = map.zones[zoneId];
    const r = s * share;
    for (let attempt = 0; attempt < 200; attempt++) {
      const cx = z.x + s * 0.15 + r * 1.2 + random() * (s * 0.7 - r * 2.4);
      const cy = z.y + s * 0.15 + r * 1.2 + random() * (s * 0.7 - r * 2.4);
      const points = blob(cx, cy, r, random);
      const inside = points.every(([x, y]) => x > z.x + s * 0.06 && y > z.y + s * 0.06 && x < z.x + s * 0.94 && y < z.y + s * 0.94);
      const apart = lakes.every((l) => Math.hypot(l.cx - cx, l.cy - cy) > l.r + r + s * 0.08);
      if (inside && apart && clearOfLabels(points, s * 0.03)) {
        lakes.push({ name, zone: zoneId, cx, cy, r, points });
        return;
      }
    }
    if (required) throw new Error(`no room for a lake in ${realmId} ${zoneId}`);
  };

  for (const [zoneId, [name, share]] of Object.entries(NAMED_LAKES[realmId])) placeLake(zoneId, name, share);
  for (const zoneId of Object.keys(map.zones)) {
    const ground = GROUND[realmId][zoneId];
    const count = ground === 'marsh' ? 4 : ground === 'lakeland' ? 1 : random() < 0.45 ? 1 : 0;
    for (let i = 0; i < count; i++) {
      placeLake(zoneId, '', (ground === 'marsh' ? 0.035 : 0.045) + random() * 0.03, false);
    }
  }

  const coast = COAST[realmId];
  const land = createTerrain(map, { coast, lakes: [], rivers: [] });
  const rivers = [];
  for (const [name, zoneId, width] of RIVERS[realmId]) {
    const z = map.zones[zoneId];
    const lake = lakes.find((l) => l.zone === zoneId);
    const start = lake ? [lake.cx, lake.cy] : [z.x + s / 2, z.y + s / 2];
    // Head for the nearest open sea among 32 directions.
    let best = null;
    for (let k = 0; k < 32; k++) {
      const a = (k / 32) * Math.PI * 2;
      for (let d = 0; d < 6000; d += 16) {
        const x = start[0] + Math.cos(a) * d;
        const y = start[1] + Math.sin(a) * d;
        if (x < 0 || y < 0 || x >= map.width || y >= map.height) break;
        if (!land.isLand(x, y)) {
          if (!best || d < best.d) best = { a, d };
          break;
        }
      }
    }
    if (!best) throw new Error(`no way to the sea for ${name}`);
    let done = null;
    for (let attempt = 0; attempt < 60 && !done; attempt++) {
      const points = [start.map(Math.round)];
      let [x, y] = start;
      let heading = best.a;
      const phase = random() * 1000;
      const step = s * 0.014;
      for (let i = 0; i < 2000; i++) {
        const bend = (fractalNoise(i * 0.045 + phase, phase, 9) * 2 - 1) * 1.3;
        const a = best.a + bend * 0.9;
        heading = heading * 0.7 + a * 0.3;
        x += Math.cos(heading) * step;
        y += Math.sin(heading) * step;
        if (i % 3 === 0) points.push([Math.round(x), Math.round(y)]);
        if (!land.isLand(x, y) && land.squareDistance(x, y) > s * 0.05) break;
      }
      points.push([Math.round(x), Math.round(y)]);
      if (clearOfLabels(points, width + s * 0.02)) done = points;
    }
    if (!done) throw new Error(`${name} keeps crossing a zone name`);
    rivers.push({ name, width, points: done });
  }

  return {
    realm: realmId,
    coast,
    ground: GROUND[realmId],
    lakes: lakes.map(({ name, zone, points }) => ({ name, zone, points })),
    rivers,
  };
}

// One lake or river per line keeps the files readable and their diffs small.
function format(doc) {
  const lines = ['{'];
  lines.push(`  "realm": ${JSON.stringify(doc.realm)},`);
  lines.push(`  "coast": ${JSON.stringify(doc.coast)},`);
  lines.push(`  "ground": ${JSON.stringify(doc.ground)},`);
  lines.push('  "lakes": [');
  lines.push(doc.lakes.map((l) => `    ${JSON.stringify(l)}`).join(',\n'));
  lines.push('  ],');
  lines.push('  "rivers": [');
  lines.push(doc.rivers.map((r) => `    ${JSON.stringify(r)}`).join(',\n'));
  lines.push('  ]');
  lines.push('}');
  return lines.join('\n') + '\n';
}

fs.mkdirSync(TERRAIN_DIR, { recursive: true });
for (const realmId of Object.keys(REALM_MAPS)) {
  const doc = makeRealm(realmId);
  fs.writeFileSync(path.join(TERRAIN_DIR, `${realmId}.json`), format(doc));
  console.log(`${realmId}: ${doc.lakes.length} lakes, ${doc.rivers.length} rivers`);
}
