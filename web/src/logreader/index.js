// The combat log reader; main.js puts every export on window.
export {
  parseCombatLogMixed, parseCombatLogMixedAsync, computeElapsedMinutesFromLog, parseDamageFromLine,
  parseAdditionalZ, createScoutLogResult, finalizeScoutLogResult,
} from './parser.js';
export { percent, formatDurationMMSS } from './format.js';
export { initLogReader, renderLogResultsMixed, formatFileSize } from './view.js';
export { readCombatLogText, readCombatLogFile } from './stream.js';
export { readLogFile } from './file-reader.js';
export { damageChartData } from './chart-loader.js';
