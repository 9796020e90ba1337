// Atlas add-ons benchmark (prints figures, asserts nothing), in Chromium against
// --serve with a realm's markers shown:
//   - spiderfy badge refresh: the run time of the debounced refresh (every marker
//     element read, stacks found, badges written) after the map moves by a pixel;
//   - browser re-sort: the work of the display frame that sorts the browser list
//     again after a search keystroke (sorted "Level high → low"), and, for
//     information, the whole way from the keystroke to a complete sorted list.
// The refresh runs in an 80 ms timer and the sort in an animation frame; both are
// timed by wrapping those two page functions before the page's scripts run. The
// baseline is an empty callback timed by the same wrapper in the same page.
import os from 'node:os';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { stats } from './stats.mjs';

const SAMPLES = Number(process.env.ATLAS_ADDONS_BENCH_SAMPLES || 40);
const TARGET_MS = 5;

const ms = (x) => `${x.toFixed(3).padStart(8)} ms`;

// Installed before the page's scripts.
function timers() {
  const log = { timeout80: [], frames: [] };
  window.__bench = log;
  const timed = (fn, into) => function timedCallback(...args) {
    const t0 = performance.now();
    try {
      return fn.apply(this, args);
    } finally {
      into.push(performance.now() - t0);
    }
  };
  const setTimeoutOriginal = window.setTimeout;
  window.setTimeout = function setTimeoutTimed(fn, delay, ...args) {
    return setTimeoutOriginal.call(this, delay === 80 && typeof fn === 'function' ? timed(fn, log.timeout80) : fn, delay, ...args);
  };
  const rafOriginal = window.requestAnimationFrame;
  window.requestAnimationFrame = function rafTimed(fn) {
    return rafOriginal.call(this, timed(fn, log.frames));
  };
}

// In the page: resolves once nothing has been queued for `quiet` ms.
async function quietFor(page, quiet = 300) {
  await page.evaluate((q) => new Promise((resolve) => {
    const seen = () => window.__bench.timeout80.length + window.__bench.frames.length;
    let last = seen();
    let since = performance.now();
    const tick = () => {
      const now = seen();
      if (now !== last) {
        last = now;
        since = performance.now();
      }
      if (performance.now() - since >= q) resolve();
      else setTimeout(tick, 20);
    };
    tick();
  }), quiet);
}

async function badgeRefresh(page) {
  const times = [];
  const baseline = [];
  for (let i = 0; i < SAMPLES; i++) {
    await page.evaluate(() => { window.__bench.timeout80.length = 0; });
    await page.evaluate((k) => window.__veyraMap.panBy([k % 2 ? 1 : -1, 0], { animate: false }), i);
    await quietFor(page, 200);
    const runs = await page.evaluate(() => [...window.__bench.timeout80]);
    if (runs.length) times.push(Math.max(...runs));
    // The same 80 ms timer with an empty callback.
    await page.evaluate(() => new Promise((resolve) => { window.__bench.timeout80.length = 0; setTimeout(() => setTimeout(resolve, 0), 80); }));
    baseline.push(...(await page.evaluate(() => [...window.__bench.timeout80])));
  }
  return { times, baseline };
}

async function resortAfterKeystroke(page) {
  const frames = [];
  const whole = [];
  const baseline = [];
  for (let i = 0; i < SAMPLES; i++) {
    const value = i % 2 ? 'er' : 'e';
    await page.evaluate(() => { window.__bench.frames.length = 0; });
    const latency = await page.evaluate((q) => new Promise((resolve) => {
      const input = document.querySelector('.search-field input');
      const levelOf = (t) => { const all = String(t).match(/\d+(?:\.\d+)?/g); return all ? Math.max(...all.map(Number)) : -1; };
      const t0 = performance.now();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, q);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      const check = () => {
        // The monsters' cards (places the search finds are listed after them, with no level).
        const cards = [...document.querySelectorAll('.results-list > .result-card:not(.place-result-card)')];
        const all = cards.every((c) => c.textContent.toLowerCase().includes(q));
        const sorted = cards.every((c, k) => k === 0 || levelOf(cards[k - 1].querySelector('.result-level').textContent) >= levelOf(c.querySelector('.result-level').textContent));
        const complete = document.querySelector('.named-browser-total').textContent === `${cards.length} shown` && cards.some((c) => c.classList.contains('dungeon-result-card'));
        if (cards.length && all && sorted && complete) resolve(performance.now() - t0);
        else setTimeout(check, 4);
      };
      check();
    }), value);
    whole.push(latency);
    await quietFor(page, 250);
    // Every frame callback after the keystroke: the add-ons' sort and count frames (the
    // checker above polls on timers, so it is not among them).
    const list = await page.evaluate(() => [...window.__bench.frames]);
    frames.push(list.reduce((a, b) => a + b, 0));
    await page.evaluate(() => new Promise((resolve) => { window.__bench.frames.length = 0; requestAnimationFrame(() => setTimeout(resolve, 0)); }));
    baseline.push(...(await page.evaluate(() => [...window.__bench.frames])));
  }
  return { frames, whole, baseline };
}

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1450, height: 900 }, locale: 'en-US' });
  await isolateNetwork(context);
  await context.addInitScript(timers);
  const page = await context.newPage();
  await page.goto(`${server.url}atlas/index.html`);
  await page.waitForFunction(() => window.__veyraMap && document.querySelectorAll('.dungeon-monster-shell').length === 39
    && document.querySelector('.named-browser-launch-count')?.textContent === '251', null, { timeout: 60000 });
  await quietFor(page, 500);
  const markers = await page.evaluate(() => document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length);
  console.log(`atlas add-ons bench: Chromium headless, Albion with ${markers} skulls shown, ${SAMPLES} samples each`);
  console.log(`  machine: ${os.cpus().length} cores, load average ${os.loadavg().map((l) => l.toFixed(1)).join(' / ')}`);
  console.log(`  ${'action'.padEnd(44)}  median        p95       baseline median   target`);
  const refresh = await badgeRefresh(page);
  const r = stats(refresh.times);
  const rb = stats(refresh.baseline);
  console.log(`  ${'badge refresh (map moved by a pixel)'.padEnd(44)} ${ms(r.median)} ${ms(r.p95)} ${ms(rb.median)}   < ${TARGET_MS} ms ${r.median < TARGET_MS ? 'OK' : 'OVER TARGET'}`);

  await page.click('.named-browser-launcher');
  await page.selectOption('.named-browser-sort select', 'level-desc');
  await quietFor(page, 300);
  const resort = await resortAfterKeystroke(page);
  const f = stats(resort.frames);
  const fb = stats(resort.baseline);
  const w = stats(resort.whole);
  console.log(`  ${'browser re-sort frames after a keystroke'.padEnd(44)} ${ms(f.median)} ${ms(f.p95)} ${ms(fb.median)}   < ${TARGET_MS} ms ${f.median < TARGET_MS ? 'OK' : 'OVER TARGET'}`);
  console.log(`  ${'keystroke to complete sorted list (info)'.padEnd(44)} ${ms(w.median)} ${ms(w.p95)}   (includes the dungeon script's 20 ms wait)`);
} finally {
  await browser.close();
  await server.stop();
}
