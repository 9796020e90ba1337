// The six calculators and what they share; main.js puts every export on window.
export {
  formatFixed, roundHalfUp, readNumber, restoreEntries, saveEntries, clampQuicknessInput,
  capQuickness, QUICKNESS_CAP, formatResult, NO_RESULT,
} from './common.js';
export {
  initCastspeed, calculateCastspeed, getCastspeedLocalStorageInfo, computeCastspeed, castspeedLines,
  CASTSPEED_NO_SHARE,
} from './castspeed.js';
export {
  initSpellDamage, computeSpellDamage, restoredSpellDamage, clampAcuity, momRank, spellDamageText,
} from './spelldamage.js';
export {
  initWeaponspeed, calculateWeaponspeed, getWeaponspeedLocalStorageInfo, dualwieldCheck,
  computeWeaponspeed, weaponspeedLine,
} from './weaponspeed.js';
export { initEvade, calculateEvade, getEvadeLocalStorageInfo, computeEvade, evadeLine } from './evade.js';
export {
  initOffhand, calculateOffhand, getOffhandLocalStorageInfo, computeOffhand, offhandLine,
} from './offhand.js';
export {
  initBowspeed, calculateBowspeed, getBowspeedLocalStorageInfo, setBubble, showCritLevel,
  computeBowspeed, bowspeedLines, critLevel, critModifier, critFactor, critLevelLine,
} from './bowspeed.js';
export { initRealmAbilityRankLabels, abilityRank, baseLabel, rankLabel } from './ranks.js';
