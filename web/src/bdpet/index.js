// The Bonedancer pet planner; main.js puts every export on window.
export { initBDPetCalculator } from './planner.js';
export {
  getSpecPoints, specCost, getCommander, getMaxSubpets, computeEffectiveSubpetLevel, isPetEnabled,
  enforceMaxSubpets, settleLines, specChoices,
} from './rules.js';
