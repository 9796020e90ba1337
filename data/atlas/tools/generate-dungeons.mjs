// Writes the floor plans of the fifteen dungeons (data/atlas/dungeons/<file>.json)
// and their named monsters (data/atlas/dungeon-monsters.json). Seeded, so a run
// gives the same files byte for byte; the files are the committed source, and the
// content tests check that this script still writes them, so change the tables
// here and run it again.
//   node data/atlas/tools/generate-dungeons.mjs          rewrite the files
//   node data/atlas/tools/generate-dungeons.mjs --check  exit 1 if any is out of date
//
// A plan is drawn as a picture at build time by host/tools/dungeons; every
// monster stands on open floor of its plan (data/atlas/world/floor.js), except
// the two that the records place beyond the square's right edge.
import fs from 'node:fs';
import path from 'node:path';
import { MAPS, DUNGEON_GRID, monsterId, openFloor, onFloor, inWater } from '../world/index.js';
import { fileURLToPath } from 'node:url';
import { DUNGEON_DIR, DUNGEON_MONSTERS_FILE, PLAN_SIZE, dungeonMonstersText } from '../index.mjs';
import { rng } from '../../tools/rng.mjs';

const S = PLAN_SIZE;
const round1 = (v) => Math.round(v * 10) / 10;
const pt = (x, y) => [round1(x), round1(y)];
const clamp = (v, a, b) => Math.max(a, Math.min(b, v));

// ---- the monsters, by dungeon: [name, level, fixed fields] ----
// Members of one `pack` stand together on the spot the first of them gets; about
// 15 % of each realm's dungeon monsters keep such company.

const MONSTERS = {
  dng_albion_catacombsofcardova: [
    ['Cardova the Entombed', 36], ['Brother Aldric the Unshriven', 31], ['Ossuary Warden', 33], ['Lady Rowena of the Crypt', 29],
    ['Grave Knight Edmund', 34, { pack: 'knights' }], ['Candle-Eater', 27], ['Mother Superior Gwenllian', 35], ['Bonepicker Hollis', 28],
    ['Sir Osric the Hollow', 32, { pack: 'knights' }],
  ],
  dng_albion_keltoifogou: [
    // Meurig lurks in a creep passage that runs on past the plan's right edge.
    ['Meurig', 27, { x: 68520, y: 30120 }], ['Cuneglas the Painted', 24], ['Keltoi Warchanter', 22], ['Old Morcant', 29],
    ['Brannoc the Ravenous', 26], ['Tegid Earthbound', 21], ['Fogou Widow', 25],
  ],
  dng_albion_stonehengebarrows: [
    ['Cunobelin the Barrow King', 55], ['Aelfric Stonewarden', 44], ['Wight of the Heel Stone', 47], ['Dame Elowen the Buried', 38],
    ['Sarsen Crusher', 41, { pack: 'henge' }], ['Gwyn the Grave-Singer', 35], ['Bluestone Shade', 33, { pack: 'henge' }], ['Hollow-Eyed Druid', 49],
    ['Ealdorman Wulfstan', 42], ['Tumulus Hound', 31, { pack: 'henge' }],
  ],
  dng_albion_tepoksmine: [
    ['Whisperer', 35, { x: 41050, y: 56980, resists: { crush: 0, slash: 0, thrust: 0 } }], ['Tepok the Miner King', 33],
    ['Foreman Grudge', 24, { pack: 'crew' }], ['Rockgnawer Pell', 18], ['Blind Tunneler', 21, { pack: 'crew' }], ['Ore-Mother Sable', 29], ['Slagtooth', 16],
  ],
  dng_albion_tombofmithra: [
    ['Pater Lucius', 15], ['Heliodromus Varro', 14], ['Corax the Raven Priest', 12], ['Miles of the Bull', 13],
    ['Leo Flamebearer', 13], ['Nymphus Silvana', 11],
  ],
  dng_hibernia_coruscatingmines: [
    ['Glimmerking Fiachra', 50], ['Prism Wraith', 46, { pack: 'prism' }], ['Luricawn Gemcutter', 34], ['Cathbad the Dazzled', 38], ['Shardback', 42, { pack: 'prism' }],
    ['Scintilla', 31], ['Old Donn of the Deep Seam', 48], ['Radiant Fomor', 44], ['Quartzfang', 36], ["Brigid's Lost Lantern", 40],
    ['Aoife Shardweaver', 33],
  ],
  dng_hibernia_koalinthcaverns: [
    ['Koalinth Tidecaller', 26], ['Muirenn of the Brine', 24], ['Selkie Matriarch', 28, { pack: 'selkies' }], ['Saltscale', 19, { pack: 'selkies' }], ['Drowned Ollamh', 22],
    ['Merrow Chieftain Lir', 27], ['Kelpie of the Deep Pool', 21, { pack: 'selkies' }], ['Barnacle Grogoch', 17], ['Eithne the Sunken', 25],
  ],
  dng_hibernia_muiretomb: [
    ['Muire the Unquiet', 20], ['Keening Bean Sidhe', 17], ['Cairbre Graveward', 15], ['Pallid Brehon', 18],
    ["Tethra's Servant", 13], ['Moldering Fili', 11], ['Sorrowing Niamh', 16],
  ],
  dng_hibernia_spraggonden: [
    ['Spraggon Broodmother', 26, { pack: 'brood' }], ['Gnarlroot', 19], ['Bramble Bocanach', 21], ['Thornback Spraggon', 23, { pack: 'brood' }],
    ['Grizzled Far Darrig', 24], ['Mossbeard Tadhg', 17], ['Sapwitch Dairine', 22], ['Burrow Chief Crom', 25],
  ],
  dng_hibernia_treibhcaillte: [
    ['Chieftain of the Lost Tribe', 40], ['Fethnaid the Forgotten', 36], ['Uaithne Ghostspear', 33], ['Caillte Seer', 38],
    ['Lugaid the Nameless', 31], ['Withered Fennid', 30], ["Scathach's Echo", 39], ['Greyhand Bres', 35], ['Mound-Guardian Ibar', 37],
  ],
  dng_midgard_cursedtomb: [
    ['Dread Lichess', 26, { x: 62390, y: 55570, resists: { crush: -20, slash: 0, thrust: 20 } }], ['Draugr Jarl Hrolf', 25],
    ['Cursed Skald', 19], ['Gravewight Sigrun', 22], ['Haugbui Ketil', 24], ['Runecarver Asgrim', 17], ['Barrow Thrall', 15],
    ['Frostbitten Hersir', 21], ["Hel's Handmaiden", 23],
  ],
  dng_midgard_nisseslair: [
    ['Nisse Grandfather', 18], ['Tomte Trickster', 12], ['Bellows Nisse', 14], ['Porridge Thief Gubbe', 11],
    ['Lanternkeeper Nils', 15], ['Hearthgrump', 16],
  ],
  dng_midgard_spindelhalla: [
    // Danin hangs in the web-choked shaft east of the halls, off the plan.
    ['Danin', 44, { x: 81860, y: 21400 }], ['Spindel Queen Ulvhild', 50], ['Weaver of Spindelhalla', 47],
    ['Silkfang Brood Warden', 43, { pack: 'brood' }], ['Venomspinner', 39, { pack: 'brood' }], ['Husk of Thorgrim', 36], ['Cocooned Jarl', 41], ['Eightfold Watcher', 45],
    ['Widowmaker Sote', 48], ['Spinner Matron', 42, { pack: 'brood' }], ['Skittering Horror', 38, { pack: 'brood' }],
  ],
  dng_midgard_varulvhamn: [
    // The Greyback pack keeps together.
    ['Greyback Packleader', 44, { pack: 'greyback' }], ['Greyback Howler', 37, { pack: 'greyback' }],
    ['Greyback Stalker', 36, { pack: 'greyback' }], ['Varulv Alpha Bjolf', 46], ['Moonstruck Ulfhedin', 42],
    ['Harbourmaster Ingjald', 40], ['Wolfskin Hakon', 38], ['Drowned Longship Captain', 45], ['Howling Thyra', 39],
    ['Bloodmoon Ivar', 43], ['Pier Ghoul Orm', 34], ['Net-Mender Gunnhild', 35], ['Saltfur', 41], ['Ravenous Egil', 40],
    ['Fjord Stalker Ottar', 37], ['Wharf Rat King', 34], ['Halfdan the Turned', 42],
  ],
  dng_midgard_vendocaverns: [['Vendo Bonecrusher', 27], ['Frost Troll Alrek', 30], ['Cave Mother Gunnvor', 22]],
};

