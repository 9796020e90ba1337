// How the Atlas search compares a query with names: without regard to case, to
// apostrophes and to a final "s" of each word, so that "Hadrian's Wall" finds the
// records' "Hadrians Walls" and "healers" finds a healer. Plain text, never a
// pattern. Shared by the application's filter and the add-ons' lists.

const APOSTROPHES = /['’‘`ʼ]/g;

// The text as the search compares it: lower case, apostrophes gone, white space
// single, each word without a final "s".
export function foldText(text) {
  return String(text ?? '')
    .toLowerCase()
    .replace(APOSTROPHES, '')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/s\b/g, '');
}

// A test of texts against the query: true when any of them holds it. Null for a
// query of nothing but white space, which lets everything through. A query that
// folds away to nothing ("s", "'") is looked for as it is typed.
export function searchMatcher(query) {
  const raw = String(query ?? '').trim().toLowerCase();
  if (!raw) return null;
  const folded = foldText(raw);
  if (!folded) return (...texts) => texts.some((t) => String(t ?? '').toLowerCase().includes(raw));
  return (...texts) => texts.some((t) => foldText(t).includes(folded));
}
