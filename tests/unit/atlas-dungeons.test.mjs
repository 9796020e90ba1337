// The dungeon maps of the Atlas: the strip layout, the dungeon monsters as
// source content, their filter, the floor plans, and the pictures painted from
// those plans at build time (decoded from the document root).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import {
  REALM_IDS, REALM_MAPS, MAPS, REALMS, dungeonBounds, dungeonLatLng, extendedBounds, findDungeon, monsterId, nameKey, onFloor,
  openFloor, realmDungeons,
} from '../../data/atlas/world/index.js';
import { levelNumber } from '../../web/atlas/src/con.js';
import { PICTURE_DIR, dungeonsByName, listedMonsters, optionText } from '../../web/atlas/addons/dungeons/layout.js';
import { DUNGEON_MONSTERS_FILE, PLAN_SIZE, readDungeonMonsters, readDungeonPlan } from '../../data/atlas/index.mjs';
import { generateDungeons } from '../../data/atlas/tools/generate-dungeons.mjs';

const monsters = readDungeonMonsters();
const byName = (name) => monsters.find((m) => m.name === name);

test('layout: the strip of each realm follows its rule', () => {
  assert.deepEqual(REALMS, {
    albion: { width: 6080, height: 7548, size: 896, gap: 64, topGap: 180 },
    hibernia: { width: 4608, height: 7680, size: 896, gap: 32, topGap: 180 },
    midgard: { width: 2304, height: 3582, size: 432, gap: 36, topGap: 100 },
  });
  assert.equal(MAPS.length, 15);
  for (const realm of REALM_IDS) {
    const r = REALMS[realm];
    assert.deepEqual([r.width, r.height], [REALM_MAPS[realm].width, REALM_MAPS[realm].height]);
    const list = realmDungeons(realm);
    assert.equal(list.length, 5, realm);
    assert.deepEqual(list.map((d) => d.name), [...list.map((d) => d.name)].sort(), `${realm}: in name order`);
    list.forEach((d) => {
      const slug = nameKey(d.name);
      assert.deepEqual([d.id, d.file], [`dng_${realm}_${slug}`, `${realm}_${slug}.png`]);
    });
  }
  // Corners of the squares: a centred row, `topGap` below the realm picture.
  assert.deepEqual(MAPS.map((d) => [d.x0, d.y0, d.size]), [
    [672, 7728, 896], [1632, 7728, 896], [2592, 7728, 896], [3552, 7728, 896], [4512, 7728, 896],
    [0, 7860, 896], [928, 7860, 896], [1856, 7860, 896], [2784, 7860, 896], [3712, 7860, 896],
    [0, 3682, 432], [468, 3682, 432], [936, 3682, 432], [1404, 3682, 432], [1872, 3682, 432],
  ]);
  assert.deepEqual(
    MAPS.map((d) => `${d.name} ${d.levelRange}`),
    ['Catacombs of Cardova 26-36', 'Keltoi Fogou 20-30', 'Stonehenge Barrows 30-50', "Tepok's Mine 15-35", 'Tomb of Mithra 5-15',
      'Coruscating Mines 30-50', 'Koalinth Caverns 17-28', 'Muire Tomb 10-20', 'Spraggon Den 17-26', 'Treibh Caillte 30-40',
      'Cursed Tomb 15-25', "Nisse's Lair 8-18", 'Spindelhalla 35-50', 'Varulvhamn 34-46', 'Vendo Caverns 18-30'],
  );
  assert.equal(PICTURE_DIR, './maps/dungeons/');
});

