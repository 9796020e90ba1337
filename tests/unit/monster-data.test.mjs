// The monster data set as the store serves it: the document's form and every rule
// the records keep. The tables below are written out independently of the generator,
// so a slip in either shows up here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';
import { startOrrim } from '../e2e/harness.mjs';
import { monsterDataScript, MONSTER_KEYS } from '../../web/build.mjs';
import { generateMonsters, toJsonLines, SOURCE } from '../../data/monsters/generate.mjs';

let server;
let served; // the text of monster-data.js
let data; // window.MONSTER_DATA after running it

before(async () => {
  server = await startOrrim();
  const res = await fetch(server.url + 'monster-data.js');
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /javascript/);
  served = await res.text();
  const window = {};
  vm.runInNewContext(served, { window });
  // Copied into this realm so that deepEqual compares values, not prototypes.
  data = structuredClone(window.MONSTER_DATA);
});
after(async () => {
  if (server) await server.stop();
});

const RESISTS = ['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en'];

const ARMOUR = {
  Cl: ['Cloth', 195, [0, 0, 0, 0, 0, 0, 0, 0, 0]],
  Lr: ['Leather', 114, [0, -15, 15, -15, 10, 0, 0, 0, 0]],
  St: ['Studded Leather', 109, [-10, 0, 10, 10, -5, 0, 0, 0, -5]],
  Ch: ['Chain', 41, [0, 15, -15, 10, 0, 0, 0, 0, -10]],
  Pl: ['Plate', 58, [-10, 5, 0, 10, -10, 0, 0, 0, -10]],
};
const MAKE_UP = {
  BU: ['Bony Undead', 40, [-20, 0, 20, -5, 15, 0, 0, -30, 0]],
  DV: ['Darkness/Void', 6, [0, 0, 0, 0, 0, 20, 0, -10, 0]],
  EA: ['Elemental Air', 17, [10, 10, 10, -10, 10, 0, 0, -30, 5]],
  EE: ['Elemental Earth', 48, [-15, 10, 15, 10, -10, 0, 0, -30, 0]],
  EF: ['Elemental Fire', 8, [10, 10, 10, 20, -20, 0, 0, -30, 0]],
  EI: ['Elemental Ice', 11, [-10, 10, -10, -20, 20, 0, 0, -30, -10]],
  EW: ['Elemental Water', 20, [15, 10, 10, -15, -10, 0, 0, 0, -10]],
  FA: ['Furry Animal', 239, [0, -10, -10, -15, 5, 0, -5, 0, 0]],
  'FA-Rp': ['Drakulv (Furry Animal)', 19, [0, 5, -15, 0, -15, 0, 0, 0, 0]],
  FM: ['Feeble-Minded', 10, [0, 0, 0, 0, 0, 0, 0, 0, 0]],
  FU: ['Fleshy Undead', 55, [10, -15, -15, -10, 10, 0, 0, -30, 0]],
  IU: ['Incorporeal Undead', 147, [15, 15, 15, -10, -10, 0, 20, -30, 0]],
  LE: ['Light Energy', 6, [15, 15, 15, 0, 0, 20, 0, 0, 0]],
  ME: ['Magical Energy', 3, [15, 15, 15, 0, 0, 0, 0, -10, 0]],
  Rp: ['Reptile (Scaled)', 130, [0, 15, -15, 0, -15, 0, 0, 0, 0]],
  Sh: ['Shell (Chitin)', 135, [-15, 0, 0, 10, -10, 0, 0, 0, 0]],
  Soft: ['Soft', 42, [0, 0, 0, 0, 0, 0, 0, 0, 0]],
  TP: ['Tree/Plant', 44, [0, -20, 15, -20, 0, 0, 15, 0, 10]],
  Tr: ['Troll-like', 7, [15, -10, -10, -25, 15, 0, 5, 0, -15]],
};
const COMPOSITES = {
  'BU/Pl': 4, 'BU/St': 7, 'DV/Cl': 4, 'DV/Lr': 3, 'DV/St': 1, 'EI/Cl': 4, 'FA/Cl': 4, 'FA/Lr': 27, 'FM/Cl': 9,
  'FU/Ch': 1, 'FU/Cl': 13, 'FU/Lr': 7, 'IU/Ch': 8, 'IU/Cl': 23, 'IU/Lr': 8, 'IU/Pl': 6, 'IU/St': 3, 'Rp/Cl': 1,
};

