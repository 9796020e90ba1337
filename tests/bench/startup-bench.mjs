// Start-up benchmark: time from process start until the main window's tool page
// has finished loading (its start-up handler runs before that), next to a bare
// WebKitGTK window loading a tiny page from a custom scheme (the floor, built as
// orrim_shell_floor beside the executable), measured in the same run on the same
// private X server. Prints medians, the ratio and peak memory.
//   node tests/bench/startup-bench.mjs [RUNS]      (default 11; ORRIM_EXE names the executable)
import path from 'node:path';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { startDisplay, freshHome, sleep, descendants, waitForExit } from '../desktop/harness.mjs';
import { median } from './stats.mjs';

const runs = Number(process.argv[2] || process.env.STARTUP_BENCH_RUNS || 11);
// Without a GPU render node orrim-tools has its web processes draw on the CPU with
// compositing off (set in its own environment). The floor is run as it is, a bare
// window with WebKit's defaults, and once more drawing the way orrim-tools draws; and
// orrim-tools once more with WebKit's defaults. So what the tool page itself costs can
// be read apart from the choice of drawing, in either way of drawing.
const FLOOR = process.env.ORRIM_FLOOR || path.join(path.dirname(process.env.ORRIM_EXE), 'orrim_shell_floor');
const hasRenderNode = (() => {
  try {
    return fs.readdirSync('/dev/dri').some((f) => f.startsWith('renderD'));
  } catch {
    return false;
  }
})();
const CPU_DRAWING = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
const programs = {
  floor: { exe: FLOOR, args: [], prefix: 'floor' },
  ...(hasRenderNode ? {} : { 'floor, CPU': { exe: FLOOR, args: [], prefix: 'floor', env: CPU_DRAWING } }),
  'orrim-tools': { exe: process.env.ORRIM_EXE, args: ['--trace-startup'], prefix: 'orrim-tools' },
  // orrim-tools keeps a drawing choice the user made: set to 0, both variables give
  // it WebKit's defaults, as the plain floor has them.
  ...(hasRenderNode ? {} : {
    'orrim, defaults': {
      exe: process.env.ORRIM_EXE, args: ['--trace-startup'], prefix: 'orrim-tools',
      env: Object.fromEntries(Object.keys(CPU_DRAWING).map((k) => [k, '0'])),
    },
  }),
};

// Peak resident memory (VmHWM, KiB) of a process and of each of its children.
function peakMemory(pid) {
  const hwm = (p) => {
    try {
      return Number(fs.readFileSync(`/proc/${p}/status`, 'utf8').match(/VmHWM:\s+(\d+)/)[1]);
    } catch {
      return 0;
    }
  };
  let children = [];
  try {
    children = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(/\s+/).filter(Boolean);
  } catch {
    // The process has ended (or the kernel keeps no list of children): none to count.
  }
  return { host: hwm(pid), children: children.reduce((sum, c) => sum + hwm(c), 0) };
}

// CPU time (user + system, ms) each process of the program has used so far: the
// host itself and its web and network processes, by kind. On a shared machine
// the wall times grow with other work; these much less, so they show where the
// start-up work is.
const TICK_MS = 1000 / 100; // USER_HZ
function cpuByProcess(pid) {
  const cpu = (p) => {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      return { name, ms: (Number(fields[11]) + Number(fields[12])) * TICK_MS };
    } catch {
      return { name: '', ms: 0 };
    }
  };
  const out = { host: cpu(pid).ms, web: 0, network: 0 };
  for (const p of descendants(pid)) {
    const { name, ms } = cpu(p);
    if (name.startsWith('WebKitWeb')) out.web += ms; // the kernel keeps 15 characters
    else if (name.startsWith('WebKitNetwork')) out.network += ms;
  }
  return out;
}

