// The monster list's logic without a page: reading untrusted records, the filter
// rule, sorting, paging and the row markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readMonsters,
  asResist,
  filterMonsters,
  sortMonsters,
  sortedBy,
  levelRange,
  passingMonsters,
  searchTerm,
  pageSizeFor,
  pageWindow,
  countText,
  rowHtml,
  rowsHtml,
  escapeHtml,
} from '../../web/src/monsterlist/model.js';

const compare = (a, b) => a.localeCompare(b, 'en');
const rec = (r, n, z, extra = {}) => ({ r, n, z, l: '1', b: 'FA', t: 'Furry Animal', ...extra });

test('records of the wrong shape: non-records dropped, odd fields read as text or 0', () => {
  const m = readMonsters([null, 7, 'Wolf', [], { n: 42, r: true, z: null, cr: '15', sl: 'text', th: -5, he: NaN, co: Infinity, ma: ' ', bo: null, sp: [], en: '-10' }]);
  assert.equal(m.length, 1);
  assert.deepEqual([m[0].n, m[0].r, m[0].z, m[0].l, m[0].zones], ['42', 'true', '', '', []]);
  assert.deepEqual(m[0].resists, [15, 0, -5, 0, 0, 0, 0, 0, -10]);
  for (const notAList of [undefined, null, {}, 'x', 5]) assert.deepEqual(readMonsters(notAList), []);
  for (const [v, want] of [[10, 10], [-0, -0], ['  20 ', 20], ['', 0], ['1e1', 10], [false, 0], [{}, 0]]) {
    assert.equal(asResist(v), want, JSON.stringify(v));
  }
});

test('filter: realm and body type exactly, zones as whole names, search across name, zones, type, code and realm', () => {
  const data = readMonsters([
    rec('Albion', 'Black Bear', 'Avalon Marsh, Cornwall', { l: '49' }),
    rec('Albion', 'Marsh Hag', 'Avalon Marshes', { b: 'Cl', t: 'Cloth' }),
    rec('Midgard', 'Albion Deserter', 'Gotar', { b: 'IU/Pl', t: 'Incorporeal Undead + Plate' }),
    rec('Albion Exiles', 'Wolf', 'Cornwall'),
  ]);
  const names = (f) => filterMonsters(data, f, compare).map((m) => m.n);
  const cases = [
    [{ realm: 'Albion' }, ['Black Bear', 'Marsh Hag']],
    [{ zone: 'Avalon Marsh' }, ['Black Bear']],
    [{ zone: 'Cornwall' }, ['Black Bear', 'Wolf']],
    [{ zone: 'Marsh' }, []],
    [{ body: 'Cloth' }, ['Marsh Hag']],
    [{ q: searchTerm('  BEAR ') }, ['Black Bear']],
    [{ q: 'iu/pl' }, ['Albion Deserter']],
    [{ q: 'albion' }, ['Albion Deserter', 'Black Bear', 'Marsh Hag', 'Wolf']],
    [{ q: 'bear avalon' }, ['Black Bear']], // across the end of one field and the start of the next
    [{ q: '49' }, []], // levels are not searched
    [{ q: 'marsh', realm: 'Albion', zone: 'Avalon Marshes' }, ['Marsh Hag']],
  ];
  for (const [filters, want] of cases) assert.deepEqual(names(filters), want, JSON.stringify(filters));
});

test('sort: by name then realm with the collation, records equal in both keep their order', () => {
  const data = readMonsters([
    rec('Midgard', 'Wolf', 'A', { l: '1' }),
    rec('Albion', 'Wolf', 'A', { l: '2' }),
    rec('Albion', 'Wolf', 'A', { l: '3' }),
    rec('Albion', 'adder', 'A'),
    rec('Albion', 'Wolf', 'A', { l: '4' }),
    rec('Albion', 'Ålborg Eel', 'A'),
  ]);
  const order = filterMonsters(data, {}, compare).map((m) => `${m.n} ${m.r} ${m.l}`);
  assert.deepEqual(order, ['adder Albion 1', 'Ålborg Eel Albion 1', 'Wolf Albion 2', 'Wolf Albion 3', 'Wolf Albion 4', 'Wolf Midgard 1']);
});