// ---- how each dungeon is laid out and drawn ----
// layout: halls (rooms and corridors), caves (chambers and winding passages) or temple.
// style: the painter's palette and floor texture.
const RECIPES = {
  dng_albion_catacombsofcardova: { style: 'catacombs', layout: 'halls', seed: 101, grid: 4, rooms: 12, corridor: 22, niches: true, pillars: 0.5, props: { sarcophagus: 6, bones: 14, brazier: 4 } },
  dng_albion_keltoifogou: { style: 'fogou', layout: 'caves', seed: 202, chambers: 6, spacing: 230, radius: [42, 62], passage: 18, wander: 55, creeps: 5, props: { bones: 6, hearth: 2, stone: 4 } },
  dng_albion_stonehengebarrows: { style: 'barrow', layout: 'caves', seed: 303, chambers: 8, spacing: 190, radius: [50, 78], round: true, passage: 20, wander: 14, henge: true, props: { bones: 10, cist: 5 } },
  dng_albion_tepoksmine: { style: 'mine', layout: 'caves', seed: 404, chambers: 9, spacing: 170, radius: [36, 58], passage: 24, wander: 10, rails: true, timber: true, props: { cart: 3, ore: 10, crate: 5 } },
  dng_albion_tombofmithra: { style: 'temple', layout: 'temple', seed: 505 },
  dng_hibernia_coruscatingmines: { style: 'crystal', layout: 'caves', seed: 606, chambers: 10, spacing: 165, radius: [40, 66], passage: 22, wander: 16, rails: true, timber: true, props: { crystal: 26, cart: 2 } },
  dng_hibernia_koalinthcaverns: { style: 'seacave', layout: 'caves', seed: 707, chambers: 8, spacing: 190, radius: [48, 74], passage: 24, wander: 45, sea: 'left', pools: 3, props: { shells: 10, stalagmite: 8 } },
  dng_hibernia_muiretomb: { style: 'tomb', layout: 'halls', seed: 808, grid: 3, rooms: 8, corridor: 20, pillars: 0.6, symmetric: true, props: { sarcophagus: 7, brazier: 4, bones: 6 } },
  dng_hibernia_spraggonden: { style: 'den', layout: 'caves', seed: 909, chambers: 12, spacing: 145, radius: [30, 50], passage: 16, wander: 40, props: { roots: 14, bones: 8, nest: 4 } },
  dng_hibernia_treibhcaillte: { style: 'ruin', layout: 'halls', seed: 1010, grid: 4, rooms: 11, corridor: 24, pillars: 0.4, broken: true, props: { rubble: 22, roots: 8, stone: 3 } },
  dng_midgard_cursedtomb: { style: 'frosttomb', layout: 'halls', seed: 1111, grid: 4, rooms: 10, corridor: 22, pillars: 0.5, props: { sarcophagus: 6, runestone: 5, bones: 8 } },
  dng_midgard_nisseslair: { style: 'lair', layout: 'caves', seed: 1212, chambers: 6, spacing: 220, radius: [40, 64], passage: 20, wander: 38, props: { hearth: 3, crate: 6, bones: 3 } },
  dng_midgard_spindelhalla: { style: 'spider', layout: 'halls', seed: 1313, grid: 4, rooms: 12, corridor: 22, pillars: 0.7, props: { web: 16, eggs: 8, bones: 10 } },
  dng_midgard_varulvhamn: { style: 'harbour', layout: 'halls', seed: 1414, grid: 4, rooms: 13, corridor: 24, pillars: 0.4, harbour: true, props: { crate: 8, bones: 6, boat: 2, brazier: 3 } },
  dng_midgard_vendocaverns: { style: 'cavern', layout: 'caves', seed: 1515, chambers: 7, spacing: 210, radius: [55, 85], passage: 28, wander: 35, pools: 2, props: { stalagmite: 18, bones: 5 } },
};

