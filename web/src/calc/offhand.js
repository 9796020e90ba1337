// Off-hand: the chance that the off-hand weapon also strikes.
import {
  formatResult, readNumber, byId, restoreEntries, saveEntries, listen, blockSubmit,
  suppressDefault, resultValue,
} from './common.js';

export const FIELDS = [
  ['cddwSkillpoints', 'cddwSpecPts'],
  ['cddwDualistReflexes', 'cddwDr'],
];
export const SNAPSHOTS = [['offhandCalcResult', 'ores']];

// k: points in the dual-wield line, r: Duelist Reflexes percent.
export function computeOffhand(k, r) {
  return formatResult(r + (25 + k) * 0.68, 2, '%');
}

export function offhandLine(k, r) {
  return `${resultValue(computeOffhand(k, r))} chance`;
}

export function calculateOffhand(ev) {
  suppressDefault(ev);
  const [points, reflexes] = FIELDS.map(([id]) => byId(id));
  const line = byId('offhandCalcResult');
  if (!points || !reflexes || !line) return;
  line.innerHTML = offhandLine(readNumber(points), readNumber(reflexes));
  saveEntries(FIELDS, SNAPSHOTS);
}

export function getOffhandLocalStorageInfo() {
  restoreEntries(FIELDS);
}

export function initOffhand() {
  const inputs = FIELDS.map(([id]) => byId(id));
  if (inputs.some((el) => !el)) return;
  getOffhandLocalStorageInfo();
  listen(inputs, calculateOffhand);
  blockSubmit(inputs[0]);
  calculateOffhand();
}
