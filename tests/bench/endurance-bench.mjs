// Endurance benchmark (prints figures, asserts nothing): the desktop program as a
// player leaves it running for hours beside the game.
//   1. widget windows opened from the main window and closed again (200 cycles);
//   2. page switches in the main window (1,000, every route in turn);
//   3. the home page's population poll and countdown for the equivalent of 24 hours,
//      on a fast clock: the same 1,440 polls of a real local statistics server and
//      86,400 countdown ticks that 24 hours of its timers run, back to back.
// After each part: web and network processes still alive next to the count before
// it, host memory (resident) and the web processes' memory next to the start.
// Targets: no web process left behind, host growth < 20 MiB, page memory flat.
//   ENDURANCE_CYCLES, ENDURANCE_SWITCHES, ENDURANCE_HOURS scale the parts down.
import http from 'node:http';
import fs from 'node:fs';
import { startDisplay, startApp, waitFor, descendants } from '../desktop/harness.mjs';

const CYCLES = Number(process.env.ENDURANCE_CYCLES || 200);
const SWITCHES = Number(process.env.ENDURANCE_SWITCHES || 1000);
const HOURS = Number(process.env.ENDURANCE_HOURS || 24);
const ROUTES = ['home', 'castspeed', 'spelldamage', 'weaponspeed', 'evade', 'offhand', 'bowspeed', 'monsterlist', 'logreader', 'bdpet'];
const WIDGETS = [['castspeed', 'widget-castspeed'], ['evade', 'widget-evade-chance'], ['offhand', 'widget-offhand'], ['bowspeed', 'widget-bowspeed']];

const kib = (pid, field) => {
  try {
    return Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`${field}:\\s+(\\d+)`))[1]);
  } catch {
    return 0;
  }
};
const name = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
};
const mib = (k) => `${(k / 1024).toFixed(1)} MiB`;
const signed = (k) => `${k >= 0 ? '+' : ''}${(k / 1024).toFixed(1)} MiB`;

// A statistics server on loopback answering like the game server's endpoint.
const stats = http.createServer((req, res) => {
  stats.hits = (stats.hits || 0) + 1;
  res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
  res.end(JSON.stringify({ Albion: 100 + (stats.hits % 50), Hibernia: 90, Midgard: 80, accessState: 'open' }));
});
await new Promise((r) => stats.listen(0, '127.0.0.1', r));
const statsUrl = `http://127.0.0.1:${stats.address().port}`;

// A script run in a window's page with a reply deadline of two minutes (the
// harness's usual 20 s is too short for a block of work on a busy machine).
const longEval = async (label, js) => {
  const reply = await app.control.request({ cmd: 'eval', label, js }, 120000);
  if (!reply.ok) throw new Error(reply.error);
  return reply.value;
};

const x = await startDisplay();
const app = await startApp(x, { args: ['--stats-server', statsUrl] });
const snapshot = () => {
  const kids = descendants(app.child.pid);
  return {
    host: kib(app.child.pid, 'VmRSS'),
    web: kids.reduce((s, p) => s + kib(p, 'VmRSS'), 0),
    processes: kids.map((p) => `${p}:${name(p)}`),
  };
};
// WebKit keeps one spare web process ready for the next window, so a process
// may be replaced by a new one: what counts is how many there are.
const report = (what, before, after, extra = '') => {
  const extraCount = after.processes.length - before.processes.length;
  const fresh = after.processes.filter((p) => !before.processes.includes(p));
  console.log(`  ${what.padEnd(34)} processes ${before.processes.length} -> ${after.processes.length}` +
    ` (${extraCount > 0 ? `${extraCount} left behind` : 'none left behind'}${fresh.length ? '; new since: ' + fresh.join(' ') : ''})`);
  console.log(`  ${''.padEnd(34)} host ${mib(before.host)} -> ${mib(after.host)} (${signed(after.host - before.host)}),` +
    ` web processes ${mib(before.web)} -> ${mib(after.web)} (${signed(after.web - before.web)})${extra}`);
};
// Processes come and go a moment after a window: wait until the count settles.
const settled = async (count) => {
  await waitFor(() => descendants(app.child.pid).length <= count, { timeoutMs: 15000, what: 'web processes to end' }).catch(() => {});
  return snapshot();
};