// ---- shapes ----

function blob(random, cx, cy, r, squash = 1) {
  const n = 30;
  const p = [random() * 6.3, random() * 6.3, random() * 6.3];
  const a = [0.1 + random() * 0.08, 0.07 + random() * 0.06, 0.04 + random() * 0.04];
  const points = [];
  for (let i = 0; i < n; i++) {
    const t = (i / n) * Math.PI * 2;
    const k = 1 + a[0] * Math.sin(2 * t + p[0]) + a[1] * Math.sin(3 * t + p[1]) + a[2] * Math.sin(5 * t + p[2]) + (random() - 0.5) * 0.05;
    points.push(pt(cx + Math.cos(t) * r * k, cy + Math.sin(t) * r * k * squash));
  }
  return points;
}

// A winding line from a to b: `bends` points pushed sideways by up to `wander` pixels.
function windingLine(random, [ax, ay], [bx, by], wander) {
  const len = Math.hypot(bx - ax, by - ay);
  const bends = Math.max(2, Math.round(len / 40));
  const nx = -(by - ay) / len;
  const ny = (bx - ax) / len;
  const swing = (random() - 0.5) * 2 * wander;
  const p1 = random() * 6.3;
  const points = [pt(ax, ay)];
  for (let i = 1; i < bends; i++) {
    const t = i / bends;
    const off = Math.sin(Math.PI * t) * swing + Math.sin(t * 9 + p1) * wander * 0.15;
    points.push(pt(ax + (bx - ax) * t + nx * off, ay + (by - ay) * t + ny * off));
  }
  points.push(pt(bx, by));
  return points;
}

// Prim's tree over the centres, then `extra` short loops.
function connections(random, centres, extra) {
  const n = centres.length;
  const d = (i, j) => Math.hypot(centres[i][0] - centres[j][0], centres[i][1] - centres[j][1]);
  const inTree = new Set([0]);
  const edges = [];
  while (inTree.size < n) {
    let best = null;
    for (const i of inTree) for (let j = 0; j < n; j++) if (!inTree.has(j) && (!best || d(i, j) < best[2])) best = [i, j, d(i, j)];
    inTree.add(best[1]);
    edges.push([best[0], best[1]]);
  }
  const mean = edges.reduce((s, [i, j]) => s + d(i, j), 0) / Math.max(1, edges.length);
  const has = (i, j) => edges.some(([a, b]) => (a === i && b === j) || (a === j && b === i));
  for (let tries = 0, added = 0; added < extra && tries < 200; tries++) {
    const i = Math.floor(random() * n);
    const j = Math.floor(random() * n);
    if (i !== j && !has(i, j) && d(i, j) < mean * 1.5) edges.push([i, j]), added++;
  }
  return edges;
}

const centreOf = (room) => (room.kind === 'rect' ? [room.x + room.w / 2, room.y + room.h / 2] : room.kind === 'circle' ? [room.x, room.y] : room.centre);

// ---- layouts ----

