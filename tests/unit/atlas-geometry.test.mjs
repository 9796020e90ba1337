// Realm pictures, tiles, zone positions and the con rule of the Atlas, without a page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as world from '../../data/atlas/world/index.js';
import * as con from '../../web/atlas/src/con.js';
import * as format from '../../web/atlas/src/format.js';
import { fitZoom } from '../../web/atlas/src/view.js';
import { keepApart } from '../../web/atlas/src/labels.js';
import { foldText, searchMatcher } from '../../web/atlas/src/search.js';
import { shownMonsters } from '../../web/atlas/src/model.js';

const geo = { ...world, ...con, ...format, fitZoom };

const { REALM_MAPS } = geo;

test('realm table: order, sizes, grids and zones', () => {
  assert.deepEqual(geo.REALM_IDS, ['albion', 'hibernia', 'midgard']);
  const rows = geo.REALM_IDS.map((id) => {
    const m = REALM_MAPS[id];
    return [m.label, m.width, m.height, m.tileColumns, m.tileRows, m.tilePath, m.zoneSize, Object.keys(m.zones).length];
  });
  assert.deepEqual(rows, [
    ['Albion', 6080, 7548, 6, 8, 'maps/albion/tiles', 1024, 14],
    ['Hibernia', 4608, 7680, 5, 8, 'maps/hibernia/tiles', 1024, 14],
    ['Midgard', 2304, 3582, 3, 4, 'maps/midgard/tiles', 512, 14],
  ]);
  assert.deepEqual(REALM_MAPS.albion.zones.z000, { x: 4192, y: 3164 });
  assert.deepEqual(REALM_MAPS.midgard.zones.z115, { x: 2, y: 0 });
  assert.deepEqual(REALM_MAPS.hibernia.zones.z216, { x: 2048, y: 5632 });
  for (const id of geo.REALM_IDS) {
    assert.deepEqual(Object.keys(geo.ZONE_NAMES[id]).sort(), Object.keys(REALM_MAPS[id].zones).sort(), id);
    // Every zone square lies inside its realm picture.
    const m = REALM_MAPS[id];
    for (const [z, { x, y }] of Object.entries(m.zones)) {
      assert.ok(x >= 0 && y >= 0 && x + m.zoneSize <= m.width && y + m.zoneSize <= m.height, `${id} ${z}`);
    }
  }
});

test('tiles: row-major, partial last column and row, names and rectangles', () => {
  const expect = { albion: [48, 960, 380], hibernia: [40, 512, 512], midgard: [12, 256, 510] };
  for (const [id, [count, lastWidth, lastHeight]] of Object.entries(expect)) {
    const m = REALM_MAPS[id];
    const tiles = geo.realmTiles(m);
    assert.equal(tiles.length, count, id);
    tiles.forEach((t, k) => assert.equal(t.index, k));
    const last = tiles.at(-1);
    assert.deepEqual([last.width, last.height], [lastWidth, lastHeight], id);
    // The tiles cover the picture exactly once.
    assert.equal(tiles.reduce((a, t) => a + t.width * t.height, 0), m.width * m.height, id);
    for (const t of tiles) {
      assert.ok(t.width > 0 && t.height > 0 && t.width <= 1024 && t.height <= 1024);
      assert.equal(t.bounds[1][0] - t.bounds[0][0], t.height);
      assert.equal(t.bounds[1][1] - t.bounds[0][1], t.width);
    }
  }
  const albion = geo.realmTiles(REALM_MAPS.albion);
  assert.deepEqual(albion.slice(0, 2).map((t) => t.path), ['./maps/albion/tiles/tile-00.png', './maps/albion/tiles/tile-01.png']);
  assert.equal(albion[7].file, 'tile-07.png');
  const t47 = albion[47];
  assert.deepEqual([t47.file, t47.row, t47.column, t47.width, t47.height], ['tile-47.png', 7, 5, 960, 380]);
  assert.deepEqual(t47.bounds, [[0, 5120], [380, 6080]]);
  assert.deepEqual(albion[0].bounds, [[6524, 0], [7548, 1024]]);
  assert.equal(geo.tileFileName(123), 'tile-123.png');
});

