// Characters without a page: switching swaps every tool's entries exactly, the
// document survives damage as far as it can, and names stay plain text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ENTRY_KEYS, DOCUMENT_KEY, NAME_MAX, CharacterError, cleanName, readDocument, writeDocument, switchTo,
  create, duplicate, rename, remove, liveEntries, freshDocument,
} from '../../web/src/characters/store.js';

// A Storage stand-in; `failAfter` makes the n-th following setItem throw once (storage full).
function memoryStorage(init = {}) {
  const map = new Map(Object.entries(init));
  return {
    map,
    failAfter: Infinity,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem(k, v) {
      if (this.failAfter-- === 0) throw new Error('QuotaExceededError');
      map.set(k, String(v));
    },
    removeItem: (k) => map.delete(k),
  };
}

function started(init) {
  const storage = memoryStorage(init);
  const { doc } = readDocument(storage);
  writeDocument(storage, doc);
  return { storage, doc };
}

test('switching puts each character’s raw entries back exactly and leaves other keys alone', () => {
  const mainEntries = { ss: '"3.0"', sres: '"<span class=\\"resultLeft\\">1.48</span>  sec"', bd_selected: '{"bone":{"15":1}}', lr_whole: 'true' };
  const { storage, doc } = started({ ...mainEntries, atlasPlayer: '{"pins":[]}' });
  create(storage, doc, 'Alt');
  // A new character starts from the page defaults: none of the tool keys is there.
  for (const key of ENTRY_KEYS) assert.equal(storage.getItem(key), null, key);
  storage.setItem('ss', '"2.5"');
  switchTo(storage, doc, 'c1');
  assert.deepEqual(liveEntries(storage), mainEntries);
  assert.equal(storage.getItem('atlasPlayer'), '{"pins":[]}');
  switchTo(storage, doc, 'c2');
  assert.deepEqual(liveEntries(storage), { ss: '"2.5"' });
  // The document names the active one and keeps only the others' entries.
  const stored = JSON.parse(storage.getItem(DOCUMENT_KEY));
  assert.equal(stored.active, 'c2');
  assert.deepEqual(stored.list.map((c) => [c.id, c.name, c.entries]), [['c1', 'Character 1', mainEntries], ['c2', 'Alt', undefined]]);
  // What another window reads from the stored document is the same.
  assert.deepEqual(readDocument(storage).doc, doc);
});

test('duplicate copies the live entries, rename keeps them, delete moves to a neighbour', () => {
  const { storage, doc } = started({ ss: '"4.0"' });
  duplicate(storage, doc, 'c1', 'Copy');
  assert.equal(doc.active, 'c2');
  assert.equal(storage.getItem('ss'), '"4.0"');
  storage.setItem('ss', '"5.0"');
  rename(storage, doc, 'c2', 'Second');
  assert.equal(storage.getItem('ss'), '"5.0"');
  remove(storage, doc, 'c2');
  assert.equal(doc.active, 'c1');
  assert.equal(storage.getItem('ss'), '"4.0"');
  assert.deepEqual(doc.list.map((c) => c.name), ['Character 1']);
  assert.throws(() => remove(storage, doc, 'c1'), CharacterError);
});

test('names: markup stays text, long names are cut, blanks and duplicates are refused', () => {
  assert.equal(cleanName('  <img src=x onerror=alert(1)>  '), '<img src=x onerror=alert(1)>');
  assert.equal(cleanName('a\u0000b\nc\u2028d'), 'a b c d');
  const long = cleanName('x'.repeat(200));
  assert.equal(long.length, NAME_MAX);
  // Cut by characters, never inside a surrogate pair.
  assert.equal(cleanName('\u{1F409}'.repeat(60)), '\u{1F409}'.repeat(NAME_MAX));
  for (const blank of ['', '   ', '\n\t', null]) assert.throws(() => cleanName(blank), CharacterError);
  const { storage, doc } = started({});
  create(storage, doc, 'Alt');
  assert.throws(() => create(storage, doc, ' alt '), /already a character named “alt”/);
  assert.throws(() => rename(storage, doc, 'c1', 'ALT'), CharacterError);
});

test('a switch that cannot be stored changes nothing', () => {
  const { storage, doc } = started({ ss: '"3.0"', sdex: '"300"' });
  create(storage, doc, 'Alt');
  storage.setItem('ss', '"9.9"');
  const before = new Map(storage.map);
  storage.failAfter = 1; // the first setItem of the switch works, the second fails
  assert.throws(() => switchTo(storage, doc, 'c1'), /could not be stored/);
  assert.deepEqual(new Map(storage.map), before);
  assert.equal(doc.active, 'c2');
});

test('a damaged document keeps all it can and says what it could not', () => {
  const good = { id: 'c1', name: 'Main' };
  const cases = [
    { name: 'absent', text: null, names: ['Character 1'], notes: [], unreadable: false },
    { name: 'not JSON', text: '{"v":1,', names: ['Character 1'], notes: [/could not be read.*entries in use were kept/], unreadable: true },
    { name: 'another version', text: JSON.stringify({ v: 9, active: 'c1', list: [good] }), names: ['Character 1'], notes: [/could not be read/], unreadable: true },
    { name: 'a list that is no list', text: '{"v":1,"active":"c1","list":{}}', names: ['Character 1'], notes: [/could not be read/], unreadable: true },
    {
      name: 'unreadable characters among good ones',
      text: JSON.stringify({ v: 1, active: 'c1', next: 5, list: [good, null, { id: 'c2' }, { id: 'c1', name: 'Twin' }, { id: 'c3', name: 'MAIN' }, { id: 'c4', name: 'Alt', entries: { ss: '"3"' } }] }),
      names: ['Main', 'Alt'], notes: [/^4 saved characters were unreadable/], unreadable: false,
    },
    {
      name: 'entries of the wrong kind',
      text: JSON.stringify({ v: 1, active: 'c1', list: [good, { id: 'c2', name: 'Alt', entries: { ss: 3, sdex: '"300"', foreign: '"x"' } }] }),
      names: ['Main', 'Alt'], notes: [/Some entries of 1 character were unreadable/], unreadable: false, alt: { sdex: '"300"' },
    },
    {
      name: 'the active one missing',
      text: JSON.stringify({ v: 1, active: 'c7', list: [good] }),
      names: ['Main', 'Recovered entries'], notes: [/in use could not be found; its entries were kept as “Recovered entries”/], unreadable: false,
    },
  ];
  for (const c of cases) {
    const storage = memoryStorage(c.text === null ? {} : { [DOCUMENT_KEY]: c.text });
    const read = readDocument(storage);
    assert.deepEqual(read.doc.list.map((x) => x.name), c.names, c.name);
    assert.equal(read.notes.length, c.notes.length, c.name);
    c.notes.forEach((re, i) => assert.match(read.notes[i], re, c.name));
    assert.equal(read.unreadable, c.unreadable ? c.text : undefined, c.name);
    assert.ok(read.doc.list.some((x) => x.id === read.doc.active), c.name);
    if (c.alt) assert.deepEqual(read.doc.list.find((x) => x.name === 'Alt').entries, c.alt, c.name);
    // New characters never reuse an id that is stored.
    assert.ok(read.doc.next > Math.max(...read.doc.list.map((x) => Number(x.id.slice(1)))), c.name);
  }
  assert.deepEqual(readDocument(memoryStorage()).doc, freshDocument());
});
