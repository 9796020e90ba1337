// Combat log reader on a generated log of a million mixed lines, in Chromium against
// --serve. Prints the time of the one-pass parse (the baseline) and of the chunked
// parse the page runs, their ratio (target: within 1.25), and the longest main-thread
// task while the chunked parse runs (target: none over 50 ms).
//
// The chunked parse is timed with each way it can yield: scheduler.yield (Chromium),
// a message channel (browsers without scheduler.yield, WebKitGTK among them) and, for
// reference, plain zero-delay timers, which browsers clamp to about 4 ms once nested.
// The page's own way of showing progress runs at every report.
//
// Two clocks: wall time (performance.now, and the long-task observer) and the CPU
// time of the page's main thread (the kernel's count for that thread, and a trace of
// its tasks for the longest one). On a machine shared with other work the wall
// figures mostly measure waits for a core (printed too), so the verdicts are taken
// on the CPU figures; both are printed, with the load average.
/* global parseCombatLogMixed, parseCombatLogMixedAsync -- globals of the page, read by the functions this file runs there */
import os from 'node:os';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { findRenderer, onClock, longestTask } from './page-clock.mjs';
import { median } from './stats.mjs';

const LINES = Number(process.env.LOGREADER_BENCH_LINES || 1000000);
const ROUNDS = Number(process.env.LOGREADER_BENCH_ROUNDS || 3);
const MAX_RATIO = 1.25;
const MAX_TASK_MS = 50;

// Builds the log inside the page, so 80 MB never cross the wire: a fixed
// pseudo-random mix of the player's shots, attacks, criticals, misses and procs
// among other speakers' lines, with timestamps running over an evening.
function generateLog(lineCount) {
  let seed = 20240607;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * n);
  };
  const foes = ['the ancient forest troll', 'the mossy boulder giant', 'the shadowclaw wolf', 'the Albion infiltrator'];
  const pad = (n) => String(n).padStart(2, '0');
  const lines = new Array(lineCount);
  let clock = 19 * 3600;
  for (let i = 0; i < lineCount; i++) {
    if (rand(4) === 0) clock = (clock + 1) % 86400;
    const t = `[${pad(Math.floor(clock / 3600))}:${pad(Math.floor(clock / 60) % 60)}:${pad(clock % 60)}]`;
    const foe = foes[rand(foes.length)];
    const kind = rand(20);
    let line;
    if (kind < 5) line = `${t} You shoot ${foe} with your composite longbow and hit for ${50 + rand(400)} (-${rand(200)}) damage!`;
    else if (kind < 7) line = `${t} You critical hit for an additional ${rand(300)} damage!`;
    else if (kind < 9) line = `${t} You attack ${foe} with your short sword and hit for ${20 + rand(200)} (-${rand(90)}) damage!`;
    else if (kind < 10) line = `${t} You miss!`;
    else if (kind < 11) line = `${t} You hit ${foe} for ${rand(40)} extra damage!`;
    else if (kind < 12) line = `${t} You hit ${foe} for ${rand(120)} (-${rand(40)}) damage!`;
    else if (kind < 13) line = `${t} You shoot ${foe} with your composite longbow!`;
    else if (kind < 17) line = `${t} ${foe[4].toUpperCase()}${foe.slice(5)} attacks you and hits you for ${rand(300)} damage!`;
    else line = `${t} @@Guildmate says, "pull the next group to the tree line, healers stay back"`;
    lines[i] = line;
  }
  window.__benchLog = lines.join(rand(2) ? '\n' : '\r\n');
  return { chars: window.__benchLog.length, lines: lineCount };
}

// Makes the parser yield another way for the next runs: 'yield' is the default in
// Chromium (scheduler.yield), 'channel' the message-port path of browsers without
// it, 'timer' plain zero-delay timers.
function useYield(mode) {
  window.__savedYield ??= scheduler.yield;
  window.__savedChannel ??= window.MessageChannel;
  scheduler.yield = mode === 'yield' ? window.__savedYield : undefined;
  window.MessageChannel = mode === 'timer' ? undefined : window.__savedChannel;
}

function parseOnce() {
  performance.mark('lr-sync-start');
  const t0 = performance.now();
  const result = parseCombatLogMixed(window.__benchLog);
  const wall = performance.now() - t0;
  performance.mark('lr-sync-end');
  window.__expected = JSON.stringify(result);
  return { wall, totalDamage: result.totalDamage };
}

// The chunked parse as the page runs it: the progress block shown and updated at
// every report the way the page does (only when the percentage changes), with a
// long-task observer running.
async function parseChunked(mode) {
  window.useYield(mode);
  await new Promise((r) => setTimeout(r, 100));
  const block = document.querySelector('.lr-progress');
  const bar = document.querySelector('.lr-progress .progress-bar');
  const label = document.getElementById('lrProgressLabel');
  const longTasks = [];
  const observer = new PerformanceObserver((list) => longTasks.push(...list.getEntries().map((e) => e.duration)));
  observer.observe({ type: 'longtask' });
  block.hidden = false;
  let reports = 0;
  let shown = null;
  performance.mark(`lr-${mode}-start`);
  const t0 = performance.now();
  const result = await parseCombatLogMixedAsync(window.__benchLog, (p) => {
    reports++;
    const pct = Math.floor(p * 100);
    if (pct === shown) return;
    shown = pct;
    bar.style.width = `${pct}%`;
    label.textContent = `${pct}%`;
  });
  const wall = performance.now() - t0;
  performance.mark(`lr-${mode}-end`);
  block.hidden = true;
  window.useYield('yield');
  await new Promise((r) => setTimeout(r, 100));
  observer.takeRecords().forEach((e) => longTasks.push(e.duration));
  observer.disconnect();
  return { wall, reports, longTasks, same: JSON.stringify(result) === window.__expected };
}

