// The player's own Atlas data as one versioned JSON document: pins and notes,
// hunting checklists (one per character), respawn durations and running timers.
// Reading is strict: anything not of this shape, from storage or from a file,
// is refused whole with a reason, so a bad file can never half-replace good data
// and nothing read is ever used as markup or as an object key of ours. Pure.

export const FORMAT = 'orrim-atlas-player';
export const VERSION = 1;
export const STORAGE_KEY = 'atlas_player';
// Where unreadable stored text is kept, so that it is never lost.
export const SET_ASIDE_KEY = 'atlas_player_unreadable';
// The document as it was before an import replaced it.
export const BEFORE_IMPORT_KEY = 'atlas_player_before_import';

export const REALMS = Object.freeze(['albion', 'hibernia', 'midgard']);
export const GLYPHS = Object.freeze(['pin', 'star', 'flag', 'camp', 'gem']);
export const DEFAULT_CHECKLIST = 'Main';
export const MAX_FILE_BYTES = 5 * 1024 * 1024;
export const LIMITS = Object.freeze({
  pins: 10000,
  pinName: 80,
  note: 2000,
  checklists: 50,
  checklistName: 40,
  monster: 160,
  hunted: 5000,
  respawns: 5000,
  // Respawns from one second to a week.
  seconds: [1, 7 * 24 * 3600],
});

export class DocError extends Error {}

export const emptyDoc = () => ({
  format: FORMAT,
  version: VERSION,
  pins: [],
  checklists: [{ name: DEFAULT_CHECKLIST, hunted: [] }],
  activeChecklist: DEFAULT_CHECKLIST,
  respawns: [],
  timers: [],
});

// "albion/Arachneida": a monster of the checklists and timers, by realm and name
// (names are unique within a realm; ids are the data set's and may change).
export const monsterKey = (realm, name) => `${realm}/${name}`;
export function splitMonsterKey(key) {
  const i = key.indexOf('/');
  return i < 0 ? null : { realm: key.slice(0, i), name: key.slice(i + 1) };
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
// Control characters other than line breaks and tabs have no place in a name or note.
const hasControl = (s) => [...s].some((c) => {
  const code = c.charCodeAt(0);
  return (code < 32 && c !== '\n' && c !== '\r' && c !== '\t') || code === 127;
});

function text(value, what, max, { empty = false } = {}) {
  if (typeof value !== 'string') throw new DocError(`${what} is not text`);
  if (!empty && value.trim() === '') throw new DocError(`${what} is empty`);
  if (value.length > max) throw new DocError(`${what} is longer than ${max} characters`);
  if (hasControl(value)) throw new DocError(`${what} holds control characters`);
  return value;
}

function list(value, what, max) {
  if (!Array.isArray(value)) throw new DocError(`${what} is not a list`);
  if (value.length > max) throw new DocError(`more than ${max} ${what}`);
  return value;
}

function number(value, what, [lo, hi]) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < lo || value > hi) {
    throw new DocError(`${what} is not a number from ${lo} to ${hi}`);
  }
  return value;
}

function monster(value, what) {
  const key = text(value, what, LIMITS.monster);
  const parts = splitMonsterKey(key);
  if (!parts || !REALMS.includes(parts.realm) || !parts.name.trim()) throw new DocError(`${what} is not a realm and a monster name`);
  return key;
}

const PIN_ID = /^[A-Za-z0-9_-]{1,40}$/;
// Picture pixels: the largest realm picture is well inside this square, with the
// margin a map may be panned into.
const PICTURE_RANGE = [-20000, 30000];

function readPin(p, i) {
  const what = `pin ${i + 1}`;
  if (!isObject(p)) throw new DocError(`${what} is not an object`);
  if (typeof p.id !== 'string' || !PIN_ID.test(p.id)) throw new DocError(`${what} has no valid id`);
  if (!REALMS.includes(p.realm)) throw new DocError(`${what} has no known realm`);
  if (!GLYPHS.includes(p.glyph)) throw new DocError(`${what} has an unknown glyph`);
  return {
    id: p.id,
    realm: p.realm,
    x: number(p.x, `${what}'s x`, PICTURE_RANGE),
    y: number(p.y, `${what}'s y`, PICTURE_RANGE),
    name: text(p.name, `${what}'s name`, LIMITS.pinName),
    note: text(p.note ?? '', `${what}'s note`, LIMITS.note, { empty: true }),
    glyph: p.glyph,
  };
}

