// Spell damage: expected damage of one hit, stored as one object under one key.
import { readNumber, byId, roundHalfUp, blockSubmit, NO_RESULT } from './common.js';
import { saveToLS, readLS } from '../storage.js';
import { onEntriesReplaced } from '../reload.js';
import { initSpellTarget } from './target.js';

const KEY = 'spellDamageCalculator';
export const ACUITY_MIN = 60;
export const ACUITY_MAX = 350;

const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));

export function clampAcuity(value) {
  return clamp(Number.isFinite(value) ? value : ACUITY_MIN, ACUITY_MIN, ACUITY_MAX);
}

// Damage from the raw field values: delve (listed damage), acuity, skill bonus,
// Mastery of Magery percent, resist percent. Returns the numbers as used and the
// rounded damage.
export function computeSpellDamage(delve, acuity, skillBonus, mom, resist) {
  const used = {
    delve: Math.max(0, delve),
    acuity: clampAcuity(acuity),
    skillBonus,
    mom,
    resist,
  };
  const damage = used.delve * (1 + used.acuity * 0.005) * (1 + skillBonus * 0.005)
    * (1 + mom / 100) * (1 - resist / 100);
  return { used, damage: roundHalfUp(damage) };
}

// Field values a stored object puts back: only finite numbers count, each pulled
// into its slider's range (the listed damage is taken as it was stored).
export function restoredSpellDamage(saved) {
  if (saved === null || typeof saved !== 'object') return {};
  const out = {};
  const take = (name, fn) => {
    const v = saved[name];
    if (typeof v === 'number' && Number.isFinite(v)) out[name] = fn(v);
  };
  take('delve', (v) => v);
  take('acuity', (v) => clamp(v, ACUITY_MIN, ACUITY_MAX));
  take('skillBonus', (v) => clamp(v, 0, 11));
  take('mom', (v) => clamp(v, 0, 18));
  take('resist', (v) => clamp(v, -25, 75));
  return out;
}

// The damage as the result line shows it: a whole number, or the dash when a huge
// listed damage overflowed the formula.
export const spellDamageText = (damage) => (Number.isFinite(damage) ? String(damage) : NO_RESULT);

export function momRank(percent) {
  return roundHalfUp(percent / 2);
}

// The tool once started: its fields and inner steps, for reloads, links and pins.
let tool = null;

export const SPELL_DAMAGE_KEY = KEY;
export const SPELL_DAMAGE_FIELDS = {
  delve: 'spellDamageDelve',
  acuity: 'spellDamageAcuity',
  skillBonus: 'spellDamageSkillBonus',
  mom: 'spellDamageMoM',
  resist: 'spellDamageResist',
};

// Fields back to the page's defaults, then `values` (members as stored) where they
// are usable numbers, limited as a stored entry is.
function fillFields(values) {
  for (const el of Object.values(tool.fields)) el.value = el.defaultValue;
  const restored = restoredSpellDamage(values);
  for (const [name, value] of Object.entries(restored)) tool.fields[name].value = String(value);
  tool.target.clear();
  tool.updateSliderLabels();
  tool.calculate();
}

// Reads the stored entry again (another character's entries were put in place).
export function reloadSpellDamage() {
  if (tool) fillFields(readLS(KEY));
}

// Calculates again, which stores the entry.
export function recalculateSpellDamage() {
  if (tool) tool.calculate();
}

// Shows the given inputs (an object with the stored entry's members).
export function applySpellDamage(values) {
  if (tool) fillFields(values);
}

export function initSpellDamage() {
  const delve = byId('spellDamageDelve');
  const acuity = byId('spellDamageAcuity');
  const skill = byId('spellDamageSkillBonus');
  const mom = byId('spellDamageMoM');
  const resist = byId('spellDamageResist');
  if (!delve || !acuity || !skill || !mom || !resist) return;
  const fields = { delve, acuity, skillBonus: skill, mom, resist };

  const restored = restoredSpellDamage(readLS(KEY));
  for (const [name, value] of Object.entries(restored)) fields[name].value = String(value);

  const setText = (id, text) => {
    const el = byId(id);
    if (el) el.textContent = text;
  };
  const updateSliderLabels = () => {
    setText('spellDamageSkillBonusValue', skill.value);
    setText('spellDamageMoMValue', `${mom.value}%`);
    setText('spellDamageMoMRank', String(momRank(readNumber(mom))));
    setText('spellDamageResistValue', `${resist.value}%`);
  };
  const calculate = () => {
    const { used, damage } = computeSpellDamage(
      readNumber(delve), readNumber(acuity), readNumber(skill), readNumber(mom), readNumber(resist),
    );
    setText('spellDamageFinalResult', spellDamageText(damage));
    saveToLS(KEY, used);
  };
  const clampAcuityField = () => {
    acuity.value = String(clampAcuity(acuity.value === '' ? NaN : Number(acuity.value)));
    calculate();
  };
  const target = initSpellTarget(resist, () => {
    updateSliderLabels();
    calculate();
  });

  for (const range of [skill, mom, resist]) {
    range.addEventListener('input', () => {
      updateSliderLabels();
      calculate();
    });
  }
  // A resist set by hand is no longer the chosen monster's.
  resist.addEventListener('input', () => target.clear());
  delve.addEventListener('input', calculate);
  acuity.addEventListener('input', calculate);
  acuity.addEventListener('change', clampAcuityField);
  acuity.addEventListener('blur', clampAcuityField);
  blockSubmit(delve);
  tool = { fields, updateSliderLabels, calculate, target };
  onEntriesReplaced(reloadSpellDamage);
  updateSliderLabels();
  calculate();
}
