// Clocks of a page for the log reader benchmarks: the kernel's count of the CPU time
// of its main thread and of its whole process, and the longest task in a trace
// between two marks.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

// CPU time and run-queue wait of a thread so far, in ms (the kernel's schedstat).
export function threadClock(pid) {
  const [onCpu, waiting] = fs.readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ').map(Number);
  return { cpu: onCpu / 1e6, wait: waiting / 1e6 };
}

// The page's renderer: of the browser's renderer processes, the one whose main
// thread works while the page spins for a moment.
export async function findRenderer(browser, page) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  const pids = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
  // On a busy machine the spin may get little CPU in its time, so it lasts until
  // one renderer has clearly worked for it (or a minute has passed).
  const before = pids.map((pid) => threadClock(pid).cpu);
  for (let spin = 300; ; spin *= 2) {
    await page.evaluate((ms) => {
      const t0 = performance.now();
      while (performance.now() - t0 < ms);
    }, spin);
    const gained = pids.map((pid, i) => threadClock(pid).cpu - before[i]);
    const most = Math.max(...gained);
    if (most >= 250 || spin > 30000) return pids[gained.indexOf(most)];
  }
}

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })) || 100;

// CPU time of a whole process so far, in ms: every thread it has or had (workers
// that have ended included), user and system time, at the kernel's tick resolution.
export function processCpu(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
}

// The browser's own process, which reads files for its pages.
export async function findBrowserProcess(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  await cdp.detach();
  return processInfo.find((p) => p.type === 'browser')?.id;
}

// The clocks around `run`: the page's main thread (cpu, wait), the whole renderer
// process (all threads), and, when given, the browser process.
export async function onClock(pid, run, browserPid) {
  const a = threadClock(pid);
  const pa = processCpu(pid);
  const ba = browserPid ? processCpu(browserPid) : 0;
  const result = await run();
  const b = threadClock(pid);
  const pb = processCpu(pid);
  const bb = browserPid ? processCpu(browserPid) : 0;
  return { ...result, cpu: b.cpu - a.cpu, wait: b.wait - a.wait, allCpu: pb - pa, browserCpu: bb - ba };
}

// The longest task on the page's main thread between two marks of the trace, by
// thread time and by wall time.
export function longestTask(events, name) {
  const start = events.find((e) => e.name === `lr-${name}-start`);
  const end = events.find((e) => e.name === `lr-${name}-end`);
  if (!start || !end) throw new Error(`no marks for ${name} in the trace`);
  let cpu = 0;
  let wall = 0;
  for (const e of events) {
    if (e.name !== 'RunTask' || e.ph !== 'X' || e.pid !== start.pid || e.tid !== start.tid) continue;
    if (e.ts < start.ts || e.ts > end.ts) continue;
    cpu = Math.max(cpu, e.tdur ?? 0);
    wall = Math.max(wall, e.dur ?? 0);
  }
  return { longestCpu: cpu / 1000, longestWall: wall / 1000 };
}


// Resident memory of a process in MB, and a sampler of its peak while `run` runs.
export function residentMB(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : 0;
}

export async function peakResident(pid, run) {
  let peak = residentMB(pid);
  const timer = setInterval(() => (peak = Math.max(peak, residentMB(pid))), 20);
  try {
    const result = await run();
    return { ...result, peakMB: Math.max(peak, residentMB(pid)) };
  } finally {
    clearInterval(timer);
  }
}
