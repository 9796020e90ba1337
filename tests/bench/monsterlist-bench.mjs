// Monster list in Chromium against --serve:
//   - a search keystroke to the re-rendered table: filter and sort of all 1,637
//     records, 100 rows rebuilt;
//   - choosing "All": every record in the table at once;
//   - choosing "All" at once as the list first comes on screen, before the page has
//     made any row ahead (fresh page for each sample; its frame also paints the newly
//     shown page around the table).
// Each sample is measured twice over: to "layout", the event's handler plus the layout
// of the table it produced (forced by reading the table's height), and to "frame",
// from the same start until the next frame has been rendered (style, layout and paint
// of what is on screen, including any work the browser leaves to the frame, such as
// the content of rows that come into view).
//
// Two clocks: wall time (performance.now) and the page's main-thread CPU time (from
// trace marks around each sample). On a quiet machine they agree; when the machine is
// busy with other work the wall time grows while the CPU time shows what the page
// itself costs. Both are printed; the verdict uses the CPU time, to layout and to
// frame alike (wall time to frame also holds the wait for the display's next frame).
//
// Baseline from the same page: the same rows as plain text cells (no classes, no page
// styles) written into an unstyled table of the same width, and measured the same way.
import os from 'node:os';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { traceMarks } from './mark-cpu.mjs';
import { median, stats } from './stats.mjs';

const KEY_SAMPLES = Number(process.env.MONSTERLIST_BENCH_SAMPLES || 60);
const ALL_SAMPLES = Number(process.env.MONSTERLIST_BENCH_ALL_SAMPLES || 12);
const KEYSTROKE_TARGET_MS = 8;
const ALL_TARGET_MS = 50;

// In the page: runs `samples` events and returns their wall times; each sample starts
// at the mark `${tag}-s${i}`, is laid out at `${tag}-l${i}` and rendered at `${tag}-e${i}`.
async function runSamples({ tag, kind, samples }) {
  // The next rendered frame: a task posted from its animation callback runs once the
  // frame's style, layout and paint are done.
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  }));
  const table = document.querySelector('.monster-table');
  const search = document.getElementById('monsterSearch');
  const size = document.getElementById('monsterPageSize');
  const fire = (el, value, type) => {
    el.value = value;
    el.dispatchEvent(new Event(type, { bubbles: true }));
  };
  const plain = window.__plainTable;
  const wall = { layout: [], frame: [] };
  for (let i = 0; i < samples; i++) {
    // Untimed set-up of each sample, rendered before the sample starts.
    if (kind === 'all') fire(size, '100', 'change');
    if (kind === 'plainAll' || kind === 'plainKey') plain.body.textContent = '';
    if (kind === 'firstAll') {
      // The list comes on screen in this same task, so nothing has been made for it
      // ahead: the page cannot have seen it yet.
      history.replaceState(null, '', '#monsterlist');
      window.showPageFromHash();
    }
    void document.body.offsetHeight;
    if (kind !== 'firstAll') await frame();

    performance.mark(`${tag}-s${i}`);
    const t0 = performance.now();
    if (kind === 'key') fire(search, i % 2 ? 'e' : '', 'input');
    else if (kind === 'all' || kind === 'firstAll') fire(size, 'all', 'change');
    else plain.body.innerHTML = kind === 'plainAll' ? plain.all : plain.page;
    void (kind.startsWith('plain') ? plain.table : table).offsetHeight;
    wall.layout.push(performance.now() - t0);
    performance.mark(`${tag}-l${i}`);
    await frame();
    wall.frame.push(performance.now() - t0);
    performance.mark(`${tag}-e${i}`);
  }
  // The baseline's rows leave the page with its run, so that they never weigh on the
  // list's own samples that follow.
  if (plain) plain.body.textContent = '';
  if (kind !== 'firstAll') {
    fire(size, '100', 'change');
    fire(search, '', 'input');
  }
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

// In the page: how many of the table's rows the browser renders (not skipped), and how
// many of them are on screen, inside the scroll box and the window.
function renderedRows() {
  const rows = [...document.getElementById('monsterTableBody').rows];
  const box = document.querySelector('.monster-table-wrap').getBoundingClientRect();
  const onScreen = rows.filter((tr) => {
    const r = tr.getBoundingClientRect();
    return r.bottom > box.top && r.top < Math.min(box.bottom, window.innerHeight);
  }).length;
  return { rows: rows.length, rendered: rows.filter((tr) => window.__rowSkipped.get(tr) === false).length, onScreen };
}

const p95 = (xs) => stats(xs).p95;
const fmt = (ms) => ms.toFixed(2).padStart(8);

