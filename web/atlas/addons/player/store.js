// The player's document in local storage, shared by every window of the origin:
// read once at start and again whenever another window writes it. Unreadable
// stored text is set aside under a key of its own (never overwritten by us) and
// the Atlas starts empty.
import { BEFORE_IMPORT_KEY, SET_ASIDE_KEY, STORAGE_KEY, loadDoc } from './doc.js';

export function createStore(win, onChange) {
  const storage = (() => {
    try {
      return win.localStorage;
    } catch {
      return null;
    }
  })();
  const read = (key) => {
    try {
      return storage ? storage.getItem(key) : null;
    } catch {
      return null;
    }
  };
  const write = (key, value) => {
    try {
      if (storage) storage.setItem(key, value);
      return !!storage;
    } catch {
      return false;
    }
  };

  let problem = null;
  let doc;
  const take = () => {
    const stored = read(STORAGE_KEY);
    const loaded = loadDoc(stored);
    if (loaded.problem) {
      // Every unreadable text is kept: one set aside before under another key.
      const aside = read(SET_ASIDE_KEY);
      if (aside === null) write(SET_ASIDE_KEY, stored);
      else if (aside !== stored) write(`${SET_ASIDE_KEY}_${Date.now()}`, stored);
      problem = loaded.problem;
    }
    doc = loaded.doc;
  };
  take();

  win.addEventListener('storage', (event) => {
    if (event.key !== STORAGE_KEY && event.key !== null) return;
    take();
    onChange(doc);
  });

  return {
    get doc() {
      return doc;
    },
    // Why the stored data could not be read at start, or null.
    get problem() {
      return problem;
    },
    // Saves the new document; false when storage refused it (full or off), in
    // which case the document stays in memory for this page.
    save(next, { keepBefore = false } = {}) {
      if (keepBefore) write(BEFORE_IMPORT_KEY, JSON.stringify(doc));
      doc = next;
      return write(STORAGE_KEY, JSON.stringify(next));
    },
  };
}
