// Atlas benchmark (prints figures, asserts nothing):
//   - Chromium against --serve: page start to map ready, realm switch to every
//     overlay and marker in place, player-level change to every marker recoloured,
//     search keystroke to list and markers updated; each next to a baseline measured
//     in the same page (the same event on an element nobody listens to);
//   - opening the Atlas, in the desktop program's "atlas" window and in a new
//     Chromium page, in turns in one run: from the click on the Atlas link (a new
//     page in Chromium) until the map exists, its skulls are drawn and its picture
//     is drawn (the page's own user-timing marks); the desktop's time against
//     Chromium's, and whether the desktop window shows white before its first view;
//   - the desktop program under Xvfb: the Atlas window's web process memory with
//     Albion shown, next to the main window's.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { PNG } from 'pngjs';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { startDisplay, startApp, waitFor, descendants, sleep, geometry } from '../desktop/harness.mjs';
import { traceMarks } from './mark-cpu.mjs';
import { stats } from './stats.mjs';
import { playerFigures } from './atlas-player.mjs';

const LOADS = Number(process.env.ATLAS_BENCH_LOADS || 7);
const SAMPLES = Number(process.env.ATLAS_BENCH_SAMPLES || 40);
const TARGETS = { realm: 50, level: 50, keystroke: 16 };

const ms = (x) => `${x.toFixed(2).padStart(8)} ms`;

// Installed before the page's scripts: notes when the map exists, when all 212
// skulls are drawn and when every tile has come (at the first view's far zoom the
// overview picture is drawn in their place).
function startProbe() {
  window.__t = {};
  const tick = () => {
    const t = performance.now();
    if (!window.__t.map && window.__veyraMap) window.__t.map = t;
    if (!window.__t.markers && document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell:not(.dungeon-monster-shell)').length === 212) window.__t.markers = t;
    const tiles = document.querySelectorAll('.leaflet-overlay-pane img[class*="-map-image"]:not(.dungeon-map-image)');
    if (!window.__t.tiles && tiles.length === 48 && [...tiles].every((i) => i.complete && i.naturalWidth > 0)) window.__t.tiles = t;
    if (!window.__t.tiles) setTimeout(tick, 1);
  };
  tick();
}

// In the page: times one action until `done()` holds, polling on macrotasks.
async function timeActions({ kind, samples }) {
  const tickOnce = () => new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = () => r(); c.port2.postMessage(0); });
  const markers = () => document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell:not(.dungeon-monster-shell)');
  const overlays = () => document.querySelectorAll('.leaflet-overlay-pane img[class*="-map-image"]:not(.dungeon-map-image)');
  const byText = (t) => [...document.querySelectorAll('.realm-switch button')].find((b) => b.textContent === t);
  const setValue = (el, value) => {
    const proto = el.tagName === 'SELECT' ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
  };
  const times = [];
  const listed = [];
  const baseline = [];
  const search = document.querySelector('.search-field input');
  const level = document.querySelector('select.level-field');
  const bare = document.createElement(kind === 'keystroke' ? 'input' : 'select');
  if (kind !== 'keystroke') bare.innerHTML = '<option>1</option><option>2</option>';
  for (let i = 0; i < samples; i++) {
    let act;
    let done;
    if (kind === 'realm') {
      const [label, tiles, count] = i % 2 === 0 ? ['Midgard', 12, 225] : ['Albion', 48, 212];
      act = () => byText(label).click();
      done = () => overlays().length === tiles && markers().length === count && byText(label).classList.contains('realm-active');
    } else if (kind === 'level') {
      const value = i % 2 === 0 ? '1' : '50';
      const want = i % 2 === 0 ? 'con-purple' : 'con-gray';
      act = () => { setValue(level, value); level.dispatchEvent(new Event('change', { bubbles: true })); };
      // Grunge-free check: the first marker of a low-level monster flips between purple and gray.
      done = () => markers().length > 0 && markers()[1].firstElementChild.classList.contains(want);
    } else {
      const value = i % 2 === 0 ? 'm' : 'mo';
      act = () => { setValue(search, value); search.dispatchEvent(new Event('input', { bubbles: true })); };
      // The application's own cards (the dungeon script adds its cards 20 ms later,
      // measured by its own benchmark): their number changes between "m" and "mo".
      const ownCards = () => document.querySelectorAll('.result-card:not(.dungeon-result-card):not(.place-result-card)').length;
      const before = ownCards();
      done = () => {
        const cards = ownCards();
        return cards !== before && markers().length === cards;
      };
    }
    await tickOnce();
    performance.mark(`${kind}-s${i}`);
    const t0 = performance.now();
    act();
    while (!done()) await tickOnce();
    times.push(performance.now() - t0);
    performance.mark(`${kind}-e${i}`);
    // The result cards follow the markers in a render of their own: the time until
    // they are listed too, for the record.
    while (document.querySelector('.results-list[aria-busy]')) await tickOnce();
    listed.push(performance.now() - t0);
    performance.mark(`${kind}-c${i}`);
    // The same event on an element nobody listens to.
    const b0 = performance.now();
    setValue(bare, i % 2 === 0 ? '1' : '2');
    bare.dispatchEvent(new Event(kind === 'keystroke' ? 'input' : 'change', { bubbles: true }));
    await tickOnce();
    baseline.push(performance.now() - b0);
  }
  return { times, listed, baseline };
}