try {
  console.log(`endurance, desktop program under Xvfb (figures are pessimistic on a shared machine):`);
  // Warm-up: one widget of each kind once, so the first-use caches are not counted as growth.
  const openClose = async (route, label) => {
    await app.eval('main', `document.querySelector('[data-widget="${route}"]').click(); return true`);
    await waitFor(async () => (await app.eval(label, `return document.readyState === 'complete' && location.protocol === 'orrim:'`).catch(() => false)) === true,
      { timeoutMs: 30000, what: `${label} loaded` });
    await app.eval(label, 'window.__VEMMO__.windows.self().close()').catch(() => {});
    await waitFor(async () => !(await app.window(label)), { timeoutMs: 30000, what: `${label} closed` });
  };
  for (const [route, label] of WIDGETS) await openClose(route, label);
  const start = await settled(snapshot().processes.length);

  // 1. Widget windows.
  let t = Date.now();
  const firstHalf = [];
  for (let i = 0; i < CYCLES; i++) {
    const [route, label] = WIDGETS[i % WIDGETS.length];
    await openClose(route, label);
    if (i === Math.floor(CYCLES / 2)) firstHalf.push(snapshot());
  }
  const afterWidgets = await settled(start.processes.length);
  report(`${CYCLES} widget open/close cycles`, start, afterWidgets,
    `; host at half-way ${firstHalf.length ? mib(firstHalf[0].host) : '-'}; ${((Date.now() - t) / CYCLES).toFixed(0)} ms a cycle`);

  // 2. Page switches in the main window, each waited for until the page shows.
  t = Date.now();
  // In blocks of 20, each one reply of the control channel.
  let switched = 0;
  while (switched < SWITCHES) {
    const n = Math.min(20, SWITCHES - switched);
    switched += await longEval('main', `
      const routes = ${JSON.stringify(ROUTES)};
      // The page's own hashchange handlers were registered first, so the page has
      // switched when this one runs (frames are not waited for: a window behind
      // others may get none).
      for (let i = 0; i < ${n}; i++) {
        const route = routes[(${switched} + i + 1) % routes.length];
        const changed = new Promise((r) => window.addEventListener('hashchange', r, { once: true }));
        location.hash = route;
        await Promise.race([changed, new Promise((r) => setTimeout(r, 2000))]);
        if (!document.getElementById(route).classList.contains('active')) throw new Error('#' + route + ' not shown');
      }
      return ${n};`);
  }
  await app.eval('main', `location.hash = 'home'; return true`);
  const afterSwitches = await settled(afterWidgets.processes.length);
  report(`${switched} page switches`, afterWidgets, afterSwitches, `; ${((Date.now() - t) / switched).toFixed(1)} ms a switch`);

  // 3. 24 hours of the home page's timers on a fast clock.
  t = Date.now();
  const polls = HOURS * 60;
  const ticks = HOURS * 3600;
  const samples = [];
  const hitsBefore = stats.hits || 0;
  for (let h = 0; h < HOURS; h++) {
    for (let block = 0; block < 4; block++) {
      await longEval('main', `
        for (let m = 0; m < 15; m++) {
          await refreshRealmPopulation();
          for (let s = 0; s < 60; s++) updateOrrimLaunchCountdown();
        }
        return true;`);
    }
    samples.push(snapshot());
  }
  const afterPoll = await settled(afterSwitches.processes.length);
  const web = samples.map((s) => s.web);
  const q = Math.max(1, Math.floor(web.length / 4));
  const firstQuarter = web.slice(0, q).reduce((a, b) => a + b, 0) / q;
  const lastQuarter = web.slice(-q).reduce((a, b) => a + b, 0) / q;
  report(`${HOURS} h of polls (fast clock)`, afterSwitches, afterPoll,
    `; ${(stats.hits || 0) - hitsBefore} of ${polls} polls reached the server, ${ticks} countdown ticks, ${((Date.now() - t) / 1000).toFixed(0)} s`);
  console.log(`  ${''.padEnd(34)} web processes, mean of the first and last quarter of the day: ${mib(firstQuarter)} -> ${mib(lastQuarter)} (${signed(lastQuarter - firstQuarter)})`);
  // The shape tells a leak (steady climb) from a heap settling at its working size.
  const eighths = [...Array(8)].map((_, i) => web[Math.min(web.length - 1, Math.round(((i + 1) * web.length) / 8) - 1)]);
  console.log(`  ${''.padEnd(34)} web processes at each eighth of the day: ${eighths.map((k) => (k / 1024).toFixed(0)).join(' ')} MiB`);

  const end = afterPoll;
  const growth = end.host - start.host;
  const left = Math.max(0, end.processes.length - start.processes.length);
  console.log(`  overall: host memory ${signed(growth)} (target < 20 MiB) ${growth < 20 * 1024 ? 'OK' : 'OVER TARGET'};` +
    ` web processes left behind: ${left} ${left === 0 ? 'OK' : 'OVER TARGET'};` +
    ` page memory over the day ${signed(lastQuarter - firstQuarter)}`);
} finally {
  await app.stop();
  await x.stop();
  stats.close();
}
