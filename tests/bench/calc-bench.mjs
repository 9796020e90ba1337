// Input event to updated result, per calculator, in Chromium against --serve.
// Prints the median and 95th percentile of each calculator next to the 4 ms target
// and next to a baseline measured in the same page: the same value write and event
// dispatch on a bare input with no listeners.
//
// Chromium coarsens performance.now() to 0.1 ms on pages that are not cross-origin
// isolated, so each sample times a batch of events and divides by its size.
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { stats } from './stats.mjs';

const SAMPLES = Number(process.env.CALC_BENCH_SAMPLES || 150);
const BATCH = 50;
const TARGET_MS = 4;

// [calculator, field typed into, result element read back, values to alternate]
const CASES = [
  ['castspeed', 'totalDexterityCastspeed', 'castspeedSpellResult', ['230', '231']],
  ['spelldamage', 'spellDamageDelve', 'spellDamageFinalResult', ['179', '180']],
  ['weaponspeed', 'totalQuicknessSpeed', 'weaponspeedCalcResult', ['200', '201']],
  ['evade', 'totalDexterityEvade', 'evadeCalcResult', ['230', '231']],
  ['offhand', 'cddwSkillpoints', 'offhandCalcResult', ['20', '21']],
  ['bowspeed', 'totalQuicknessBowpeed', 'normalShotResult', ['200', '201']],
];

function measure({ fieldId, resultId, values, samples, batch }) {
  const field = fieldId ? document.getElementById(fieldId) : document.createElement('input');
  const result = resultId ? document.getElementById(resultId) : field;
  const times = [];
  let seen = '';
  let n = 0;
  for (let i = 0; i < samples; i++) {
    const t0 = performance.now();
    for (let j = 0; j < batch; j++, n++) {
      field.value = values[n % values.length];
      field.dispatchEvent(new Event('input', { bubbles: true }));
      seen = result.textContent;
    }
    times.push((performance.now() - t0) / batch);
  }
  return { times, last: seen };
}

const fmt = (ms) => ms.toFixed(4).padStart(9);

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext();
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#castspeed`);

  const bare = await page.evaluate(measure, { values: ['1', '2'], samples: SAMPLES, batch: BATCH });
  const baseline = stats(bare.times);
  console.log(`calc bench: ${SAMPLES} samples of ${BATCH} input events each, Chromium headless, target median < ${TARGET_MS} ms`);
  console.log(`${'calculator'.padEnd(12)}  median ms  p95 ms    x baseline  verdict`);
  console.log(`${'(bare input)'.padEnd(12)}  ${fmt(baseline.median)} ${fmt(baseline.p95)}`);
  let failed = false;
  for (const [name, fieldId, resultId, values] of CASES) {
    await page.evaluate((route) => { location.hash = route; }, name);
    const run = await page.evaluate(measure, { fieldId, resultId, values, samples: SAMPLES, batch: BATCH });
    const r = { ...stats(run.times), last: run.last };
    const ratio = baseline.median > 0 ? (r.median / baseline.median).toFixed(1) : 'n/a';
    const ok = r.median < TARGET_MS;
    if (!ok) failed = true;
    console.log(`${name.padEnd(12)}  ${fmt(r.median)} ${fmt(r.p95)}  ${ratio.padStart(10)}  ${ok ? 'ok' : 'OVER TARGET'}   (${r.last.trim().slice(0, 40)})`);
  }
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
