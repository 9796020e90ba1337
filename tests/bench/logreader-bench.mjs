// Combat log reader on a generated log of a million mixed lines, in Chromium against
// --serve. Prints the time of the one-pass parse (the baseline) and of the chunked
// parse the page runs, their ratio (target: within 1.25), and the longest main-thread
// task while the chunked parse runs (long-task observer; target: none over 50 ms).
// The chunked parse is timed with each way it can yield: scheduler.yield (Chromium),
// a message channel (browsers without scheduler.yield, WebKitGTK among them) and, for
// reference, plain zero-delay timers, which browsers clamp to about 4 ms once nested.
// The targets are checked on the path Chromium takes. Wall-clock figures: on a busy
// machine they carry the waits of other processes, so the load is printed with them.
import os from 'node:os';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';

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

// One round: the one-pass parse, then the chunked parse for each way of yielding,
// with the page's own progress bar updated at every report and a long-task observer
// running.
async function measureRound(modes) {
  const text = window.__benchLog;
  const block = document.querySelector('.lr-progress');
  const bar = document.querySelector('.lr-progress .progress-bar');
  const label = document.getElementById('lrProgressLabel');

  const s0 = performance.now();
  const syncResult = parseCombatLogMixed(text);
  const out = { syncMs: performance.now() - s0, totalDamage: syncResult.totalDamage, runs: {} };
  const expected = JSON.stringify(syncResult);

  for (const mode of modes) {
    window.useYield(mode);
    await new Promise((r) => setTimeout(r, 200));
    const longTasks = [];
    const observer = new PerformanceObserver((list) => longTasks.push(...list.getEntries().map((e) => e.duration)));
    observer.observe({ type: 'longtask' });
    let frames = 0;
    let counting = true;
    const frame = () => {
      if (!counting) return;
      frames++;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    block.hidden = false;
    let reports = 0;
    const a0 = performance.now();
    const result = await parseCombatLogMixedAsync(text, (p) => {
      reports++;
      const pct = Math.floor(p * 100);
      bar.style.width = `${pct}%`;
      label.textContent = `${pct}%`;
    });
    const ms = performance.now() - a0;
    counting = false;
    block.hidden = true;
    window.useYield('yield');
    await new Promise((r) => setTimeout(r, 200));
    observer.takeRecords().forEach((e) => longTasks.push(e.duration));
    observer.disconnect();
    out.runs[mode] = { ms, same: JSON.stringify(result) === expected, reports, longTasks, frames };
  }
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;
const list = (xs) => `[${xs.map((x) => x.toFixed(0)).join(', ')}]`;
const LABELS = { yield: 'scheduler.yield (Chromium)', channel: 'message channel (others)' };

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext();
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#logreader`);
  const size = await page.evaluate(generateLog, LINES);
  await page.evaluate(`window.useYield = ${useYield}`);
  console.log(
    `logreader bench: ${size.lines} mixed lines (${(size.chars / 1e6).toFixed(1)} M characters), Chromium headless, ` +
      `${ROUNDS} rounds; targets: chunked within ${MAX_RATIO}x of one pass, no task over ${MAX_TASK_MS} ms`,
  );
  const loadBefore = os.loadavg()[0];
  const modes = ['yield', 'channel'];
  await page.evaluate(measureRound, modes); // warm-up
  const rounds = [];
  for (let i = 0; i < ROUNDS; i++) rounds.push(await page.evaluate(measureRound, modes));
  const timer = await page.evaluate(measureRound, ['timer']);

  const syncs = rounds.map((r) => r.syncMs);
  const syncMs = median(syncs);
  console.log(`one pass (parseCombatLogMixed)            median ${ms(syncMs)}  min ${ms(Math.min(...syncs))}  ${list(syncs)}`);
  let failed = false;
  for (const mode of modes) {
    const runs = rounds.map((r) => r.runs[mode]);
    const times = runs.map((r) => r.ms);
    const ratio = median(times) / syncMs;
    const longTasks = runs.flatMap((r) => r.longTasks);
    const longest = longTasks.length ? Math.max(...longTasks) : 0;
    const same = runs.every((r) => r.same);
    console.log(`chunked, ${LABELS[mode].padEnd(31)} median ${ms(median(times))}  min ${ms(Math.min(...times))}  ${list(times)}`);
    console.log(
      `    ratio to one pass ${ratio.toFixed(3)} (min to min ${(Math.min(...times) / Math.min(...syncs)).toFixed(3)}) ` +
        `${ratio <= MAX_RATIO ? 'ok' : 'OVER TARGET'}; longest task ` +
        `${longTasks.length ? ms(longest) : `none over ${MAX_TASK_MS} ms`} (${longTasks.length} long tasks) ` +
        `${longest <= MAX_TASK_MS ? 'ok' : 'OVER TARGET'}; frames ${list(runs.map((r) => r.frames))}; ` +
        `${runs[0].reports} reports; same record: ${same ? 'yes' : 'NO'}`,
    );
    if (mode === 'yield' && (ratio > MAX_RATIO || longest > MAX_TASK_MS || !same)) failed = true;
  }
  const t = timer.runs.timer;
  console.log(`for reference, zero-delay timer yields     ${ms(t.ms)} (${(t.ms / timer.syncMs).toFixed(2)}x its one pass)`);
  console.log(
    `total damage ${rounds[0].totalDamage}; load average ${loadBefore.toFixed(1)} before, ` +
      `${os.loadavg()[0].toFixed(1)} after, on ${os.cpus().length} cores`,
  );
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
