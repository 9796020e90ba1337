// The player's own Atlas data and places, in Node: the document's strict reading
// (what a hostile or foreign file is refused for), merge and replace, the
// checklists, zone coordinates under the pointer, typed spots, links and
// respawn times.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DocError, addChecklist, deleteChecklist, emptyDoc, exportText, loadDoc, mergeDocs, parseDoc, pinFrom, putPin, setHunted, setRespawn, startTimer,
} from '../../web/atlas/addons/player/doc.js';
import { clockText, formatLink, parseDuration, parseGoto, parseLink, zoneAt, zoneIndex } from '../../web/atlas/addons/player/place.js';
import { huntCounts } from '../../web/atlas/addons/player/counts.js';
import { REALM_MAPS, zoneLatLng } from '../../data/atlas/world/index.js';
import { readNamedMonsters } from '../../data/atlas/index.mjs';

const pin = (over = {}) => ({ id: 'p1', realm: 'albion', x: 100, y: 200, name: 'Camp', note: '', glyph: 'pin', ...over });
const docWith = (over = {}) => ({ ...emptyDoc(), ...over });
const refusal = (value) => {
  try {
    parseDoc(typeof value === 'string' ? value : JSON.stringify(value));
    return null;
  } catch (e) {
    assert.ok(e instanceof DocError, String(e));
    return e.message;
  }
};

test('files that are not ours, or not sound, are refused whole with the reason', () => {
  const cases = [
    ['not JSON', '{"format":', /not JSON/],
    ['another program\'s JSON', { pins: [] }, /not Orrim Atlas data/],
    ['a newer version', { ...emptyDoc(), version: 9 }, /newer Orrim Tools/],
    ['a pin without a realm', docWith({ pins: [pin({ realm: 'avalon' })] }), /no known realm/],
    ['a pin name too long', docWith({ pins: [pin({ name: 'x'.repeat(81) })] }), /longer than 80/],
    ['control characters', docWith({ pins: [pin({ note: 'a\u0000b' })] }), /control characters/],
    ['an unknown glyph', docWith({ pins: [pin({ glyph: '<img src=x onerror=alert(1)>' })] }), /unknown glyph/],
    ['a duplicate pin id', docWith({ pins: [pin(), pin()] }), /appears twice/],
    ['an id with markup', docWith({ pins: [pin({ id: '"><script>' })] }), /no valid id/],
    ['a position that is not a number', docWith({ pins: [pin({ x: '12' })] }), /not a number/],
    ['a hunted mark of no realm', docWith({ checklists: [{ name: 'A', hunted: ['Arachneida'] }] }), /realm and a monster name/],
    ['a respawn of a year', docWith({ respawns: [{ monster: 'albion/Arachneida', seconds: 3e7 }] }), /not a number from 1/],
    ['too many pins', docWith({ pins: Array.from({ length: 10001 }, (_, i) => pin({ id: `p${i}` })) }), /more than 10000 pins/],
  ];
  for (const [what, value, reason] of cases) assert.match(refusal(value) ?? 'accepted', reason, what);
  // Prototype keys are data, never ours: the document keeps no field it does not know.
  const sneaky = JSON.parse(`{"format":"orrim-atlas-player","version":1,"__proto__":{"polluted":true},"pins":[]}`);
  const read = parseDoc(JSON.stringify(sneaky));
  assert.equal({}.polluted, undefined);
  assert.deepEqual(Object.keys(read).sort(), ['activeChecklist', 'checklists', 'format', 'pins', 'respawns', 'timers', 'version']);
});

test('markup in names and notes is kept as text, exactly as typed', () => {
  const d = putPin(emptyDoc(), pinFrom({ realm: 'albion', x: 1, y: 2, name: ' <b>Camp</b> & "co" ', note: '<script>x</script>\nline', glyph: 'flag' }, 'a1'));
  const back = parseDoc(exportText(d));
  assert.deepEqual([back.pins[0].name, back.pins[0].note], ['<b>Camp</b> & "co"', '<script>x</script>\nline']);
  assert.throws(() => pinFrom({ realm: 'albion', x: 1, y: 2, name: '   ', glyph: 'pin' }, 'a2'), /name is empty/);
});

