// Points-of-interest benchmark (prints figures, asserts nothing): in Chromium
// against --serve, the redraw a zoom change causes (every icon, badge and ring of
// the shown realm rebuilt, then laid out), per realm at the whole-realm zoom and
// at zoom 0 where every town's ring is open. Next to it, a baseline measured in
// the same page: as many plain Leaflet markers with empty div icons, cleared and
// added again and laid out the same way.
//
// Two clocks: wall time in the page (what the user waits on an idle machine), and
// the page thread's own CPU time per redraw as Chromium counts it, which a busy
// machine does not inflate (the same probe around an empty call is taken off).
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { settled } from '../e2e/atlas-settled.mjs';
import { stats } from './stats.mjs';

const SAMPLES = Number(process.env.POIS_BENCH_SAMPLES || 60);
const TARGET_MS = 16;

const ms = (x) => `${x.toFixed(2).padStart(7)} ms`;

// In the page: `samples` redraws as a zoom change triggers them, and as many
// rebuilds of the plain baseline markers, each followed by a forced layout and
// timed up to there; a frame passes between samples so painting stays off the clock.
async function timeRedraws({ samples }) {
  const map = window.__veyraMap;
  const L = window.__veyraL;
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const shells = () => document.querySelectorAll('.leaflet-marker-pane .poi-marker-shell');
  const layout = () => document.querySelector('.leaflet-marker-pane').lastElementChild?.offsetWidth;
  const icons = [...shells()];
  const count = icons.length;
  const points = icons.map((el) => map.layerPointToLatLng(L.DomUtil.getPosition(el)));
  const plain = L.layerGroup().addTo(map);
  const plainIcon = L.divIcon({ className: 'bench-plain', html: '', iconSize: [18, 18] });
  const times = [];
  const baseline = [];
  for (let i = 0; i < samples; i++) {
    await frame();
    const t0 = performance.now();
    map.fire('zoomend');
    layout();
    times.push(performance.now() - t0);
    await frame();
    const b0 = performance.now();
    plain.clearLayers();
    for (const p of points) plain.addLayer(L.marker(p, { icon: plainIcon }));
    layout();
    baseline.push(performance.now() - b0);
  }
  plain.remove();
  return { times, baseline, count, rings: document.querySelectorAll('.leaflet-marker-pane .poi-large').length };
}

// The page thread's CPU time of one evaluated call, in ms, less that of an empty call.
async function cpuPerRedraw(page, cdp, samples) {
  const thread = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value * 1000;
  const once = async (fn) => {
    const t0 = await thread();
    await page.evaluate(fn);
    return (await thread()) - t0;
  };
  const redraw = () => {
    window.__veyraMap.fire('zoomend');
    return document.querySelector('.leaflet-marker-pane').lastElementChild?.offsetWidth;
  };
  const empty = () => 0;
  const times = [];
  const idle = [];
  for (let i = 0; i < samples; i++) {
    times.push(await once(redraw));
    idle.push(await once(empty));
  }
  return stats(times).median - stats(idle).median;
}

const server = await startOrrim();
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1450, height: 900 } });
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}atlas/index.html`);
  await page.waitForFunction(() => window.__veyraMap && document.querySelector('.leaflet-marker-pane .poi-marker-shell') && document.querySelector('.poi-filter'), null, { timeout: 30000 });
  console.log(`pois bench: Chromium headless, ${SAMPLES} redraws per row (median, p95), baseline = as many plain Leaflet div-icon markers rebuilt`);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  console.log(`  ${'realm / zoom'.padEnd(20)} ${'icons'.padStart(5)} ${'ring'.padStart(5)}   median        p95   baseline   ratio   cpu median   target (median)`);
  let worst = 0;
  let worstCpu = 0;
  for (const realm of ['Albion', 'Hibernia', 'Midgard']) {
    await page.click(`.realm-switch button:has-text("${realm}")`);
    await page.waitForFunction((r) => document.querySelector('.poi-filter') && [...document.querySelectorAll('.poi-filter')].every((e) => e.dataset.realm === r), realm.toLowerCase());
    // Let the application's fit and the add-on's delayed rebuilds finish.
    await settled(page);
    for (const zoom of [null, 0]) {
      if (zoom !== null) await page.evaluate((z) => window.__veyraMap.setZoom(z, { animate: false }), zoom);
      const z = await page.evaluate(() => window.__veyraMap.getZoom());
      const { times, baseline, count, rings } = await page.evaluate(timeRedraws, { samples: SAMPLES });
      const s = stats(times);
      const b = stats(baseline);
      const cpu = await cpuPerRedraw(page, cdp, SAMPLES);
      worst = Math.max(worst, s.median);
      worstCpu = Math.max(worstCpu, cpu);
      console.log(`  ${`${realm} at ${z}`.padEnd(20)} ${String(count).padStart(5)} ${String(rings).padStart(5)} ${ms(s.median)} ${ms(s.p95)} ${ms(b.median)} ${(s.median / b.median).toFixed(2).padStart(6)}x ${ms(cpu)}   < ${TARGET_MS} ms ${s.median < TARGET_MS ? 'OK' : 'OVER TARGET'}`);
    }
  }
  console.log(`  slowest median redraw: ${worst.toFixed(2)} ms wall, ${worstCpu.toFixed(2)} ms page-thread CPU (target < ${TARGET_MS} ms) ${worst < TARGET_MS ? 'OK' : 'OVER TARGET'}`);
  const load = (await import('node:os')).loadavg()[0];
  console.log(`  machine load average during the run: ${load.toFixed(1)} on ${(await import('node:os')).cpus().length} cores`);
} finally {
  await browser.close();
  await server.stop();
}
