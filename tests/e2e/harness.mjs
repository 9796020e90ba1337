// Browser-test harness: the real executable serving the real store over loopback
// HTTP, and Debian's Chromium driven by playwright-core.
//
//   import { startOrrim, launchBrowser, isolateNetwork } from './harness.mjs';
//   const server = await startOrrim(['--stats-server', 'http://127.0.0.1:9']);
//   const browser = await launchBrowser();
//   const context = await browser.newContext();   // fresh storage for each test
//   const net = await isolateNetwork(context);     // only 127.0.0.1 is reachable
//   const page = await openPage(context, server.url + 'index.html#castspeed');
//   ... net.failed, net.blocked ...
//   await browser.close(); await server.stop();
//
// ORRIM_EXE names the executable (default <repo>/build/orrim-tools).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export const ORRIM_EXE = process.env.ORRIM_EXE || path.join(repoRoot, 'build', 'orrim-tools');
export const CHROMIUM = process.env.ORRIM_CHROMIUM || '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const ADDRESS = /http:\/\/127\.0\.0\.1:(\d+)\//;

// Starts `orrim-tools --serve --port 0 ...extraArgs` and resolves once it has printed
// its address. The settings file is isolated from the user's: XDG_CONFIG_HOME points
// at an empty folder unless the caller passes one in `env`.
export async function startOrrim(extraArgs = [], { env = {}, timeoutMs = 20000 } = {}) {
  if (!fs.existsSync(ORRIM_EXE)) {
    throw new Error(`executable not found: ${ORRIM_EXE} (build it, or set ORRIM_EXE)`);
  }
  const configHome = env.XDG_CONFIG_HOME || fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-config-'));
  const child = spawn(ORRIM_EXE, ['--serve', '--port', '0', ...extraArgs], {
    env: { ...process.env, XDG_CONFIG_HOME: configHome, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));

  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no address printed within ${timeoutMs} ms\nstdout: ${stdout}\nstderr: ${stderr}`));
    }, timeoutMs);
    child.stdout.on('data', (d) => {
      stdout += d;
      const m = ADDRESS.exec(stdout);
      if (m) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${m[1]}/`);
      }
    });
    child.once('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`orrim-tools exited (${code ?? signal}) before serving\nstderr: ${stderr}`));
    });
  });

  return {
    url,
    process: child,
    get stderr() {
      return stderr;
    },
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// Headless Chromium with a private, throw-away profile folder.
export async function launchBrowser(options = {}) {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    ...options,
  });
}

// A persistent context on a fresh user-data folder, removed again on close().
export async function launchPersistent(options = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    ...options,
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return context;
}

const isLoopback = (url) => {
  try {
    const { protocol, hostname } = new URL(url);
    if (protocol === 'data:' || protocol === 'blob:' || protocol === 'about:') return true;
    return hostname === '127.0.0.1';
  } catch (_) {
    return false;
  }
};

// Aborts every request to a host other than 127.0.0.1 and records what happened:
// `blocked` (requests the test refused), `failed` (any request that failed,
// including blocked ones) and `requests` (every URL asked for).
export async function isolateNetwork(context) {
  const record = { blocked: [], failed: [], requests: [] };
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (isLoopback(url)) return route.continue();
    record.blocked.push(url);
    return route.abort('blockedbyclient');
  });
  context.on('request', (req) => record.requests.push(req.url()));
  context.on('requestfailed', (req) => {
    record.failed.push({ url: req.url(), error: req.failure()?.errorText || 'failed' });
  });
  return record;
}

// Opens a page and waits until the document has loaded; records console messages
// and page errors on `page.consoleMessages` / `page.pageErrors`.
export async function openPage(context, url, { viewport, waitUntil = 'load' } = {}) {
  const page = await context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  page.consoleMessages = [];
  page.pageErrors = [];
  page.on('console', (msg) => page.consoleMessages.push({ type: msg.type(), text: msg.text() }));
  page.on('pageerror', (err) => page.pageErrors.push(err));
  await page.goto(url, { waitUntil });
  return page;
}

// For node:test suites: one server and one browser per file, a new context per test.
// `args` may be a function (async too), run when the suite starts, for arguments
// that depend on servers the test file starts itself.
//   const env = orrimSuite({ args: [...] });
//   test('…', async () => { const { page } = await env.page('index.html'); … });
export function orrimSuite({ args = [] } = {}) {
  const env = { server: null, browser: null, contexts: [] };
  before(async () => {
    env.server = await startOrrim(typeof args === 'function' ? await args() : args);
    env.browser = await launchBrowser();
  });
  after(async () => {
    for (const c of env.contexts) await c.close().catch(() => {});
    if (env.browser) await env.browser.close().catch(() => {});
    if (env.server) await env.server.stop();
  });
  env.newContext = async (options = {}) => {
    const context = await env.browser.newContext(options);
    env.contexts.push(context);
    const net = await isolateNetwork(context);
    return { context, net };
  };
  env.page = async (rel, { viewport, contextOptions, initScript } = {}) => {
    const { context, net } = await env.newContext(contextOptions);
    if (initScript) await context.addInitScript(initScript);
    const page = await openPage(context, env.server.url + rel, { viewport });
    return { context, net, page };
  };
  return env;
}
