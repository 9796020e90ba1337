// Local-storage convention shared by every tool: a short key holding the JSON text
// of the stored value. All windows of the application share one storage.

// Keys whose writes are held back: a tool showing inputs it was handed in a link
// keeps calculating, but must not overwrite what the player stored until asked.
const held = new Set();

export function holdKeys(keys) {
  for (const k of keys) held.add(k);
}

export function releaseKeys(keys) {
  for (const k of keys) held.delete(k);
}

export function isHeld(keyname) {
  return held.has(keyname);
}

export function saveToLS(keyname, value) {
  if (held.has(keyname)) return;
  try {
    localStorage.setItem(keyname, JSON.stringify(value));
  } catch (_) {
    // Storage full or unavailable (private mode): the tool keeps working, unsaved.
  }
}

// The parsed entry, or `undefined` when the key is absent or its text is not JSON.
export function readLS(keyname) {
  let text;
  try {
    text = localStorage.getItem(keyname);
  } catch (_) {
    return undefined;
  }
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch (_) {
    return undefined;
  }
}