// code → [name, records, resistances]
function expectedBodyTypes() {
  const table = { ...ARMOUR, ...MAKE_UP };
  for (const [code, count] of Object.entries(COMPOSITES)) {
    const [m, a] = code.split('/');
    table[code] = [`${MAKE_UP[m][0]} + ${ARMOUR[a][0]}`, count, MAKE_UP[m][2].map((v, i) => v + ARMOUR[a][2][i])];
  }
  return table;
}

// The zone names the Atlas's realm maps use; each realm's list must hold them.
const ATLAS_ZONES = {
  Albion: ['Camelot Hills', 'Salisbury Plains', 'Black Mountains South', 'Black Mountains North', 'Dartmoor', 'Cornwall',
    'Llyn Barfog', 'Campacorentin Forest', 'Avalon Marsh', 'Lyonesse', 'Forest Sauvage', 'Snowdonia',
    'Pennine Mountains', "Hadrian's Wall"],
  Hibernia: ['Emain Macha', 'Cruachan Gorge', 'Breifine', 'Mount Collory', 'Cliffs of Moher', 'Connacht', 'Lough Derg',
    'Silvermine Mountains', 'Shannon Estuary', 'Lough Gur', 'Sheeroe Hills', 'Bog of Cullen', 'Valley of Bri Leith',
    'Cursed Forest'],
  Midgard: ['Vale of Mularn', 'East Svealand', 'West Svealand', 'Gotar', 'Muspelheim', 'Myrkwood Forest', 'Skona Ravine',
    'Vanern Swamp', 'Raumarik', 'Uppland', 'Yggdra Forest', 'Jamtland Mountains', "Odin's Gate", 'Malmohus'],
};

const tally = (items) => items.reduce((m, k) => ({ ...m, [k]: (m[k] || 0) + 1 }), {});
const zonesOf = (rec) => rec.z.split(', ');

test('the document: the directive on line 1, one compact assignment on line 2', () => {
  const lines = served.split('\n');
  assert.equal(lines[0], '"use strict";');
  assert.ok(lines.length === 2 || (lines.length === 3 && lines[2] === ''), `${lines.length} lines`);
  // Written exactly as the compact JSON of what it holds: no spaces between tokens.
  assert.equal(lines[1], `window.MONSTER_DATA=${JSON.stringify(data)};`);
  assert.ok(!lines[1].includes('\\'), 'no escape sequences');
  assert.ok(lines[1].includes('’'), 'typographic apostrophes as UTF-8 text');
  assert.ok(Array.isArray(data));
  assert.equal(data.length, 1637);
});

test('the served document is the build of the committed records, and the generator reproduces them', () => {
  const source = fs.readFileSync(SOURCE, 'utf8');
  assert.equal(served, monsterDataScript(source));
  assert.equal(toJsonLines(generateMonsters()), source);
});

