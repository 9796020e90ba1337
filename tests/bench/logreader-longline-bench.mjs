// The log reader on a chat.log that is one endless line (1 GiB without a line feed,
// by default): the memory it takes to read it, in Chromium against --serve and in
// the desktop window, next to the memory before Read Log was pressed (target: within
// 64 MiB of it). Such a line is skipped, never gathered whole, so the figure should
// not grow with the file. Also printed: the time the read took and what the results
// say. The file is chosen through the page's file input in Chromium and through the
// window's file chooser on the desktop.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startOrrim, launchBrowser } from '../e2e/harness.mjs';
import { logReaderWithFile } from './logreader-page.mjs';
import { startDisplay, startApp, descendants, waitFor } from '../desktop/harness.mjs';
import { chooseInDialog } from '../desktop/logreader-chooser.mjs';
import { findRenderer, findBrowserProcess, residentMB } from './page-clock.mjs';

const MIB = Number(process.env.LONGLINE_BENCH_MIB || 1024);
const TARGET_MIB = 64;
const only = process.argv[2]; // "browser" or "desktop" for one of the two

function writeEndlessLine(file, mib) {
  const block = Buffer.alloc(1 << 20, 'x');
  block.write('[20:00:00] You shoot the troll and hit for 5 damage! ');
  const fd = fs.openSync(file, 'w');
  for (let i = 0; i < mib; i++) fs.writeSync(fd, block);
  fs.closeSync(fd);
  return mib * block.length;
}

// Samples the resident memory of `pids()` until `done()` turns true: the peak of
// their sum, and each one's own peak.
async function peakWhile(pids, done) {
  const each = new Map();
  const total = () =>
    pids().reduce((sum, pid) => {
      const mb = residentMB(pid);
      each.set(pid, Math.max(each.get(pid) ?? 0, mb));
      return sum + mb;
    }, 0);
  let peak = total();
  for (;;) {
    peak = Math.max(peak, total());
    if (await done()) return { peak: Math.max(peak, total()), each };
    await new Promise((r) => setTimeout(r, 50));
  }
}

const processName = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return String(pid);
  }
};

const RESULTS_TEXT = `
  const el = document.getElementById('lrResults');
  return [el.querySelector('.lr-empty')?.textContent, el.querySelector('.lr-skipped-note')?.textContent].filter(Boolean).join(' ');`;

const line = (where, base, peak, seconds, said) => {
  const over = peak - base;
  console.log(
    `${where}: ${base.toFixed(0)} MiB before Read Log, peak ${peak.toFixed(0)} MiB while reading: +${over.toFixed(1)} MiB ` +
      `(target within ${TARGET_MIB} MiB: ${over <= TARGET_MIB ? 'ok' : 'OVER TARGET'}); read in ${seconds.toFixed(1)} s; results: "${said}"`,
  );
  return over <= TARGET_MIB;
};

async function inChromium(file) {
  const server = await startOrrim();
  const browser = await launchBrowser();
  try {
    const page = await logReaderWithFile(browser, server.url, file);
    const renderer = await findRenderer(browser, page);
    const browserPid = await findBrowserProcess(browser);
    const base = residentMB(renderer);
    const baseBrowser = residentMB(browserPid);
    const t0 = performance.now();
    await page.click('#lrRunBtn');
    let peakBrowser = baseBrowser;
    const { peak } = await peakWhile(
      () => [renderer],
      async () => {
        peakBrowser = Math.max(peakBrowser, residentMB(browserPid));
        return page.evaluate(() => !document.getElementById('lrRunBtn').disabled);
      },
    );
    const seconds = (performance.now() - t0) / 1000;
    const said = await page.evaluate(`(() => {${RESULTS_TEXT}})()`);
    const ok = line('Chromium, the page\'s renderer (its worker included)', base, peak, seconds, said);
    console.log(`    the browser process, which reads the file for the page: ${baseBrowser.toFixed(0)} MiB before, peak ${peakBrowser.toFixed(0)} MiB`);
    return ok;
  } finally {
    await browser.close();
    await server.stop();
  }
}

async function inDesktop(file) {
  const x = await startDisplay();
  const app = await startApp(x);
  try {
    await chooseInDialog(x, app, file);
    await waitFor(() => app.eval('main', "return !document.getElementById('lrFileInfo').hidden"), { what: 'file chosen' });
    const helpers = () => descendants(app.child.pid);
    const all = () => [app.child.pid, ...helpers()];
    const before = new Map(all().map((pid) => [pid, residentMB(pid)]));
    const base = [...before.values()].reduce((a, b) => a + b, 0);
    const t0 = performance.now();
    await app.eval('main', "document.getElementById('lrRunBtn').click()");
    const { peak, each } = await peakWhile(all, () => app.eval('main', "return !document.getElementById('lrRunBtn').disabled"));
    const seconds = (performance.now() - t0) / 1000;
    const said = await app.eval('main', RESULTS_TEXT);
    const ok = line(`desktop window, the program and its web and network processes (${all().length})`, base, peak, seconds, said);
    for (const [pid, mb] of each) {
      console.log(`    ${processName(pid)} (${pid}): ${(before.get(pid) ?? 0).toFixed(0)} MiB before, peak ${mb.toFixed(0)} MiB`);
    }
    return ok;
  } finally {
    await app.stop();
    await x.stop();
  }
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-longline-'));
const file = path.join(dir, 'chat.log');
try {
  const size = writeEndlessLine(file, MIB);
  console.log(`logreader long-line bench: a chat.log of ${(size / 1048576).toFixed(0)} MiB without a line feed; load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
  let ok = true;
  if (only !== 'desktop') ok = (await inChromium(file)) && ok;
  if (only !== 'browser') ok = (await inDesktop(file)) && ok;
  if (!ok) process.exitCode = 1;
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