test('layout: rectangles, positions, bounds, name matching and zone options', () => {
  const tepok = findDungeon("Tepok's Mine", 'albion');
  assert.deepEqual(dungeonBounds(tepok), [[-1076, 3552], [-180, 4448]]);
  assert.deepEqual(dungeonLatLng(tepok, 0, 0), [-180, 3552]);
  assert.deepEqual(dungeonLatLng(tepok, 65535, 65535), [-1076, 4448]);
  // Not clamped: past the grid lies past the square's edge.
  const spindel = findDungeon('Spindelhalla', 'midgard');
  assert.ok(dungeonLatLng(spindel, 81860, 21400)[1] > spindel.x0 + spindel.size);
  assert.deepEqual(extendedBounds('albion'), [[-1166, -90], [7548, 6170]]);
  assert.deepEqual(extendedBounds('midgard'), [[-622, -90], [3582, 2394]]);
  assert.deepEqual(extendedBounds('hibernia'), [[-1166, -90], [7680, 4698]]);
  const cases = [
    ["Tepok's Mine", 'albion', 'dng_albion_tepoksmine'],
    ['tepoks mine', 'albion', 'dng_albion_tepoksmine'],
    ['  TEPOK’S   MINE ', 'albion', 'dng_albion_tepoksmine'],
    ["Tepok's Mine", 'hibernia', null],
    ['Darkness Falls', 'albion', null],
    ['Dodens Gruva', 'midgard', null],
    ['<b>Muire Tomb</b>', 'hibernia', null],
    ['', 'albion', null],
    [undefined, 'albion', null],
  ];
  for (const [name, realm, id] of cases) assert.equal(findDungeon(name, realm)?.id ?? null, id, `${name} in ${realm}`);
  assert.equal(optionText(findDungeon('Tomb of Mithra', 'albion')), 'Tomb of Mithra (5-15)');
  assert.deepEqual(dungeonsByName('midgard', new Intl.Collator('en')).map((d) => d.name), ['Cursed Tomb', "Nisse's Lair", 'Spindelhalla', 'Varulvhamn', 'Vendo Caverns']);
});