test('zone positions: corners of Camelot Hills, exact division, no clamping', () => {
  const m = REALM_MAPS.albion;
  const z = m.zones.z000;
  assert.deepEqual(geo.zoneLatLng(m, z, 0, 0), [4384, 4192]);
  assert.deepEqual(geo.zoneLatLng(m, z, 65535, 65535), [3360, 5216]);
  // Arachneida, worked out by hand: 3168 + 51700 / 65535 × 1024 and 7548 − (4700 + 28300 / 65535 × 1024).
  const [lat, lng] = geo.zoneLatLng(m, m.zones.z008, 51700, 28300);
  assert.ok(Math.abs(lng - 3975.824826) < 1e-6 && Math.abs(lat - 2405.805753) < 1e-6, `${lat}, ${lng}`);
  // Beyond the grid lies outside the square; Midgard's squares are 512 wide.
  assert.deepEqual(geo.zoneLatLng(m, z, 131070, 0), [4384, 4192 + 2048]);
  assert.deepEqual(geo.zoneLatLng(REALM_MAPS.midgard, REALM_MAPS.midgard.zones.z115, 65535, 65535), [3582 - 512, 514]);
  // 18 % of Midgard's 3582 × 2304 on every side.
  const padded = geo.paddedBounds(REALM_MAPS.midgard, 0.18).flat();
  [-644.76, -414.72, 4226.76, 2718.72].forEach((want, i) => assert.ok(Math.abs(padded[i] - want) < 1e-9, `${padded}`));
});

test('the zoom that shows a whole realm in a view, in quarter steps', () => {
  // Albion (6080 × 7548) beside the 380 px sidebar under the 72 px header, 18 px to spare:
  // at 1366 × 768 the height rules, 660 / 7548 = 2^-3.52, taken down to -3.75; at
  // 900 × 650, 542 / 7548 = 2^-3.80, so -4; in the 1450 × 900 test window 792 / 7548 = 2^-3.252, so -3.5.
  const cases = [
    ['albion', 986, 696, -3.75], ['albion', 520, 578, -4], ['albion', 1070, 828, -3.5],
    ['hibernia', 986, 696, -3.75], ['midgard', 986, 696, -2.5], ['midgard', 520, 578, -2.75],
    // A view of exactly 2^-3 of the picture plus the padding is a whole step.
    ['albion', 796, 979.5, -3],
  ];
  for (const [realm, w, h, want] of cases) assert.equal(geo.fitZoom(REALM_MAPS[realm], w, h, 18, 0.25), want, `${realm} in ${w} × ${h}`);
  assert.ok(Math.abs(geo.fitZoom(REALM_MAPS.albion, 986, 696, 18, 0) - -3.5156) < 1e-4);
  assert.ok(Number.isNaN(geo.fitZoom(REALM_MAPS.albion, 0, 0, 18, 0.25)), 'a view with no room has no zoom');
});

test('labels kept apart: in order, each one clear of those kept before it', () => {
  const box = (left, top, right, bottom) => ({ left, top, right, bottom });
  const cases = [
    [[], []],
    [[box(0, 0, 100, 14)], [0]],
    // Side by side with 4 px between them; 3 px is too close; overlapping, the later one goes.
    [[box(0, 0, 100, 14), box(104, 0, 200, 14)], [0, 1]],
    [[box(0, 0, 100, 14), box(103, 0, 200, 14)], [0]],
    [[box(0, 0, 100, 14), box(50, 10, 150, 24), box(0, 30, 100, 44)], [0, 2]],
    // A label left out does not keep out the ones after it.
    [[box(0, 0, 100, 14), box(90, 0, 190, 14), box(150, 0, 250, 14)], [0, 2]],
    [[box(0, 0, 100, 14), box(0, 18, 100, 32)], [0, 1]],
  ];
  for (const [boxes, kept] of cases) assert.deepEqual(keepApart(boxes), kept, JSON.stringify(boxes));
  assert.deepEqual(keepApart([box(0, 0, 100, 14), box(103, 0, 200, 14)], 0), [0, 1]);
});

