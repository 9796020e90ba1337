// The log reader with a 100 MB chat.log opened as a file, in Chromium against --serve:
// the time from pressing Read Log to the results (the file read, decoded and parsed
// in the log reader's worker, the results and the chart drawn on the page), against
// parseCombatLogMixed on the same text already in memory (target: within 1.5x); the
// renderer's peak resident memory while the file is read, next to the file's size;
// and the longest main-thread task meanwhile (target: under 50 ms). As in the
// million-line benchmark, the verdict uses CPU time, since wall time on a shared
// machine mostly measures waiting for a core: the renderer process's CPU time over
// all its threads (the worker's included), as the reading has left the page's main
// thread. The main thread's own CPU time, the browser process's (which reads the
// file for the page), the wall times and, as the floor that no reader of the file
// can go under here, file.text() alone, are printed too, with the load average.
/* global parseCombatLogMixed -- globals of the page, read by the functions this file runs there */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startOrrim, launchBrowser } from '../e2e/harness.mjs';
import { logReaderWithFile } from './logreader-page.mjs';
import { findRenderer, findBrowserProcess, onClock, longestTask, peakResident, residentMB } from './page-clock.mjs';
import { median } from './stats.mjs';

const MB = Number(process.env.LOGREADER_FILE_BENCH_MB || 100);
const ROUNDS = Number(process.env.LOGREADER_FILE_BENCH_ROUNDS || 2);
const MAX_RATIO = 1.5;
const MAX_TASK_MS = 50;

// A generated evening's log: the player's shots, attacks, criticals, misses and
// procs among other speakers' lines, about 80 characters a line.
function writeLog(file, bytes) {
  let seed = 20240607;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor((seed / 2147483648) * n);
  };
  const pad = (n) => String(n).padStart(2, '0');
  const fd = fs.openSync(file, 'w');
  let size = 0;
  let clock = 19 * 3600;
  while (size < bytes) {
    const lines = [];
    for (let i = 0; i < 20000; i++) {
      if (rand(4) === 0) clock = (clock + 1) % 86400;
      const t = `[${pad(Math.floor(clock / 3600))}:${pad(Math.floor(clock / 60) % 60)}:${pad(clock % 60)}]`;
      const kind = rand(20);
      if (kind < 5) lines.push(`${t} You shoot the mossy boulder giant with your composite longbow and hit for ${50 + rand(400)} (-${rand(200)}) damage!`);
      else if (kind < 7) lines.push(`${t} You critical hit for an additional ${rand(300)} damage!`);
      else if (kind < 9) lines.push(`${t} You attack the shadowclaw wolf with your short sword and hit for ${20 + rand(200)} (-${rand(90)}) damage!`);
      else if (kind < 10) lines.push(`${t} You miss!`);
      else if (kind < 11) lines.push(`${t} You hit the shadowclaw wolf for ${rand(40)} extra damage!`);
      else if (kind < 12) lines.push(`${t} You hit the ancient forest troll for ${rand(120)} (-${rand(40)}) damage!`);
      else if (kind < 17) lines.push(`${t} The ancient forest troll attacks you and hits you for ${rand(300)} damage!`);
      else lines.push(`${t} @@Guildmate says, "pull the next group to the tree line, healers stay back"`);
    }
    size += fs.writeSync(fd, `${lines.join('\r\n')}\r\n`);
  }
  fs.closeSync(fd);
  return size;
}

// Read Log pressed on the opened file; resolves when the results are on the page.
function readOpenedFile(name) {
  return new Promise((resolve) => {
    const run = document.getElementById('lrRunBtn');
    const longTasks = [];
    const observer = new PerformanceObserver((list) => longTasks.push(...list.getEntries().map((e) => e.duration)));
    observer.observe({ type: 'longtask' });
    const watch = new MutationObserver(() => {
      if (run.disabled) return;
      const wall = performance.now() - t0;
      performance.mark(`lr-${name}-end`);
      watch.disconnect();
      setTimeout(() => {
        observer.takeRecords().forEach((e) => longTasks.push(e.duration));
        observer.disconnect();
        resolve({ wall, longTasks, total: document.querySelector('#lrResults .lr-stat-value:not(.lr-elapsed)')?.textContent });
      }, 100);
    });
    watch.observe(run, { attributes: true });
    performance.mark(`lr-${name}-start`);
    const t0 = performance.now();
    run.click();
  });
}

// Only the file's text, read and decoded in one go: what getting the text costs.
async function textOnly() {
  performance.mark('lr-text-start');
  const t0 = performance.now();
  const text = await window.__file.text();
  const wall = performance.now() - t0;
  performance.mark('lr-text-end');
  return { wall, chars: text.length };
}

async function inMemory() {
  window.__text ??= await window.__file.text();
  performance.mark('lr-memory-start');
  const t0 = performance.now();
  const result = parseCombatLogMixed(window.__text);
  const wall = performance.now() - t0;
  performance.mark('lr-memory-end');
  return { wall, total: String(result.totalDamage) };
}

