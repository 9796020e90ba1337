// Combat log reader on a generated log of a million mixed lines, in Chromium against
// --serve. Prints the time of the one-pass parse (the baseline) and of the chunked
// parse the page runs, their ratio (target: within 1.25), and the longest main-thread
// task while the chunked parse runs (long-task observer; target: none over 50 ms).
// For reference it also times the chunked parse with plain zero-delay timers as the
// yield, which browsers clamp to about 4 ms once nested.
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

// One round: the one-pass parse, then the chunked parse with the page's own progress
// bar updated at every report and a long-task observer running.
async function measureRound() {
  const text = window.__benchLog;
  const block = document.querySelector('.lr-progress');
  const bar = document.querySelector('.lr-progress .progress-bar');
  const label = document.getElementById('lrProgressLabel');

  const s0 = performance.now();
  const syncResult = parseCombatLogMixed(text);
  const syncMs = performance.now() - s0;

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
  let lastReport = 0;
  let widestGap = 0;
  const a0 = performance.now();
  const asyncResult = await parseCombatLogMixedAsync(text, (p) => {
    const now = performance.now();
    if (reports > 0) widestGap = Math.max(widestGap, now - lastReport);
    lastReport = now;
    reports++;
    const pct = Math.floor(p * 100);
    bar.style.width = `${pct}%`;
    label.textContent = `${pct}%`;
  });
  const asyncMs = performance.now() - a0;
  counting = false;
  block.hidden = true;
  await new Promise((r) => setTimeout(r, 200));
  observer.takeRecords().forEach((e) => longTasks.push(e.duration));
  observer.disconnect();
  return {
    syncMs,
    asyncMs,
    same: JSON.stringify(syncResult) === JSON.stringify(asyncResult),
    reports,
    widestGap,
    longTasks,
    frames,
    totalDamage: syncResult.totalDamage,
  };
}

// The chunked parse with zero-delay timers as the yield, for comparison.
async function measureTimerYield() {
  const saved = window.MessageChannel;
  window.MessageChannel = undefined;
  try {
    const t0 = performance.now();
    await parseCombatLogMixedAsync(window.__benchLog);
    return performance.now() - t0;
  } finally {
    window.MessageChannel = saved;
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext();
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#logreader`);
  const size = await page.evaluate(generateLog, LINES);
  console.log(
    `logreader bench: ${size.lines} mixed lines (${(size.chars / 1e6).toFixed(1)} M characters), ` +
      `Chromium headless, ${ROUNDS} rounds; targets: chunked within ${MAX_RATIO}x of one pass, no task over ${MAX_TASK_MS} ms`,
  );
  await page.evaluate(measureRound); // warm-up

  const rounds = [];
  for (let i = 0; i < ROUNDS; i++) rounds.push(await page.evaluate(measureRound));
  const timerMs = await page.evaluate(measureTimerYield);

  const syncMs = median(rounds.map((r) => r.syncMs));
  const asyncMs = median(rounds.map((r) => r.asyncMs));
  const ratio = asyncMs / syncMs;
  const longTasks = rounds.flatMap((r) => r.longTasks);
  const longest = longTasks.length ? Math.max(...longTasks) : 0;
  const widestGap = Math.max(...rounds.map((r) => r.widestGap));
  const same = rounds.every((r) => r.same);

  console.log(`one pass  (parseCombatLogMixed)       median ${ms(syncMs)}   [${rounds.map((r) => r.syncMs.toFixed(0)).join(', ')}]`);
  console.log(`chunked   (parseCombatLogMixedAsync)  median ${ms(asyncMs)}   [${rounds.map((r) => r.asyncMs.toFixed(0)).join(', ')}]`);
  console.log(`ratio chunked / one pass              ${ratio.toFixed(3)}   ${ratio <= MAX_RATIO ? 'ok' : 'OVER TARGET'}`);
  console.log(
    `longest task while chunked            ${longTasks.length ? ms(longest) : `none over ${MAX_TASK_MS} ms`}` +
      `   (${longTasks.length} long tasks)   ${longest <= MAX_TASK_MS ? 'ok' : 'OVER TARGET'}`,
  );
  console.log(`widest gap between two reports        ${ms(widestGap)}   (chunk + yield + repaint)`);
  console.log(
    `reports per run ${rounds[0].reports}, frames painted per run [${rounds.map((r) => r.frames).join(', ')}], ` +
      `same record both ways: ${same ? 'yes' : 'NO'}, total damage ${rounds[0].totalDamage}`,
  );
  console.log(`for reference, chunked with zero-delay timer yields: ${ms(timerMs)} (${(timerMs / syncMs).toFixed(2)}x one pass)`);
  if (!same || ratio > MAX_RATIO || longest > MAX_TASK_MS) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
