// Cast speed: the listed cast time shortened by Dexterity and Mastery of the Art.
import {
  formatResult, readNumber, byId, restoreEntries, saveEntries, listen, blockSubmit,
  suppressDefault, resultValue, NO_RESULT,
} from './common.js';

export const FIELDS = [
  ['spellSpeed', 'ss'],
  ['totalDexterityCastspeed', 'sdex'],
  ['motaValue', 'smota'],
];
export const SNAPSHOTS = [
  ['castspeedSpellResult', 'sres'],
  ['castspeedDelveResult', 'sdlv'],
];

// Shown in place of the share when the listed time is 0: there is nothing to take a
// share of, and the quotient is no number.
export const CASTSPEED_NO_SHARE = NO_RESULT;

// s: listed cast time, d: Dexterity, m: Mastery of the Art in percent.
export function computeCastspeed(s, d, m) {
  const t = s * (1 - (d - 60) / 600) * (1 - m * 0.01);
  const time = formatResult(t, 2);
  // The share is taken of the time as shown, not of the unrounded one.
  const share = formatResult((Number(time) / s) * 100, 2, '%');
  return { time, share };
}

export function castspeedLines(s, d, m) {
  const { time, share } = computeCastspeed(s, d, m);
  return {
    spell: `${resultValue(time)}  sec`,
    delve: `${resultValue(share)} of initial spell speed - caps at 40%`,
  };
}

export function calculateCastspeed(ev) {
  suppressDefault(ev);
  const [speed, dex, mota] = FIELDS.map(([id]) => byId(id));
  const spellLine = byId('castspeedSpellResult');
  const delveLine = byId('castspeedDelveResult');
  if (!speed || !dex || !mota || !spellLine || !delveLine) return;
  const lines = castspeedLines(readNumber(speed), readNumber(dex), readNumber(mota));
  spellLine.innerHTML = lines.spell;
  delveLine.innerHTML = lines.delve;
  saveEntries(FIELDS, SNAPSHOTS);
}

export function getCastspeedLocalStorageInfo() {
  restoreEntries(FIELDS);
}

export function initCastspeed() {
  const inputs = FIELDS.map(([id]) => byId(id));
  if (inputs.some((el) => !el)) return;
  getCastspeedLocalStorageInfo();
  listen(inputs, calculateCastspeed);
  blockSubmit(inputs[0]);
  calculateCastspeed();
}
