// Desktop-test harness: the real executable in real windows on a private X
// server (Xvfb) with a real window manager (openbox). Input goes through xdotool,
// window facts come from xprop/xwininfo, and page state is read over the
// program's test-only control socket (--test-control).
//
//   const x = await startDisplay();              // Xvfb + openbox, 1920 x 1080
//   const app = await startApp(x);               // fresh HOME, waits for the tool page
//   await app.eval('main', 'return document.title');
//   const [main] = await app.windows();          // { label, xid, uri, title }
//   geometry(x, main.xid) ...
//   await app.stop(); await x.stop();
//
// ORRIM_EXE names the executable (default <repo>/build/orrim-tools).
//
// BRIDGE_WORLD is the script world in which only the bridge's relay runs; a test
// that must post to the host's message handler directly runs there.
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';

const run = promisify(execFile);
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const ORRIM_EXE = process.env.ORRIM_EXE || path.join(repoRoot, 'build', 'orrim-tools');
export const SCREEN = { width: 1920, height: 1080 };
export const BRIDGE_WORLD = 'orrim-bridge';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `probe` until it returns a truthy value (which is returned) or the time runs out.
export async function waitFor(probe, { timeoutMs = 20000, intervalMs = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
    await sleep(intervalMs);
  }
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Starts Xvfb on a free display number and openbox on it.
export async function startDisplay() {
  const dir = tempDir('orrim-x-');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`, '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let xlog = '';
  xvfb.stderr.on('data', (d) => (xlog += d));
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start\n${xlog}`)), 15000);
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(':' + text.trim());
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}\n${xlog}`)));
  });
  // A session bus of its own, as a desktop session has; without one every GTK
  // program would start a bus of its own through dbus-launch.
  const dbus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const busAddress = await new Promise((resolve, reject) => {
    let text = '';
    dbus.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    dbus.on('exit', (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
  });
  const env = { ...process.env, DISPLAY: display, HOME: dir, XDG_CONFIG_HOME: path.join(dir, 'config'), DBUS_SESSION_BUS_ADDRESS: busAddress };
  delete env.WAYLAND_DISPLAY;
  const openbox = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
  const x = { display, env, dir, xvfb, openbox, dbus };
  // openbox is ready once it advertises itself on the root window.
  await waitFor(async () => (await xprop(x, 'root', '_NET_SUPPORTING_WM_CHECK')).includes('window id'), {
    what: 'openbox',
  });
  x.stop = async () => {
    for (const p of [openbox, dbus, xvfb]) {
      if (p.exitCode === null && p.signalCode === null) {
        p.kill('SIGTERM');
        await new Promise((r) => p.once('exit', r));
      }
    }
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  };
  return x;
}

async function x11(x, cmd, args) {
  const { stdout } = await run(cmd, args, { env: x.env });
  return stdout;
}

export function xprop(x, id, ...atoms) {
  const target = id === 'root' ? ['-root'] : ['-id', String(id)];
  return x11(x, 'xprop', [...target, ...atoms]);
}

export async function xdotool(x, ...args) {
  return x11(x, 'xdotool', args.map(String));
}

// Position on screen and inner size of a client window.
export async function geometry(x, xid) {
  const out = await x11(x, 'xwininfo', ['-id', String(xid)]);
  const num = (label) => Number(out.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
    viewable: /Map State: IsViewable/.test(out),
    depth: num('Depth'), // 32 for a window with an alpha channel
  };
}

// Whether the window asks for decorations (_MOTIF_WM_HINTS) and what frame the
// window manager drew around it (_NET_FRAME_EXTENTS: left, right, top, bottom).
export async function decorations(x, xid) {
  const out = await xprop(x, xid, '_MOTIF_WM_HINTS', '_NET_FRAME_EXTENTS');
  const motif = out.match(/_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = ([\dx, ]+)/);
  const frame = out.match(/_NET_FRAME_EXTENTS\(CARDINAL\) = ([\d, ]+)/);
  let decorated = true;
  if (motif) {
    const [flags, , decor] = motif[1].split(',').map((s) => Number(s.trim()));
    if (flags & 2) decorated = decor !== 0;
  }
  return { decorated, frame: frame ? frame[1].split(',').map((s) => Number(s.trim())) : null };
}

export async function minimumSize(x, xid) {
  const out = await xprop(x, xid, 'WM_NORMAL_HINTS');
  const m = out.match(/minimum size: (\d+) by (\d+)/);
  return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
}

export async function maximumSize(x, xid) {
  const out = await xprop(x, xid, 'WM_NORMAL_HINTS');
  const m = out.match(/maximum size: (\d+) by (\d+)/);
  return m ? { width: Number(m[1]), height: Number(m[2]) } : null;
}

// The window's _NET_WM_ICON images as { width, height, argb: number[] }.
export async function icons(x, xid) {
  const out = await xprop(x, xid, '-f', '_NET_WM_ICON', '32c', '_NET_WM_ICON');
  const m = out.match(/= ([\d, ]+)/);
  if (!m) return [];
  const v = m[1].split(',').map((s) => Number(s.trim()));
  const images = [];
  for (let i = 0; i + 2 <= v.length; ) {
    const [width, height] = [v[i], v[i + 1]];
    images.push({ width, height, argb: v.slice(i + 2, i + 2 + width * height) });
    i += 2 + width * height;
  }
  return images;
}

export async function activeWindow(x) {
  const out = await xprop(x, 'root', '_NET_ACTIVE_WINDOW');
  const m = out.match(/window id # (0x[0-9a-f]+)/i);
  return m ? Number(m[1]) : 0;
}

// Windows of a process that are mapped on screen.
export async function visibleWindows(x, pid) {
  try {
    return (await xdotool(x, 'search', '--onlyvisible', '--pid', pid)).split('\n').filter(Boolean).map(Number);
  } catch {
    return []; // xdotool exits with 1 when nothing matches
  }
}

// The program's window on screen whose title matches `name` (an xdotool pattern), or undefined.
export async function windowNamed(x, pid, name) {
  try {
    return (await xdotool(x, 'search', '--all', '--onlyvisible', '--pid', pid, '--name', name)).split('\n').filter(Boolean).map(Number)[0];
  } catch {
    return undefined; // xdotool exits with 1 when nothing matches
  }
}

export async function netWmState(x, xid) {
  return xprop(x, xid, '_NET_WM_STATE', 'WM_STATE');
}

// Presses the primary button at (sx, sy) on the screen, moves by (dx, dy) in steps
// and releases. `pressed` runs while the button is down (to wait for the page).
export async function dragMouse(x, sx, sy, dx, dy, { pressed } = {}) {
  await xdotool(x, 'mousemove', sx, sy);
  await sleep(200);
  await xdotool(x, 'mousedown', 1);
  if (pressed) await pressed();
  else await sleep(800);
  const steps = 5;
  for (let i = 1; i <= steps; i++) {
    await xdotool(x, 'mousemove', Math.round(sx + (dx * i) / steps), Math.round(sy + (dy * i) / steps));
    await sleep(80);
  }
  await sleep(300);
  await xdotool(x, 'mouseup', 1);
  await sleep(300);
}

// One line-delimited JSON client of the control socket.
class Control {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    let buf = '';
    socket.setEncoding('utf8');
    socket.on('data', (d) => {
      buf += d;
      let i;
      while ((i = buf.indexOf('\n')) >= 0) {
        const reply = JSON.parse(buf.slice(0, i));
        buf = buf.slice(i + 1);
        const p = this.pending.get(reply.id);
        if (p) {
          this.pending.delete(reply.id);
          p(reply);
        }
      }
    });
    socket.on('close', () => {
      for (const p of this.pending.values()) p({ ok: false, error: 'control socket closed' });
      this.pending.clear();
    });
  }
  request(message, timeoutMs = 20000) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`no reply to ${JSON.stringify(message).slice(0, 200)}`));
      }, timeoutMs);
      this.pending.set(id, (reply) => {
        clearTimeout(timer);
        resolve(reply);
      });
      this.socket.write(JSON.stringify({ id, ...message }) + '\n');
    });
  }
  close() {
    this.socket.destroy();
  }
}

// Every process below `pid` (the web and network processes of the program).
export function descendants(pid) {
  const out = [];
  const walk = (p) => {
    let kids = [];
    try {
      kids = fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').split(/\s+/).filter(Boolean).map(Number);
    } catch {
      // The process has ended meanwhile: it has no children left.
    }
    for (const k of kids) {
      out.push(k);
      walk(k);
    }
  };
  walk(pid);
  return out;
}

// The regular files the program has open, but for the kernel's own (/proc, /sys:
// WebKit's memory monitor reads them from some moment after the start).
export function openFiles(pid) {
  const files = new Set();
  for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = fs.readlinkSync(`/proc/${pid}/fd/${fd}`);
      if (/^\/(proc|sys)\//.test(target)) continue;
      if (target.startsWith('/') && fs.statSync(`/proc/${pid}/fd/${fd}`).isFile()) files.add(target);
    } catch {
      // the descriptor closed while we looked: not a file held open
    }
  }
  return files;
}

const running = (pid) => {
  try {
    return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

// Waits (up to a few seconds) until the given processes have ended.
export async function waitForExit(pids, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (pids.some(running) && Date.now() < end) await sleep(100);
}

// A fresh home with the XDG folders the program uses.
export function freshHome() {
  const home = tempDir('orrim-home-');
  const xdg = {
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
  };
  for (const d of Object.values(xdg)) fs.mkdirSync(d, { recursive: true });
  return { home, env: xdg, remove: () => fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }) };
}

// Starts the program on display `x` and resolves once the main window's tool
// page has loaded. `home` (from freshHome) can be shared between runs.
export async function startApp(x, { args = [], home, env = {}, waitForMain = true } = {}) {
  if (!fs.existsSync(ORRIM_EXE)) throw new Error(`executable not found: ${ORRIM_EXE} (build it, or set ORRIM_EXE)`);
  const ownHome = !home;
  home = home || freshHome();
  const socketDir = tempDir('orrim-ctl-');
  fs.chmodSync(socketDir, 0o700);
  const socketPath = path.join(socketDir, 'control.sock');
  const child = spawn(ORRIM_EXE, ['--test-control', socketPath, ...args], {
    env: { ...x.env, ...home.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const app = { child, home, stderr: '', stdout: '' };
  child.stderr.on('data', (d) => (app.stderr += d));
  child.stdout.on('data', (d) => (app.stdout += d));
  app.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const socket = await waitFor(
    () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve(null);
        const s = net.createConnection(socketPath);
        s.once('connect', () => resolve(s));
        s.once('error', () => resolve(null));
      }),
    { what: `control socket (stderr: ${app.stderr})`, timeoutMs: 30000 },
  );
  app.control = new Control(socket);

  app.request = async (message) => {
    const reply = await app.control.request(message);
    if (!reply.ok) throw new Error(reply.error);
    return reply;
  };
  // Runs `js` as the body of an async function in the window's page (in the page's
  // own script world, or in the named one).
  app.eval = async (label, js, { world } = {}) => (await app.request({ cmd: 'eval', label, js, ...(world ? { world } : {}) })).value;
  // Runs `js` at the start of every frame's document loaded in the window from now
  // on, in the page's world, as a script of that frame would.
  app.frameScript = (label, js) => app.request({ cmd: 'frame-script', label, js });
  app.windows = async () => (await app.request({ cmd: 'windows' })).windows;
  app.window = async (label) => (await app.windows()).find((w) => w.label === label);
  // Waits until the window exists and its document has run its load handlers.
  // Web and network processes seen so far, to wait for them at the end.
  app.helpers = new Set();
  app.waitForPage = async (label) => {
    // The first answer may come from the blank document a web view starts with.
    const loaded = `return location.protocol === 'orrim:' && document.readyState === 'complete' && !!document.body`;
    await waitFor(async () => (await app.eval(label, loaded)) === true, {
      what: `page of window ${label}`,
      timeoutMs: 30000,
    });
    for (const pid of descendants(child.pid)) app.helpers.add(pid);
    return waitFor(async () => {
      const w = await app.window(label);
      return w && w.xid && (await geometry(x, w.xid)).viewable ? w : null;
    }, { what: `window ${label} on screen` });
  };
  app.alive = () => child.exitCode === null && child.signalCode === null;
  app.stop = async () => {
    app.control.close();
    if (app.alive()) {
      for (const pid of descendants(child.pid)) app.helpers.add(pid);
      child.kill('SIGTERM');
      await app.exited;
    }
    // The web processes outlive the program by a moment; their files go with the home.
    await waitForExit([...app.helpers]);
    fs.rmSync(socketDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    if (ownHome) home.remove();
  };
  if (waitForMain) app.main = await app.waitForPage('main');
  return app;
}

// Starts a display and the program before a test file's tests and stops both
// afterwards: `const d = useDesktop(); ... d.x, d.app`.
export function useDesktop({ args } = {}) {
  const state = {};
  before(async () => {
    state.x = await startDisplay();
    state.app = await startApp(state.x, { args });
  });
  after(async () => {
    await state.app?.stop();
    await state.x?.stop();
  });
  return state;
}

// Screen position of the centre of the first element matching `selector` in a
// window's page (scrolled into view first), or null when there is none.
export async function elementOnScreen(x, app, label, selector) {
  const w = await app.window(label);
  if (!w) throw new Error(`no window ${label}`);
  const r = await app.eval(label, `
    const el = document.querySelector(${JSON.stringify(selector)});
    if (!el) return null;
    el.scrollIntoView({ block: 'center', inline: 'center' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, width: r.width, height: r.height };`);
  if (!r) return null;
  const g = await geometry(x, w.xid);
  return { x: Math.round(g.x + r.x), y: Math.round(g.y + r.y), width: r.width, height: r.height };
}

// Clicks the element with the real pointer.
export async function clickElement(x, app, label, selector) {
  const at = await elementOnScreen(x, app, label, selector);
  if (!at) throw new Error(`no element ${selector} in window ${label}`);
  await xdotool(x, 'mousemove', at.x, at.y);
  await sleep(150);
  await xdotool(x, 'click', 1);
  return at;
}

// Records what the screen shows in `rect` ({ x, y, width, height }), every pixel or
// every `step`-th, from now until stop(), which resolves with the frames that differ
// from the one before: { ms, width, height, rgb } (rgb: a Buffer, 3 bytes a pixel).
export async function recordScreen(x, rect, { step = 1 } = {}) {
  const dir = tempDir('orrim-frames-');
  const file = path.join(dir, 'frames.bin');
  const tool = path.join(path.dirname(fileURLToPath(import.meta.url)), 'tools', 'record-frames.py');
  const child = spawn('/usr/bin/python3', [tool, file, rect.x, rect.y, rect.width, rect.height, step].map(String), {
    env: x.env,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  await new Promise((resolve, reject) => {
    child.stdout.once('data', resolve);
    child.once('exit', (code) => reject(new Error(`the frame recorder exited with ${code}`)));
  });
  return {
    async stop() {
      child.stdin.end();
      await exited;
      const data = fs.readFileSync(file);
      fs.rmSync(dir, { recursive: true, force: true });
      const frames = [];
      for (let at = 0; at < data.length; ) {
        const ms = data.readDoubleLE(at);
        const width = data.readUInt32LE(at + 8);
        const height = data.readUInt32LE(at + 12);
        const size = width * height * 3;
        frames.push({ ms, width, height, rgb: data.subarray(at + 16, at + 16 + size) });
        at += 16 + size;
      }
      return frames;
    },
  };
}

// Whether a compositing manager runs on the display, as GTK sees it.
export async function isComposited(x) {
  const probe = "import gi; gi.require_version('Gdk', '3.0'); from gi.repository import Gdk; print(Gdk.Screen.get_default().is_composited())";
  return (await x11(x, '/usr/bin/python3', ['-c', probe])).trim() === 'True';
}

// Share of a frame's pixels brighter than `luma` (0 to 255), in a sub-rectangle
// { x, y, width, height } of it when given.
export function brightShare(frame, luma, area = { x: 0, y: 0, width: frame.width, height: frame.height }) {
  let bright = 0;
  for (let y = area.y; y < area.y + area.height; y++)
    for (let x = area.x; x < area.x + area.width; x++) {
      const i = (y * frame.width + x) * 3;
      if (0.299 * frame.rgb[i] + 0.587 * frame.rgb[i + 1] + 0.114 * frame.rgb[i + 2] > luma) bright++;
    }
  return bright / (area.width * area.height);
}
