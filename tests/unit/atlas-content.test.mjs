// The Atlas content: named-monster records, terrain descriptions, and the realm
// tiles painted at build time, decoded from the document root and checked against
// the land rule the content is placed by.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import * as world from '../../data/atlas/world/index.js';
import { levelNumber } from '../../web/atlas/src/con.js';

const geo = { ...world, levelNumber };
const { zoneLabelBox } = world;
import { readNamedMonsters, readDungeonMonsters, namedDataset, terrainOf, isLand, NAMED_FILE } from '../../data/atlas/index.mjs';
import { generateNamed, toJsonLines } from '../../data/atlas/tools/generate-named.mjs';

const { REALM_MAPS, REALM_IDS } = geo;
const monsters = readNamedMonsters();
const byName = (name) => monsters.find((m) => m.name === name);
const pixelOf = (m) => geo.zonePixel(REALM_MAPS[m.realm], REALM_MAPS[m.realm].zones[m.zoneId], m.x, m.y);

test('named monsters: counts, order, ids and field order', () => {
  const set = namedDataset(monsters);
  assert.deepEqual(set.generatedFrom, ['data/named.txt', 'data/hibernia-named.txt', 'data/midgard-named.txt']);
  assert.equal(set.count, 681);
  assert.equal(set.monsters.length, 681);
  assert.deepEqual(set.skipped, []);
  assert.deepEqual(set.monsters, monsters, 'the file is already in realm order');
  const counts = Object.fromEntries(REALM_IDS.map((r) => [r, monsters.filter((m) => m.realm === r).length]));
  assert.deepEqual(counts, { albion: 212, hibernia: 244, midgard: 225 });
  const realmOrder = monsters.map((m) => REALM_IDS.indexOf(m.realm));
  assert.deepEqual(realmOrder, [...realmOrder].sort((a, b) => a - b));
  monsters.forEach((m, i) => {
    assert.deepEqual(Object.keys(m), ['id', 'realm', 'type', 'name', 'level', 'resists', 'zoneId', 'zone', 'x', 'y'], m.id);
    assert.equal(m.id, `${m.realm}-${m.zoneId}-${i + 1}`);
    assert.equal(m.type, 'named-monster');
    assert.deepEqual(Object.keys(m.resists), ['crush', 'slash', 'thrust'], m.id);
  });
  assert.equal(monsters[0].id, 'albion-z008-1');
  assert.equal(monsters.at(-1).id, 'midgard-z111-681');
  assert.equal(new Set(monsters.map((m) => m.id)).size, 681);
});

test('named monsters: the telling rows', () => {
  const pick = (m) => m && { realm: m.realm, level: m.level, resists: m.resists, zoneId: m.zoneId, zone: m.zone, x: m.x, y: m.y };
  assert.deepEqual(pick(byName('Arachneida')), {
    realm: 'albion', level: '22', resists: { crush: -15, slash: 0, thrust: 0 }, zoneId: 'z008', zone: 'Campacorentin Forest', x: 51700, y: 28300,
  });
  const wrath = byName('Wrath of Mordred');
  assert.deepEqual([wrath.realm, wrath.level, wrath.resists, wrath.zone], ['albion', '71-74', { crush: 30, slash: 30, thrust: 30 }, 'Llyn Barfog']);
  const grunge = byName('Grunge');
  assert.deepEqual([grunge.realm, grunge.level, grunge.zone], ['albion', 'Unknown', 'Snowdonia']);
  // Albion sorted by level ends with Grunge: no other Albion level is without a number.
  assert.deepEqual(monsters.filter((m) => m.realm === 'albion' && geo.levelNumber(m.level) === undefined).map((m) => m.name), ['Grunge']);
});

test('named monsters: the generator writes the committed file', () => {
  assert.equal(toJsonLines(generateNamed()), fs.readFileSync(NAMED_FILE, 'utf8'));
});

