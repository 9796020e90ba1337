// Where a dungeon plan (data/atlas/dungeons/<id>.json) has walkable floor. The
// picture painter (host/tools/dungeons) fills exactly these shapes as floor:
//   - rooms: rectangles {x, y, w, h}, circles {x, y, r} and caves (polygons, even-odd rule);
//   - passages: polylines of a given width (round ends and joins);
//   - water (pools, channels): polygons painted over the floor, not walkable.
// Coordinates are picture pixels of the square plan, y downward.
import { insidePolygon, segmentDistance2 } from './shapes.js';

export function inRoom(room, px, py) {
  switch (room.kind) {
    case 'rect':
      return px >= room.x && px <= room.x + room.w && py >= room.y && py <= room.y + room.h;
    case 'circle':
      return Math.hypot(px - room.x, py - room.y) <= room.r;
    case 'cave':
      return insidePolygon(room.points, px, py);
    default:
      return false;
  }
}

export function inPassage(passage, px, py) {
  const p = passage.points;
  const half = passage.width / 2;
  for (let i = 0; i + 1 < p.length; i++) if (segmentDistance2(px, py, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]) <= half * half) return true;
  return p.length === 1 && Math.hypot(px - p[0][0], py - p[0][1]) <= passage.width / 2;
}

export const inWater = (plan, px, py) => (plan.water || []).some((w) => insidePolygon(w.points, px, py));

// Floor that can be stood on: inside a room or a passage, and not in water.
export function onFloor(plan, px, py) {
  if (inWater(plan, px, py)) return false;
  return plan.rooms.some((r) => inRoom(r, px, py)) || plan.passages.some((p) => inPassage(p, px, py));
}

// The things drawn on the floor that a marker should not hide: pillars, stairs and props.
export function obstacles(plan) {
  return [
    ...(plan.pillars || []).map((p) => ({ x: p.x, y: p.y, r: p.r })),
    ...(plan.stairs || []).map((s) => ({ x: s.x, y: s.y, r: Math.hypot(s.w, s.h) / 2 })),
    ...(plan.props || []).map((p) => ({ x: p.x, y: p.y, r: p.size / 2 })),
  ];
}

// Floor with `margin` pixels of floor all round, clear of water and of everything drawn on it.
export function openFloor(plan, px, py, margin) {
  for (let i = 0; i < 8; i++) {
    const a = (i / 8) * Math.PI * 2;
    if (!onFloor(plan, px + Math.cos(a) * margin, py + Math.sin(a) * margin)) return false;
  }
  if (!onFloor(plan, px, py)) return false;
  return obstacles(plan).every((o) => Math.hypot(px - o.x, py - o.y) > o.r + margin * 0.6);
}
