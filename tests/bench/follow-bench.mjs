// Following chat.log in the real desktop program under Xvfb:
//  1. latency: a line appended to the followed file at 20 lines a second for 60 s,
//     from the write to the line's effect in the page's DOM (the total damage shown):
//     p50, p95, max (target: p95 <= 100 ms);
//  2. quiet: host and web process CPU over 60 s while the followed file is quiet,
//     next to the same 60 s of the program not following (target: under 0.5 % of one
//     core);
//  3. a 50 MB burst appended at once: the time until the page has counted every
//     line, and the longest the page's main thread was held (a 10 ms timer's longest
//     late start), next to the hold of one repaint of the whole results panel and of
//     one figure, nothing counted; the same burst in Chromium following a File System
//     Access handle, with its long-task observer (target: no task over 50 ms);
//  4. an hour of following at 20 lines a second on a fast clock (72,000 lines of an
//     hour's timestamps in about a minute): memory of the host and the web process
//     at the start, in the middle and at the end;
//  5. the live meter widget with the main window minimised: 1,000 lines at 20 lines a
//     second, from the write to the meter's figure changing (its damage): p50, p95,
//     max (target: p95 <= 100 ms).
//   node tests/bench/follow-bench.mjs [SECONDS]   (scripts/bench follow; SECONDS scales 1 and 2, default 60)
/* global lrFollowBtn, lrFollowStatus -- globals of the page, read by the functions this file runs there */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startDisplay, startApp, freshHome, waitFor, sleep, descendants } from '../desktop/harness.mjs';
import { startOrrim, launchBrowser, CHROMIUM_ARGS } from '../e2e/harness.mjs';
import { processCpu, residentMB } from './page-clock.mjs';

const SECONDS = Number(process.argv[2] || process.env.FOLLOW_BENCH_SECONDS || 60);
const RATE = 20;
const BURST_MB = 50;
const now = () => performance.timeOrigin + performance.now();
const pad = (n) => String(n).padStart(2, '0');
const stamp = (s) => `[${pad(Math.floor(s / 3600) % 24)}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}]`;
const pct = (values, p) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
};
const ms = (v) => `${v.toFixed(1)} ms`;

// One damage line of 1, so the total shown counts the lines.
const hit = (t) => `${stamp(t)} You hit the troll for 1 damage!\n`;

function webProcesses(pid) {
  return descendants(pid).filter((p) => {
    try {
      return /WebKitWebProcess/.test(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'));
    } catch {
      return false;
    }
  });
}

// A burst's lines: an evening's mix, about 90 bytes a line.
function burstText(bytes, start) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const t = stamp(start + Math.floor(i / 20));
    const line =
      i % 4 === 0
        ? `${t} You shoot the ancient forest troll with your composite longbow and hit for ${i % 400} (-12) damage!\n`
        : i % 4 === 1
          ? `${t} The ancient forest troll attacks you and hits you for ${i % 300} damage!\n`
          : i % 4 === 2
            ? `${t} You attack the shadowclaw wolf with your short sword and hit for ${i % 200} damage!\n`
            : `${t} @@Guildmate says, "pull the next group to the tree line, healers stay back"\n`;
    parts.push(line);
    size += line.length;
  }
  return { text: parts.join(''), lines: parts.length };
}

// In the page: every change of the total shown, with its time; the longest late start
// of a 10 ms timer while `watchLag` is on.
const PAGE_PROBES = `
  window.__seen = [];
  const results = document.getElementById('lrResults');
  const total = () => results.querySelector('.lr-stat-value:not(.lr-elapsed)')?.textContent;
  new MutationObserver(() => {
    const t = total();
    if (t !== undefined && t !== window.__seen.at(-1)?.[1]) window.__seen.push([performance.timeOrigin + performance.now(), t]);
  }).observe(results, { childList: true, subtree: true, characterData: true });
  // The 10 ms timer runs only while the burst is measured: a hundred wake-ups a
  // second would otherwise be most of what the quiet page costs.
  let timer = null;
  window.__lag = {
    max: 0,
    start() {
      this.max = 0;
      let last = performance.now();
      timer = setInterval(() => {
        const t = performance.now();
        this.max = Math.max(this.max, t - last - 10);
        last = t;
      }, 10);
    },
    stop() {
      clearInterval(timer);
      return this.max;
    },
  };
  return true;`;

