// Characters: named sets of every tool's stored entries. The tools' own keys always
// hold the active character's entries, so the tools read and write them as ever;
// every other character's entries wait in one versioned document under a key of its
// own, as the raw stored texts, until that character is chosen.
//
// Everything here works on a Storage-like object (getItem, setItem, removeItem), so
// it runs the same on the page and in plain tests.

export const DOCUMENT_KEY = 'characters';
// Where an unreadable document is set aside, unchanged, before a new one replaces it.
export const UNREADABLE_KEY = 'characters.unreadable';
export const VERSION = 1;
export const NAME_MAX = 40;
export const MAX_CHARACTERS = 50;
export const FIRST_NAME = 'Character 1';

// Every tool's stored entries: the six calculators (inputs and result lines), the
// pet planner and the log reader's settings.
export const ENTRY_KEYS = Object.freeze([
  'ss', 'sdex', 'smota', 'sres', 'sdlv',
  'spellDamageCalculator',
  'mhs', 'ohs', 'wqui', 'whaste', 'wcele', 'wmoa', 'wres',
  'edex', 'equi', 'eev', 'edodger', 'eres',
  'cddwSpecPts', 'cddwDr', 'ores',
  'bspd', 'bspc', 'bqui', 'moar', 'nspd', 'cspd', 'rspd',
  'bd_lvl', 'bd_bone', 'bd_dark', 'bd_supp', 'bd_selected',
  'lr_gap', 'lr_whole',
]);
const KNOWN = new Set(ENTRY_KEYS);

export class CharacterError extends Error {}

// A name as kept: control characters out, runs of white space as one space, trimmed,
// at most NAME_MAX characters. Empty is refused.
export function cleanName(text) {
  const name = Array.from(
    String(text ?? '')
      // eslint-disable-next-line no-control-regex
      .replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g, ' ')
      .replace(/\s+/g, ' ')
      .trim(),
  ).slice(0, NAME_MAX).join('').trim();
  if (name === '') throw new CharacterError('A character needs a name.');
  return name;
}

function safeGet(storage, key) {
  try {
    return storage.getItem(key);
  } catch (_) {
    return null;
  }
}

// The live entries as raw texts (absent keys left out).
export function liveEntries(storage) {
  const out = {};
  for (const key of ENTRY_KEYS) {
    const text = safeGet(storage, key);
    if (text !== null) out[key] = text;
  }
  return out;
}

function nameTaken(doc, name, exceptId) {
  const lower = name.toLowerCase();
  return doc.list.some((c) => c.id !== exceptId && c.name.toLowerCase() === lower);
}

function newId(doc) {
  const id = `c${doc.next}`;
  doc.next += 1;
  return id;
}

export function freshDocument(name = FIRST_NAME) {
  return { v: VERSION, active: 'c1', next: 2, list: [{ id: 'c1', name }] };
}

// A stored entries object, keeping only known keys with text values; `bad` counts
// what had to be left out.
function readEntries(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return { entries: {}, bad: true };
  const entries = {};
  let bad = false;
  for (const [key, text] of Object.entries(value)) {
    if (!KNOWN.has(key)) continue;
    if (typeof text === 'string') entries[key] = text;
    else bad = true;
  }
  return { entries, bad };
}

// Reads the document. Returns { doc, notes, rewrite }: `notes` says, in words for
// the player, what could not be read and what was kept; `rewrite` is true when the
// stored document must be written again (absent, or mended).
export function readDocument(storage) {
  const text = safeGet(storage, DOCUMENT_KEY);
  if (text === null) return { doc: freshDocument(), notes: [], rewrite: true };
  let raw;
  try {
    raw = JSON.parse(text);
  } catch (_) {
    raw = undefined;
  }
  const usable = raw && typeof raw === 'object' && !Array.isArray(raw) && raw.v === VERSION && Array.isArray(raw.list);
  if (!usable) {
    return {
      doc: freshDocument(),
      notes: [
        'The saved characters could not be read. The entries in use were kept, as “' + FIRST_NAME + '”; ' +
          'other characters stored there could not be recovered. The unreadable data is kept aside unchanged.',
      ],
      rewrite: true,
      unreadable: text,
    };
  }

  const doc = { v: VERSION, active: null, next: 1, list: [] };
  let dropped = 0;
  let damaged = 0;
  const ids = new Set();
  for (const item of raw.list) {
    if (doc.list.length >= MAX_CHARACTERS) {
      dropped += 1;
      continue;
    }
    if (!item || typeof item !== 'object' || typeof item.id !== 'string' || !/^c\d{1,9}$/.test(item.id) || ids.has(item.id)) {
      dropped += 1;
      continue;
    }
    let name;
    try {
      name = cleanName(item.name);
    } catch (_) {
      name = null;
    }
    if (name === null || nameTaken(doc, name)) {
      dropped += 1;
      continue;
    }
    ids.add(item.id);
    const c = { id: item.id, name };
    if (item.entries !== undefined) {
      const { entries, bad } = readEntries(item.entries);
      c.entries = entries;
      if (bad) damaged += 1;
    }
    doc.list.push(c);
  }
  const highest = Math.max(0, ...doc.list.map((c) => Number(c.id.slice(1))));
  doc.next = Math.max(highest + 1, Number.isSafeInteger(raw.next) ? raw.next : 0);

  const notes = [];
  let rewrite = dropped > 0 || damaged > 0;
  const active = doc.list.find((c) => c.id === raw.active);
  if (active) {
    doc.active = active.id;
    // The active character's entries are the live keys; a stale copy is dropped.
    delete active.entries;
  } else {
    // The live entries belong to no character the document names: they become one.
    const c = { id: newId(doc), name: uniqueName(doc, 'Recovered entries') };
    doc.list.push(c);
    doc.active = c.id;
    rewrite = true;
    if (raw.list.length > 0) notes.push(`The character in use could not be found; its entries were kept as “${c.name}”.`);
  }
  if (dropped > 0) {
    notes.push(`${dropped} saved character${dropped === 1 ? ' was' : 's were'} unreadable and could not be recovered; all other characters were kept.`);
  }
  if (damaged > 0) {
    notes.push(`Some entries of ${damaged} character${damaged === 1 ? '' : 's'} were unreadable; those tools start with their defaults there, everything else was kept.`);
  }
  return { doc, notes, rewrite };
}