test('stored text that cannot be read starts the Atlas empty and says why', () => {
  assert.deepEqual(loadDoc(null), { doc: emptyDoc(), problem: null });
  for (const bad of ['{oops', '[]', JSON.stringify({ ...emptyDoc(), pins: 'many' })]) {
    const { doc, problem } = loadDoc(bad);
    assert.deepEqual(doc, emptyDoc());
    assert.ok(problem, bad);
  }
});

test('merge joins pins, checklists and respawn times, ours winning; export leaves running timers out', () => {
  let ours = putPin(emptyDoc(), pin({ id: 'a', name: 'Ours' }));
  ours = setHunted(ours, 'albion/Arachneida', true);
  ours = setRespawn(ours, 'albion/Arachneida', 600);
  ours = startTimer(ours, 'albion/Arachneida', 1000);
  let theirs = putPin(emptyDoc(), pin({ id: 'a', name: 'Theirs' }));
  theirs = putPin(theirs, pin({ id: 'b', name: 'New' }));
  theirs = setHunted(theirs, 'midgard/Grunge', true);
  theirs = addChecklist(theirs, 'Alt');
  theirs = setRespawn(setRespawn(theirs, 'albion/Arachneida', 60), 'hibernia/Fomor', 120);
  const merged = mergeDocs(ours, theirs);
  assert.deepEqual(merged.pins.map((p) => p.name), ['Ours', 'New']);
  assert.deepEqual(merged.checklists.map((c) => [c.name, c.hunted.sort()]), [['Main', ['albion/Arachneida', 'midgard/Grunge']], ['Alt', []]]);
  assert.deepEqual(merged.respawns.map((r) => [r.monster, r.seconds]), [['albion/Arachneida', 600], ['hibernia/Fomor', 120]]);
  assert.deepEqual(merged.timers, ours.timers);
  assert.deepEqual(parseDoc(exportText(ours)).timers, []);
});

test('checklists: one per character, named once, the last one deleted leaves an empty one', () => {
  let d = addChecklist(emptyDoc(), 'Thane');
  assert.equal(d.activeChecklist, 'Thane');
  assert.throws(() => addChecklist(d, 'thane'), /exists already/);
  d = setHunted(d, 'albion/Arachneida', true);
  d = deleteChecklist(d, 'Thane');
  assert.deepEqual([d.activeChecklist, d.checklists.length], ['Main', 1]);
  d = deleteChecklist(d, 'Main');
  assert.deepEqual(d.checklists, [{ name: 'Main', hunted: [] }]);
});

test('hunted counts per realm and zone, dungeons counted as zones of their own', () => {
  const monsters = [
    { realm: 'albion', name: 'A', zone: 'Cornwall' }, { realm: 'albion', name: 'B', zone: 'Cornwall' },
    { realm: 'albion', name: 'C', zone: 'Catacombs of Cardova' },
  ];
  const counts = huntCounts(monsters, new Set(['albion/B', 'albion/C', 'midgard/B']));
  assert.deepEqual(counts.realm, { hunted: 2, total: 3 });
  assert.deepEqual(counts.zones.map((z) => [z.zone, z.hunted, z.total]), [['Catacombs of Cardova', 1, 1], ['Cornwall', 1, 2]]);
});