// In the meter's window: every change of its damage figure, with its time.
const METER_PROBES = `
  window.__seen = [];
  const damage = document.getElementById('lmDamage');
  new MutationObserver(() => {
    if (damage.textContent !== window.__seen.at(-1)?.[1]) window.__seen.push([performance.timeOrigin + performance.now(), damage.textContent]);
  }).observe(damage, { childList: true, subtree: true, characterData: true });
  return true;`;
const METER_LINES = 1000;

// Appends `count` damage lines of 1 at 20 a second, the log's clock running from
// `from`; the times of the writes.
async function writeAtRate(log, from, count) {
  const writes = [];
  const first = now() + 200;
  for (let i = 0; i < count; i++) {
    const wait = first + (i * 1000) / RATE - now();
    if (wait > 0) await sleep(wait);
    const line = hit(from + Math.floor(i / RATE));
    writes.push(now());
    fs.appendFileSync(log, line);
  }
  return writes;
}

// For each write, how long until the figure (a count of the lines) first showed it.
const latenciesOf = (writes, seen) =>
  writes.map((w, i) => seen.find(([at, figure]) => at >= writes[0] && Number(figure) >= i + 1)[0] - w);

const countedLines = (app) =>
  app.eval('main', "const m = /([\\d,]+) lines?/.exec(document.getElementById('lrFollowStatus').textContent); return m ? Number(m[1].replace(/,/g, '')) : 0");