test('sorting by a column: level by its number, unknown last either way; ties keep the order by name', () => {
  assert.deepEqual(
    ['42', '62-65', ' 7 – 9', '12.5', 'Unknown', '', '?', '50+'].map(levelRange),
    [[42, 42], [62, 65], [7, 9], [12.5, 12.5], null, null, null, [50, 50]],
  );
  const data = sortMonsters(readMonsters([
    rec('Albion', 'Ogre', 'A', { l: '64', cr: 10, sl: -5 }),
    rec('Midgard', 'Bear', 'A', { l: 'Unknown', cr: -10, sl: -5 }),
    rec('Albion', 'Bear', 'A', { l: '62-65', cr: 0, sl: -5 }),
    rec('Hibernia', 'Wisp', 'A', { l: '9', cr: -10, sl: 30 }),
    rec('Albion', 'Adder', 'A', { l: '62', cr: 0, sl: -30 }),
    rec('Albion', 'Grunge', 'A', { l: '', cr: 5, sl: 0 }),
    rec('Albion', 'Knight', 'A', { l: '100', cr: 5, sl: 0 }),
  ]), compare);
  const order = (key, descending) => sortedBy(data, { key, descending }, compare).map((m) => `${m.n}/${m.r}`);
  const cases = [
    ['name', false, ['Adder/Albion', 'Bear/Albion', 'Bear/Midgard', 'Grunge/Albion', 'Knight/Albion', 'Ogre/Albion', 'Wisp/Hibernia']],
    ['name', true, ['Wisp/Hibernia', 'Ogre/Albion', 'Knight/Albion', 'Grunge/Albion', 'Bear/Albion', 'Bear/Midgard', 'Adder/Albion']],
    // 100 after 64 (by number, not as text); 62 before 62-65; no number last.
    ['level', false, ['Wisp/Hibernia', 'Adder/Albion', 'Bear/Albion', 'Ogre/Albion', 'Knight/Albion', 'Bear/Midgard', 'Grunge/Albion']],
    ['level', true, ['Knight/Albion', 'Ogre/Albion', 'Bear/Albion', 'Adder/Albion', 'Wisp/Hibernia', 'Bear/Midgard', 'Grunge/Albion']],
    ['cr', false, ['Bear/Midgard', 'Wisp/Hibernia', 'Adder/Albion', 'Bear/Albion', 'Grunge/Albion', 'Knight/Albion', 'Ogre/Albion']],
    ['cr', true, ['Ogre/Albion', 'Grunge/Albion', 'Knight/Albion', 'Adder/Albion', 'Bear/Albion', 'Bear/Midgard', 'Wisp/Hibernia']],
    ['sl', false, ['Adder/Albion', 'Bear/Albion', 'Bear/Midgard', 'Ogre/Albion', 'Grunge/Albion', 'Knight/Albion', 'Wisp/Hibernia']],
  ];
  for (const [key, descending, want] of cases) assert.deepEqual(order(key, descending), want, `${key} ${descending ? 'descending' : 'ascending'}`);
  assert.deepEqual(data.map((m) => m.n), ['Adder', 'Bear', 'Bear', 'Grunge', 'Knight', 'Ogre', 'Wisp'], 'the order by name is left as it was');
});

