// Where a realm picture is land and where it is water, from the realm table and
// the realm's terrain description (data/atlas/terrain/<realm>.json).
//
// The rule, shared with the tile painter (host/tools/maps), is:
//   - every zone square is land, except for the listed lakes and rivers;
//   - outside the squares, land reaches out from the nearest square by a margin
//     that wanders with a smooth noise (the coastline); beyond it lies the sea;
//   - lakes are polygons (even-odd rule), rivers are polylines of a given width.
// The noise is integer-hash value noise so that both sides compute the same
// numbers; the painter draws the water with anti-aliased edges, so the two
// agree everywhere but within a pixel or two of a shore.
import { insidePolygon, segmentDistance2 } from './shapes.js';

const U32 = 4294967296;

// A 32-bit hash of a lattice point, as a number in [0, 1).
export function latticeValue(ix, iy, seed) {
  let h = (Math.imul(ix, 374761393) + Math.imul(iy, 668265263) + Math.imul(seed, -2048144777)) | 0;
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  h ^= h >>> 16;
  return (h >>> 0) / U32;
}

function valueNoise(x, y, seed) {
  const ix = Math.floor(x);
  const iy = Math.floor(y);
  const fx = x - ix;
  const fy = y - iy;
  const sx = fx * fx * (3 - 2 * fx);
  const sy = fy * fy * (3 - 2 * fy);
  const a = latticeValue(ix, iy, seed);
  const b = latticeValue(ix + 1, iy, seed);
  const c = latticeValue(ix, iy + 1, seed);
  const d = latticeValue(ix + 1, iy + 1, seed);
  const top = a + (b - a) * sx;
  const bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}

// Three octaves of value noise, in [0, 1).
export function fractalNoise(x, y, seed) {
  return (valueNoise(x, y, seed) * 4 + valueNoise(x * 2, y * 2, seed + 1) * 2 + valueNoise(x * 4, y * 4, seed + 2)) / 7;
}

// How far land reaches beyond the zone squares at picture pixel (px, py).
export function coastMargin(coast, px, py) {
  return coast.margin + coast.swing * (fractalNoise(px / coast.scale, py / coast.scale, coast.seed) * 2 - 1);
}

const boxOf = (points, pad) => {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const [x, y] of points) {
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  return [x0 - pad, y0 - pad, x1 + pad, y1 + pad];
};
const inBox = (b, x, y) => x >= b[0] && y >= b[1] && x <= b[2] && y <= b[3];

// The land and water rule of one realm: `map` is its REALM_MAPS entry, `terrain`
// its terrain description.
export function createTerrain(map, terrain) {
  const size = map.zoneSize;
  const squares = Object.entries(map.zones).map(([id, z]) => ({ id, x: z.x, y: z.y }));
  const lakes = (terrain.lakes || []).map((l) => ({ points: l.points, box: boxOf(l.points, 0) }));
  const rivers = (terrain.rivers || []).map((r) => ({ points: r.points, half: r.width / 2, box: boxOf(r.points, r.width) }));

  // The id of the first zone square holding the pixel, or null.
  const zoneAt = (px, py) => {
    for (const s of squares) if (px >= s.x && px < s.x + size && py >= s.y && py < s.y + size) return s.id;
    return null;
  };
  const squareDistance = (px, py) => {
    let best = Infinity;
    for (const s of squares) {
      const dx = Math.max(s.x - px, 0, px - (s.x + size));
      const dy = Math.max(s.y - py, 0, py - (s.y + size));
      best = Math.min(best, Math.sqrt(dx * dx + dy * dy));
    }
    return best;
  };
  const inWater = (px, py) => {
    for (const l of lakes) if (inBox(l.box, px, py) && insidePolygon(l.points, px, py)) return true;
    for (const r of rivers) {
      if (!inBox(r.box, px, py)) continue;
      const h2 = r.half * r.half;
      for (let i = 1; i < r.points.length; i++) {
        const [ax, ay] = r.points[i - 1];
        const [bx, by] = r.points[i];
        if (segmentDistance2(px, py, ax, ay, bx, by) <= h2) return true;
      }
    }
    return false;
  };
  const inCoast = (px, py) => zoneAt(px, py) !== null || squareDistance(px, py) < coastMargin(terrain.coast, px, py);
  const isLand = (px, py) => px >= 0 && py >= 0 && px < map.width && py < map.height && inCoast(px, py) && !inWater(px, py);
  return { zoneAt, squareDistance, inWater, isLand };
}
