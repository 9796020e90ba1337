// Tool page start-up. The bundle replaces a plain page script, so every function
// the page and its tools name is also published on window.
import * as calc from './calc/index.js';
import * as logreader from './logreader/index.js';
import * as bdpet from './bdpet/index.js';
import { saveToLS, readLS } from './storage.js';
import { showPageFromHash, syncOrrimHomeClass } from './router.js';
import {
  initRealmPopulation,
  refreshRealmPopulation,
  renderRealmPopulation,
  parseRealmPopulationValue,
  updateOrrimLaunchCountdown,
  startLaunchCountdownTimer,
  applyDownloadLink,
} from './home.js';
import { initVemmoDesktop } from './desktop.js';
import * as monsterList from './monsterlist/index.js';
import { initPlayerTools } from './share/index.js';
import { lastCharacterSwitchMs } from './characters/picker.js';
import { initLogMeter } from './logmeter/index.js';

Object.assign(window, logreader);
Object.assign(window, calc, bdpet, monsterList, {
  saveToLS,
  readLS,
  showPageFromHash,
  syncOrrimHomeClass,
  initRealmPopulation,
  refreshRealmPopulation,
  renderRealmPopulation,
  parseRealmPopulationValue,
  updateOrrimLaunchCountdown,
  initVemmoDesktop,
  initPlayerTools,
  lastCharacterSwitchMs,
  initLogMeter,
});

// Start-up order: the router first, then every tool. Tools that are not part of
// this build yet are simply absent; one that throws does not stop the others.
const STARTUP = [
  'showPageFromHash',
  'initRealmPopulation',
  'initCastspeed',
  'initSpellDamage',
  'initWeaponspeed',
  'initEvade',
  'initOffhand',
  'initBowspeed',
  'initRealmAbilityRankLabels',
  'initMonsterList',
  'initLogReader',
  'initBDPetCalculator',
  'initPlayerTools',
  'initLogMeter',
];

function runStartup() {
  for (const name of STARTUP) {
    const fn = window[name];
    if (typeof fn !== 'function') continue;
    try {
      fn();
    } catch (err) {
      console.error(`${name} failed:`, err);
    }
  }
}

function safely(fn) {
  try {
    fn();
  } catch (err) {
    console.error(err);
  }
}

window.addEventListener('hashchange', showPageFromHash);
window.addEventListener('hashchange', syncOrrimHomeClass);
syncOrrimHomeClass();
safely(applyDownloadLink);
safely(updateOrrimLaunchCountdown);
safely(initVemmoDesktop);

// The start-up handler listens on document so it runs before the window-level
// handlers: navigation marking (registered by the page), then the ones below.
document.addEventListener('DOMContentLoaded', runStartup);
window.addEventListener('DOMContentLoaded', () => {
  syncOrrimHomeClass();
  updateOrrimLaunchCountdown();
  startLaunchCountdownTimer();
});