function readChecklist(c, i) {
  const what = `checklist ${i + 1}`;
  if (!isObject(c)) throw new DocError(`${what} is not an object`);
  const name = text(c.name, `${what}'s name`, LIMITS.checklistName).trim();
  const hunted = [...new Set(list(c.hunted, `hunted monsters in ${what}`, LIMITS.hunted).map((k) => monster(k, `a monster in ${what}`)))];
  return { name, hunted };
}

function unique(items, keyOf, what) {
  const seen = new Set();
  for (const item of items) {
    const key = keyOf(item);
    if (seen.has(key)) throw new DocError(`${what} ${JSON.stringify(key)} appears twice`);
    seen.add(key);
  }
  return items;
}

// A parsed JSON value to a document, or DocError with the reason.
export function readDoc(value) {
  if (!isObject(value) || value.format !== FORMAT) throw new DocError('it is not Orrim Atlas data');
  if (value.version !== VERSION) {
    throw new DocError(typeof value.version === 'number' && value.version > VERSION
      ? 'it was written by a newer Orrim Tools' : 'its version is unknown');
  }
  const pins = unique(list(value.pins ?? [], 'pins', LIMITS.pins).map(readPin), (p) => p.id, 'the pin id');
  const checklists = unique(list(value.checklists ?? [], 'checklists', LIMITS.checklists).map(readChecklist), (c) => c.name.toLowerCase(), 'the checklist');
  if (checklists.length === 0) checklists.push({ name: DEFAULT_CHECKLIST, hunted: [] });
  const respawns = unique(list(value.respawns ?? [], 'respawn times', LIMITS.respawns).map((r, i) => {
    if (!isObject(r)) throw new DocError(`respawn time ${i + 1} is not an object`);
    return { monster: monster(r.monster, `respawn time ${i + 1}'s monster`), seconds: Math.round(number(r.seconds, `respawn time ${i + 1}`, LIMITS.seconds)) };
  }), (r) => r.monster, 'the respawn time of');
  const timers = unique(list(value.timers ?? [], 'timers', LIMITS.respawns).map((t, i) => {
    if (!isObject(t)) throw new DocError(`timer ${i + 1} is not an object`);
    return { monster: monster(t.monster, `timer ${i + 1}'s monster`), endsAt: number(t.endsAt, `timer ${i + 1}'s end`, [0, 8.64e15]) };
  }), (t) => t.monster, 'the timer of');
  const active = typeof value.activeChecklist === 'string' ? checklists.find((c) => c.name === value.activeChecklist) : null;
  return {
    format: FORMAT,
    version: VERSION,
    pins,
    checklists,
    activeChecklist: (active || checklists[0]).name,
    respawns,
    timers,
  };
}

// JSON text to a document; DocError when it is not JSON or not ours.
export function parseDoc(textValue) {
  let value;
  try {
    value = JSON.parse(textValue);
  } catch {
    throw new DocError('it is not JSON');
  }
  return readDoc(value);
}

// What the stored text holds: the document, an empty one when nothing is stored,
// or an empty one and the reason the text could not be read.
export function loadDoc(stored) {
  if (stored === null || stored === undefined) return { doc: emptyDoc(), problem: null };
  try {
    return { doc: parseDoc(stored), problem: null };
  } catch (e) {
    if (!(e instanceof DocError)) throw e;
    return { doc: emptyDoc(), problem: e.message };
  }
}

// The file the player exports: everything but the running timers, which mean
// nothing on another day.
export const exportText = (doc) => JSON.stringify({ ...doc, timers: [] }, null, 1);