function hallsLayout(random, r, anchors) {
  const M = 40;
  const cell = (S - 2 * M) / r.grid;
  const cellOf = ([x, y]) => [clamp(Math.floor((x - M) / cell), 0, r.grid - 1), clamp(Math.floor((y - M) / cell), 0, r.grid - 1)];
  const roomIn = (i, j) => {
    let w = 70 + random() * (cell - 100);
    let h = 64 + random() * (cell - 96);
    let x = M + i * cell + 12 + random() * (cell - 24 - w);
    let y = M + j * cell + 12 + random() * (cell - 24 - h);
    const anchor = anchors.find((a) => cellOf(a).join() === `${i},${j}`);
    if (anchor) {
      // The room takes in its fixed monster with 30 pixels of floor to spare.
      w = Math.max(w, 96);
      h = Math.max(h, 84);
      x = clamp(anchor[0] - w / 2, Math.max(14, anchor[0] - w + 30), Math.min(S - 14 - w, anchor[0] - 30));
      y = clamp(anchor[1] - h / 2, Math.max(14, anchor[1] - h + 30), Math.min(S - 14 - h, anchor[1] - 30));
    }
    return { kind: 'rect', x: round1(x), y: round1(y), w: round1(w), h: round1(h) };
  };
  const rooms = [];
  if (r.symmetric) {
    // Laid out about its axis: rooms of the left columns mirrored onto the right,
    // rooms of the middle column centred on the axis.
    const half = [];
    for (let j = 0; j < r.grid; j++) for (let i = 0; i < Math.ceil(r.grid / 2); i++) half.push([i, j]);
    half.sort(() => random() - 0.5);
    for (const [i, j] of half) {
      if (rooms.length >= r.rooms) break;
      const room = roomIn(i, j);
      if (r.grid % 2 && i === (r.grid - 1) / 2) {
        room.x = round1(S / 2 - room.w / 2);
        rooms.push(room);
      } else {
        rooms.push(room, { ...room, x: round1(S - room.x - room.w) });
      }
    }
  } else {
    const cells = [];
    for (let j = 0; j < r.grid; j++) for (let i = 0; i < r.grid; i++) cells.push([i, j]);
    const wanted = new Set(anchors.map((a) => cellOf(a).join()));
    const order = cells.filter((c) => !wanted.has(c.join())).sort(() => random() - 0.5);
    const chosen = [...cells.filter((c) => wanted.has(c.join())), ...order].slice(0, Math.max(r.rooms, wanted.size));
    for (const [i, j] of chosen) rooms.push(roomIn(i, j));
  }
  const passages = [];
  const doors = [];
  const centres = rooms.map(centreOf);
  for (const [a, b] of connections(random, centres, Math.round(rooms.length / 4))) {
    const [ax, ay] = centres[a];
    const [bx, by] = centres[b];
    const across = random() < 0.5;
    const bend = across ? [bx, ay] : [ax, by];
    passages.push({ width: r.corridor, points: [pt(ax, ay), pt(...bend), pt(bx, by)] });
    // Doors where the corridor leaves the first room and enters the second.
    const A = rooms[a];
    const B = rooms[b];
    if (random() < 0.75) {
      if (across && (bx > A.x + A.w || bx < A.x)) doors.push({ x: round1(bx > ax ? A.x + A.w : A.x), y: round1(ay), angle: 0 });
      if (!across && (by > A.y + A.h || by < A.y)) doors.push({ x: round1(ax), y: round1(by > ay ? A.y + A.h : A.y), angle: 90 });
    }
    if (random() < 0.6) {
      if (across && (ay > B.y + B.h || ay < B.y)) doors.push({ x: round1(bx), y: round1(ay > by ? B.y + B.h : B.y), angle: 90 });
      if (!across && (ax > B.x + B.w || ax < B.x)) doors.push({ x: round1(ax > bx ? B.x + B.w : B.x), y: round1(by), angle: 0 });
    }
  }
  const pillars = [];
  for (const room of rooms) {
    if (random() > r.pillars || room.w < 110 || room.h < 100) continue;
    const along = room.w >= room.h;
    const long = along ? room.w : room.h;
    const count = Math.max(2, Math.floor((long - 40) / 42));
    for (const side of [0.27, 0.73]) {
      for (let k = 0; k < count; k++) {
        const t = (k + 0.5) / count;
        const x = along ? room.x + 20 + t * (room.w - 40) : room.x + side * room.w;
        const y = along ? room.y + side * room.h : room.y + 20 + t * (room.h - 40);
        pillars.push({ x: round1(x), y: round1(y), r: 6.5 });
      }
    }
  }
  const extra = [];
  if (r.niches) {
    // Burial niches cut into the corridor walls, where they strike no room.
    for (const p of passages) {
      for (let s = 0; s + 1 < p.points.length; s++) {
        const [ax, ay] = p.points[s];
        const [bx, by] = p.points[s + 1];
        const len = Math.hypot(bx - ax, by - ay);
        for (let d = 26; d < len - 26; d += 30) {
          const x = ax + ((bx - ax) * d) / len;
          const y = ay + ((by - ay) * d) / len;
          const horizontal = Math.abs(by - ay) < 1;
          for (const sign of [-1, 1]) {
            const n = horizontal
              ? { kind: 'rect', x: round1(x - 6), y: round1(sign < 0 ? y - p.width / 2 - 14 : y + p.width / 2 - 1), w: 12, h: 15, niche: true }
              : { kind: 'rect', x: round1(sign < 0 ? x - p.width / 2 - 14 : x + p.width / 2 - 1), y: round1(y - 6), w: 15, h: 12, niche: true };
            const c = [n.x + n.w / 2, n.y + n.h / 2];
            if (n.x < 6 || n.y < 6 || n.x + n.w > S - 6 || n.y + n.h > S - 6) continue;
            if (rooms.some((room) => c[0] > room.x - 10 && c[0] < room.x + room.w + 10 && c[1] > room.y - 10 && c[1] < room.y + room.h + 10)) continue;
            extra.push(n);
          }
        }
      }
    }
  }
  return { rooms: [...rooms, ...extra], passages, doors, pillars, main: rooms };
}