test('dungeon monsters: counts, ids, fields and the telling rows', () => {
  assert.equal(monsters.length, 129);
  const count = (key) => monsters.reduce((acc, m) => ({ ...acc, [m[key]]: (acc[m[key]] || 0) + 1 }), {});
  assert.deepEqual(count('realm'), { albion: 39, hibernia: 44, midgard: 46 });
  const perDungeon = count('dungeonId');
  assert.deepEqual(Object.keys(perDungeon).sort(), MAPS.map((d) => d.id).sort());
  assert.equal(Math.min(...Object.values(perDungeon)), 3);
  assert.equal(Math.max(...Object.values(perDungeon)), 17);
  assert.deepEqual([perDungeon.dng_midgard_vendocaverns, perDungeon.dng_midgard_varulvhamn, perDungeon.dng_albion_tombofmithra], [3, 17, 6]);
  for (const m of monsters) {
    assert.deepEqual(Object.keys(m), ['id', 'realm', 'dungeonId', 'zone', 'name', 'level', 'resists', 'x', 'y'], m.id);
    const d = MAPS.find((x) => x.id === m.dungeonId);
    assert.deepEqual([m.realm, m.zone], [d.realm, d.name], m.id);
    assert.equal(m.id, monsterId(m));
    assert.match(m.id, /^dungeon-(albion|hibernia|midgard)-[a-z]+-[a-z0-9-]+-\d+-\d+$/);
    assert.match(m.level, /^\d+$/, m.id);
    assert.ok(Number.isInteger(m.x) && Number.isInteger(m.y) && m.x >= 0 && m.y >= 0 && m.y <= 65535, m.id);
    assert.deepEqual(Object.keys(m.resists), ['crush', 'slash', 'thrust'], m.id);
    for (const v of Object.values(m.resists)) assert.ok(Number.isInteger(v) && v >= -50 && v <= 50, m.id);
    assert.match(m.name, /^[A-Z][A-Za-z' -]+[a-z]$/, m.id);
    assert.doesNotMatch(m.name, /monster\s*\d|placeholder|unnamed/i, m.id);
  }
  assert.equal(new Set(monsters.map((m) => m.id)).size, 129);
  assert.equal(new Set(monsters.map((m) => m.name)).size, 129);
  const levels = monsters.map((m) => Number(m.level));
  assert.deepEqual([Math.min(...levels), Math.max(...levels)], [11, 55]);
  assert.deepEqual(monsters.filter((m) => m.x > 65535).map((m) => [m.name, m.zone, m.x]), [['Meurig', 'Keltoi Fogou', 68520], ['Danin', 'Spindelhalla', 81860]]);
  assert.deepEqual(byName('Whisperer'), {
    id: 'dungeon-albion-tepoksmine-whisperer-41050-56980', realm: 'albion', dungeonId: 'dng_albion_tepoksmine', zone: "Tepok's Mine",
    name: 'Whisperer', level: '35', resists: { crush: 0, slash: 0, thrust: 0 }, x: 41050, y: 56980,
  });
  const lichess = byName('Dread Lichess');
  assert.deepEqual([lichess.zone, lichess.level, lichess.resists.crush, lichess.resists.thrust, lichess.x, lichess.y], ['Cursed Tomb', '26', -20, 20, 62390, 55570]);
  // Realm flavour in the names.
  const words = (realm) => new Set(monsters.filter((m) => m.realm === realm).flatMap((m) => m.name.split(/[\s-]+/)));
  assert.ok(words('albion').has('Sir') && words('hibernia').has('Sidhe') && words('midgard').has('Jarl'));
  // The source file is readable: one record per line.
  assert.equal(fs.readFileSync(DUNGEON_MONSTERS_FILE, 'utf8').trim().split('\n').length, 129 + 2);
});

test('the generator writes the committed plans and monsters', () => {
  const files = generateDungeons();
  assert.equal(files.size, MAPS.length + 1);
  for (const [file, text] of files) assert.equal(text, fs.readFileSync(file, 'utf8'), file);
});

test('dungeon monsters listed under the filters', () => {
  const names = (f) => listedMonsters(monsters, f).map((m) => m.name);
  assert.equal(names({ realm: 'albion' }).length, 39);
  assert.deepEqual(names({ realm: 'albion', named: false }), []);
  assert.deepEqual(names({ realm: 'midgard', search: '  LICH ' }), ['Dread Lichess']);
  assert.deepEqual(names({ realm: 'albion', search: 'lich' }), []);
  assert.equal(names({ realm: 'albion', zone: 'Tomb of Mithra' }).length, 6);
  assert.deepEqual(names({ realm: 'albion', zone: 'Cornwall' }), []);
  assert.ok(names({ realm: 'albion', search: 'mithra' }).length === 6, 'by zone text');
  assert.ok(names({ realm: 'albion', search: '35' }).includes('Whisperer'), 'by level text');
  assert.deepEqual(names({ realm: 'hibernia', search: '   ' }).length, 44);
  for (const text of ['.*', '(', '<b>', 'x'.repeat(5000)]) assert.deepEqual(names({ realm: 'albion', search: text }), [], text.slice(0, 10));
  // Data order is kept.
  const all = listedMonsters(monsters, { realm: 'hibernia' });
  assert.deepEqual(all, monsters.filter((m) => m.realm === 'hibernia'));
});

// ---- floor plans and pictures ----

const plans = new Map(MAPS.map((d) => [d.id, readDungeonPlan(d.file)]));

test('floor plans: rooms joined by passages, a way in, and every monster on open floor', () => {
  const styles = new Set();
  for (const d of MAPS) {
    const plan = plans.get(d.id);
    assert.deepEqual([plan.id, plan.name, plan.size], [d.id, d.name, PLAN_SIZE]);
    styles.add(plan.style);
    assert.ok(plan.rooms.length >= 5 && plan.passages.length >= 4, d.name);
    assert.ok(plan.stairs.length >= 1, `${d.name} has stairs`);
    assert.ok(plan.props.length >= 5, `${d.name} is furnished`);
    // All floor is one walkable area: a flood fill on a 6-pixel grid from the first room reaches every room.
    const step = 6;
    const n = Math.ceil(PLAN_SIZE / step);
    const floor = new Uint8Array(n * n);
    for (let j = 0; j < n; j++) for (let i = 0; i < n; i++) floor[j * n + i] = onFloor(plan, i * step + 3, j * step + 3) ? 1 : 0;
    const reached = new Uint8Array(n * n);
    const start = floor.findIndex((v) => v === 1);
    const stack = [start];
    reached[start] = 1;
    while (stack.length) {
      const k = stack.pop();
      const i = k % n;
      const j = (k - i) / n;
      for (const [di, dj] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const a = i + di;
        const b = j + dj;
        if (a < 0 || b < 0 || a >= n || b >= n) continue;
        const q = b * n + a;
        if (floor[q] && !reached[q]) {
          reached[q] = 1;
          stack.push(q);
        }
      }
    }
    const walkable = floor.reduce((s, v) => s + v, 0);
    const joined = reached.reduce((s, v) => s + v, 0);
    // Water cuts a few cells off under bridges; the floor is otherwise one piece.
    assert.ok(joined >= walkable * 0.95, `${d.name}: ${joined} of ${walkable} floor cells reachable`);
    const share = walkable / (n * n);
    assert.ok(share > 0.05 && share < 0.6, `${d.name}: floor covers ${(share * 100).toFixed(1)} %`);
    for (const m of monsters.filter((x) => x.dungeonId === d.id && x.x <= 65535)) {
      const px = (m.x / 65535) * PLAN_SIZE;
      const py = (m.y / 65535) * PLAN_SIZE;
      assert.ok(openFloor(plan, px, py, 6), `${m.name} stands on open floor of ${d.name}`);
    }
  }
  assert.equal(styles.size, 15, 'every dungeon has its own look');
  assert.ok(plans.get('dng_midgard_varulvhamn').water.length > 0 && plans.get('dng_hibernia_koalinthcaverns').water.length > 0);
});

const BUILD_DIR = process.env.ORRIM_BUILD_DIR || path.resolve(path.dirname(DUNGEON_MONSTERS_FILE), '..', '..', 'build');
const pictureDir = path.join(BUILD_DIR, 'docroot', 'atlas', 'maps', 'dungeons');

test('dungeon pictures: square, painted from their plans, each its own', () => {
  const files = fs.readdirSync(pictureDir).filter((f) => f.endsWith('.png')).sort();
  assert.deepEqual(files, MAPS.map((d) => d.file).sort(), `pictures in ${pictureDir} (build first: ./scripts/build)`);
  const masks = [];
  for (const d of MAPS) {
    const png = PNG.sync.read(fs.readFileSync(path.join(pictureDir, d.file)));
    assert.deepEqual([png.width, png.height], [PLAN_SIZE, PLAN_SIZE], d.file);
    const lum = (x, y) => {
      const i = (Math.floor(y) * png.width + Math.floor(x)) * 4;
      return 0.3 * png.data[i] + 0.59 * png.data[i + 1] + 0.11 * png.data[i + 2];
    };
    const plan = plans.get(d.id);
    const colours = new Set();
    let floor = 0;
    let litFloor = 0;
    let rock = 0;
    let darkRock = 0;
    const mask = [];
    for (let y = 10; y < PLAN_SIZE - 10; y += 9) {
      for (let x = 10; x < PLAN_SIZE - 10; x += 9) {
        const i = (y * png.width + x) * 4;
        colours.add(`${png.data[i]},${png.data[i + 1]},${png.data[i + 2]}`);
        mask.push(lum(x, y) > 60 ? 1 : 0);
        if (openFloor(plan, x, y, 6)) {
          floor++;
          if (lum(x, y) > 60) litFloor++;
        } else if (!onFloor(plan, x, y) && ![0, 1, 2, 3, 4, 5, 6, 7].some((a) => onFloor(plan, x + 20 * Math.cos(a), y + 20 * Math.sin(a)))) {
          rock++;
          if (lum(x, y) < 55) darkRock++;
        }
      }
    }
    assert.ok(colours.size > 400, `${d.file}: ${colours.size} colours, not a flat fill`);
    assert.ok(litFloor >= floor * 0.95 && floor > 100, `${d.file}: floor is drawn light (${litFloor} of ${floor})`);
    assert.ok(darkRock >= rock * 0.9 && rock > 1000, `${d.file}: rock is drawn dark (${darkRock} of ${rock})`);
    masks.push([d.file, mask]);
  }
  // No two pictures share a layout.
  for (let a = 0; a < masks.length; a++) {
    for (let b = a + 1; b < masks.length; b++) {
      const differ = masks[a][1].reduce((s, v, i) => s + (v !== masks[b][1][i] ? 1 : 0), 0) / masks[a][1].length;
      assert.ok(differ > 0.1, `${masks[a][0]} and ${masks[b][0]} differ in ${(differ * 100).toFixed(1)} % of their samples`);
    }
  }
});

test('levels of dungeon monsters suit their dungeon', () => {
  for (const m of monsters) {
    const [low, high] = findDungeon(m.zone, m.realm).levelRange.split('-').map(Number);
    const n = levelNumber(m.level);
    assert.ok(n >= low - 5 && n <= high + 5, `${m.name} (${m.level}) in ${m.zone} (${low}-${high})`);
  }
});
