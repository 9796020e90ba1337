// Bow speed: normal, critical and rapid-fire shot times.
import {
  formatFixed, formatResult, readNumber, byId, restoreEntries, saveEntries, listen, blockSubmit,
  suppressDefault, resultValue, clampQuicknessInput,
} from './common.js';

export const FIELDS = [
  ['bowSpeed', 'bspd'],
  ['bowspecTrained', 'bspc'],
  ['totalQuicknessBowpeed', 'bqui'],
  ['moarValue', 'moar'],
];
export const SNAPSHOTS = [
  ['normalShotResult', 'nspd'],
  ['critShotResult', 'cspd'],
  ['rapidFireResult', 'rspd'],
];

// Critical-shot level from trained bow points: one level per 3 points, 9 at most.
export function critLevel(points) {
  return Math.min(Math.floor(points / 3), 9);
}

// The speed modifier shown for a level, one decimal: 2.0X at level 1 down to 1.2X at 9.
export function critModifier(level) {
  return formatFixed(2 - (level / 10 - 0.1), 1);
}

// What the critical shot multiplies by; below level 1 there is no modifier at all.
export function critFactor(level) {
  if (level < 1) return 99;
  if (level === 1) return 2;
  return Number(critModifier(level));
}

// s: bow speed, p: bow points, q: Quickness, a: Mastery of Archery percent.
export function computeBowspeed(s, p, q, a) {
  const normal = formatResult(s * (1 - (q - 60) / 500) * (1 - a / 100), 2);
  // Critical and rapid fire start from the normal time as shown.
  const n = Number(normal);
  return {
    normal,
    crit: formatResult(n * critFactor(critLevel(p)), 2),
    rapid: formatResult(n / 2, 2),
  };
}

export function bowspeedLines(s, p, q, a) {
  const { normal, crit, rapid } = computeBowspeed(s, p, q, a);
  return {
    normal: `${resultValue(normal)}  sec - Normal shot`,
    crit: `${resultValue(crit)}  sec - Critical shot`,
    rapid: `${resultValue(rapid)}  sec - Rapid fire`,
  };
}

export function critLevelLine(points) {
  if (!(points >= 3)) return ` Your critshot level is: ${resultValue(0)}`;
  const level = critLevel(points);
  return ` Your critshot level is: ${resultValue(level)} - Speed modifier of ${resultValue(`${critModifier(level)}X`)}`;
}

export function setBubble(range, bubble) {
  if (!range || !bubble) return;
  bubble.textContent = range.value;
}

export function showCritLevel(range) {
  const line = byId('critLevelVal');
  if (!line || !range) return;
  line.innerHTML = critLevelLine(readNumber(range));
}

export function calculateBowspeed(ev) {
  suppressDefault(ev);
  const inputs = FIELDS.map(([id]) => byId(id));
  if (inputs.some((el) => !el)) return;
  const lines = SNAPSHOTS.map(([id]) => byId(id));
  if (lines.some((el) => !el)) return;
  const out = bowspeedLines(...inputs.map(readNumber));
  [lines[0].innerHTML, lines[1].innerHTML, lines[2].innerHTML] = [out.normal, out.crit, out.rapid];
  saveEntries(FIELDS, SNAPSHOTS);
}

export function getBowspeedLocalStorageInfo() {
  restoreEntries(FIELDS);
}

export function initBowspeed() {
  const inputs = FIELDS.map(([id]) => byId(id));
  if (inputs.some((el) => !el)) return;
  getBowspeedLocalStorageInfo();
  // Any slider box with a value bubble; the spell damage sliders have none.
  for (const box of document.querySelectorAll('.slider')) {
    const range = box.querySelector('.form-range');
    const bubble = box.querySelector('.bubble');
    if (!range || !bubble) continue;
    range.addEventListener('input', () => {
      setBubble(range, bubble);
      showCritLevel(range);
    });
    setBubble(range, bubble);
  }
  clampQuicknessInput(byId('totalQuicknessBowpeed'));
  listen(inputs, calculateBowspeed);
  blockSubmit(inputs[0]);
  showCritLevel(byId('bowspecTrained'));
  calculateBowspeed();
}