function cavesLayout(random, r, anchors) {
  const M = 70;
  const centres = anchors.map(([x, y]) => [clamp(x, 50, S - 50), clamp(y, 50, S - 50)]);
  for (let tries = 0; centres.length < r.chambers + anchors.length && tries < 5000; tries++) {
    const c = [M + random() * (S - 2 * M), M + random() * (S - 2 * M)];
    if (r.sea === 'left' && c[0] < 190) continue;
    if (centres.every((o) => Math.hypot(o[0] - c[0], o[1] - c[1]) > r.spacing)) centres.push(c);
  }
  const rooms = centres.map(([cx, cy], i) => {
    const anchor = i < anchors.length;
    const rad = anchor ? Math.max(r.radius[0], 46) : r.radius[0] + random() * (r.radius[1] - r.radius[0]);
    // Chambers stay inside the picture; one round a fixed monster keeps its spot well inside.
    const fit = Math.max(34, Math.min(rad, (S - 8 - cx) / 1.2, (cx - 8) / 1.2, (S - 8 - cy) / 1.2, (cy - 8) / 1.2));
    if (r.round) return { kind: 'circle', x: round1(cx), y: round1(cy), r: round1(fit) };
    return { kind: 'cave', centre: pt(cx, cy), points: blob(random, cx, cy, fit, 0.8 + random() * 0.35) };
  });
  const passages = [];
  for (const [a, b] of connections(random, centres, Math.round(centres.length / 3))) {
    passages.push({ width: round1(r.passage + (random() - 0.5) * 6), points: windingLine(random, centres[a], centres[b], r.wander), ...(r.timber ? { timber: true } : {}) });
  }
  // Narrow creeps running off from the chambers into the rock.
  for (let k = 0; k < (r.creeps || 0); k++) {
    const from = centres[Math.floor(random() * centres.length)];
    const a = random() * Math.PI * 2;
    const len = 110 + random() * 90;
    const to = [clamp(from[0] + Math.cos(a) * len, 20, S - 20), clamp(from[1] + Math.sin(a) * len, 20, S - 20)];
    passages.push({ width: 11, points: windingLine(random, from, to, 30) });
  }
  const rails = r.rails ? passages.filter((p) => p.width > 18).slice(0, 6).map((p) => ({ points: p.points })) : [];
  const water = [];
  if (r.sea === 'left') {
    // The sea reaches in from the west: a long inlet along the left edge.
    const points = [pt(0, 0)];
    for (let y = 0; y <= S; y += 30) points.push(pt(120 + Math.sin(y / 70) * 40 + Math.sin(y / 23) * 10, y));
    points.push(pt(0, S));
    water.push({ points, sea: true });
    // A beach between the sea and the caves.
    rooms.push({ kind: 'cave', centre: pt(140, S / 2), points: [pt(60, 20), ...Array.from({ length: 29 }, (_, i) => pt(200 + Math.sin(i * 0.9) * 18, 20 + i * ((S - 40) / 28))), pt(60, S - 20)] });
    const nearest = centres.reduce((best, c) => (c[0] < best[0] ? c : best), centres[0]);
    passages.push({ width: r.passage, points: windingLine(random, [170, nearest[1]], nearest, 20) });
  }
  for (let k = 0; k < (r.pools || 0); k++) {
    const room = rooms[(k * 3 + 1) % centres.length];
    if (room.kind !== 'cave') continue;
    const [cx, cy] = room.centre;
    water.push({ points: blob(random, cx + (random() - 0.5) * 20, cy + (random() - 0.5) * 20, 22 + random() * 12, 0.8) });
    room.pool = true;
  }
  const pillars = [];
  if (r.henge) {
    // The central barrow's ring of standing stones.
    const big = rooms.reduce((best, x) => (x.r > best.r ? x : best), rooms[0]);
    big.r = Math.max(big.r, 74);
    const n = 10;
    for (let k = 0; k < n; k++) {
      const a = (k / n) * Math.PI * 2 + 0.2;
      pillars.push({ x: round1(big.x + Math.cos(a) * big.r * 0.7), y: round1(big.y + Math.sin(a) * big.r * 0.7), r: 7, stone: true });
    }
    big.henge = true;
  }
  return { rooms, passages, doors: [], pillars, rails, water, main: rooms.filter((x) => !x.pool) };
}

