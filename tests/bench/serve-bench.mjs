// Loopback server under hostile and careless clients: how long a plain GET takes
// while they hold on, and how much memory the server takes meanwhile. Runs the real
// `orrim-tools --serve` over real sockets; every figure is printed next to the quiet
// baseline of the same run. Then the tool page's load in Chromium over kept-alive
// connections, against the same server closing every connection after its reply
// (--no-keep-alive, as the server did before it kept them).
//   node tests/bench/serve-bench.mjs            (ORRIM_EXE names the executable)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { median } from './stats.mjs';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const exe = process.env.ORRIM_EXE || path.join(repoRoot, 'build', 'orrim-tools');
const docroot = process.env.ORRIM_DOCROOT || path.join(repoRoot, 'build', 'docroot');
const PROBE_LIMIT_MS = 20000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The largest document of the store: the worst case for anything that copies bodies.
function largestDocument() {
  let best = { size: 0, key: '/index.html' };
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else {
        const size = fs.statSync(p).size;
        if (size > best.size) best = { size, key: '/' + path.relative(docroot, p).split(path.sep).join('/') };
      }
    }
  };
  if (fs.existsSync(docroot)) walk(docroot);
  return best;
}

function rssKiB(pid) {
  try {
    return Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
  } catch {
    return 0;
  }
}

// Samples the server's resident memory every 50 ms until stopped; the peak in MiB.
function memoryWatch(pid) {
  let peak = rssKiB(pid);
  const timer = setInterval(() => (peak = Math.max(peak, rssKiB(pid))), 50);
  return () => {
    clearInterval(timer);
    return Math.max(peak, rssKiB(pid)) / 1024;
  };
}

function connect(port) {
  return new Promise((resolve, reject) => {
    const s = net.createConnection({ host: '127.0.0.1', port });
    s.once('connect', () => resolve(s));
    s.once('error', reject);
  });
}

