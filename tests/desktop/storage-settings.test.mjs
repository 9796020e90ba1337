// Shared, persistent local storage; the run-time settings and the statistics
// server as the desktop windows see them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { startDisplay, startApp, freshHome } from './harness.mjs';

let x;
before(async () => (x = await startDisplay()));
after(async () => x?.stop());

// A real statistics endpoint on loopback; `cors` decides whether it allows other origins.
async function statsServer({ cors }) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push({ url: req.url, origin: req.headers.origin });
    const headers = { 'Content-Type': 'application/json' };
    if (cors) headers['Access-Control-Allow-Origin'] = '*';
    res.writeHead(req.url === '/api/stats' ? 200 : 404, headers);
    res.end(JSON.stringify({ Albion: 120, Hibernia: 80, Midgard: 100, accessState: 'open' }));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}`, requests, close: () => new Promise((r) => server.close(r)) };
}

test('local storage is shared by all windows and survives a restart', async () => {
  const home = freshHome();
  try {
    let app = await startApp(x, { home });
    await app.eval('main', `localStorage.setItem('desktop-test', JSON.stringify({ n: 7 }))`);
    await app.eval('main', `
      const h = window.__VEMMO__.windows.open('widget-castspeed', { url: 'index.html?widget=castspeed&vemmoWidget=1#castspeed', width: 480, height: 690 });
      await new Promise((r, j) => { h.once('vemmo://created', r); h.once('vemmo://error', (e) => j(new Error(e.payload))); });`);
    await app.waitForPage('widget-castspeed');
    assert.equal(await app.eval('widget-castspeed', `return localStorage.getItem('desktop-test')`), '{"n":7}');
    await app.stop();
    assert.ok(fs.readdirSync(path.join(home.env.XDG_DATA_HOME, 'io.orrim-tools.desktop')).length > 0,
      'kept under the data folder of io.orrim-tools.desktop');

    app = await startApp(x, { home });
    assert.equal(await app.eval('main', `return localStorage.getItem('desktop-test')`), '{"n":7}');
    await app.stop();
  } finally {
    home.remove();
  }
});

test('the pages fetch a statistics server that allows them, and only such a server', async () => {
  const open = await statsServer({ cors: true });
  const closed = await statsServer({ cors: false });
  const app = await startApp(x, { args: ['--stats-server', open.url] });
  try {
    assert.equal(await app.eval('main', 'return window.ORRIM_SETTINGS.statsServer'), open.url);
    const fetchJson = (url) => app.eval('main', `
      try { const r = await fetch(${JSON.stringify(url)}); return await r.json(); } catch (e) { return 'failed: ' + e.message; }`);
    assert.deepEqual(await fetchJson(`${open.url}/api/stats`), { Albion: 120, Hibernia: 80, Midgard: 100, accessState: 'open' });
    assert.ok(open.requests.some((r) => r.url === '/api/stats' && r.origin === 'orrim://app'));
    // Without Access-Control-Allow-Origin the browser rules still hold.
    assert.match(String(await fetchJson(`${closed.url}/api/stats`)), /^failed/);
  } finally {
    await app.stop();
    await open.close();
    await closed.close();
  }
});

test('the settings file sets the servers, flags win, and a broken file falls back to the defaults', async () => {
  const home = freshHome();
  const file = path.join(home.env.XDG_CONFIG_HOME, 'orrim-tools', 'settings.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const settings = (app) => app.eval('main', 'return window.ORRIM_SETTINGS');
  try {
    fs.writeFileSync(file, JSON.stringify({ statsServer: 'http://127.0.0.1:9/', downloadServer: 'http://127.0.0.1:8' }));
    let app = await startApp(x, { home });
    assert.deepEqual(await settings(app), { statsServer: 'http://127.0.0.1:9', downloadServer: 'http://127.0.0.1:8' });
    await app.stop();

    app = await startApp(x, { home, args: ['--stats-server', 'http://127.0.0.1:7'] });
    assert.deepEqual(await settings(app), { statsServer: 'http://127.0.0.1:7', downloadServer: 'http://127.0.0.1:8' });
    await app.stop();

    fs.writeFileSync(file, '{"statsServer": ');
    app = await startApp(x, { home });
    const s = await settings(app);
    assert.match(app.stderr, /settings\.json: .*not a JSON object; using the defaults/);
    assert.ok(!s.statsServer.includes('127.0.0.1'), `defaults, not ${s.statsServer}`);
    await app.stop();
  } finally {
    home.remove();
  }
});