// A Mithraeum, laid out about its axis: stairs down into a narthex, the long
// vaulted nave with its benches of pillars, the altar in the apse at the end,
// and chapels and cells to either side.
function templeLayout() {
  const c = S / 2;
  const rect = (x, y, w, h) => ({ kind: 'rect', x: round1(x), y: round1(y), w: round1(w), h: round1(h) });
  const rooms = [
    rect(c - 130, 650, 260, 90), // narthex
    rect(c - 80, 270, 160, 380), // nave
    { kind: 'circle', x: c, y: 230, r: 78 }, // apse
    rect(c - 330, 300, 150, 120), rect(c + 180, 300, 150, 120), // chapels
    rect(c - 320, 520, 130, 110), rect(c + 190, 520, 130, 110), // cells
    rect(c - 330, 90, 140, 110), rect(c + 190, 90, 140, 110), // ossuaries
  ];
  const passages = [
    { width: 34, points: [pt(c, 840), pt(c, 740)] },
    { width: 22, points: [pt(c - 255, 360), pt(c - 80, 360)] }, { width: 22, points: [pt(c + 80, 360), pt(c + 255, 360)] },
    { width: 22, points: [pt(c - 255, 575), pt(c - 130, 575), pt(c - 130, 650)] }, { width: 22, points: [pt(c + 255, 575), pt(c + 130, 575), pt(c + 130, 650)] },
    { width: 20, points: [pt(c - 260, 200), pt(c - 260, 300)] }, { width: 20, points: [pt(c + 260, 200), pt(c + 260, 300)] },
    { width: 20, points: [pt(c - 255, 420), pt(c - 255, 520)] }, { width: 20, points: [pt(c + 255, 420), pt(c + 255, 520)] },
  ];
  const pillars = [];
  for (let k = 0; k < 7; k++) for (const x of [c - 52, c + 52]) pillars.push({ x: round1(x), y: round1(300 + k * 52), r: 7.5 });
  const doors = [
    { x: c - 80, y: 360, angle: 0 }, { x: c + 80, y: 360, angle: 0 }, { x: c, y: 650, angle: 90 },
    { x: c - 260, y: 300, angle: 90 }, { x: c + 260, y: 300, angle: 90 },
  ].map((d) => ({ ...d, x: round1(d.x), y: round1(d.y) }));
  const stairs = [{ x: c, y: 800, w: 34, h: 70, angle: 90 }];
  const props = [
    { kind: 'altar', x: c, y: 205, size: 40, angle: 0 },
    { kind: 'brazier', x: c - 60, y: 190, size: 14, angle: 0 }, { kind: 'brazier', x: c + 60, y: 190, size: 14, angle: 0 },
    { kind: 'brazier', x: c - 110, y: 695, size: 14, angle: 0 }, { kind: 'brazier', x: c + 110, y: 695, size: 14, angle: 0 },
    { kind: 'sarcophagus', x: c - 290, y: 125, size: 34, angle: 0 }, { kind: 'sarcophagus', x: c - 230, y: 125, size: 34, angle: 0 },
    { kind: 'sarcophagus', x: c + 230, y: 125, size: 34, angle: 0 }, { kind: 'sarcophagus', x: c + 290, y: 125, size: 34, angle: 0 },
    { kind: 'bones', x: c - 300, y: 170, size: 14, angle: 30 }, { kind: 'bones', x: c + 300, y: 175, size: 14, angle: 120 },
  ];
  return { rooms, passages, doors, pillars, stairs, props, main: rooms.slice(0, 9) };
}

// ---- furnishing ----

function roomPoint(random, room, inset) {
  if (room.kind === 'rect') return [room.x + inset + random() * Math.max(0, room.w - 2 * inset), room.y + inset + random() * Math.max(0, room.h - 2 * inset)];
  if (room.kind === 'circle') {
    const a = random() * Math.PI * 2;
    const d = Math.sqrt(random()) * Math.max(0, room.r - inset);
    return [room.x + Math.cos(a) * d, room.y + Math.sin(a) * d];
  }
  const [cx, cy] = room.centre;
  const a = random() * Math.PI * 2;
  const d = Math.sqrt(random()) * 40;
  return [cx + Math.cos(a) * d, cy + Math.sin(a) * d];
}

const PROP_SIZE = { sarcophagus: 30, bones: 13, brazier: 14, hearth: 20, stone: 16, cist: 20, cart: 26, ore: 12, crate: 15, crystal: 18, shells: 12, stalagmite: 14, roots: 26, nest: 24, rubble: 18, runestone: 16, web: 40, eggs: 16, boat: 60 };

