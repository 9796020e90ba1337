// The Bonedancer pet planner; main.js puts every export on window.
export { initBDPetCalculator, rebuildSpecSelect } from './planner.js';
export {
  getSpecPoints, specCost, getCommander, getMaxSubpets, computeEffectiveSubpetLevel, isPetEnabled,
  enforceMaxSubpets,
} from './rules.js';
