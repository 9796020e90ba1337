// Monster list in Chromium against --serve:
//   - a search keystroke to the re-rendered table: filter and sort of all 1,637
//     records, 100 rows rebuilt;
//   - choosing "All": every record in the table at once.
// Each sample is the event's handler plus the layout of the table it produced (forced
// by reading the table's height), i.e. the time until the new rows can be painted.
//
// Two clocks: wall time (performance.now) and the page's main-thread CPU time (from
// trace marks around each sample). On a quiet machine they agree; when the machine is
// busy with other work the wall time grows while the CPU time shows what the page
// itself costs. Both are printed; the verdict uses the CPU time.
//
// Baseline from the same page: the same rows as plain text cells (no classes, no page
// styles) written into an unstyled table of the same width, and laid out.
import os from 'node:os';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';

const KEY_SAMPLES = Number(process.env.MONSTERLIST_BENCH_SAMPLES || 60);
const ALL_SAMPLES = Number(process.env.MONSTERLIST_BENCH_ALL_SAMPLES || 12);
const KEYSTROKE_TARGET_MS = 8;
const ALL_TARGET_MS = 50;

// In the page: runs `samples` events and returns their wall times; each sample sits
// between the marks `${tag}-s${i}` and `${tag}-e${i}`.
function runSamples({ tag, kind, samples }) {
  const table = document.querySelector('.monster-table');
  const search = document.getElementById('monsterSearch');
  const size = document.getElementById('monsterPageSize');
  const fire = (el, value, type) => {
    el.value = value;
    el.dispatchEvent(new Event(type, { bubbles: true }));
  };
  const plain = window.__plainTable;
  const wall = [];
  for (let i = 0; i < samples; i++) {
    // Untimed set-up of each sample.
    if (kind === 'all') fire(size, '100', 'change');
    if (kind === 'plainAll' || kind === 'plainKey') plain.body.textContent = '';
    void document.body.offsetHeight;

    performance.mark(`${tag}-s${i}`);
    const t0 = performance.now();
    if (kind === 'key') fire(search, i % 2 ? 'e' : '', 'input');
    else if (kind === 'all') fire(size, 'all', 'change');
    else plain.body.innerHTML = kind === 'plainAll' ? plain.all : plain.page;
    void (kind.startsWith('plain') ? plain.table : table).offsetHeight;
    wall.push(performance.now() - t0);
    performance.mark(`${tag}-e${i}`);
  }
  fire(size, '100', 'change');
  fire(search, '', 'input');
  return { wall };
}

// In the page: an unstyled twin of the table (in a shadow root, so no page style
// reaches it) and the plain markup of the first 100 and of all records.
function preparePlain() {
  const host = document.createElement('div');
  host.style.cssText = 'position:absolute;left:0;top:0;width:1320px;height:600px;overflow:auto;z-index:-1';
  const root = host.attachShadow({ mode: 'open' });
  root.innerHTML = '<table style="width:1320px"><tbody></tbody></table>';
  document.body.append(host);
  const size = document.getElementById('monsterPageSize');
  size.value = 'all';
  size.dispatchEvent(new Event('change'));
  const rows = [...document.querySelectorAll('#monsterTableBody tr')].map(
    (tr) => '<tr>' + [...tr.cells].map((td) => `<td>${td.textContent}</td>`).join('') + '</tr>');
  size.value = '100';
  size.dispatchEvent(new Event('change'));
  window.__plainTable = {
    table: root.querySelector('table'),
    body: root.querySelector('tbody'),
    all: rows.join(''),
    page: rows.slice(0, 100).join(''),
  };
  return rows.length;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];
const fmt = (ms) => ms.toFixed(2).padStart(8);

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'en-US' });
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#monsterlist`);
  await page.waitForSelector('#monsterTableBody tr');
  const records = await page.evaluate(preparePlain);

  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const traced = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['blink.user_timing'] }, transferMode: 'ReportEvents' });
  const runs = [
    ['plainKey', 'plain table, 100 rows', KEY_SAMPLES],
    ['key', 'search keystroke', KEY_SAMPLES],
    ['plainAll', `plain table, ${records} rows`, ALL_SAMPLES],
    ['all', 'rows "All"', ALL_SAMPLES],
  ];
  const wall = {};
  for (const [kind, , samples] of runs) wall[kind] = (await page.evaluate(runSamples, { tag: kind, kind, samples })).wall;
  await cdp.send('Tracing.end');
  await traced;

  // Main-thread CPU time of each sample from the thread timestamps of its marks.
  const tts = new Map(events.filter((e) => e.cat === 'blink.user_timing' && e.tts !== undefined).map((e) => [e.name, e.tts]));
  const cpu = {};
  for (const [kind, , samples] of runs) {
    cpu[kind] = [];
    for (let i = 0; i < samples; i++) {
      const s = tts.get(`${kind}-s${i}`);
      const e = tts.get(`${kind}-e${i}`);
      if (s !== undefined && e !== undefined) cpu[kind].push((e - s) / 1000);
    }
  }

  const load = os.loadavg()[0].toFixed(1);
  console.log(`monster list bench: ${records} records, Chromium headless 1600x1000, handler + table layout per event`);
  console.log(`machine: ${os.cpus().length} cores, load average ${load}; verdict on main-thread CPU time`);
  console.log(`${'case'.padEnd(24)} ${'cpu median'.padStart(10)} ${'cpu p95'.padStart(8)} ${'wall median'.padStart(11)} ${'x plain'.padStart(8)}  target  verdict`);
  let failed = false;
  for (const [kind, label] of runs) {
    const c = cpu[kind].length ? cpu[kind] : wall[kind];
    const base = kind === 'key' ? cpu.plainKey : kind === 'all' ? cpu.plainAll : null;
    const ratio = base && base.length ? (median(c) / median(base)).toFixed(2) : '';
    const target = kind === 'key' ? KEYSTROKE_TARGET_MS : kind === 'all' ? ALL_TARGET_MS : null;
    let verdict = '';
    if (target !== null) {
      const ok = median(c) < target;
      if (!ok) failed = true;
      verdict = ok ? 'ok' : 'OVER';
    }
    console.log(`${label.padEnd(24)} ${fmt(median(c)).padStart(10)} ${fmt(p95(c))} ${fmt(median(wall[kind])).padStart(11)} ${ratio.padStart(8)}  ${target ? `< ${target}`.padEnd(6) : '      '}  ${verdict}`);
  }
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