// Milliseconds from spawn until the page's start-up handlers ran ("started") and
// until its load finished ("loaded"), each as reported on standard error,
// with the milestones before them and the CPU time used until the load finished.
async function once(x, { exe, args, prefix, env = {} }) {
  const home = freshHome();
  const started = process.hrtime.bigint();
  const child = spawn(exe, args, { env: { ...x.env, ...home.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  let cpu;
  const ms = await new Promise((resolve, reject) => {
    const seen = {};
    const timer = setTimeout(() => reject(new Error(`${exe} did not load within 60 s:\n${err}`)), 60000);
    child.stderr.on('data', (d) => {
      err += d;
      const now = Number(process.hrtime.bigint() - started) / 1e6;
      for (const what of MILESTONES)
        if (seen[what] === undefined && err.includes(`${prefix}: main page ${what}`)) seen[what] = now;
      if (seen.loaded !== undefined && cpu === undefined) cpu = cpuByProcess(child.pid);
      if (seen.started !== undefined && seen.loaded !== undefined) {
        clearTimeout(timer);
        resolve(seen);
      }
    });
    child.once('exit', (code) => reject(new Error(`${exe} exited with ${code}:\n${err}`)));
  });
  await sleep(1000); // let the page settle before reading the peaks
  const memory = peakMemory(child.pid);
  const helpers = descendants(child.pid);
  child.removeAllListeners('exit');
  child.kill('SIGTERM');
  await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
  await waitForExit(helpers);
  home.remove();
  return { ms, memory, cpu };
}

// Load milestones of the main window, in the order they come.
const MILESTONES = ['requested', 'committed', 'started', 'loaded'];
const x = await startDisplay();
try {
  const results = Object.fromEntries(Object.keys(programs).map((k) => [k, []]));
  for (const p of Object.values(programs)) await once(x, p); // warm the page cache
  for (let i = 0; i < runs; i++)
    for (const [name, p] of Object.entries(programs)) results[name].push(await once(x, p));
  console.log(`start-up, median of ${runs} runs, from process start until the main page's`);
  console.log(`DOMContentLoaded handlers have run (started) and until its load has finished (loaded):`);
  for (const [name, r] of Object.entries(results)) {
    const started = r.map((e) => e.ms.started);
    const loaded = r.map((e) => e.ms.loaded);
    console.log(`  ${name.padEnd(15)} started ${median(started).toFixed(0).padStart(5)} ms (min ${Math.min(...started).toFixed(0)})` +
      `   loaded ${median(loaded).toFixed(0).padStart(5)} ms` +
      `   peak memory: host ${(median(r.map((e) => e.memory.host)) / 1024).toFixed(1)} MiB,` +
      ` web/network processes ${(median(r.map((e) => e.memory.children)) / 1024).toFixed(1)} MiB`);
  }
  console.log('  where the time goes (medians): milestones in ms after process start; CPU ms used until loaded');
  for (const [name, r] of Object.entries(results)) {
    const at = MILESTONES.map((m) => `${m} ${median(r.map((e) => e.ms[m] ?? NaN)).toFixed(0)}`).join(', ');
    const cpu = ['host', 'web', 'network'].map((k) => `${k} ${median(r.map((e) => e.cpu[k])).toFixed(0)}`).join(', ');
    console.log(`    ${name.padEnd(15)} ${at};  CPU: ${cpu}`);
  }
  const orrim = results['orrim-tools'];
  const best = Math.min(...orrim.map((e) => e.ms.started)) / Math.min(...results.floor.map((e) => e.ms.started));
  const verdict = (r, limit) => `${r.toFixed(2)}x (target <= ${limit.toFixed(2)}x) ${r <= limit ? 'OK' : 'OVER TARGET'}`;
  // Both targets for one program against one floor; `pad` lines up the verdicts of a group.
  const compare = (label, program, floor, pad = label.length) => {
    const ratio = (m) => median(program.map((e) => e.ms[m])) / median(floor.map((e) => e.ms[m]));
    console.log(`  ratio ${`${label}, start-up script run:`.padEnd(pad + 22)} ${verdict(ratio('started'), 1.15)}`);
    console.log(`  ratio ${`${label}, load finished:`.padEnd(pad + 22)} ${verdict(ratio('loaded'), 1.3)}`);
  };
  compare('orrim-tools / floor', orrim, results.floor);
  console.log(`  ratio of the fastest runs (less disturbed by other load): ${best.toFixed(2)}x`);
  if (results['floor, CPU']) {
    console.log('  no GPU render node: orrim-tools draws on the CPU without compositing; against the floor drawing the same way:');
    compare('orrim-tools / floor, CPU', orrim, results['floor, CPU']);
    console.log('  and both drawing with WebKit\'s defaults:');
    compare('orrim, defaults / floor', results['orrim, defaults'], results.floor, 'orrim-tools / floor, CPU'.length);
  }
} finally {
  await x.stop();
}
