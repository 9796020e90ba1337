// How the Atlas writes numbers: digit grouping (fixed, or the user's locale),
// resist values, and the first number of a text. Pure.

// Digit grouping with "," whatever the user's locale: 51700 → 51,700.
export function formatThousands(n) {
  const text = String(n);
  const m = /^(-?)(\d+)(.*)$/.exec(text);
  if (!m) return text;
  return m[1] + m[2].replace(/\B(?=(\d{3})+$)/g, ',') + m[3];
}

// A resist value for display: "x" stays, positive values carry a plus sign.
export function resist(value) {
  if (value === 'x') return 'x';
  return Number(value) > 0 ? `+${value}%` : `${value}%`;
}

// Grouped the way the user's locale writes numbers (17,850 in English); what is
// not a number is shown as it is.
const LOCALE_GROUPING = new Intl.NumberFormat();
export const localeNumber = (n) => (typeof n === 'number' ? LOCALE_GROUPING.format(n) : String(n));

// The first whole number in a text ("251 shown" → 251), or null.
export function firstNumber(text) {
  const m = /\d+/.exec(String(text ?? ''));
  return m ? Number(m[0]) : null;
}