const FIRST_ALL_SAMPLES = Number(process.env.MONSTERLIST_BENCH_FIRST_SAMPLES || 6);

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1600, height: 1000 }, locale: 'en-US' });
  await isolateNetwork(context);
  // Which rows the browser renders: rows off screen skip their rendering
  // (content-visibility) and report each change of that state.
  await context.addInitScript(() => {
    window.__rowSkipped = new WeakMap();
    document.addEventListener('contentvisibilityautostatechange', (e) => window.__rowSkipped.set(e.target, e.skipped), true);
  });
  const openList = async (route = 'monsterlist') => {
    const page = await context.newPage();
    await page.goto(`${server.url}index.html#${route}`);
    // The list makes its rows only once its page is shown; elsewhere the page is
    // ready when it has loaded.
    if (route === 'monsterlist') await page.waitForSelector('#monsterTableBody tr', { state: 'attached' });
    else await page.waitForLoadState('load');
    return page;
  };

  // Trace marks of every page of the browser.
  const trace = await traceMarks(await browser.newBrowserCDPSession());

  // "All" first of all, each time on a page just loaded.
  const runs = [];
  const wall = {};
  let rendered;
  for (let i = 0; i < FIRST_ALL_SAMPLES; i++) {
    const page = await openList('home');
    const tag = `firstAll${i}`;
    wall[tag] = (await page.evaluate(runSamples, { tag, kind: 'firstAll', samples: 1 })).wall;
    await page.close();
  }

  const page = await openList();
  const records = await page.evaluate(preparePlain);
  runs.push(
    ['plainKey', 'plain table, 100 rows', KEY_SAMPLES],
    ['key', 'search keystroke', KEY_SAMPLES],
    ['plainAll', `plain table, ${records} rows`, ALL_SAMPLES],
    ['all', 'rows "All"', ALL_SAMPLES],
  );
  for (const [kind, , samples] of runs) {
    wall[kind] = (await page.evaluate(runSamples, { tag: kind, kind, samples })).wall;
    if (kind === 'key') rendered = await page.evaluate(renderedRows);
  }
  const cpuBetween = await trace.stop();

  // Main-thread CPU time of each sample from the thread timestamps of its marks, to
  // layout and to frame.
  const between = (from, to) => {
    const t = cpuBetween(from, to);
    return t === undefined ? [] : [t];
  };
  const cpu = {};
  for (const [kind, , samples] of runs) {
    cpu[kind] = { layout: [], frame: [] };
    for (let i = 0; i < samples; i++) {
      cpu[kind].layout.push(...between(`${kind}-s${i}`, `${kind}-l${i}`));
      cpu[kind].frame.push(...between(`${kind}-s${i}`, `${kind}-e${i}`));
    }
  }
  cpu.firstAll = { layout: [], frame: [] };
  wall.firstAll = { layout: [], frame: [] };
  for (let i = 0; i < FIRST_ALL_SAMPLES; i++) {
    cpu.firstAll.layout.push(...between(`firstAll${i}-s0`, `firstAll${i}-l0`));
    cpu.firstAll.frame.push(...between(`firstAll${i}-s0`, `firstAll${i}-e0`));
    wall.firstAll.layout.push(...wall[`firstAll${i}`].layout);
    wall.firstAll.frame.push(...wall[`firstAll${i}`].frame);
  }
  runs.push(['firstAll', 'rows "All", none made', FIRST_ALL_SAMPLES]);

  const load = os.loadavg()[0].toFixed(1);
  console.log(`monster list bench: ${records} records, Chromium headless 1600x1000, per event: handler + table layout, and on to the next rendered frame`);
  console.log(`machine: ${os.cpus().length} cores, load average ${load}; verdict on main-thread CPU time, to layout and to frame`);
  console.log(`a keystroke renders ${rendered.rendered} of the ${rendered.rows} rows: ${rendered.onScreen} on screen, the rest within the browser's margin around the scroll box`);
  console.log(`${'case'.padEnd(24)} ${'cpu layout'.padStart(10)} ${'cpu frame'.padStart(10)} ${'frame p95'.padStart(10)} ${'wall layout'.padStart(11)} ${'x plain'.padStart(8)}  target  verdict`);
  let failed = false;
  for (const [kind, label] of runs) {
    const pick = (k) => (cpu[kind][k].length ? cpu[kind][k] : wall[kind][k]);
    const [layout, frame] = [pick('layout'), pick('frame')];
    const base = kind === 'key' ? cpu.plainKey : kind === 'all' || kind === 'firstAll' ? cpu.plainAll : null;
    const ratio = base && base.frame.length ? (median(frame) / median(base.frame)).toFixed(2) : '';
    const target = kind === 'key' ? KEYSTROKE_TARGET_MS : kind === 'all' || kind === 'firstAll' ? ALL_TARGET_MS : null;
    let verdict = '';
    if (target !== null) {
      const [layoutOk, frameOk] = [median(layout) < target, median(frame) < target];
      if (!layoutOk || !frameOk) failed = true;
      verdict = layoutOk && frameOk ? 'ok' : `layout ${layoutOk ? 'ok' : 'OVER'}, frame ${frameOk ? 'ok' : 'OVER'}`;
    }
    console.log(`${label.padEnd(24)} ${fmt(median(layout)).padStart(10)} ${fmt(median(frame)).padStart(10)} ${fmt(p95(frame)).padStart(10)} ${fmt(median(wall[kind].layout)).padStart(11)} ${ratio.padStart(8)}  ${target ? `< ${target}`.padEnd(6) : '      '}  ${verdict}`);
  }
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