// One round: the one-pass parse, then the chunked parse for each way of yielding.
// Tracing costs the page time at every task, far more for the chunked parse with its
// thousand tasks than for the one pass, so the timed rounds run untraced and a
// separate traced round finds the longest task.
async function round(browser, page, pid, modes, traced = false) {
  if (traced) await browser.startTracing(page, { categories: ['disabled-by-default-devtools.timeline', 'blink.user_timing'] });
  const sync = await onClock(pid, () => page.evaluate(parseOnce));
  const runs = {};
  for (const mode of modes) runs[mode] = await onClock(pid, () => page.evaluate(parseChunked, mode));
  if (traced) {
    const trace = JSON.parse((await browser.stopTracing()).toString('utf8'));
    const events = trace.traceEvents || trace;
    for (const mode of modes) Object.assign(runs[mode], longestTask(events, mode));
  }
  return { sync, runs };
}

const ms = (x) => `${x.toFixed(1)} ms`;
const list = (xs) => `[${xs.map((x) => x.toFixed(0)).join(', ')}]`;
const LABELS = { yield: 'scheduler.yield (Chromium)', channel: 'message channel (others)', timer: 'zero-delay timers' };

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext();
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#logreader`);
  const size = await page.evaluate(generateLog, LINES);
  await page.evaluate(`window.useYield = ${useYield}`);
  const pid = await findRenderer(browser, page);
  console.log(
    `logreader bench: ${size.lines} mixed lines (${(size.chars / 1e6).toFixed(1)} M characters), Chromium headless, ` +
      `${ROUNDS} rounds; targets: chunked within ${MAX_RATIO}x of one pass, no task over ${MAX_TASK_MS} ms`,
  );
  const loadBefore = os.loadavg()[0];
  const modes = ['yield', 'channel'];
  await page.evaluate(parseOnce); // warm-up
  for (const mode of modes) await page.evaluate(parseChunked, mode);
  const rounds = [];
  for (let i = 0; i < ROUNDS; i++) rounds.push(await round(browser, page, pid, modes));
  const traced = await round(browser, page, pid, modes, true);
  const timer = await round(browser, page, pid, ['timer']);

  const syncs = rounds.map((r) => r.sync);
  const wallSync = median(syncs.map((r) => r.wall));
  const cpuSync = median(syncs.map((r) => r.cpu));
  console.log(
    `one pass (parseCombatLogMixed)        wall ${ms(wallSync)} ${list(syncs.map((r) => r.wall))}, ` +
      `main-thread CPU ${ms(cpuSync)} ${list(syncs.map((r) => r.cpu))}, waiting for a core ${list(syncs.map((r) => r.wait))}`,
  );
  let failed = false;
  for (const mode of modes) {
    const runs = rounds.map((r) => r.runs[mode]);
    const wall = median(runs.map((r) => r.wall));
    const cpu = median(runs.map((r) => r.cpu));
    const observed = runs.flatMap((r) => r.longTasks);
    const { longestCpu, longestWall } = traced.runs[mode];
    const same = [...runs, traced.runs[mode]].every((r) => r.same);
    const ok = cpu / cpuSync <= MAX_RATIO && longestCpu <= MAX_TASK_MS && same;
    console.log(
      `chunked, ${LABELS[mode].padEnd(28)} wall ${ms(wall)} ${list(runs.map((r) => r.wall))}, ` +
        `main-thread CPU ${ms(cpu)} ${list(runs.map((r) => r.cpu))}, waiting for a core ${list(runs.map((r) => r.wait))}`,
    );
    console.log(
      `    ratio to one pass: CPU ${(cpu / cpuSync).toFixed(3)}, wall ${(wall / wallSync).toFixed(3)}; ` +
        `longest task (traced round): CPU ${ms(longestCpu)}, wall ${ms(longestWall)}; long-task observer: ` +
        `${observed.length ? `${observed.length} over ${MAX_TASK_MS} ms, longest ${ms(Math.max(...observed))}` : `none over ${MAX_TASK_MS} ms`}; ` +
        `${runs[0].reports} reports; same record: ${same ? 'yes' : 'NO'}; ${ok ? 'ok' : 'OVER TARGET'}`,
    );
    if (mode === 'yield' && !ok) failed = true;
  }
  const t = timer.runs.timer;
  console.log(
    `for reference, zero-delay timer yields: wall ${ms(t.wall)} (${(t.wall / timer.sync.wall).toFixed(2)}x its one pass), ` +
      `main-thread CPU ${ms(t.cpu)} (${(t.cpu / timer.sync.cpu).toFixed(2)}x)`,
  );
  console.log(
    `total damage ${syncs[0].totalDamage}; load average ${loadBefore.toFixed(1)} before, ` +
      `${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores`,
  );
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
