// What careless users, broken set-ups and dying web processes do to the program:
// a crashed page comes back, bad settings fall back to the defaults with a message,
// and the test-control flag never touches a file that is not its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { startDisplay, startApp, freshHome, waitFor, descendants, xdotool, ORRIM_EXE } from './harness.mjs';

const run = promisify(execFile);
let x;
before(async () => (x = await startDisplay()));
after(async () => x?.stop());

// Runs the program to its end (it is expected to refuse to start).
function runToEnd(args, env = {}) {
  return new Promise((resolve) => {
    const child = spawn(ORRIM_EXE, args, { env: { ...x.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), 20000);
    child.once('exit', (code, signal) => (clearTimeout(timer), resolve({ code, signal, stderr })));
  });
}

function webProcesses(pid) {
  return descendants(pid).filter((p) => {
    try {
      return fs.readFileSync(`/proc/${p}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
}

test('a window whose web process dies loads its page again, and shows a closable notice when it dies twice', async () => {
  const app = await startApp(x);
  try {
    const { xid } = app.main;
    await app.eval('main', `window.__beforeCrash = true; location.hash = '#castspeed'`);
    const killed = webProcesses(app.child.pid);
    assert.ok(killed.length > 0, 'the window has a web process');
    for (const pid of killed) process.kill(pid, 'SIGKILL');

    // The same window shows a fresh copy of the same page.
    const page = `return location.protocol === 'orrim:' && document.readyState === 'complete' && !window.__beforeCrash && location.pathname + location.hash`;
    assert.equal(await waitFor(() => app.eval('main', page), { what: 'the page to come back' }), '/index.html#castspeed');
    const main = await app.window('main');
    assert.equal(main.xid, xid);
    assert.equal(main.notice, false);
    assert.match(app.stderr, /the page of window "main" stopped \(crashed\)/);
    assert.equal(await app.eval('main', `return typeof window.__VEMMO__.windows.self`), 'function');

    for (const pid of webProcesses(app.child.pid)) process.kill(pid, 'SIGKILL');
    await waitFor(async () => (await app.window('main'))?.notice === true, { what: 'the notice' });
    // Its "Close Window" button has the focus.
    await xdotool(x, 'windowactivate', '--sync', xid);
    await xdotool(x, 'key', 'Return');
    const { code, signal } = await app.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});

test('--test-control refuses a path that is not its own socket, or that others can reach', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-ctl-'));
  const open = fs.mkdtempSync(path.join(os.tmpdir(), 'orrim-ctl-open-'));
  try {
    fs.chmodSync(dir, 0o700);
    fs.chmodSync(open, 0o755);
    const file = path.join(dir, 'notes.txt');
    fs.writeFileSync(file, 'keep me');
    const cases = [
      { at: file, message: /not a socket; it was left alone/ },
      { at: path.join(open, 'control.sock'), message: /directory must be private/ },
    ];
    for (const c of cases) {
      const r = await runToEnd(['--test-control', c.at]);
      assert.equal(r.code, 101, c.at);
      assert.match(r.stderr, c.message);
    }
    assert.equal(fs.readFileSync(file, 'utf8'), 'keep me');
    assert.deepEqual(fs.readdirSync(open), []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(open, { recursive: true, force: true });
  }
});

test('a settings file that is a FIFO, endless or not ASCII leaves the defaults, with a message', async () => {
  const home = freshHome();
  const file = path.join(home.env.XDG_CONFIG_HOME, 'orrim-tools', 'settings.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const kinds = [
    { make: () => run('mkfifo', [file]), message: /settings\.json: is not a regular file; using the defaults/ },
    { make: () => fs.symlinkSync('/dev/zero', file), message: /settings\.json: is not a regular file; using the defaults/ },
    { make: () => fs.writeFileSync(file, '{"statsServer": "http://127.0.0.1:9/\\u00ff"}'), message: /"statsServer" must be an http:\/\/ or https:\/\/ address in ASCII/ },
  ];
  try {
    for (const kind of kinds) {
      fs.rmSync(file, { force: true });
      await kind.make();
      const app = await startApp(x, { home });
      try {
        assert.match(app.stderr, kind.message);
        const s = await app.eval('main', 'return window.ORRIM_SETTINGS.statsServer');
        assert.ok(s.startsWith('http') && !s.includes('127.0.0.1'), `the default, not ${s}`);
      } finally {
        await app.stop();
      }
    }
  } finally {
    home.remove();
  }
});

test('a server address that is not ASCII on the command line is refused with a message, not a crash', async () => {
  // A raw 0xFF byte, as a shell passes it; and a valid UTF-8 address outside ASCII.
  const raw = await new Promise((resolve) => {
    const child = spawn('bash', ['-c', `"$0" --stats-server $'http://a\\xff'`, ORRIM_EXE], { env: x.env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    child.once('exit', (code, signal) => resolve({ code, signal, stderr }));
  });
  assert.equal(raw.signal, null);
  assert.equal(raw.code, 2);
  assert.match(raw.stderr, /--stats-server takes an http:\/\/ or https:\/\/ address in ASCII, not "http:\/\/a\\xff"/);
  const utf8 = await runToEnd(['--serve', '--download-server', 'http://café.example']);
  assert.equal(utf8.code, 2);
  assert.match(utf8.stderr, /--download-server takes an http:\/\/ or https:\/\/ address in ASCII/);
});

test('--serve answers the settings script with the defaults when the file is bad, and names only its own origin', async () => {
  const home = freshHome();
  const file = path.join(home.env.XDG_CONFIG_HOME, 'orrim-tools', 'settings.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, Buffer.from('{"statsServer": "http://a\xff"}', 'latin1'));
  const child = spawn(ORRIM_EXE, ['--serve', '--port', '0'], { env: { ...process.env, ...home.env }, stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const port = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        const m = /127\.0\.0\.1:(\d+)/.exec(out);
        if (m) resolve(Number(m[1]));
      });
      child.once('exit', (code) => reject(new Error(`exited with ${code}: ${stderr}`)));
    });
    const fetchWith = (origin) =>
      new Promise((resolve, reject) => {
        http.get({ host: '127.0.0.1', port, path: '/runtime-settings.js', headers: { Origin: origin } }, (res) => {
          let body = '';
          res.on('data', (d) => (body += d));
          res.on('end', () => resolve({ status: res.statusCode, allow: res.headers['access-control-allow-origin'], body }));
        }).on('error', reject);
      });
    const own = await fetchWith(`http://127.0.0.1:${port}`);
    assert.equal(own.status, 200);
    assert.equal(own.allow, `http://127.0.0.1:${port}`);
    assert.match(own.body, /^window\.ORRIM_SETTINGS = Object\.freeze\(\{"downloadServer":"https?:\/\/[^"]+","statsServer":"https?:\/\/[^"]+"\}\);/);
    assert.ok(!own.body.includes('http://a'));
    assert.match(stderr, /settings\.json: settings file is not a JSON object; using the defaults/);
    for (const origin of ['null', 'https://evil.example', 'http://127.0.0.1:1']) {
      const other = await fetchWith(origin);
      assert.equal(other.status, 200);
      assert.equal(other.allow, undefined, origin);
    }
  } finally {
    child.kill('SIGTERM');
    home.remove();
  }
});