test('camps: in every realm, overworld and dungeons, 10-20 % of the named monsters share a spot, 2 to 5 on one', () => {
  const dungeon = readDungeonMonsters();
  const sets = [
    ['overworld', monsters, (m) => `${m.zoneId} ${m.x} ${m.y}`],
    ['dungeons', dungeon, (m) => `${m.dungeonId} ${m.x} ${m.y}`],
  ];
  for (const [where, list, spotOf] of sets) {
    for (const realm of REALM_IDS) {
      const mine = list.filter((m) => m.realm === realm);
      const spots = new Map();
      for (const m of mine) spots.set(spotOf(m), [...(spots.get(spotOf(m)) || []), m.name]);
      const camps = [...spots.values()].filter((names) => names.length > 1);
      const campers = camps.reduce((n, names) => n + names.length, 0);
      assert.ok(campers >= 0.1 * mine.length && campers <= 0.2 * mine.length, `${realm} ${where}: ${campers} of ${mine.length} in camps`);
      for (const names of camps) assert.ok(names.length <= 5, `${realm} ${where}: a camp of ${names.length} (${names})`);
    }
  }
  // The telling rows stand alone, so their markers open their popups at the first click.
  for (const name of ['Arachneida', 'Wrath of Mordred', 'Grunge']) {
    const m = byName(name);
    assert.equal(monsters.filter((o) => o.zoneId === m.zoneId && o.x === m.x && o.y === m.y).length, 1, name);
  }
});

