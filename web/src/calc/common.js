// What every calculator shares: number formatting, reading fields, putting stored
// entries back and writing them again, and the Quickness clamp.
import { saveToLS, readLS } from '../storage.js';

// k decimals from the exact binary value, an exact tie going away from zero.
// toFixed already rounds the exact value that way (2.205 -> "2.21", 1.005 -> "1.00",
// -0.001 -> "-0.00"); it only switches to exponent form from 1e21 up, where every
// double is a whole number anyway.
export function formatFixed(x, k) {
  if (Number.isFinite(x) && Math.abs(x) >= 1e21) {
    const whole = BigInt(x).toString();
    return k > 0 ? `${whole}.${'0'.repeat(k)}` : whole;
  }
  return x.toFixed(k);
}

// What a result line shows for a figure that is not a finite number: a typed value
// such as -1e308 can overflow a formula, and "-Infinity" or "NaN" is no answer.
export const NO_RESULT = '\u2014';

// A result figure with k decimals and its unit, or NO_RESULT alone when it is not a
// finite number (the unit would only dangle after the dash).
export function formatResult(x, k, unit = '') {
  return Number.isFinite(x) ? formatFixed(x, k) + unit : NO_RESULT;
}

// Whole-number rounding: halves go upwards.
export { roundHalfUp } from '../../shared/round.js';

// A field's value as a number: empty reads as 0, and so does a number field holding
// text that is not a number (the browser reports such a field as empty).
export function readNumber(el) {
  const text = el.value;
  if (text === '' || text == null) return 0;
  const n = Number(text);
  return Number.isNaN(n) ? 0 : n;
}

export function byId(id) {
  return document.getElementById(id);
}

// Puts stored field texts back. Each entry is used only if it exists and parses;
// anything unreadable leaves the field as it is.
//
// The result snapshots saved beside them are left where they are: local storage is
// shared by every page of this origin, so a snapshot is only as trustworthy as
// whatever wrote it last, and markup read back from it would run. The result lines
// need no copy anyway, since every calculator computes them again straight after
// its restore.
export function restoreEntries(fields) {
  for (const [id, key] of fields) safeSet(id, key);
}

function safeSet(id, key) {
  const el = byId(id);
  if (!el) return;
  const value = readLS(key);
  if (value === undefined) return;
  // The browser does the rest: a number field rejects text that is not a number,
  // a range pulls the value into its bounds and onto its step.
  el.value = value === null ? '' : String(value);
}

// Puts fields back to the values the page itself gives them (its markup's defaults).
export function resetToDefaults(ids) {
  for (const id of ids) {
    const el = byId(id);
    if (!el) continue;
    if (el.type === 'checkbox') el.checked = el.defaultChecked;
    else el.value = el.defaultValue;
  }
}

// Saves the fields' texts, then the result lines' markup, in the order given.
export function saveEntries(fields, snapshots = []) {
  for (const [id, key] of fields) {
    const el = byId(id);
    if (el) saveToLS(key, el.value);
  }
  for (const [id, key] of snapshots) {
    const line = byId(id);
    if (line) saveToLS(key, line.innerHTML);
  }
}

export const QUICKNESS_CAP = 250;

// Cuts a Quickness field above the cap back to it in the field itself; true if it did.
export function capQuickness(el) {
  if (el.value !== '' && Number(el.value) > QUICKNESS_CAP) {
    el.value = String(QUICKNESS_CAP);
    return true;
  }
  return false;
}

// Attach before the tool's own listeners so the recalculation sees the cut value.
export function clampQuicknessInput(el) {
  if (!el) return;
  el.addEventListener('input', () => capQuickness(el));
}

// Recalculates on both "input" and "change" of every field.
export function listen(inputs, handler) {
  for (const el of inputs) {
    el.addEventListener('input', handler);
    el.addEventListener('change', handler);
  }
}

// The forms have no submit button; make sure Enter in a field never reloads the page.
export function blockSubmit(el) {
  const form = el && el.closest('form');
  if (form && !form.dataset.noSubmit) {
    form.dataset.noSubmit = '1';
    form.addEventListener('submit', (ev) => ev.preventDefault());
  }
}

export function suppressDefault(ev) {
  if (ev && typeof ev.preventDefault === 'function') ev.preventDefault();
}

// The highlighted value inside a result line. Callers pass numbers and our own
// formatted texts only, never what the user typed.
export function resultValue(text) {
  return `<span class="resultLeft">${text}</span>`;
}