export function writeDocument(storage, doc) {
  storage.setItem(DOCUMENT_KEY, JSON.stringify(doc));
}

// A name not yet used: `base`, else `base 2`, `base 3`, …
export function uniqueName(doc, base) {
  const stem = cleanName(base);
  if (!nameTaken(doc, stem)) return stem;
  for (let n = 2; ; n += 1) {
    const suffix = ` ${n}`;
    const name = Array.from(stem).slice(0, NAME_MAX - suffix.length).join('').trimEnd() + suffix;
    if (!nameTaken(doc, name)) return name;
  }
}

function find(doc, id) {
  const c = doc.list.find((x) => x.id === id);
  if (!c) throw new CharacterError('That character no longer exists.');
  return c;
}

function checkRoom(doc) {
  if (doc.list.length >= MAX_CHARACTERS) throw new CharacterError(`At most ${MAX_CHARACTERS} characters can be kept.`);
}

function checkName(doc, text, exceptId) {
  const name = cleanName(text);
  if (nameTaken(doc, name, exceptId)) throw new CharacterError(`There is already a character named “${name}”.`);
  return name;
}

// Puts `entries` in the live keys (absent keys removed, so those tools start with
// their defaults). On failure (storage full) the previous live entries go back.
function putLive(storage, entries, previous) {
  try {
    // Only what differs is written: every write reaches each other window as an event.
    for (const key of ENTRY_KEYS) {
      if (key in entries) {
        if (entries[key] !== previous[key]) storage.setItem(key, entries[key]);
      } else if (key in previous) {
        storage.removeItem(key);
      }
    }
  } catch (_) {
    // Everything out first: the room that frees lets the previous texts back in.
    for (const key of ENTRY_KEYS) storage.removeItem(key);
    for (const key of Object.keys(previous)) {
      try {
        storage.setItem(key, previous[key]);
      } catch (_) {
        // Nothing more can be done; the document still names the previous character.
      }
    }
    throw new CharacterError('The entries could not be stored (storage full?); nothing was changed.');
  }
}

// Makes `id` the active character: the live entries go into the current one, the
// chosen one's entries into the live keys. Returns true when the active one changed.
export function switchTo(storage, doc, id) {
  const target = find(doc, id);
  if (doc.active === id) return false;
  const current = find(doc, doc.active);
  const live = liveEntries(storage);
  putLive(storage, target.entries || {}, live);
  current.entries = live;
  delete target.entries;
  doc.active = id;
  writeDocument(storage, doc);
  return true;
}

// A new character with the page defaults everywhere; it becomes the active one.
export function create(storage, doc, text) {
  checkRoom(doc);
  const name = checkName(doc, text);
  const c = { id: newId(doc), name, entries: {} };
  doc.list.push(c);
  switchTo(storage, doc, c.id);
  return c;
}

// A copy of a character's entries under a new name; the copy becomes active.
export function duplicate(storage, doc, id, text) {
  checkRoom(doc);
  const source = find(doc, id);
  const name = checkName(doc, text);
  const entries = source.id === doc.active ? liveEntries(storage) : { ...(source.entries || {}) };
  const c = { id: newId(doc), name, entries };
  doc.list.push(c);
  switchTo(storage, doc, c.id);
  return c;
}

export function rename(storage, doc, id, text) {
  const c = find(doc, id);
  c.name = checkName(doc, text, id);
  writeDocument(storage, doc);
  return c;
}

// Deletes a character and its entries; the last one cannot go. Deleting the active
// one first switches to its neighbour in the list.
export function remove(storage, doc, id) {
  const c = find(doc, id);
  if (doc.list.length <= 1) throw new CharacterError('The last character cannot be deleted.');
  const at = doc.list.indexOf(c);
  if (doc.active === id) {
    const next = doc.list[at + 1] || doc.list[at - 1];
    switchTo(storage, doc, next.id);
  }
  doc.list.splice(doc.list.indexOf(c), 1);
  writeDocument(storage, doc);
}