test('search: case, apostrophes and a final "s" of each word do not matter; plain text only', () => {
  assert.deepEqual(["Hadrian's Wall", 'Hadrians Walls', '  YARLEY’S   Farm ', 'healers', 'Grass'].map(foldText), ['hadrian wall', 'hadrian wall', 'yarley farm', 'healer', 'gras']);
  // [query, text, found]
  const cases = [
    ["Hadrian's Wall", 'Hadrians Walls', true], ['hadrians walls', "Hadrian's Wall", true], ['HADRIAN', 'Hadrians Walls', true],
    ['yarley', "Yarley's Farm", true], ["yarley's", "Yarley's Farm", true], ['healers', 'Healer', true], ['healer', 'Healers', true],
    ['71', '71-74', true], ['unknown', 'Unknown', true], ['farms', 'Yarley', false], ['wall', 'Cornwall', true], ['walls', 'Cornwall', true],
    // A query that folds away to nothing is looked for as typed.
    ['s', 'Sir Cador', true], ['s', 'Grunge', false], ["'", "Yarley's Farm", true], ["'", 'Ludlow', false],
    ['.*', 'Ludlow', false], ['(', 'Ludlow', false], ['<b>', '<b>Grunge</b>', true],
  ];
  for (const [query, text, found] of cases) assert.equal(searchMatcher(query)(text), found, `${query} in ${text}`);
  assert.equal(searchMatcher('   '), null);
  assert.equal(searchMatcher(''), null);
  assert.equal(searchMatcher(undefined), null);
  assert.equal(searchMatcher('gru')('Sir Cador', 'Grunge'), true, 'any of the texts');
  // The monster filter compares the same way: name, zone or level text.
  const monsters = [
    { name: 'Dinadan the Mad', zone: 'Hadrians Walls', level: '64' }, { name: 'Grunge', zone: 'Snowdonia', level: 'Unknown' },
    { name: "Mordred's Barghest", zone: 'Llyn Barfog', level: '71-74' },
  ];
  const names = (search) => shownMonsters(monsters, { namedVisible: true, zone: 'all', search }).map((m) => m.name);
  assert.deepEqual(names("Hadrian's Wall"), ['Dinadan the Mad']);
  assert.deepEqual(names('mordreds barghests'), ["Mordred's Barghest"]);
  assert.deepEqual(names('UNKNOWN'), ['Grunge']);
  assert.deepEqual(names('  '), ['Dinadan the Mad', 'Grunge', "Mordred's Barghest"]);
});

test('overview pictures: an eighth of each realm, whole pixels rounded up, over the realm rectangle', () => {
  const rows = geo.REALM_IDS.map((id) => {
    const o = geo.realmOverview(REALM_MAPS[id]);
    return [o.path, o.width, o.height, o.bounds];
  });
  assert.deepEqual(rows, [
    ['./maps/albion/overview.png', 760, 944, [[0, 0], [7548, 6080]]],
    ['./maps/hibernia/overview.png', 576, 960, [[0, 0], [7680, 4608]]],
    ['./maps/midgard/overview.png', 288, 448, [[0, 0], [3582, 2304]]],
  ]);
  assert.equal(geo.OVERVIEW_ZOOM, -3);
});

test('level numbers: the largest number in the text, fractions included', () => {
  const cases = [['45-47', 47], ['71-74', 74], ['35', 35], [35, 35], ['12.5', 12.5], [12.5, 12.5], ['Unknown', undefined],
    ['', undefined], ['lvl 7 to 9 (boss 10)', 10], ['3.', 3], [null, undefined], ['0', 0]];
  for (const [text, want] of cases) assert.equal(geo.levelNumber(text), want, String(text));
});

// The con table as the game has it: per player level 1 to 50, the highest monster
// level that is gray, green, blue, yellow, orange and red; above the last, purple.
const CON_TABLE = `
  0 0 0 1 2 3
  0 0 1 2 3 4
  0 1 2 3 4 5
  1 2 3 4 5 6
  2 3 4 5 6 7
  3 4 5 6 7 8
  4 5 6 7 8 9
  5 6 7 8 9 10
  6 7 8 9 10 11
  6 7 9 10 11 13
  6 7 9 11 13 15
  6 8 10 12 14 16
  7 9 11 13 15 17
  8 10 12 14 16 18
  9 11 13 15 17 19
  10 12 14 16 18 20
  11 13 15 17 19 21
  12 14 16 18 20 22
  13 15 17 19 21 23
  13 15 18 20 22 25
  13 15 18 21 24 27
  13 16 19 22 25 28
  14 17 20 23 26 29
  15 18 21 24 27 30
  16 19 22 25 28 31
  17 20 23 26 29 32
  18 21 24 27 30 33
  19 22 25 28 31 34
  20 23 26 29 32 35
  21 24 27 30 33 36
  22 25 28 31 34 37
  23 26 29 32 35 38
  24 27 30 33 36 39
  25 28 31 34 37 40
  25 28 31 35 39 42
  25 28 31 35 41 45
  25 29 32 37 42 47
  25 29 33 38 43 48
  25 29 34 39 44 49
  25 30 35 40 45 50
  26 31 36 41 46 51
  27 32 37 42 47 52
  28 33 38 43 48 53
  29 34 39 44 49 54
  30 35 40 45 50 55
  31 36 41 46 51 56
  32 37 42 47 52 57
  33 38 43 48 53 58
  34 39 44 49 54 59
  35 40 45 50 55 60`.trim().split('\n').map((row) => row.trim().split(' ').map(Number));

