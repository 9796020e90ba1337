// The rules of the points-of-interest add-on, away from the page: positions, kinds,
// stacking by spot, badges, icon sizes, rings, the "Locations" rows and their
// boxes; and the horse-route look-ups (stops, destinations, rides, times).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  AUTO_RING, CFG, CLICK_RING, applyFilterChange, badgeCount, childTypes, displayName, filterRowsFor, iconSize, initialVisible,
  pos, ringOffsets, ringRadius, rowInput, searchPlaces, spotsOf, typeClass, typeTitle,
} from '../../web/atlas/addons/pois/model.js';
import { createRouteBook, sameName, travelTime } from '../../web/atlas/addons/pois/routes.js';
import { GLYPH_TYPES, glyphClass, glyphMarkup, glyphStyles } from '../../web/atlas/addons/pois/glyphs.js';

const place = (type, name, x, y, fields = {}) => ({ realm: 'albion', zone: 'Cornwall', type, name, x, y, note: '', ...fields });

test('zone table and map positions', () => {
  assert.deepEqual(Object.values(CFG).map((c) => [c.height, c.zoneSize, Object.keys(c.zones).length]), [[7548, 1024, 14], [7680, 1024, 13], [3582, 512, 14]]);
  assert.deepEqual(CFG.albion.zones["Hadrian's Wall"], [4960, 96]);
  assert.equal(Object.hasOwn(CFG.hibernia.zones, 'Sheeroe Hills'), false);
  assert.deepEqual(CFG.midgard.zones["Odin's Gate"], [2, 0]);
  const cases = [
    [{ realm: 'albion', zone: 'Camelot Hills', x: 0, y: 0 }, [4384, 4192]],
    [{ realm: 'albion', zone: 'Camelot Hills', x: 65535, y: 65535 }, [3360, 5216]],
    [{ realm: 'midgard', zone: "Odin's Gate", x: 65535, y: 0 }, [3582, 514]],
    [{ realm: 'albion', zone: 'Nowhere', x: 1, y: 1 }, null],
    [{ realm: 'hibernia', zone: 'Sheeroe Hills', x: 1, y: 1 }, null],
    [{ realm: 'atlantis', zone: 'Cornwall', x: 1, y: 1 }, null],
    [{ realm: 'albion', zone: 'toString', x: 1, y: 1 }, null],
    [{ realm: 'albion', zone: 'Cornwall', x: '17850', y: 49120 }, null],
  ];
  for (const [record, want] of cases) assert.deepEqual(pos(record), want, JSON.stringify(record));
});

