// Clocks of a page's main thread for the log reader benchmarks: the kernel's count
// of its CPU time, and the longest task in a trace between two marks.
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

export async function onClock(pid, run) {
  const a = threadClock(pid);
  const result = await run();
  const b = threadClock(pid);
  return { ...result, cpu: b.cpu - a.cpu, wait: b.wait - a.wait };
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
