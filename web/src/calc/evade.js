// Evade: base chance to evade a melee attack.
import {
  formatResult, readNumber, byId, restoreEntries, saveEntries, listen, blockSubmit,
  suppressDefault, resultValue, clampQuicknessInput,
} from './common.js';

export const FIELDS = [
  ['totalDexterityEvade', 'edex'],
  ['totalQuicknessEvade', 'equi'],
  ['evadeLevel', 'eev'],
  ['dodgerValue', 'edodger'],
];
export const SNAPSHOTS = [['evadeCalcResult', 'eres']];

// d: Dexterity, q: Quickness, level: Evade level, dodger: Dodger percent.
export function computeEvade(d, q, level, dodger) {
  const base = ((900 + d + q) * level * 5) / 1000;
  return formatResult(base + dodger, 2, '%');
}

export function evadeLine(d, q, level, dodger) {
  return `${resultValue(computeEvade(d, q, level, dodger))} base chance. Actual evade gets lowered by factors like enemy weaponskill, amount of attackers, previous used style, ...`;
}

export function calculateEvade(ev) {
  suppressDefault(ev);
  const inputs = FIELDS.map(([id]) => byId(id));
  const line = byId('evadeCalcResult');
  if (inputs.some((el) => !el) || !line) return;
  line.innerHTML = evadeLine(...inputs.map(readNumber));
  saveEntries(FIELDS, SNAPSHOTS);
}

export function getEvadeLocalStorageInfo() {
  restoreEntries(FIELDS);
}

export function initEvade() {
  const inputs = FIELDS.map(([id]) => byId(id));
  if (inputs.some((el) => !el)) return;
  getEvadeLocalStorageInfo();
  clampQuicknessInput(byId('totalQuicknessEvade'));
  listen(inputs, calculateEvade);
  blockSubmit(inputs[0]);
  calculateEvade();
}