const ms = (x) => `${x.toFixed(1)} ms`;
const list = (xs) => `[${xs.map((x) => x.toFixed(0)).join(', ')}]`;

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-logbench-'));
const file = path.join(dir, 'chat.log');
const size = writeLog(file, MB * 1e6);
const server = await startOrrim();
const browser = await launchBrowser();
try {
  const page = await logReaderWithFile(browser, server.url, file, {
    beforeChoosing: (p) => p.evaluate(() => document.addEventListener('change', (e) => (window.__file = e.target.files[0]), true)),
  });
  const pid = await findRenderer(browser, page);
  const browserPid = await findBrowserProcess(browser);
  let workers = 0;
  page.on('worker', (w) => {
    if (w.url().endsWith('/logreader-worker.js')) workers++;
  });
  console.log(
    `logreader file bench: ${(size / 1e6).toFixed(1)} MB chat.log opened as a file, Chromium headless, ${ROUNDS} rounds; ` +
      `targets: results within ${MAX_RATIO}x of parseCombatLogMixed on the text in memory, no task over ${MAX_TASK_MS} ms`,
  );
  const loadBefore = os.loadavg()[0];

  // The file first, before its text is ever held in the page.
  const restMB = residentMB(pid);
  // The very first read also fetches and compiles the worker's script and runs its
  // code cold; it is printed on its own. The in-memory parse is warmed up likewise.
  const first = await peakResident(pid, () => onClock(pid, () => page.evaluate(readOpenedFile, 'file'), browserPid));
  const reads = [];
  for (let i = 0; i < ROUNDS; i++) {
    reads.push(await peakResident(pid, () => onClock(pid, () => page.evaluate(readOpenedFile, 'file'), browserPid)));
  }
  await browser.startTracing(page, { categories: ['disabled-by-default-devtools.timeline', 'blink.user_timing'] });
  const traced = await page.evaluate(readOpenedFile, 'file');
  const trace = JSON.parse((await browser.stopTracing()).toString('utf8'));
  const { longestCpu, longestWall } = longestTask(trace.traceEvents || trace, 'file');

  const texts = [];
  for (let i = 0; i < ROUNDS; i++) texts.push(await onClock(pid, () => page.evaluate(textOnly), browserPid));
  await page.evaluate(inMemory); // reads the text in, and warms up
  const bases = [];
  for (let i = 0; i < ROUNDS; i++) bases.push(await onClock(pid, () => page.evaluate(inMemory), browserPid));

  const wallFile = median(reads.map((r) => r.wall));
  const cpuFile = median(reads.map((r) => r.cpu));
  const allFile = median(reads.map((r) => r.allCpu));
  const wallBase = median(bases.map((r) => r.wall));
  const cpuBase = median(bases.map((r) => r.cpu));
  const allBase = median(bases.map((r) => r.allCpu));
  const allText = median(texts.map((r) => r.allCpu));
  const peak = Math.max(...[first, ...reads].map((r) => r.peakMB));
  const observed = [first, ...reads, traced].flatMap((r) => r.longTasks);
  const same = [first, ...reads, traced].every((r) => r.total === bases[0].total);
  const ratio = allFile / allBase;
  const ok = ratio <= MAX_RATIO && longestCpu <= MAX_TASK_MS && same;
  const clocks = (runs) =>
    `wall ${ms(median(runs.map((r) => r.wall)))} ${list(runs.map((r) => r.wall))}, ` +
    `renderer CPU (all threads) ${ms(median(runs.map((r) => r.allCpu)))} ${list(runs.map((r) => r.allCpu))}, ` +
    `main-thread CPU ${ms(median(runs.map((r) => r.cpu)))} ${list(runs.map((r) => r.cpu))}, ` +
    `browser process CPU ${list(runs.map((r) => r.browserCpu))}, waiting for a core ${list(runs.map((r) => r.wait))}`;
  console.log(`in memory (parseCombatLogMixed)      ${clocks(bases)}`);
  console.log(`file: Read Log to results, first    ${clocks([first])}`);
  console.log(`file: Read Log to results            ${clocks(reads)}`);
  console.log(`file.text() alone (no parse)         ${clocks(texts)}`);
  console.log(
    `    ratio to in memory: renderer CPU ${ratio.toFixed(3)} (file.text() alone ${(allText / allBase).toFixed(3)}), ` +
      `main-thread CPU ${(cpuFile / cpuBase).toFixed(3)}, wall ${(wallFile / wallBase).toFixed(3)}; ` +
      `read in the log reader's worker: ${workers > 0 ? `yes (${workers} started)` : 'NO, on the page'}`,
  );
  console.log(
    `    longest main-thread task (traced round): CPU ${ms(longestCpu)}, wall ${ms(longestWall)}; long-task observer: ` +
      `${observed.length ? `${observed.length} over ${MAX_TASK_MS} ms, longest ${ms(Math.max(...observed))}` : `none over ${MAX_TASK_MS} ms`}; ` +
      `same total damage: ${same ? 'yes' : 'NO'}; ${ok ? 'ok' : 'OVER TARGET'}`,
  );
  console.log(
    `peak renderer memory while reading: ${peak.toFixed(0)} MB resident (${restMB.toFixed(0)} MB before, ` +
      `+${(peak - restMB).toFixed(0)} MB, ${((peak - restMB) / (size / 1048576)).toFixed(2)}x the file); ` +
      `with the text held in memory: ${residentMB(pid).toFixed(0)} MB`,
  );
  console.log(
    `total damage ${bases[0].total}; load average ${loadBefore.toFixed(1)} before, ${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores`,
  );
  if (!ok) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