test('kinds: titles, class names, glyphs', () => {
  assert.deepEqual(['stable master', 'bindstone', 'relic temple', 'scouting outpost'].map(typeTitle), ['Stable Master', 'Bindstone', 'Relic Temple', 'Scouting Outpost']);
  assert.deepEqual([displayName(place('bindstone', '', 1, 1)), displayName(place('town', "Yarley's Farm", 1, 1))], ['Bindstone', "Yarley's Farm"]);
  assert.deepEqual(['stable master', 'supply camp', '"><img src=x>'].map(typeClass), ['poi-stable-master', 'poi-supply-camp', 'poi-img-srcx']);
  // Each kind its own drawing and type class in its colours; relic temples by the realm shown; the rest a plain circle.
  const CLASSES = {
    town: ['poi-town', '#f2f2ee', '#20231f'], bindstone: ['poi-bind', '#ece9df', '#222'], 'arrow merchant': ['poi-arrow', '#e9d4a1'],
    'poison merchant': ['poi-poison', '#39ff14', '#0f3b0b'], healer: ['poi-healer', '#f0f0ed', '#b63737'], hastener: ['poi-hastener', '#e8cb55', '#2d2609'],
    porter: ['poi-porter', '#8ed6ff', '#153952'], 'stable master': ['poi-stable', '#d9b47a', '#352515'], 'vault keeper': ['poi-vault', '#d6b65f', '#3b2d11'],
    dungeon: ['poi-dungeon', '#a8a8a2', '#1d1e1b'], keep: ['poi-keep', '#f0f0ed', '#1d1e1b'], 'supply camp': ['poi-supply-camp', '#9b6a3d', '#2a1a0e'],
    'scouting outpost': ['poi-scouting-outpost', '#171a17', '#fff'],
  };
  assert.deepEqual([...GLYPH_TYPES].sort(), Object.keys(CLASSES).sort());
  for (const [type, [cls, ...colours]] of Object.entries(CLASSES)) {
    const svg = glyphMarkup(type, 'albion');
    assert.match(svg, new RegExp(`^<svg xmlns="http://www.w3.org/2000/svg" class="poi-svg ${cls}" viewBox="0 0 24 24"`), type);
    for (const c of colours) assert.ok(svg.includes(`"${c}"`), `${type} ${c}`);
    assert.equal(glyphClass(type, 'hibernia'), cls);
  }
  const relic = [['albion', 'poi-relic-albion', '#d93636'], ['midgard', 'poi-relic-midgard', '#3184d8'], ['hibernia', 'poi-relic-hibernia', '#35a853']];
  for (const [realm, cls, fill] of relic) {
    assert.equal(glyphClass('relic temple', realm), cls);
    assert.ok(glyphMarkup('relic temple', realm).includes(fill), realm);
  }
  assert.deepEqual(['windmill', 'constructor', '__proto__'].map((t) => glyphClass(t, 'albion')), ['poi-plain', 'poi-plain', 'poi-plain']);
  assert.match(glyphMarkup('windmill', 'albion'), /<circle/);
  // Every drawing has its rule, and each is a well-formed picture once decoded.
  const rules = glyphStyles().split('\n');
  assert.equal(rules.length, GLYPH_TYPES.length + 3 + 1);
  for (const rule of rules) {
    const m = /^\.poi-svg\.(poi-[a-z-]+) \{ background-image: url\("data:image\/svg\+xml,([^"]+)"\); \}$/.exec(rule);
    assert.ok(m, rule.slice(0, 60));
    const markup = decodeURIComponent(m[2]);
    assert.ok(markup.includes(`class="poi-svg ${m[1]}"`) && markup.endsWith('</svg>'), m[1]);
    assert.equal((markup.match(/<(path|circle|rect|g)\b/g) || []).length, (markup.match(/\/>|<\/g>/g) || []).length, `${m[1]}: every shape closed`);
    // Its shadow: the same shapes in black, a unit lower, under the drawing.
    const open = '<g transform="translate(0 1)" opacity=".5">';
    const tail = markup.slice(markup.indexOf(open) + open.length);
    const black = (body) => body.replace(/(fill|stroke)="#[0-9a-f]+"/gi, '$1="#000"');
    const split = [...tail.matchAll(/<\/g>/g)].map((x) => x.index).find((i) => black(tail.slice(i + 4, -6)) === tail.slice(0, i));
    assert.ok(markup.includes(open) && split !== undefined && tail.endsWith('</svg>'), `${m[1]}: a black copy of the drawing under it`);
  }
});

test('spots: grouping, priority order, hidden kinds, other realms and broken records', () => {
  const town = place('town', 'Yarley', 10, 10);
  const data = [
    place('healer', 'H', 10, 10),
    place('bindstone', '', 50, 50),
    town,
    place('hastener', 'Ha', 10, 10),
    place('stable master', 'S', 10, 10),
    place('hastener', '', 50, 50),
    place('town', 'Elsewhere', 10, 10, { realm: 'hibernia' }),
    place('keep', 'K', 10, 10, { zone: 'Dartmoor' }),
    null,
    place('windmill', 'W', 70, 70),
  ];
  const spots = spotsOf(data, 'albion', initialVisible());
  const names = (s) => [s.top.name, ...s.members.map((m) => m.name)];
  // Groups in the order their first record appears; town first, equals keep data order.
  assert.deepEqual(spots.map(names), [['Yarley', 'H', 'Ha', 'S'], ['', ''], ['K'], ['W']]);
  assert.deepEqual(spots.map((s) => badgeCount(s, false)), [3, 2, 0, 0]);
  // With the town's ring open by the zoom its badge goes; other stacks keep theirs.
  assert.deepEqual(spots.map((s) => badgeCount(s, true)), [0, 2, 0, 0]);
  // A town with one service shows no figure.
  assert.equal(badgeCount({ top: town, members: [data[0]] }, false), 0);
  // Hidden kinds are left out before grouping: the bind stone's hastener stands alone.
  const noBind = spotsOf(data, 'albion', { ...initialVisible(), bindstone: false, healer: false });
  assert.deepEqual(noBind.map(names), [['Yarley', 'Ha', 'S'], [''], ['K'], ['W']]);
  const noTowns = spotsOf(data, 'albion', applyFilterChange(initialVisible(), 'town', false));
  assert.deepEqual(noTowns.map(names), [['K'], ['W']]);
});