test('con table: every cell, and every monster level 0 to 61 at every player level', () => {
  assert.equal(CON_TABLE.length, 50);
  assert.deepEqual(geo.CON, CON_TABLE);
  const names = ['gray', 'green', 'blue', 'yellow', 'orange', 'red'];
  for (let player = 1; player <= 50; player++) {
    const bounds = CON_TABLE[player - 1];
    for (let level = 0; level <= 61; level++) {
      const at = bounds.findIndex((b) => level <= b);
      assert.equal(geo.conColor(player, String(level)), at < 0 ? 'purple' : names[at], `level ${level} at player level ${player}`);
    }
  }
});

test('con colours at the edges of the table', () => {
  const cases = [
    // player level 50 across every bound
    [50, 35, 'gray'], [50, 36, 'green'], [50, 40, 'green'], [50, 41, 'blue'], [50, 45, 'blue'], [50, 46, 'yellow'],
    [50, 50, 'yellow'], [50, 51, 'orange'], [50, 55, 'orange'], [50, 56, 'red'], [50, 60, 'red'], [50, 61, 'purple'],
    [1, 4, 'purple'], [1, 3, 'red'], [1, 1, 'yellow'], [1, '0', 'gray'], [25, 0, 'gray'],
    // row 36 has its yellow bound at 35
    [36, '36', 'orange'], [36, '35', 'yellow'], [35, '35', 'yellow'],
    [50, '71-74', 'purple'], [45, '71-74', 'purple'], [50, 'Unknown', 'unknown'], [1, 'Unknown', 'unknown'],
    [12, '12.5', 'orange'], [12, 12, 'yellow'], [13, '12.5', 'yellow'], [13, '11.5', 'yellow'], [13, '11', 'blue'],
  ];
  for (const [player, level, want] of cases) assert.equal(geo.conColor(player, level), want, `${level} at ${player}`);
  // Yellow always ends at the player's own level, except in row 36.
  geo.CON.forEach((row, i) => assert.equal(row[3], i + 1 === 36 ? 35 : i + 1, `row ${i + 1}`));
  for (let i = 1; i < 50; i++) geo.CON[i].forEach((b, j) => assert.ok(b >= geo.CON[i - 1][j] && (j === 0 || b >= geo.CON[i][j - 1])));
  // A level-0 monster is gray at every player level.
  for (let p = 1; p <= 50; p++) assert.equal(geo.conColor(p, 0), 'gray');
});

test('con labels, classes and colours', () => {
  assert.equal(geo.conLabel('yellow', 50), 'Yellow con at level 50');
  assert.equal(geo.conLabel('purple', 1), 'Purple con at level 1');
  assert.equal(geo.conLabel('unknown', 50), 'Con unknown');
  assert.deepEqual(geo.CON_NAMES.map(geo.conClass), ['con-gray', 'con-green', 'con-blue', 'con-yellow', 'con-orange', 'con-red', 'con-purple', 'con-unknown']);
  assert.equal(geo.conTextClass('red'), 'con-text-red');
  assert.deepEqual(Object.keys(geo.CON_COLORS), geo.CON_NAMES);
  assert.equal(geo.CON_COLORS.red.marker, '#ef3f43');
  assert.equal(geo.CON_COLORS.unknown.legend, null);
});

test('thousands and resists', () => {
  const thousands = [[51700, '51,700'], [65535, '65,535'], [999, '999'], [1000, '1,000'], [0, '0'], [1234567, '1,234,567'], [-1500, '-1,500']];
  for (const [n, want] of thousands) assert.equal(geo.formatThousands(n), want);
  const resists = [[0, '0%'], ['x', 'x'], [15, '+15%'], [-15, '-15%'], [30, '+30%']];
  for (const [v, want] of resists) assert.equal(geo.resist(v), want, String(v));
});