test('every record: fifteen keys in order, texts non-empty, resistances whole multiples of 5 within ±30', () => {
  const NAME = /^[A-Za-z0-9 ().\-’]+$/;
  const ZONE = /^[A-Za-z' ]+$/;
  for (const [i, rec] of data.entries()) {
    const at = `record ${i} (${rec.n})`;
    assert.deepEqual(Object.keys(rec), MONSTER_KEYS, at);
    for (const k of ['r', 'n', 'z', 'l', 'b', 't']) {
      assert.equal(typeof rec[k], 'string', `${at}: ${k}`);
      assert.notEqual(rec[k].trim(), '', `${at}: ${k}`);
    }
    assert.match(rec.n, NAME, at);
    assert.doesNotMatch(rec.n, /\bmonster\b|\d/i, `${at}: a name, not a number`);
    for (const zone of zonesOf(rec)) assert.match(zone, ZONE, `${at}: zone ${zone}`);
    for (const k of RESISTS) {
      assert.ok(Number.isInteger(rec[k]) && rec[k] % 5 === 0 && Math.abs(rec[k]) <= 30, `${at}: ${k} = ${rec[k]}`);
    }
  }
});

test('realms: 570 / 378 / 510 / 179 records', () => {
  assert.deepEqual(tally(data.map((r) => r.r)), { Albion: 570, Hibernia: 378, Midgard: 510, 'RvR / Shared': 179 });
});

test('zones: 19 per home realm including the Atlas zones, Darkness Falls alone for RvR, none shared', () => {
  const byRealm = {};
  for (const rec of data) for (const zone of zonesOf(rec)) (byRealm[rec.r] ??= new Set()).add(zone);
  assert.deepEqual(Object.fromEntries(Object.entries(byRealm).map(([r, s]) => [r, s.size])),
    { Albion: 19, Hibernia: 19, Midgard: 19, 'RvR / Shared': 1 });
  assert.deepEqual([...byRealm['RvR / Shared']], ['Darkness Falls']);
  const all = Object.values(byRealm).flatMap((s) => [...s]);
  assert.equal(new Set(all).size, 58, 'no zone name under two realms');
  for (const [realm, zones] of Object.entries(ATLAS_ZONES)) {
    for (const zone of zones) assert.ok(byRealm[realm].has(zone), `${realm} lacks ${zone}`);
  }
  for (const rec of data) assert.equal(new Set(zonesOf(rec)).size, zonesOf(rec).length, `${rec.n}: a zone twice`);
  assert.deepEqual(tally(data.map((r) => zonesOf(r).length)), { 1: 1194, 2: 267, 3: 122, 4: 51, 5: 3 });
});

test('levels: 945 single numbers and 692 ranges from 0 to 74, a few written higher first', () => {
  const parts = data.map((r) => {
    assert.match(r.l, /^\d{1,2}(-\d{1,2})?$/, `${r.n}: level ${r.l}`);
    return r.l.split('-').map(Number);
  });
  assert.equal(parts.filter((p) => p.length === 1).length, 945);
  assert.equal(parts.filter((p) => p.length === 2).length, 692);
  const values = parts.flat();
  assert.equal(Math.min(...values), 0);
  assert.equal(Math.max(...values), 74);
  const reversed = parts.filter((p) => p.length === 2 && p[0] > p[1]).length;
  assert.ok(reversed > 0 && reversed <= 10, `${reversed} ranges higher number first`);
  assert.equal(parts.filter((p) => p.length === 2 && p[0] === p[1]).length, 0, 'no range of one level');
});

test('body types: the 42 codes, their names, record counts and resistances (composites the sum of their parts)', () => {
  const want = expectedBodyTypes();
  assert.equal(Object.keys(want).length, 42);
  const counts = tally(data.map((r) => r.b));
  assert.deepEqual(counts, Object.fromEntries(Object.entries(want).map(([code, [, n]]) => [code, n])));
  for (const rec of data) {
    const [name, , resists] = want[rec.b];
    assert.equal(rec.t, name, `${rec.n} (${rec.b})`);
    assert.deepEqual(RESISTS.map((k) => rec[k]), resists, `${rec.n} (${rec.b})`);
  }
});

test('the telling rows and the three Albion Druid Seers', () => {
  const rows = [
    ['Albion', 'Black Bear', 'Avalon Marsh, Cornwall, Llyn Barfog', '16-21', 'FA', 'Furry Animal', [0, -10, -10, -15, 5, 0, -5, 0, 0]],
    ['Albion', 'Knight', "Lyonesse, Forest Sauvage, Hadrian's Wall, Pennine Mountains, Snowdonia", '49', 'IU/Pl',
      'Incorporeal Undead + Plate', [5, 20, 15, 0, -20, 0, 20, -30, -10]],
    ['Midgard', 'Drakulv Klok', 'Malmohus', '65', 'FA-Rp', 'Drakulv (Furry Animal)', [0, 5, -15, 0, -15, 0, 0, 0, 0]],
    ['RvR / Shared', 'Demoniac Familiar (Ant)', 'Darkness Falls', '18', 'Sh', 'Shell (Chitin)', [-15, 0, 0, 10, -10, 0, 0, 0, 0]],
  ];
  for (const [r, n, z, l, b, t, resists] of rows) {
    const rec = Object.fromEntries([['r', r], ['n', n], ['z', z], ['l', l], ['b', b], ['t', t], ...RESISTS.map((k, i) => [k, resists[i]])]);
    assert.ok(data.some((x) => JSON.stringify(x) === JSON.stringify(rec)), `${r} ${n}`);
  }
  assert.deepEqual(data.filter((x) => x.r === 'Albion' && x.n === 'Druid Seer').map((x) => x.l), ['8', '15', '19-21']);
});

test('no row is repeated, and every name reads as its body type', () => {
  const keys = data.map((r) => `${r.r}|${r.n}|${r.z}|${r.l}`);
  assert.equal(new Set(keys).size, keys.length);
  // The first rule whose word is in the name decides which body types it may have:
  // [word, codes]. Undead come first, so a "Phantom Hound" is a phantom.
  const rules = [
    [/skelet|bones|\bbone\b/i, ['BU']],
    [/ghost|spectr|phantom|wraith|shade|spirit|banshee|wight|soul|haunt/i, ['IU']],
    [/zombie|ghoul|ghast|draugr|corpse|rotting|risen/i, ['FU']],
    [/golem|elemental|boulderling/i, ['EE', 'EF', 'EI', 'EW', 'EA']],
    [/drakulv/i, ['FA-Rp']],
    [/spider|beetle|crab|scorpion|\bant\b|mantis|centipede/i, ['Sh']],
    [/wolf|bear|boar|hound|\bcat\b|lynx|badger|\bfox\b|\brat\b|\bbat\b|\belk\b|deer|hare/i, ['FA']],
    [/snake|serpent|lizard|\bdrake|wyrm|wyvern|viper|adder|newt|salamander|lindworm|slow worm/i, ['Rp']],
    [/treant|\boak\b|vine|creeper|bramble|thorn|yew|dryad/i, ['TP']],
    [/slime|ooze|leech|slug|worm\b|jelly|sludge/i, ['Soft']],
    [/troll$/i, ['Tr']],
    [/knight|champion|legionnaire/i, ['Pl']],
  ];
  for (const rec of data) {
    const rule = rules.find(([word]) => word.test(rec.n));
    if (!rule) continue;
    // Either part of a composite may carry the word: an undead "Knight" is "IU/Pl".
    assert.ok(rec.b.split('/').some((part) => rule[1].includes(part)), `${rec.r} ${rec.n} is ${rec.b} (${rec.t})`);
  }
});

test('the build refuses malformed records and names the line', () => {
  const good = JSON.stringify(Object.fromEntries(MONSTER_KEYS.map((k, i) => [k, i < 6 ? 'x' : 0])));
  const cases = [
    ['{"r":"Albion"', /monsters\.jsonl:2: /],
    ['null', /monsters\.jsonl:2: not a record/],
    ['[1,2]', /monsters\.jsonl:2: not a record/],
    [JSON.stringify({ n: 'x', r: 'Albion' }), /monsters\.jsonl:2: fields n, r instead of r, n, z/],
  ];
  for (const [bad, message] of cases) {
    assert.throws(() => monsterDataScript(`${good}\n${bad}\n`), message, bad);
  }
  assert.equal(monsterDataScript(`${good}\n\n`), `"use strict";\nwindow.MONSTER_DATA=[${good}];\n`);
});