async function browserFigures() {
  const server = await startOrrim();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1450, height: 900 } });
    await isolateNetwork(context);
    await context.addInitScript(startProbe);
    const loads = [];
    const blank = [];
    let page;
    for (let i = 0; i < LOADS; i++) {
      page = await context.newPage();
      await page.goto(`${server.url}atlas/vemmo-atlas.css`);
      blank.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].responseEnd));
      await page.goto(`${server.url}atlas/index.html`);
      await page.waitForFunction(() => window.__t.tiles, null, { timeout: 30000 });
      loads.push(await page.evaluate(() => window.__t));
      if (i < LOADS - 1) await page.close();
    }
    console.log(`atlas bench: Chromium headless, ${LOADS} page loads (cache warm after the first), ${SAMPLES} samples per action`);
    const med = (k) => stats(loads.map((l) => l[k])).median;
    console.log(`  page start to map ready (map created)     ${ms(med('map'))}`);
    console.log(`  page start to 212 skulls drawn            ${ms(med('markers'))}`);
    console.log(`  page start to all 48 tiles loaded         ${ms(med('tiles'))}`);
    console.log(`  baseline: a small document from the store ${ms(stats(blank).median)} (response end)`);
    await page.waitForTimeout(500);
    const results = {};
    // Main-thread CPU time of each sample from the thread timestamps of its marks:
    // on a busy machine the wall time grows with other work, the CPU time much less.
    const trace = await traceMarks(await page.context().newCDPSession(page));
    const walls = {};
    for (const kind of ['realm', 'level', 'keystroke']) {
      walls[kind] = await page.evaluate(timeActions, { kind, samples: SAMPLES });
      if (kind === 'realm') await page.evaluate(() => [...document.querySelectorAll('.realm-switch button')].find((x) => x.textContent === 'Albion').click());
    }
    const cpuBetween = await trace.stop();
    console.log(`  machine load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores; verdict on the wall-time median`);
    console.log(`  ${'action'.padEnd(34)}  median        p95       baseline median   main-thread CPU median   target`);
    for (const kind of ['realm', 'level', 'keystroke']) {
      const { times, baseline } = walls[kind];
      const cpu = [];
      for (let i = 0; i < times.length; i++) {
        const t = cpuBetween(`${kind}-s${i}`, `${kind}-e${i}`);
        if (t !== undefined) cpu.push(t);
      }
      const s = stats(times);
      const b = stats(baseline);
      results[kind] = s.median;
      const label = { realm: 'realm switch → overlays + markers', level: 'player level → all recoloured', keystroke: 'search keystroke → list + markers' }[kind];
      const cpuText = cpu.length ? ms(stats(cpu).median) : '      n/a';
      console.log(`  ${label.padEnd(34)} ${ms(s.median)} ${ms(s.p95)} ${ms(b.median)}   ${cpuText.padStart(22)}   < ${TARGETS[kind]} ms ${s.median < TARGETS[kind] ? 'OK' : 'OVER TARGET'}`);
      if (kind === 'realm') {
        const cardsCpu = [];
        for (let i = 0; i < times.length; i++) {
          const t = cpuBetween(`${kind}-s${i}`, `${kind}-c${i}`);
          if (t !== undefined) cardsCpu.push(t);
        }
        const c = stats(walls[kind].listed);
        console.log(`  ${'  … and the result cards listed'.padEnd(34)} ${ms(c.median)} ${ms(c.p95)} ${' '.repeat(11)}   ${(cardsCpu.length ? ms(stats(cardsCpu).median) : 'n/a').padStart(22)}   (no target)`);
      }
    }
    return results;
  } finally {
    await browser.close();
    await server.stop();
  }
}

