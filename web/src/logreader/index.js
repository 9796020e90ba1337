// The combat log reader; main.js puts every export on window.
export {
  parseCombatLogMixed, parseCombatLogMixedAsync, computeElapsedMinutesFromLog, parseDamageFromLine,
  parseAdditionalZ, createScoutLogResult, finalizeScoutLogResult,
} from './parser.js';
export { percent, formatDurationMMSS, skippedLinesText, fightsMarkup } from './format.js';
export { LiveLog } from './live.js';
export { FightLog, DEFAULT_FIGHT_GAP } from './fights.js';
export { listenToLogFeed, publishLogFeed, FEED_CHANNEL } from './feed.js';
export { initLogReader, renderLogResultsMixed, formatFileSize, readFailureText } from './view.js';
export { readCombatLogText, readCombatLogFile, readCombatLogSource } from './stream.js';
export { LogReadError, blobSource, handleSource, urlSource, sourceFrom } from './sources.js';
export { readLogFile } from './file-reader.js';
export { damageChartData } from './chart-loader.js';