test('icon sizes and rings follow the zoom', () => {
  const sizes = [
    ['keep', false, -3, 20.8], ['keep', false, -2, 20.8], ['keep', false, -1, 23], ['keep', false, -0.25, 39], ['keep', false, 0, 47],
    ['keep', false, 1, 94], ['keep', false, 2, 187], ['keep', true, 0, 62], ['keep', true, 2, 187.2], ['relic temple', false, 0, 47],
    ['relic temple', true, -3, 20.8], ['scouting outpost', false, 1, 24], ['scouting outpost', true, -3, 30], ['town', false, 2, 18],
    ['healer', true, -3, 24], ['windmill', false, 0, 18],
  ];
  for (const [type, large, zoom, want] of sizes) assert.equal(iconSize(type, large, zoom), want, `${type} ${large} ${zoom}`);
  const radii = [
    [AUTO_RING, -0.25, 38], [AUTO_RING, 0, 42], [AUTO_RING, 2, 42], [CLICK_RING, 0, 32], [CLICK_RING, -0.5, 26], [CLICK_RING, -0.75, 26],
    [CLICK_RING, -1, 22], [CLICK_RING, -1.5, 20], [CLICK_RING, -2, 18], [CLICK_RING, -3, 18], [20, -3, 17],
  ];
  for (const [base, zoom, want] of radii) assert.equal(ringRadius(base, zoom), want, `${base} at ${zoom}`);
  // The first straight above, then clockwise (screen y grows downward).
  const round = (pts) => pts.map(([x, y]) => [Math.round(x), Math.round(y)]);
  assert.deepEqual(round(ringOffsets(4, 10)), [[0, -10], [10, 0], [0, 10], [-10, 0]]);
  assert.deepEqual(round(ringOffsets(1, 42)), [[0, -42]]);
  assert.deepEqual(ringOffsets(0, 42), []);
});

test('places found by the search: by name or kind, shown kinds of the realm only', () => {
  const data = [
    place('town', "Yarley's Farm", 10, 10), place('stable master', 'Addard Yarley', 10, 10), place('healer', 'Brother Alaric', 10, 10),
    place('healer', 'Sister Yarley', 20, 20, { realm: 'hibernia' }), place('bindstone', '', 30, 30), place('healer', 'Lost', 1, 1, { zone: 'Nowhere' }),
    place('dungeon', "Tepok's Mine", 40, 40),
  ];
  const names = (query, visible = initialVisible()) => searchPlaces(data, 'albion', visible, query).map((r) => r.name || r.type);
  assert.deepEqual(names('yarley'), ["Yarley's Farm", 'Addard Yarley']);
  assert.deepEqual(names('Healers'), ['Brother Alaric']);
  assert.deepEqual(names('stable masters'), ['Addard Yarley']);
  assert.deepEqual(names('bindstone'), ['bindstone']);
  assert.deepEqual(names('tepoks mine'), ["Tepok's Mine"]);
  assert.deepEqual(names('yarley', { ...initialVisible(), town: false }), ['Addard Yarley']);
  assert.deepEqual(names(''), []);
  assert.deepEqual(names('  '), []);
  assert.deepEqual(names('cornwall'), [], 'the zone alone finds no place');
});