test('the zone under a map position and its coordinates, nothing off the zones', () => {
  const albion = REALM_MAPS.albion;
  const [lat, lng] = zoneLatLng(albion, albion.zones.z008, 51700, 28300);
  assert.deepEqual(zoneAt('albion', lat, lng), { zoneId: 'z008', zone: 'Campacorentin Forest', x: 51700, y: 28300 });
  assert.equal(zoneAt('albion', albion.height - 10, 10), null);
  const m = REALM_MAPS.midgard;
  const [la, ln] = zoneLatLng(m, m.zones.z100, 0, 65535 - 1);
  assert.equal(zoneAt('midgard', la, ln).zone, 'Vale of Mularn');
});

test('typed spots: "x / y", "x, y" in the chosen zone, or a zone name first; bad entries say what is expected', () => {
  const records = readNamedMonsters().filter((m) => m.realm === 'albion');
  const index = zoneIndex('albion', records);
  const cases = [
    ['51700 / 28300', 'Campacorentin Forest', { zoneId: 'z008', x: 51700, y: 28300 }],
    ['51,700 / 28,300', 'Campacorentin Forest', { zoneId: 'z008', x: 51700, y: 28300 }],
    ['51700, 28300', 'Campacorentin Forest', { zoneId: 'z008', x: 51700, y: 28300 }],
    ['Campacorentin Forest 51700 28300', 'all', { zoneId: 'z008', x: 51700, y: 28300 }],
    ['campacorentin forest 1, 2', 'Cornwall', { zoneId: 'z008', x: 1, y: 2 }],
    ["Hadrian's Wall 10 20", 'all', { zoneId: 'z015', x: 10, y: 20 }],
    ['Hadrians Walls 10/20', 'all', { zoneId: 'z015', x: 10, y: 20 }],
  ];
  for (const [input, chosen, want] of cases) assert.deepEqual(parseGoto(input, 'albion', index, chosen), want, input);
  const bad = [
    ['51700 / 28300', 'all', /Which zone\?/],
    ['Avalon City 1 2', 'all', /No zone “Avalon City” in Albion/],
    ['70000 / 1', 'Cornwall', /0 to 65,535/],
    ['north of the bridge', 'Cornwall', /x \/ y/],
    ['', 'Cornwall', /x \/ y/],
  ];
  for (const [input, chosen, reason] of bad) assert.match(parseGoto(input, 'albion', index, chosen).error ?? 'accepted', reason, input);
});

test('links: realm, zoom, centre and the open popup, back and forth; anything else is no link', () => {
  const link = { realm: 'midgard', zoom: -1, x: 1200, y: 3300, open: { kind: 'named', id: 'Arachneida' } };
  assert.equal(formatLink(link), '#midgard/-1/1200,3300/named:Arachneida');
  assert.deepEqual(parseLink('#midgard/-1/1200,3300/named:Arachneida'), link);
  const spaced = { realm: 'albion', zoom: 0.25, x: 10, y: 20, open: { kind: 'place', id: "Yarley's Farm" } };
  assert.deepEqual(parseLink(formatLink(spaced)), spaced);
  assert.deepEqual(parseLink('#hibernia/-2.5/10,20'), { realm: 'hibernia', zoom: -2.5, x: 10, y: 20, open: null });
  for (const bad of ['', '#home', '#atlantis/0/1,2', '#albion/x/1,2', '#albion/0/1', '#albion/0/1,2/script:x', '#albion/0/1,2/named:%E0%A4%A']) {
    assert.equal(parseLink(bad), null, bad);
  }
  // A view far off the realm is brought back to its margin.
  assert.equal(parseLink('#albion/0/99999999,5').x, REALM_MAPS.albion.width * 1.18);
});

test('respawn times as typed, and time left as a clock', () => {
  const cases = [['45', 2700], ['45:00', 2700], ['1:30:00', 5400], ['1h 30m', 5400], ['90s', 90], ['2h', 7200], ['soon', null], ['1:75', null], ['', null]];
  for (const [input, want] of cases) assert.equal(parseDuration(input), want, input);
  assert.deepEqual([clockText(5400000), clockText(61000), clockText(500), clockText(-5)], ['1:30:00', '1:01', '0:01', '0:00']);
});