async function desktop() {
  const x = await startDisplay();
  const home = freshHome();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-follow-bench-'));
  const log = path.join(dir, 'chat.log');
  fs.writeFileSync(log, '');
  // The file followed last time, as the host remembers it: Follow chat.log again.
  fs.mkdirSync(path.join(home.env.XDG_CONFIG_HOME, 'orrim-tools'), { recursive: true });
  fs.writeFileSync(path.join(home.env.XDG_CONFIG_HOME, 'orrim-tools', 'followed.json'), JSON.stringify({ path: log }));
  const app = await startApp(x, { home });
  try {
    await app.eval('main', "location.hash = 'logreader'");
    await waitFor(() => app.eval('main', "return !document.getElementById('lrFollowAgainBtn').hidden"), { what: 'Follow chat.log again offered' });
    await app.eval('main', PAGE_PROBES);
    const [web] = webProcesses(app.child.pid);

    // 2a. The program on the log reader, not following: the baseline for the quiet.
    await sleep(3000);
    const cpu = () => ({ host: processCpu(app.child.pid), web: processCpu(web) });
    const idleStart = cpu();
    await sleep(SECONDS * 1000);
    const idleEnd = cpu();

    await app.eval('main', "document.getElementById('lrFollowAgainBtn').click(); return true");
    await waitFor(() => app.eval('main', "return document.getElementById('lrFollowBtn').getAttribute('aria-pressed') === 'true'"), { what: 'following' });

    // 1. Latency at 20 lines a second.
    let clock = 20 * 3600;
    const writes = await writeAtRate(log, clock, SECONDS * RATE);
    clock += SECONDS;
    await waitFor(async () => (await app.eval('main', 'return window.__seen.at(-1)?.[1]')) === String(writes.length), { what: 'every line shown', timeoutMs: 30000 });
    const latencies = latenciesOf(writes, await app.eval('main', 'return window.__seen'));

    // 2b. Quiet while following.
    await sleep(2000);
    const quietStart = cpu();
    await sleep(SECONDS * 1000);
    const quietEnd = cpu();

    // 3. The burst.
    const burst = burstText(BURST_MB * 1e6, clock + 100);
    clock += 100 + Math.ceil(burst.lines / 20) + 1;
    const before = await countedLines(app);
    await app.eval('main', 'window.__lag.start(); return true');
    const burstMemory = { before: residentMB(web), peak: 0 };
    const burstStart = now();
    fs.appendFileSync(log, burst.text);
    await waitFor(async () => {
      burstMemory.peak = Math.max(burstMemory.peak, residentMB(web));
      return (await countedLines(app)) >= before + burst.lines;
    }, { what: 'the burst counted', timeoutMs: 300000, intervalMs: 50 });
    const burstMs = now() - burstStart;
    // The page paints the last figures a frame later; the lag is read after it.
    await sleep(300);
    const lag = await app.eval('main', 'return window.__lag.stop()');

    // 3b. The floor under the burst's figure: the page repainting its results once,
    // nothing counted. A burst's paint changes figures all over the results panel, so
    // the panel is repainted whole (its background changed by hand and back, ten
    // times); next to it, one figure changed alone.
    const repaintLag = async (change) => {
      await app.eval('main', 'window.__lag.start(); return true');
      const most = await app.eval('main', `
        const panel = document.querySelector('.lr-results-panel');
        const figure = document.getElementById('lrResults').querySelector('.lr-stat-value:not(.lr-elapsed)');
        const was = figure.textContent;
        let most = 0;
        for (let i = 0; i < 10; i++) {
          await new Promise((r) => setTimeout(r, 150));
          window.__lag.max = 0;
          ${change === 'panel' ? "panel.style.backgroundColor = i % 2 ? '' : 'rgba(20, 14, 10, 0.9)';" : "figure.textContent = i % 2 ? was : '1';"}
          await new Promise((r) => setTimeout(r, 150));
          most = Math.max(most, window.__lag.max);
        }
        panel.style.backgroundColor = '';
        figure.textContent = was;
        return most;`);
      await app.eval('main', 'return window.__lag.stop()');
      return most;
    };
    const panelRepaint = await repaintLag('panel');
    const figureRepaint = await repaintLag('figure');

    // 4. An hour at 20 lines a second, 60 times as fast.
    const memory = () => ({ host: residentMB(app.child.pid), web: residentMB(web) });
    const hourStart = memory();
    const hour = [hourStart];
    const hourBegin = now();
    for (let minute = 0; minute < 60; minute++) {
      let text = '';
      for (let s = 0; s < 60; s++) for (let k = 0; k < RATE; k++) text += hit(clock + minute * 60 + s);
      fs.appendFileSync(log, text);
      await sleep(Math.max(0, hourBegin + (minute + 1) * 1000 - now()));
      if (minute === 29) hour.push(memory());
    }
    clock += 3600;
    await waitFor(async () => (await countedLines(app)) >= before + burst.lines + 72000, { what: 'the hour counted', timeoutMs: 120000 });
    await sleep(2000);
    hour.push(memory());

    // 5. The meter widget over the game, the main window minimised. A pause longer
    // than a fight's gap first, so its lines make a fight of their own.
    await app.eval('main', `document.querySelector('[data-widget="logmeter"]').click(); return true`);
    await app.waitForPage('widget-logmeter');
    // Settled: the meter has worked through the recent lines it was handed on opening
    // (the last 20,000), its figure still for a second.
    let settled = null;
    await waitFor(async () => {
      const figure = await app.eval('widget-logmeter', "return document.getElementById('lmDamage').textContent");
      const still = figure !== '\u2014' && figure === settled;
      settled = figure;
      return still;
    }, { what: 'the meter caught up', timeoutMs: 60000, intervalMs: 1000 });
    await app.eval('widget-logmeter', METER_PROBES);
    await app.eval('main', 'await window.__VEMMO__.windows.self().minimize(); return true');
    await waitFor(() => app.eval('main', 'return window.__VEMMO__.windows.self().isMinimized()'), { what: 'main window minimised' });
    clock += 100;
    const meterWrites = await writeAtRate(log, clock, METER_LINES);
    await waitFor(async () => (await app.eval('widget-logmeter', "return document.getElementById('lmDamage').textContent")) === String(METER_LINES), { what: 'the meter at every line', timeoutMs: 30000 });
    const meterLatencies = latenciesOf(meterWrites, await app.eval('widget-logmeter', 'return window.__seen'));

    const share = (a, b, what) => (((b[what] - a[what]) / (SECONDS * 1000)) * 100).toFixed(2);
    console.log(`follow bench: the desktop program under Xvfb, load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
    console.log(
      `write to DOM at ${RATE} lines/s for ${SECONDS} s (${latencies.length} lines): p50 ${ms(pct(latencies, 0.5))}, ` +
        `p95 ${ms(pct(latencies, 0.95))}, max ${ms(Math.max(...latencies))} (target p95 <= 100 ms: ${pct(latencies, 0.95) <= 100 ? 'ok' : 'OVER'})`,
    );
    console.log(
      `quiet for ${SECONDS} s, % of one core: following: host ${share(quietStart, quietEnd, 'host')} %, web process ${share(quietStart, quietEnd, 'web')} %; ` +
        `not following (baseline): host ${share(idleStart, idleEnd, 'host')} %, web process ${share(idleStart, idleEnd, 'web')} % ` +
        `(target under 0.5 %; the kernel counts CPU in 10 ms ticks)`,
    );
    console.log(
      `${BURST_MB} MB burst (${burst.lines.toLocaleString('en-US')} lines) appended at once: counted by the page after ${(burstMs / 1000).toFixed(2)} s ` +
        `(${((BURST_MB * 1000) / burstMs).toFixed(1)} MB/s; web process ${burstMemory.before.toFixed(0)} MB before, at most ${burstMemory.peak.toFixed(0)} MB meanwhile); the page's main thread held at most ${ms(lag)} (a 10 ms timer's latest start; target 50 ms); ` +
        `with nothing counted, one repaint of the whole results panel holds it ${ms(panelRepaint)}, of one figure ${ms(figureRepaint)} (WebKit drawing on the CPU without compositing)`,
    );
    console.log(
      `an hour at ${RATE} lines/s on a fast clock (72,000 lines): resident memory host ${hour.map((m) => m.host.toFixed(0)).join(' -> ')} MB, ` +
        `web process ${hour.map((m) => m.web.toFixed(0)).join(' -> ')} MB (start, middle, end)`,
    );
    console.log(
      `write to the meter widget's figure, main window minimised, at ${RATE} lines/s (${meterLatencies.length} lines): p50 ${ms(pct(meterLatencies, 0.5))}, ` +
        `p95 ${ms(pct(meterLatencies, 0.95))}, max ${ms(Math.max(...meterLatencies))} (target p95 <= 100 ms: ${pct(meterLatencies, 0.95) <= 100 ? 'ok' : 'OVER'})`,
    );
  } finally {
    await app.stop();
    await x.stop();
    home.remove();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The same burst in Chromium, the page following a File System Access handle.
async function chromium() {
  const server = await startOrrim();
  // With gc() on the page: the burst's text is made in the page, and its garbage is
  // collected before the clock starts, so the long tasks are the following's own.
  const browser = await launchBrowser({ args: [...CHROMIUM_ARGS, '--js-flags=--expose-gc'] });
  try {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      window.showOpenFilePicker = async () => [await (await navigator.storage.getDirectory()).getFileHandle('chat.log', { create: true })];
    });
    const page = await context.newPage();
    await page.goto(`${server.url}index.html#logreader`);
    await page.click('#lrFollowBtn');
    await page.waitForFunction(() => lrFollowBtn.getAttribute('aria-pressed') === 'true');
    const burst = burstText(BURST_MB * 1e6, 20 * 3600);
    const figures = await page.evaluate(async ({ text, lines }) => {
      const handle = await (await navigator.storage.getDirectory()).getFileHandle('chat.log', { create: true });
      const writer = await handle.createWritable({ keepExistingData: true });
      await writer.write(text);
      // let the burst's text go before the baseline is taken
      text = null; // eslint-disable-line no-useless-assignment
      window.gc();
      const long = [];
      const observer = new PerformanceObserver((list) => long.push(...list.getEntries().map((e) => e.duration)));
      observer.observe({ type: 'longtask' });
      const t0 = performance.now();
      await writer.close();
      await new Promise((resolve) => {
        const check = () => (new RegExp(`${lines.toLocaleString('en-US')} lines`).test(lrFollowStatus.textContent) ? resolve() : setTimeout(check, 20));
        check();
      });
      const absorbed = performance.now() - t0;
      await new Promise((r) => setTimeout(r, 300));
      long.push(...observer.takeRecords().map((e) => e.duration));
      observer.disconnect();
      return { absorbed, long };
    }, burst);
    console.log(
      `${BURST_MB} MB burst in Chromium (File System Access, a look every 250 ms): counted after ${(figures.absorbed / 1000).toFixed(2)} s; ` +
        `long-task observer: ${figures.long.length ? `${figures.long.length} tasks over 50 ms, longest ${ms(Math.max(...figures.long))}` : 'no task over 50 ms'}`,
    );
  } finally {
    await browser.close();
    await server.stop();
  }
}

await desktop();
await chromium();
