// Local-storage convention shared by every tool: a short key holding the JSON text
// of the stored value. All windows of the application share one storage.

export function saveToLS(keyname, value) {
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