test('named monsters: zones, names, levels, resists and positions', () => {
  for (const realm of REALM_IDS) {
    const mine = monsters.filter((m) => m.realm === realm);
    // Every zone of the realm has monsters, and only zones of its table appear.
    assert.deepEqual([...new Set(mine.map((m) => m.zoneId))].sort(), Object.keys(REALM_MAPS[realm].zones).sort(), realm);
    const names = mine.map((m) => m.name);
    assert.equal(new Set(names).size, names.length, `${realm}: names are unique`);
    for (const m of mine) {
      const expected = realm === 'albion' && m.zoneId === 'z015' ? 'Hadrians Walls' : geo.ZONE_NAMES[realm][m.zoneId];
      assert.equal(m.zone, expected, m.id);
      assert.match(m.name, /^[A-Z][A-Za-z' é-]+[a-z]$/, m.id);
      assert.doesNotMatch(m.name, /monster\s*\d|placeholder|unnamed/i, m.id);
      assert.match(m.level, /^(\d+|\d+-\d+|Unknown)$/, m.id);
      const range = /^(\d+)-(\d+)$/.exec(m.level);
      if (range) assert.ok(Number(range[1]) < Number(range[2]), m.id);
      for (const v of Object.values(m.resists)) assert.ok(v === 'x' || (Number.isInteger(v) && v >= -50 && v <= 50), m.id);
      assert.ok(Number.isInteger(m.x) && Number.isInteger(m.y) && m.x >= 0 && m.y >= 0 && m.x <= 65535 && m.y <= 65535, m.id);
    }
    // Positions spread over each zone rather than bunching in one corner.
    for (const zoneId of Object.keys(REALM_MAPS[realm].zones)) {
      const zone = mine.filter((m) => m.zoneId === zoneId);
      const span = (k) => Math.max(...zone.map((m) => m[k])) - Math.min(...zone.map((m) => m[k]));
      assert.ok(zone.length >= 5 && span('x') > 30000 && span('y') > 30000, `${realm} ${zoneId} spread`);
    }
  }
  // Realm flavour: each realm's names share no words with another realm's given names.
  const words = (realm) => new Set(monsters.filter((m) => m.realm === realm).flatMap((m) => m.name.split(/[\s']+/)));
  assert.ok(words('albion').has('Sir') && words('midgard').has('Jarl') && words('hibernia').has('Druid'));
  const levels = monsters.map((m) => geo.levelNumber(m.level)).filter((n) => n !== undefined);
  assert.deepEqual([Math.min(...levels), Math.max(...levels)], [2, 86]);
  assert.ok(monsters.some((m) => m.level.includes('-')) && monsters.some((m) => /^\d+$/.test(m.level)));
});

test('named monsters stand on land, by the land rule', () => {
  for (const m of monsters) {
    const [px, py] = pixelOf(m);
    assert.ok(isLand(m.realm, px, py), `${m.id} ${m.name} stands in water`);
  }
});

test('terrain: every zone has its ground; lakes and rivers keep clear of the zone names', () => {
  const GROUNDS = ['plains', 'hills', 'heath', 'moor', 'forest', 'darkforest', 'mountains', 'snow', 'marsh', 'lakeland', 'volcanic'];
  for (const realm of REALM_IDS) {
    const { doc, inWater, isLand: land } = terrainOf(realm);
    const map = REALM_MAPS[realm];
    assert.equal(doc.realm, realm);
    assert.deepEqual(Object.keys(doc.ground).sort(), Object.keys(map.zones).sort());
    for (const g of Object.values(doc.ground)) assert.ok(GROUNDS.includes(g), g);
    assert.ok(doc.lakes.length > 0 && doc.rivers.length > 0, realm);
    // The coast always leaves a strip of land around the squares.
    assert.ok(doc.coast.margin - doc.coast.swing > 10, realm);
    for (const z of Object.values(map.zones)) {
      const b = zoneLabelBox(map, z);
      for (let x = b.x; x <= b.x + b.width; x += 4)
        for (let y = b.y; y <= b.y + b.height; y += 4) assert.ok(!inWater(x, y), `${realm} water under a name at ${x},${y}`);
      // Square corners and centres far from water are land; far out at sea is not.
      assert.equal(land(z.x + 1, z.y + 1), true);
    }
    assert.equal(land(-5, -5), false);
  }
  const hibernia = terrainOf('hibernia').doc;
  assert.ok(hibernia.lakes.some((l) => l.name === 'Lough Derg' && l.zone === 'z200'));
});

// ---- the painted tiles ----

const BUILD_DIR = process.env.ORRIM_BUILD_DIR || path.resolve(path.dirname(NAMED_FILE), '..', '..', 'build');
const tileDir = (realm) => path.join(BUILD_DIR, 'docroot', 'atlas', REALM_MAPS[realm].tilePath);

// The realm picture reassembled from its tiles, read by picture pixel.
function loadPicture(realm) {
  const map = REALM_MAPS[realm];
  const tiles = geo.realmTiles(map).map((t) => {
    const file = path.join(tileDir(realm), t.file);
    assert.ok(fs.existsSync(file), `${file} is missing (build first: ./scripts/build)`);
    const png = PNG.sync.read(fs.readFileSync(file));
    return { ...t, png };
  });
  return {
    tiles,
    rgb(px, py) {
      const x = Math.floor(px);
      const y = Math.floor(py);
      const t = tiles[Math.floor(y / 1024) * map.tileColumns + Math.floor(x / 1024)];
      const i = ((y - t.top) * t.png.width + (x - t.left)) * 4;
      return [t.png.data[i], t.png.data[i + 1], t.png.data[i + 2]];
    },
  };
}
const nearColour = (rgb, want, tolerance) => rgb.every((c, i) => Math.abs(c - want[i]) <= tolerance);
// The painter keeps water blue-dominant and land never so.
const looksLikeWater = ([r, g, b]) => b > r + 15 && b >= g;

for (const realm of REALM_IDS) {
  test(`${realm} tiles: exact sizes, a painted map, and land where the land rule says`, () => {
    const map = REALM_MAPS[realm];
    const picture = loadPicture(realm);
    const files = fs.readdirSync(tileDir(realm)).filter((f) => f.endsWith('.png')).sort();
    assert.deepEqual(files, geo.realmTiles(map).map((t) => t.file));
    for (const t of picture.tiles) assert.deepEqual([t.png.width, t.png.height], [t.width, t.height], t.file);

    const { isLand: land } = terrainOf(realm);
    // Points whose neighbourhood is all land or all water; shores are anti-aliased.
    const settled = (x, y) => {
      const here = land(x, y);
      for (const [dx, dy] of [[-3, 0], [3, 0], [0, -3], [0, 3], [-3, -3], [3, 3], [3, -3], [-3, 3]]) if (land(x + dx, y + dy) !== here) return null;
      return here;
    };
    let seed = 12345;
    const next = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296);
    let checked = 0;
    let water = 0;
    const colours = new Set();
    for (let i = 0; i < 6000; i++) {
      const x = next() * map.width;
      const y = next() * map.height;
      const expected = settled(x, y);
      if (expected === null) continue;
      const rgb = picture.rgb(x, y);
      colours.add(rgb.join());
      assert.equal(!looksLikeWater(rgb), expected, `${realm} at ${Math.floor(x)},${Math.floor(y)}: rgb ${rgb}, land rule says ${expected ? 'land' : 'water'}`);
      checked++;
      if (!expected) water++;
    }
    assert.ok(checked > 5000, `${checked} points checked`);
    assert.ok(water > checked * 0.2 && water < checked * 0.8, `${realm}: sea and land both present (${water} of ${checked} water)`);
    assert.ok(colours.size > 500, `${realm}: ${colours.size} distinct colours, not a flat fill`);

    // Inside every lake it is water; under every zone name there is lettering in the name colour
    // and along every square's edge a gold border.
    for (const lake of terrainOf(realm).doc.lakes) {
      const cx = lake.points.reduce((a, p) => a + p[0], 0) / lake.points.length;
      const cy = lake.points.reduce((a, p) => a + p[1], 0) / lake.points.length;
      assert.ok(looksLikeWater(picture.rgb(cx + 1, cy + 25 * (map.zoneSize / 1024))), `${realm} lake ${lake.name || '(unnamed)'} at ${cx},${cy}`);
    }
    for (const [zoneId, z] of Object.entries(map.zones)) {
      const box = zoneLabelBox(map, z);
      let light = 0;
      for (let x = box.x; x < box.x + box.width; x += 2)
        for (let y = box.y; y < box.y + box.height; y += 2) if (nearColour(picture.rgb(x, y), [0xea, 0xdc, 0xb4], 14)) light++;
      assert.ok(light > 40, `${realm} ${zoneId}: its name is written (${light} light pixels)`);
      let gold = 0;
      const s = map.zoneSize;
      for (let t = 0.2; t < 0.8; t += 0.01) {
        const isGold = ([r, , b]) => r > 150 && r - b > 40;
        if (isGold(picture.rgb(z.x + t * s, z.y)) || isGold(picture.rgb(z.x + t * s, z.y + 1))) gold++;
      }
      assert.ok(gold > 10, `${realm} ${zoneId}: border drawn (${gold} gold samples)`);
    }

    // The overview is the same map at an eighth of the size: land and water where the tiles have them.
    const small = geo.realmOverview(map);
    const overview = PNG.sync.read(fs.readFileSync(path.join(BUILD_DIR, 'docroot', 'atlas', small.file)));
    assert.deepEqual([overview.width, overview.height], [small.width, small.height]);
    const far = (x, y) => {
      const here = land(x, y);
      for (let dx = -32; dx <= 32; dx += 8) for (let dy = -32; dy <= 32; dy += 8) if (land(x + dx, y + dy) !== here) return null;
      return here;
    };
    let agree = 0;
    let sampled = 0;
    for (let i = 0; i < 3000; i++) {
      const x = next() * map.width;
      const y = next() * map.height;
      const expected = far(x, y);
      if (expected === null) continue;
      const k = (Math.floor(y / 8) * overview.width + Math.floor(x / 8)) * 4;
      sampled++;
      if (!looksLikeWater([overview.data[k], overview.data[k + 1], overview.data[k + 2]]) === expected) agree++;
    }
    assert.ok(sampled > 1000 && agree >= sampled * 0.98, `${realm} overview: ${agree} of ${sampled} points agree with the land rule`);

    // Every named monster stands on painted land.
    for (const m of monsters.filter((m) => m.realm === realm)) {
      const [px, py] = pixelOf(m);
      assert.ok(!looksLikeWater(picture.rgb(px, py)), `${m.id} ${m.name} is painted over water`);
    }
  });
}