function memoryOf(pid) {
  const read = (file, key) => {
    try {
      const m = fs.readFileSync(file, 'utf8').match(new RegExp(`${key}:\\s+(\\d+)`));
      return m ? Number(m[1]) : 0;
    } catch {
      return 0;
    }
  };
  return { rss: read(`/proc/${pid}/status`, 'VmRSS'), pss: read(`/proc/${pid}/smaps_rollup`, 'Pss'), name: (() => {
    try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return '?'; }
  })() };
}

async function desktopFigures() {
  const x = await startDisplay();
  let app;
  try {
    app = await startApp(x);
    await sleep(3000);
    const web = (pids) => pids.map((p) => ({ pid: p, ...memoryOf(p) })).filter((p) => /WebProces/i.test(p.name));
    const before = web(descendants(app.child.pid));
    await app.eval('main', `document.querySelector('[data-atlas-link]').click(); return true;`);
    await app.waitForPage('atlas');
    await waitFor(async () => app.eval('atlas', `
      const tiles = [...document.querySelectorAll('.leaflet-overlay-pane img[class*="-map-image"]:not(.dungeon-map-image)')];
      return tiles.length === 48 && tiles.every((t) => t.complete && t.naturalWidth > 0)
        && document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell:not(.dungeon-monster-shell)').length === 212;`), { what: 'Albion shown', timeoutMs: 60000 });
    await sleep(3000);
    const after = web(descendants(app.child.pid));
    const mib = (k) => (k / 1024).toFixed(1).padStart(6);
    console.log('atlas bench: desktop program under Xvfb, web process memory with Albion shown');
    for (const p of after) {
      const old = before.find((b) => b.pid === p.pid);
      const what = old ? 'web process of the main window and the Atlas' : 'web process of the Atlas window';
      console.log(`  ${what.padEnd(46)} (pid ${p.pid})  RSS ${mib(p.rss)} MiB   PSS ${mib(p.pss)} MiB` +
        (old ? `   (before the Atlas opened: RSS ${mib(old.rss)} MiB, PSS ${mib(old.pss)} MiB)` : ''));
    }
  } finally {
    await app?.stop();
    await x.stop();
  }
}

// ---- opening the Atlas: the desktop window against Chromium ----

const OPENS = Number(process.env.ATLAS_BENCH_OPENS || 7);
const OPEN_TARGET = 1.2;
// The page's marks of its first view, in the order they come.
const VIEW_MARKS = ['atlas:map', 'atlas:markers', 'atlas:tiles'];
const marksDone = `${JSON.stringify(VIEW_MARKS)}.every((n) => performance.getEntriesByName(n, 'mark').length > 0)`;
// Epoch milliseconds of each mark (both programs' pages share the machine's clock).
const readMarks = `return Object.fromEntries(${JSON.stringify(VIEW_MARKS)}.map((n) => [n, performance.timeOrigin + performance.getEntriesByName(n, 'mark')[0].startTime]));`;
const run = promisify(execFile);

// Whether a screenshot of the middle of the window is mostly white.
function whiteShot(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  let white = 0;
  let all = 0;
  for (let i = 0; i < png.data.length; i += 4 * 7, all++) if (png.data[i] > 225 && png.data[i + 1] > 225 && png.data[i + 2] > 225) white++;
  return white > all / 2;
}

