// Weapon speed: seconds per swing, one weapon or the average of two.
import {
  formatFixed, formatResult, readNumber, byId, restoreEntries, saveEntries, listen, blockSubmit,
  suppressDefault, resultValue, clampQuicknessInput, capQuickness,
} from './common.js';

export const FIELDS = [
  ['mhSpeed', 'mhs'],
  ['ohSpeed', 'ohs'],
  ['totalQuicknessSpeed', 'wqui'],
  ['hasteBuffValue', 'whaste'],
  ['celerityBuffValue', 'wcele'],
  ['moaValue', 'wmoa'],
];
export const SNAPSHOTS = [['weaponspeedCalcResult', 'wres']];

export const SWING_FLOOR = 1.5;
const DUAL_WIELD_MAX = 4.5;

// w1/w2: main- and off-hand speed, q: Quickness, h/c: Haste and Celerity percent,
// a: Mastery of Arms percent; offhandOff: the off-hand field is disabled.
export function computeWeaponspeed(w1, w2, q, h, c, a, offhandOff = false) {
  const fq = 1 - (q - 50) / 500;
  const fh = 1 - (h + c) / 100;
  const fa = Number(formatFixed(1 - a / 100, 4));
  const r1 = w1 * fq * fh * fa;
  const r2 = w2 * fq * fh * fa;
  const time = w2 === 0 || offhandOff ? formatResult(r1, 4) : formatResult((r1 + r2) / 2, 2);
  // The note follows the time as shown: 1.50 is not below the floor, 1.4999 is.
  return { time, belowFloor: Number(time) < SWING_FLOOR };
}

export function weaponspeedLine(...args) {
  const { time, belowFloor } = computeWeaponspeed(...args);
  const note = belowFloor ? '<span id="delveCap">' : '<span>';
  return `${resultValue(time)} seconds. ${note}Caps at 1.5 seconds</span>`;
}

export function dualwieldCheck() {
  const box = byId('dualwieldCheck');
  const oh = byId('ohSpeed');
  const mh = byId('mhSpeed');
  if (!box || !oh || !mh) return;
  if (box.checked) {
    oh.disabled = false;
    mh.setAttribute('max', '4.5');
    if (readNumber(mh) > DUAL_WIELD_MAX) mh.value = '4.5';
  } else {
    oh.disabled = true;
    mh.setAttribute('max', '6.0');
  }
}

export function calculateWeaponspeed(ev) {
  suppressDefault(ev);
  const inputs = FIELDS.map(([id]) => byId(id));
  const line = byId('weaponspeedCalcResult');
  if (inputs.some((el) => !el) || !line) return;
  capQuickness(byId('totalQuicknessSpeed'));
  const values = inputs.map(readNumber);
  line.innerHTML = weaponspeedLine(...values, byId('ohSpeed').disabled);
  saveEntries(FIELDS, SNAPSHOTS);
}

export function getWeaponspeedLocalStorageInfo() {
  restoreEntries(FIELDS);
}

export function initWeaponspeed() {
  const inputs = FIELDS.map(([id]) => byId(id));
  if (inputs.some((el) => !el)) return;
  getWeaponspeedLocalStorageInfo();
  clampQuicknessInput(byId('totalQuicknessSpeed'));
  listen(inputs, calculateWeaponspeed);
  const box = byId('dualwieldCheck');
  if (box) {
    box.addEventListener('change', () => {
      dualwieldCheck();
      calculateWeaponspeed();
    });
  }
  blockSubmit(inputs[0]);
  dualwieldCheck();
  calculateWeaponspeed();
}
