// Monster list in Chromium against --serve: a search keystroke to the re-rendered
// table (filter and sort of all 1,637 records, 100 rows), and choosing "All" (every
// record in the table). Each sample is the event's handler plus the layout of the
// table it produced (forced by reading the table's height), so the figure is the
// time until the new rows could be painted. Printed next to a baseline from the same
// page: the same value write, event dispatch and layout read on a bare input.
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';

const SAMPLES = Number(process.env.MONSTERLIST_BENCH_SAMPLES || 200);
const ALL_SAMPLES = Number(process.env.MONSTERLIST_BENCH_ALL_SAMPLES || 40);
const KEYSTROKE_TARGET_MS = 8;
const ALL_TARGET_MS = 50;

// Runs in the page. `values` alternate; every sample times one event.
function measure({ fieldId, eventName, values, reset, samples }) {
  const field = fieldId ? document.getElementById(fieldId) : document.createElement('input');
  const table = document.querySelector('.monster-table');
  const times = [];
  let rows = 0;
  for (let i = 0; i < samples; i++) {
    if (reset !== undefined) {
      field.value = reset;
      field.dispatchEvent(new Event(eventName, { bubbles: true }));
      void table.offsetHeight;
    }
    const t0 = performance.now();
    field.value = values[i % values.length];
    field.dispatchEvent(new Event(eventName, { bubbles: true }));
    void table.offsetHeight;
    times.push(performance.now() - t0);
    rows = Math.max(rows, document.querySelectorAll('#monsterTableBody tr').length);
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  return { median: at(0.5), p95: at(0.95), rows, count: document.getElementById('monsterListCount').textContent };
}

const fmt = (ms) => ms.toFixed(2).padStart(8);

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'en-US' });
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#monsterlist`);
  await page.waitForSelector('#monsterTableBody tr');
  const total = await page.evaluate(() => window.MONSTER_DATA.length);

  const baseline = await page.evaluate(measure, { eventName: 'input', values: ['a', ''], samples: SAMPLES });
  const keystroke = await page.evaluate(measure, {
    fieldId: 'monsterSearch', eventName: 'input', values: ['e', ''], samples: SAMPLES,
  });
  const all = await page.evaluate(measure, {
    fieldId: 'monsterPageSize', eventName: 'change', values: ['all'], reset: '100', samples: ALL_SAMPLES,
  });

  console.log(`monster list bench: ${total} records, Chromium headless, 1600x1000; handler + table layout per event`);
  console.log(`${'case'.padEnd(26)}  median ms  p95 ms  x baseline  target     verdict   rows`);
  console.log(`${'(bare input)'.padEnd(26)}  ${fmt(baseline.median)} ${fmt(baseline.p95)}`);
  let failed = false;
  for (const [name, r, target] of [
    ['search keystroke', keystroke, KEYSTROKE_TARGET_MS],
    ['rows "All"', all, ALL_TARGET_MS],
  ]) {
    const ratio = baseline.median > 0 ? (r.median / baseline.median).toFixed(0) : 'n/a';
    const ok = r.median < target;
    if (!ok) failed = true;
    console.log(`${name.padEnd(26)}  ${fmt(r.median)} ${fmt(r.p95)}  ${ratio.padStart(10)}  < ${String(target).padEnd(6)}  ${(ok ? 'ok' : 'OVER').padEnd(8)}  ${r.rows} (${r.count})`);
  }
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