async function openingFigures() {
  const x = await startDisplay();
  const server = await startOrrim();
  const browser = await launchBrowser();
  let app;
  const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-atlas-open-'));
  try {
    app = await startApp(x);
    const desktop = [];
    const chromium = [];
    const openDesktop = async ({ watch = false } = {}) => {
      const t0 = await app.eval('main', `const t = performance.timeOrigin + performance.now(); document.querySelector('[data-atlas-link]').click(); return t;`);
      // Screenshots of the middle of the window while it opens (only when watching: they take CPU).
      const seen = [];
      let stop = !watch;
      const sampler = (async () => {
        while (!stop) {
          const w = await app.window('atlas').catch(() => null);
          if (w && w.xid) {
            const g = await geometry(x, w.xid).catch(() => null);
            if (g && g.viewable) {
              const file = path.join(shots, `s${seen.length}.png`);
              const at = Date.now() - t0;
              await run('scrot', ['-o', '-a', `${g.x + g.width / 2 - 150},${g.y + g.height / 2 - 100},300,200`, file], { env: x.env });
              seen.push({ at, file });
              continue;
            }
          }
          await sleep(10);
        }
      })();
      await waitFor(async () => app.eval('atlas', `return ${marksDone}`).catch(() => false), { what: 'the Atlas drawn', timeoutMs: 120000, intervalMs: 25 });
      const marks = await app.eval('atlas', readMarks);
      stop = true;
      await sampler;
      await app.eval('atlas', 'window.__VEMMO__.windows.self().close()').catch(() => {});
      await waitFor(async () => !(await app.window('atlas')), { what: 'the Atlas window closed' });
      return { marks: Object.fromEntries(Object.entries(marks).map(([k, v]) => [k, v - t0])), seen };
    };
    const openChromium = async () => {
      const context = await browser.newContext({ viewport: { width: 1450, height: 900 } });
      await isolateNetwork(context);
      const t0 = Date.now();
      const page = await context.newPage();
      await page.goto(`${server.url}atlas/index.html`);
      await page.waitForFunction(new Function(`return ${marksDone}`), null, { timeout: 120000, polling: 25 });
      const marks = await page.evaluate(new Function(readMarks));
      await context.close();
      return { marks: Object.fromEntries(Object.entries(marks).map(([k, v]) => [k, v - t0])) };
    };
    // A first opening of each warms the caches; then they take turns.
    await openDesktop();
    await openChromium();
    for (let i = 0; i < OPENS; i++) {
      desktop.push((await openDesktop()).marks);
      chromium.push((await openChromium()).marks);
    }
    const watched = await openDesktop({ watch: true });
    const med = (list, k) => stats(list.map((m) => m[k])).median;
    const drawn = (m) => Math.max(m['atlas:markers'], m['atlas:tiles']);
    console.log(`atlas bench: opening the Atlas, ${OPENS} times each in turns, 1450 × 900, from the click on the Atlas link (Chromium: a new page)`);
    console.log(`  machine load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores; medians`);
    console.log(`  ${''.padEnd(30)} ${'desktop'.padStart(11)} ${'Chromium'.padStart(11)}   ratio`);
    const rows = [['map created', 'atlas:map'], ['skulls drawn', 'atlas:markers'], ['realm picture drawn', 'atlas:tiles']];
    for (const [label, k] of rows) {
      console.log(`  ${label.padEnd(30)} ${ms(med(desktop, k))} ${ms(med(chromium, k))}   ${(med(desktop, k) / med(chromium, k)).toFixed(2)}x`);
    }
    const ratio = stats(desktop.map(drawn)).median / stats(chromium.map(drawn)).median;
    console.log(`  ${'first view drawn (both)'.padEnd(30)} ${ms(stats(desktop.map(drawn)).median)} ${ms(stats(chromium.map(drawn)).median)}   ` +
      `${ratio.toFixed(2)}x (target <= ${OPEN_TARGET.toFixed(2)}x) ${ratio <= OPEN_TARGET ? 'OK' : 'OVER TARGET'}`);
    const white = watched.seen.filter((s) => s.at < drawn(watched.marks) && whiteShot(s.file));
    console.log(`  desktop window before its first view (one more opening, watched): ${watched.seen.filter((s) => s.at < drawn(watched.marks)).length} screenshots, ` +
      `${white.length} of them white${white.length ? ` (the last at ${white.at(-1).at} ms)` : ''}`);
  } finally {
    await browser.close();
    await server.stop();
    await app?.stop();
    await x.stop();
    fs.rmSync(shots, { recursive: true, force: true });
  }
}

await browserFigures();
await playerFigures();
if (process.env.ATLAS_BENCH_DESKTOP !== "0") {
  await openingFigures();
  await desktopFigures();
}