function furnish(random, plan, r, keepClear) {
  plan.props = plan.props || [];
  plan.stairs = plan.stairs || [];
  const near = (x, y, gap) => keepClear.some(([kx, ky]) => Math.hypot(kx - x, ky - y) < gap);
  if (!plan.stairs.length) {
    // The way in: stairs against the wall of the room nearest the bottom edge; the way on, in the farthest.
    const rooms = plan.main.filter((x) => x.kind === 'rect' || x.kind === 'circle' || x.kind === 'cave');
    const bottom = rooms.reduce((best, x) => (centreOf(x)[1] > centreOf(best)[1] ? x : best), rooms[0]);
    const top = rooms.reduce((best, x) => (centreOf(x)[1] < centreOf(best)[1] ? x : best), rooms[0]);
    for (const [room, down] of [[bottom, true], [top, false]]) {
      const [cx, cy] = centreOf(room);
      const y = room.kind === 'rect' ? (down ? room.y + room.h - 24 : room.y + 24) : cy + (down ? 18 : -18);
      if (!near(cx, y, 40)) plan.stairs.push({ x: round1(cx), y: round1(y), w: 26, h: 40, angle: down ? 90 : 270 });
    }
  }
  for (const [kind, count] of Object.entries(r.props || {})) {
    if (kind === 'boat') continue;
    for (let k = 0, tries = 0; k < count && tries < 400; tries++) {
      const size = PROP_SIZE[kind];
      let x;
      let y;
      let angle = Math.round(random() * 4) * 90;
      if (kind === 'web') {
        // Webs fill the corners of the halls.
        const room = plan.main[Math.floor(random() * plan.main.length)];
        if (room.kind !== 'rect') continue;
        const right = random() < 0.5;
        const low = random() < 0.5;
        x = right ? room.x + room.w - 14 : room.x + 14;
        y = low ? room.y + room.h - 14 : room.y + 14;
        angle = right ? (low ? 180 : 90) : low ? 270 : 0;
      } else if (kind === 'crystal' || kind === 'roots' || kind === 'stalagmite') {
        // Along the chamber walls.
        const room = plan.main[Math.floor(random() * plan.main.length)];
        const [cx, cy] = centreOf(room);
        const a = random() * Math.PI * 2;
        let d = 10;
        while (onFloor(plan, cx + Math.cos(a) * (d + 6), cy + Math.sin(a) * (d + 6)) && d < 200) d += 3;
        x = cx + Math.cos(a) * (d - size * 0.3);
        y = cy + Math.sin(a) * (d - size * 0.3);
        angle = Math.round((a * 180) / Math.PI);
      } else {
        const room = plan.main[Math.floor(random() * plan.main.length)];
        [x, y] = roomPoint(random, room, size * 0.8);
      }
      if (!onFloor(plan, x, y) || near(x, y, size / 2 + 18)) continue;
      if (plan.props.some((p) => Math.hypot(p.x - x, p.y - y) < (p.size + size) / 2)) continue;
      if (plan.pillars.some((p) => Math.hypot(p.x - x, p.y - y) < p.r + size / 2 + 2)) continue;
      plan.props.push({ kind, x: round1(x), y: round1(y), size, angle });
      k++;
    }
  }
}

// Varulvhamn: a fjord runs in from the east edge to a harbour basin with piers;
// the halls stand on either shore, and bridges carry the corridors over the water.
function harbour(random, plan) {
  const points = [];
  for (let x = S; x >= 430; x -= 30) points.push(pt(x, 406 + Math.sin(x / 60) * 10));
  points.push(pt(430, 360), pt(360, 370), pt(330, 440), pt(360, 510), pt(430, 520));
  for (let x = 430; x <= S; x += 30) points.push(pt(x, 474 + Math.sin(x / 55) * 10));
  plan.water = [{ points, sea: true }];
  // Halls keep to their shore: a hall reaching into the fjord is cut back to the quay.
  for (const room of plan.main) {
    if (room.kind !== 'rect' || room.x + room.w < 320 || room.y > 560 || room.y + room.h < 320) continue;
    if (room.y + room.h / 2 < 440) room.h = round1(Math.max(40, 345 - room.y));
    else {
      const bottom = room.y + room.h;
      room.y = round1(Math.min(bottom - 40, 535));
      room.h = round1(bottom - room.y);
    }
  }
  // The quay round the basin and along the fjord.
  plan.rooms.push({ kind: 'cave', centre: pt(600, 440), points: [pt(300, 330), pt(S - 20, 330), pt(S - 20, 550), pt(300, 550), pt(280, 440)] });
  plan.bridges = [];
  for (const p of plan.passages) {
    for (let i = 1; i < p.points.length; i++) {
      if (crossesWater(plan, p.points[i - 1], p.points[i])) plan.bridges.push({ width: p.width + 6, points: [p.points[i - 1], p.points[i]] });
    }
  }
  const props = plan.props || (plan.props = []);
  props.push({ kind: 'boat', x: 560, y: 440, size: 60, angle: 0 }, { kind: 'boat', x: 780, y: 446, size: 60, angle: 6 });
  for (const x of [500, 680, 850]) props.push({ kind: 'pier', x, y: 392, size: 26, angle: 90 }, { kind: 'pier', x: x - 24, y: 488, size: 26, angle: 270 });
}

// A passage from the nearest room out through the east edge of the plan, to a
// monster the records place beyond it.
function eastwardExit(plan, y, width) {
  const room = plan.main.reduce((best, x) => {
    const [bx, by] = centreOf(best);
    const [cx, cy] = centreOf(x);
    return Math.hypot(S - cx, y - cy) < Math.hypot(S - bx, y - by) ? x : best;
  }, plan.main[0]);
  const [cx, cy] = centreOf(room);
  plan.passages.push({ width, points: [pt(cx, cy), pt(cx + (S - cx) * 0.4, y), pt(S + 12, y)] });
}

function crossesWater(plan, [ax, ay], [bx, by]) {
  for (let t = 0; t <= 1; t += 0.05) {
    const x = ax + (bx - ax) * t;
    const y = ay + (by - ay) * t;
    if (inWater(plan, x, y)) return true;
  }
  return false;
}

// ---- monsters ----