test('Locations rows and the town-service boxes', () => {
  const data = [place('town', 'T', 1, 1), place('dungeon', 'D', 2, 2), place('healer', 'H', 1, 1), place('healer', 'H2', 1, 1), place('keep', 'K', 3, 3),
    place('vault keeper', 'V', 1, 1, { realm: 'hibernia' }), place('bindstone', '', 1, 1)];
  assert.deepEqual(filterRowsFor(data, 'albion'), [
    { type: 'town', label: 'Towns', count: 1 }, { type: 'bindstone', label: 'Bindstones', count: 1 },
    { type: 'healer', label: 'Healers', count: 2 }, { type: 'dungeon', label: 'Dungeons', count: 1 },
  ]);
  assert.deepEqual(filterRowsFor(data, 'hibernia'), [{ type: 'vault keeper', label: 'Vault keepers', count: 1 }]);

  const on = (v) => Object.keys(v).filter((t) => v[t]).sort();
  let v = initialVisible();
  assert.deepEqual(on(v), ['arrow merchant', 'bindstone', 'dungeon', 'hastener', 'healer', 'keep', 'poison merchant', 'porter', 'relic temple', 'stable master', 'town', 'vault keeper']);
  v = applyFilterChange(v, 'town', false);
  assert.deepEqual(on(v), ['dungeon', 'keep', 'relic temple']);
  assert.deepEqual(rowInput(v, 'healer'), { type: 'radio', name: 'poi-town-child', checked: false });
  assert.deepEqual(rowInput(v, 'dungeon'), { type: 'checkbox', name: '', checked: true });
  v = applyFilterChange(v, 'healer', true);
  assert.deepEqual(on(v), ['dungeon', 'healer', 'keep', 'relic temple']);
  // One service at a time while towns are off.
  v = applyFilterChange(v, 'porter', true);
  assert.deepEqual(on(v), ['dungeon', 'keep', 'porter', 'relic temple']);
  v = applyFilterChange(v, 'dungeon', false);
  assert.deepEqual(on(v), ['keep', 'porter', 'relic temple']);
  // Towns back on: the services are boxes again and keep their state.
  v = applyFilterChange(v, 'town', true);
  assert.deepEqual(on(v), ['keep', 'porter', 'relic temple', 'town']);
  assert.deepEqual(childTypes.map((t) => rowInput(v, t).type), childTypes.map(() => 'checkbox'));
  v = applyFilterChange(v, 'healer', true);
  assert.deepEqual(on(v), ['healer', 'keep', 'porter', 'relic temple', 'town']);
  // An unknown kind changes nothing.
  assert.deepEqual(applyFilterChange(v, 'constructor', false), v);
});

test('horse routes: names, times, stops, destinations and rides', () => {
  for (const [a, b, same] of [['Tir Na mBeo', 'Tir na mBeo', true], ['  Mag Mell ', 'mag mell', true], ['Howth', 'Howth ', true], ['Ardee', 'Ardagh', false], ['', '', false], [null, null, false]]) {
    assert.equal(sameName(a, b), same, `${a} / ${b}`);
  }
  assert.deepEqual([0, 26, 44, 60, 65, 514, 600].map(travelTime), ['0:00', '0:26', '0:44', '1:00', '1:05', '8:34', '10:00']);

  const data = [
    place('town', 'Castle Sauvage', 100, 100),
    place('stable master', 'Vuloch', 200, 200),
    place('stable master', 'Hob', 100, 100),
    place('stable master', 'vuloch', 300, 300),
    place('town', 'East Camelot Gates', 400, 400),
    place('stable master', 'Tom', 500, 500, { realm: 'hibernia' }),
    place('town', 'Ludlow', 600, 600),
  ];
  const routes = [
    { realm: 'albion', start: 'Castle Sauvage', finish: 'East Camelot Gates', seconds: 90 },
    { realm: 'albion', start: 'castle sauvage ', finish: 'Ludlow', seconds: 60 },
    { realm: 'albion', start: 'Castle Sauvage', finish: 'Nowhere', seconds: 90 },
    { realm: 'albion', start: 'East Camelot Gates', finish: 'Caste Sauvage', seconds: 99 },
    { realm: 'hibernia', start: 'Castle Sauvage', finish: 'Ludlow', seconds: 10 },
  ];
  const book = createRouteBook(data, routes);
  const [, vuloch, hob, lowerVuloch, , tom] = data;
  // An alias by exact name, the town on the stable's spot, or nothing.
  assert.deepEqual([vuloch, hob, lowerVuloch, tom, data[0]].map((r) => book.stopOf(r)), ['East Camelot Gates', 'Castle Sauvage', null, null, null]);
  // Rides of the stop, shortest first, equal times in table order; none without a stop.
  assert.deepEqual(book.routesOf(hob).map((r) => r.finish), ['Ludlow', 'East Camelot Gates', 'Nowhere']);
  assert.deepEqual(book.routesOf(lowerVuloch), []);
  // A destination is the stable master serving it before the town of that name.
  assert.equal(book.destinationPoint('East Camelot Gates', 'albion'), vuloch);
  assert.equal(book.destinationPoint('ludlow', 'albion'), data[6]);
  assert.equal(book.destinationPoint('Caste Sauvage', 'albion'), hob);
  assert.equal(book.destinationPoint('Nowhere', 'albion'), null);
  assert.equal(book.destinationPoint('Ludlow', 'hibernia'), null);
});