// One plain GET on a new connection: milliseconds until the whole reply is in, or
// the limit when it did not come (the reply's status is kept for the report).
async function probe(port, target = '/index.html') {
  const t0 = performance.now();
  return new Promise((resolve) => {
    const s = net.createConnection({ host: '127.0.0.1', port });
    let data = Buffer.alloc(0);
    const done = (ok) => {
      clearTimeout(timer);
      s.destroy();
      const text = data.toString('latin1');
      resolve({ ms: ok ? performance.now() - t0 : PROBE_LIMIT_MS, status: text.slice(9, 12) || 'none' });
    };
    const timer = setTimeout(() => done(false), PROBE_LIMIT_MS);
    s.on('connect', () => s.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`));
    s.on('data', (d) => {
      data = Buffer.concat([data, d]);
      const head = data.indexOf('\r\n\r\n');
      const m = /\r\nContent-Length: (\d+)/i.exec(data.toString('latin1', 0, head > 0 ? head : 0));
      if (head > 0 && m && data.length >= head + 4 + Number(m[1])) done(true);
    });
    s.on('close', () => done(data.length > 0));
    s.on('error', () => done(false));
  });
}

async function probes(port, n = 3) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(await probe(port));
  return out;
}

const fmt = (ms) => (ms >= PROBE_LIMIT_MS ? `>${PROBE_LIMIT_MS / 1000} s (no answer)` : `${ms.toFixed(1)} ms`);
const worst = (list) => Math.max(...list.map((p) => p.ms));

async function startServer(args = []) {
  const child = spawn(exe, ['--serve', '--port', '0', '--stats-server', 'http://127.0.0.1:9', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = /127\.0\.0\.1:(\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
  return { child, port, stop: () => new Promise((r) => (child.exitCode !== null ? r() : (child.once('exit', r), child.kill('SIGKILL')))) };
}

// Writes `total` bytes of `chunk` repeats as fast as the server takes them; how
// many it took before it hung up (or the time ran out).
function flood(port, head, chunk, total, limitMs = 15000) {
  return new Promise((resolve) => {
    const s = net.createConnection({ host: '127.0.0.1', port });
    let sent = 0;
    let reply = '';
    const finish = () => {
      clearTimeout(timer);
      s.destroy();
      resolve({ sent, status: reply.slice(9, 12) || 'none' });
    };
    const timer = setTimeout(finish, limitMs);
    const pump = () => {
      while (sent < total) {
        sent += chunk.length;
        if (!s.write(chunk)) return s.once('drain', pump);
      }
    };
    s.on('connect', () => {
      s.write(head);
      pump();
    });
    s.on('data', (d) => (reply += d.toString('latin1')));
    s.on('error', finish);
    s.on('close', finish);
  });
}

const results = [];
function report(name, text) {
  results.push([name, text]);
  console.log(`${name.padEnd(46)} ${text}`);
}

async function main() {
  const big = largestDocument();
  console.log(`server: ${exe}\nlargest document: ${big.key} (${big.size} bytes)\n`);
  let server = await startServer();
  const { port } = server;
  const pid = server.child.pid;
  for (let i = 0; i < 5; i++) await probe(port); // warm up
  const quiet = await probes(port, 20);
  const base = median(quiet.map((p) => p.ms));
  report('quiet: median GET', fmt(base));
  report('quiet: server memory', `${(rssKiB(pid) / 1024).toFixed(1)} MiB`);

  // Slow senders: each sends one header line every 3 s and never finishes.
  for (const n of [8, 64]) {
    const slow = [];
    for (let i = 0; i < n; i++) {
      const s = await connect(port).catch(() => null);
      if (!s) continue;
      s.on('error', () => {});
      s.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
      slow.push({ s, timer: setInterval(() => s.writable && s.write(`X-Slow-${Date.now()}: 1\r\n`), 3000) });
    }
    await sleep(1000);
    const during = await probes(port);
    await sleep(11000); // past a 10 s deadline for the request head
    const later = await probes(port);
    const open = slow.filter((c) => !c.s.destroyed && c.s.readyState === 'open').length;
    for (const c of slow) (clearInterval(c.timer), c.s.destroy());
    report(`${n} slow senders: worst GET`, `${fmt(worst(during))} (x${(worst(during) / base).toFixed(1)} of quiet), after 12 s ${fmt(worst(later))}; ${open}/${n} still connected`);
    await sleep(500);
  }

  // Idle connections: open and send nothing at all.
  for (const n of [16, 200]) {
    const idle = [];
    for (let i = 0; i < n; i++) {
      const s = await connect(port).catch(() => null);
      if (s) (s.on('error', () => {}), idle.push(s));
    }
    await sleep(300);
    const during = await probes(port);
    await sleep(6000);
    const open = idle.filter((s) => !s.destroyed && s.readyState === 'open').length;
    idle.forEach((s) => s.destroy());
    report(`${n} idle connections: worst GET`, `${fmt(worst(during))} (x${(worst(during) / base).toFixed(1)} of quiet); ${open}/${n} open after 6 s`);
    await sleep(500);
  }

  // Header flood: 100 MB of header lines on one request.
  {
    const mem = memoryWatch(pid);
    const before = rssKiB(pid) / 1024;
    const line = Buffer.from(`X-Flood: ${'a'.repeat(90)}\r\n`);
    const r = await flood(port, `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`, Buffer.concat(Array(100).fill(line)), 100e6);
    await sleep(500);
    const peak = mem();
    report('header flood (100 MB offered)', `${(r.sent / 1e6).toFixed(2)} MB taken, reply ${r.status}, memory +${(peak - before).toFixed(1)} MiB peak, +${(rssKiB(pid) / 1024 - before).toFixed(1)} MiB after`);
  }

  // A 300 MB body on a GET.
  {
    const mem = memoryWatch(pid);
    const before = rssKiB(pid) / 1024;
    const r = await flood(port, `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: 300000000\r\n\r\n`, Buffer.alloc(1 << 16, 0x61), 300e6);
    await sleep(500);
    const peak = mem();
    report('GET with a 300 MB body', `${(r.sent / 1e6).toFixed(2)} MB taken, reply ${r.status}, memory +${(peak - before).toFixed(1)} MiB peak, +${(rssKiB(pid) / 1024 - before).toFixed(1)} MiB after`);
  }

  // Overlapping ranges: four clients each asking for the largest document a few
  // thousand times over in one 8 KB Range header.
  {
    const ranges = 'bytes=' + Array(2700).fill('0-').join(',');
    const request = `GET ${big.key} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nRange: ${ranges}\r\nConnection: close\r\n\r\n`;
    const mem = memoryWatch(pid);
    const before = rssKiB(pid) / 1024;
    const replies = await Promise.all(
      [0, 1, 2, 3].map(
        () =>
          new Promise((resolve) => {
            const s = net.createConnection({ host: '127.0.0.1', port });
            let n = 0;
            let head = '';
            const timer = setTimeout(() => s.destroy(), 30000);
            s.on('connect', () => s.write(request));
            s.on('data', (d) => {
              if (n === 0) head = d.toString('latin1', 0, 12);
              n += d.length;
            });
            s.on('close', () => (clearTimeout(timer), resolve({ n, status: head.slice(9, 12) })));
            s.on('error', () => {});
          }),
      ),
    );
    const peak = mem();
    report('4 x 2700 overlapping ranges', `reply ${replies[0].status}, ${(replies[0].n / 1e6).toFixed(2)} MB each, memory +${(peak - before).toFixed(1)} MiB peak`);
  }

  // Greedy readers: ask for the largest document and never read the reply.
  {
    const mem = memoryWatch(pid);
    const before = rssKiB(pid) / 1024;
    const greedy = [];
    for (let i = 0; i < 100; i++) {
      const s = await connect(port).catch(() => null);
      if (!s) continue;
      s.on('error', () => {});
      s.pause();
      s.write(`GET ${big.key} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`.repeat(4));
      greedy.push(s);
    }
    await sleep(1500);
    const during = await probes(port);
    const peak = mem();
    greedy.forEach((s) => s.destroy());
    report('100 greedy readers (never read)', `worst GET ${fmt(worst(during))}, memory +${(peak - before).toFixed(1)} MiB peak`);
  }

  // Single range: must be 206 with just those bytes.
  {
    const r = await new Promise((resolve) => {
      const s = net.createConnection({ host: '127.0.0.1', port });
      let text = '';
      s.on('connect', () => s.write(`GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nRange: bytes=0-10\r\nConnection: close\r\n\r\n`));
      s.on('data', (d) => (text += d.toString('latin1')));
      s.on('close', () => resolve(text));
      s.on('error', () => resolve(text));
    });
    const body = r.slice(r.indexOf('\r\n\r\n') + 4);
    report('Range: bytes=0-10', `status ${r.slice(9, 12)}, ${body.length} bytes, Content-Range ${/Content-Range: ([^\r]*)/i.exec(r)?.[1] ?? 'none'}`);
  }

  const after = await probes(port, 5);
  report('afterwards: worst GET', fmt(worst(after)));
  report('afterwards: server memory', `${(rssKiB(pid) / 1024).toFixed(1)} MiB`);
  await server.stop();

  await pageLoads();
}

// The tool page loaded in Chromium, each time in a fresh context (empty cache, no
// open connections): the time to its load event, and how many connections its
// requests took, with the server keeping connections alive and, the same run,
// closing each after its reply.
async function pageLoads(runs = 9) {
  const browser = await launchBrowser();
  const measure = async (args) => {
    const server = await startServer(args);
    const loads = [];
    let requests = 0;
    let connections = 0;
    for (let i = 0; i < runs + 1; i++) {
      const context = await browser.newContext();
      await isolateNetwork(context);
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      const ids = new Set();
      let n = 0;
      cdp.on('Network.responseReceived', (e) => {
        if (!e.response.url.startsWith(`http://127.0.0.1:${server.port}/`)) return;
        n++;
        ids.add(e.response.connectionId);
      });
      await page.goto(`http://127.0.0.1:${server.port}/index.html`, { waitUntil: 'load' });
      const ms = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
      await context.close();
      if (i === 0) continue; // the first warms the server's and the machine's caches
      loads.push(ms);
      requests += n;
      connections += ids.size;
    }
    await server.stop();
    return { median: median(loads), perConnection: requests / connections, requests: requests / runs, connections: connections / runs };
  };
  const closing = await measure(['--no-keep-alive']);
  const kept = await measure([]);
  await browser.close();
  const line = (r) => `median ${r.median.toFixed(1)} ms to load; ${r.requests.toFixed(0)} requests on ${r.connections.toFixed(1)} connections (${r.perConnection.toFixed(2)} per connection)`;
  report('tool page, each reply closes (before)', line(closing));
  report('tool page, connections kept alive', `${line(kept)}; load x${(kept.median / closing.median).toFixed(2)} of before`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