const toGrid = (px) => Math.round((px / S) * DUNGEON_GRID);
const toPicture = (v) => (v / DUNGEON_GRID) * S;
const RESISTS = [-25, -20, -15, -10, -5, 0, 0, 0, 5, 10, 15, 20, 25, 30];

function placeMonsters(random, plan, d, list) {
  const spots = [];
  const placed = [];
  const taken = (x, y) => spots.some(([sx, sy]) => Math.hypot(sx - x, sy - y) < 26);
  const packs = new Map();
  let k = 0;
  for (const [name, level, fixed = {}] of list) {
    let x;
    let y;
    if (fixed.x !== undefined) {
      [x, y] = [fixed.x, fixed.y];
      spots.push([toPicture(x), toPicture(y)]);
    } else if (fixed.pack && packs.has(fixed.pack)) {
      [x, y] = packs.get(fixed.pack);
    } else {
      for (let tries = 0; ; tries++) {
        if (tries > 5000) throw new Error(`no room for ${name} in ${d.name}`);
        const room = plan.main[(k + tries) % plan.main.length];
        const [px, py] = roomPoint(random, room, 14);
        if (!openFloor(plan, px, py, 9) || taken(px, py)) continue;
        [x, y] = [toGrid(px), toGrid(py)];
        if (!openFloor(plan, toPicture(x), toPicture(y), 9)) continue;
        spots.push([px, py]);
        break;
      }
      if (fixed.pack) packs.set(fixed.pack, [x, y]);
      k++;
    }
    const resists = fixed.resists ?? { crush: RESISTS[Math.floor(random() * RESISTS.length)], slash: RESISTS[Math.floor(random() * RESISTS.length)], thrust: RESISTS[Math.floor(random() * RESISTS.length)] };
    const m = { id: '', realm: d.realm, dungeonId: d.id, zone: d.name, name, level: String(level), resists, x, y };
    m.id = monsterId(m);
    placed.push(m);
  }
  return placed;
}

// One shape per line, so that a plan reads (and diffs) as a list.
function planText(plan) {
  const keys = Object.keys(plan);
  const lines = keys.map((k, i) => {
    const v = plan[k];
    const comma = i < keys.length - 1 ? ',' : '';
    if (!Array.isArray(v) || v.length === 0) return `  ${JSON.stringify(k)}: ${JSON.stringify(v)}${comma}`;
    return `  ${JSON.stringify(k)}: [\n${v.map((e) => `    ${JSON.stringify(e)}`).join(',\n')}\n  ]${comma}`;
  });
  return `{\n${lines.join('\n')}\n}\n`;
}

// ---- main ----

const anchorsOf = (d) => MONSTERS[d.id].filter(([, , f]) => f && f.x !== undefined && f.x <= DUNGEON_GRID).map(([, , f]) => [toPicture(f.x), toPicture(f.y)]);

// Every file this script writes, as path → text.
export function generateDungeons() {
  const files = new Map();
  const monsters = [];
  for (const d of MAPS) {
    const r = RECIPES[d.id];
    const random = rng(r.seed);
    const anchors = anchorsOf(d);
    let plan;
    if (r.layout === 'halls') plan = hallsLayout(random, r, anchors);
    else if (r.layout === 'caves') plan = cavesLayout(random, r, anchors);
    else plan = templeLayout();
    plan.water = plan.water || [];
    plan.rails = plan.rails || [];
    if (r.harbour) harbour(random, plan);
    for (const [, , f] of MONSTERS[d.id]) if (f && f.x > DUNGEON_GRID) eastwardExit(plan, toPicture(f.y), r.layout === 'caves' ? 12 : r.corridor);
    furnish(random, plan, r, anchors);
    for (const [x, y] of anchors) if (!openFloor(plan, x, y, 9)) throw new Error(`${d.name}: the fixed spot ${x}, ${y} is not open floor`);
    monsters.push(...placeMonsters(random, plan, d, MONSTERS[d.id]));
    const { main, ...shapes } = plan;
    const out = {
      id: d.id, name: d.name, style: r.style, size: S, seed: r.seed,
      rooms: shapes.rooms.map(({ centre, ...room }) => room),
      passages: shapes.passages, water: shapes.water, bridges: shapes.bridges || [], rails: shapes.rails, doors: shapes.doors,
      stairs: shapes.stairs, pillars: shapes.pillars, props: shapes.props,
    };
    files.set(path.join(DUNGEON_DIR, d.file.replace(/\.png$/, '.json')), planText(out));
  }
  files.set(DUNGEON_MONSTERS_FILE, dungeonMonstersText(monsters));
  return files;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const files = generateDungeons();
  if (process.argv.includes('--check')) {
    const stale = [...files].filter(([file, text]) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '') !== text);
    for (const [file] of stale) console.error(`${path.relative(process.cwd(), file)} is out of date: run node data/atlas/tools/generate-dungeons.mjs`);
    if (stale.length) process.exit(1);
  } else {
    fs.mkdirSync(DUNGEON_DIR, { recursive: true });
    for (const [file, text] of files) fs.writeFileSync(file, text);
    console.log(`${MAPS.length} dungeon plans written to ${path.relative(process.cwd(), DUNGEON_DIR)}, the monsters to ${path.relative(process.cwd(), DUNGEON_MONSTERS_FILE)}`);
  }
}