test('filtering records sorted once gives the order of sorting what passes', () => {
  const data = readMonsters([
    rec('Midgard', 'Wolf', 'Gotar', { l: '1' }),
    rec('Albion', 'wolf', 'Cornwall', { l: '2' }),
    rec('Albion', 'Adder', 'Cornwall, Gotar', { l: '3' }),
    rec('Albion', 'Wolf', 'Gotar', { l: '4', b: 'Cl', t: 'Cloth' }),
    rec('Hibernia', 'Éclair', 'Lough Derg', { l: '5' }),
    rec('Albion', 'Wolf', 'Cornwall', { l: '6' }),
  ]);
  const sorted = sortMonsters(data, compare);
  assert.deepEqual(data.map((m) => m.l), ['1', '2', '3', '4', '5', '6'], 'the records themselves keep their order');
  for (const filters of [{}, { q: 'wolf' }, { zone: 'Gotar' }, { realm: 'Albion' }, { body: 'Furry Animal', q: 'o' }, { q: 'none' }]) {
    const once = passingMonsters(sorted, filters).map((m) => m.l);
    assert.deepEqual(once, filterMonsters(data, filters, compare).map((m) => m.l), JSON.stringify(filters));
  }
  assert.deepEqual(passingMonsters(sorted, {}).map((m) => m.l), ['3', '5', '2', '4', '6', '1']);
});

test('paging: page size from the rows choice, the page clamped to the pages there are', () => {
  const sizes = [['50', 10, 50], ['250', 0, 250], ['all', 1637, 1637], ['all', 0, 1], ['', 5, 100], ['lots', 5, 100], ['0', 5, 100], ['-3', 5, 100]];
  for (const [choice, passing, want] of sizes) assert.equal(pageSizeFor(choice, passing), want, `${choice} of ${passing}`);
  const windows = [
    [[1637, 100, 1], { pages: 17, page: 1, start: 0, end: 100 }],
    [[1637, 100, 17], { pages: 17, page: 17, start: 1600, end: 1637 }],
    [[1637, 50, 40], { pages: 33, page: 33, start: 1600, end: 1637 }],
    [[120, 50, 5], { pages: 3, page: 3, start: 100, end: 120 }],
    [[0, 100, 3], { pages: 1, page: 1, start: 0, end: 0 }],
    [[10, 100, 0], { pages: 1, page: 1, start: 0, end: 10 }],
  ];
  for (const [args, want] of windows) assert.deepEqual(pageWindow(...args), want, args.join(', '));
  const grouped = new Intl.NumberFormat('en-US').format;
  assert.deepEqual([0, 1, 2, 1637].map((n) => countText(n, grouped)), ['0 monsters', '1 monster', '2 monsters', '1,637 monsters']);
});

test('row markup: every data text escaped, resistances classed by sign, the empty message', () => {
  assert.equal(escapeHtml(`<a href="x">Tom's & co</a>`), '&lt;a href=&quot;x&quot;&gt;Tom&#039;s &amp; co&lt;/a&gt;');
  const [m] = readMonsters([{ r: 'A<b>', n: `"Q" & 'R'`, z: '<i>z</i>', l: '1>0', b: 'X"Y', t: `T'"<`, cr: -5, sl: 0, th: 5, he: 'x', co: -0, ma: 30, bo: -30, sp: 0, en: 0 }]);
  const html = rowHtml(m);
  assert.ok(!/<(b|i)>/.test(html), html);
  assert.ok(html.includes('<td class="monster-body" title="T&#039;&quot;&lt;"><span class="monster-body-code">X&quot;Y</span><br><span class="monster-body-name">T&#039;&quot;&lt;</span></td>'), html);
  assert.ok(html.includes('<td class="monster-name">&quot;Q&quot; &amp; &#039;R&#039;</td>'), html);
  const cells = [...html.matchAll(/<td class="(monster-resist-cell [^"]+)">([^<]*)<\/td>/g)].map((x) => `${x[1].split(' ')[1]} ${x[2]}`);
  assert.deepEqual(cells, ['is-weak -5', 'is-neutral 0', 'is-resist 5', 'is-neutral 0', 'is-neutral 0', 'is-resist 30', 'is-weak -30', 'is-neutral 0', 'is-neutral 0']);
  assert.equal(rowsHtml([]), '<tr><td class="monster-empty" colspan="14">No monsters match these filters.</td></tr>');
});