// An imported document merged into ours: pins by id, checklists by name (their
// hunted monsters joined), respawn times by monster; ours win where both have one.
export function mergeDocs(ours, theirs) {
  const pinIds = new Set(ours.pins.map((p) => p.id));
  const checklists = ours.checklists.map((c) => ({ ...c, hunted: [...c.hunted] }));
  for (const c of theirs.checklists) {
    const same = checklists.find((o) => o.name.toLowerCase() === c.name.toLowerCase());
    if (same) same.hunted = [...new Set([...same.hunted, ...c.hunted])];
    else checklists.push({ name: c.name, hunted: [...c.hunted] });
  }
  const timed = new Set(ours.respawns.map((r) => r.monster));
  const merged = {
    ...ours,
    pins: [...ours.pins, ...theirs.pins.filter((p) => !pinIds.has(p.id))],
    checklists,
    respawns: [...ours.respawns, ...theirs.respawns.filter((r) => !timed.has(r.monster))],
  };
  // The merge must itself be a document we can read back (limits included).
  return readDoc(merged);
}

// ---- changes (each returns a new document) ----

export const activeList = (doc) => doc.checklists.find((c) => c.name === doc.activeChecklist) || doc.checklists[0];

export function setHunted(doc, key, hunted) {
  const active = activeList(doc);
  const set = new Set(active.hunted);
  if (hunted) set.add(key);
  else set.delete(key);
  return { ...doc, checklists: doc.checklists.map((c) => (c === active ? { ...c, hunted: [...set] } : c)) };
}

export function addChecklist(doc, rawName) {
  const name = text(String(rawName ?? ''), 'The name', LIMITS.checklistName).trim();
  if (doc.checklists.some((c) => c.name.toLowerCase() === name.toLowerCase())) throw new DocError(`A checklist named “${name}” exists already`);
  if (doc.checklists.length >= LIMITS.checklists) throw new DocError(`There can be at most ${LIMITS.checklists} checklists`);
  return { ...doc, checklists: [...doc.checklists, { name, hunted: [] }], activeChecklist: name };
}

// Deleting the last checklist leaves an empty one of the default name.
export function deleteChecklist(doc, name) {
  const rest = doc.checklists.filter((c) => c.name !== name);
  if (rest.length === 0) rest.push({ name: DEFAULT_CHECKLIST, hunted: [] });
  const active = rest.some((c) => c.name === doc.activeChecklist) ? doc.activeChecklist : rest[0].name;
  return { ...doc, checklists: rest, activeChecklist: active };
}

export const chooseChecklist = (doc, name) => (doc.checklists.some((c) => c.name === name) ? { ...doc, activeChecklist: name } : doc);

// A pin as the editor gives it; DocError when a field is not acceptable.
export function pinFrom(fields, id) {
  return readPin({ ...fields, id, name: String(fields.name ?? '').trim(), note: String(fields.note ?? '') }, 0);
}

export function putPin(doc, pin) {
  const at = doc.pins.findIndex((p) => p.id === pin.id);
  if (at < 0 && doc.pins.length >= LIMITS.pins) throw new DocError(`There can be at most ${LIMITS.pins} pins`);
  const pins = at < 0 ? [...doc.pins, pin] : doc.pins.map((p, i) => (i === at ? pin : p));
  return { ...doc, pins };
}

export const deletePin = (doc, id) => ({ ...doc, pins: doc.pins.filter((p) => p.id !== id) });

export const respawnOf = (doc, key) => doc.respawns.find((r) => r.monster === key)?.seconds ?? null;

export function setRespawn(doc, key, seconds) {
  const value = Math.round(number(seconds, 'The respawn time', LIMITS.seconds));
  return { ...doc, respawns: [...doc.respawns.filter((r) => r.monster !== key), { monster: key, seconds: value }] };
}

export const startTimer = (doc, key, now) => {
  const seconds = respawnOf(doc, key);
  if (seconds === null) throw new DocError('Set the respawn time first');
  return { ...doc, timers: [...doc.timers.filter((t) => t.monster !== key), { monster: key, endsAt: now + seconds * 1000 }] };
};

export const stopTimer = (doc, key) => ({ ...doc, timers: doc.timers.filter((t) => t.monster !== key) });
