// Home page: live realm population from a real local statistics server, the
// launch countdown under a controlled clock, and the download panel.
import { test, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';
import { startStatsServer, sendJson } from './fixtures/stats-server.mjs';

let stats;
const env = orrimSuite({
  args: async () => {
    stats = await startStatsServer();
    return ['--stats-server', stats.url + '/', '--download-server', 'http://127.0.0.1:9/dl'];
  },
});
after(async () => stats && stats.stop());
beforeEach(() => {
  stats.hits = 0;
  stats.maxOpen = 0;
  stats.requests = [];
});

const panel = (page) =>
  page.evaluate(() => {
    const chart = document.getElementById('realmPopulationChart');
    const status = document.getElementById('realmPopulationStatus');
    return {
      figures: ['realmAlbionCount', 'realmHiberniaCount', 'realmMidgardCount'].map((id) => document.getElementById(id).textContent),
      background: chart.style.background,
      label: chart.getAttribute('aria-label'),
      status: status.textContent,
      offline: status.classList.contains('is-offline'),
    };
  });

// The percentage stops of the ring's conic gradient, in order.
const stops = (background) => [...background.matchAll(/(-?[\d.]+)%/g)].map((m) => Math.round(Number(m[1]) * 1000) / 1000);

const waitForStatus = (page, text) =>
  page.waitForFunction((t) => document.getElementById('realmPopulationStatus').textContent === t, text);

// Polls a condition on the Node side (server state) for up to 10 s.
async function until(cond, ms = 10000) {
  const end = Date.now() + ms;
  while (!cond()) {
    if (Date.now() > end) throw new Error('condition not reached: ' + cond);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const populationErrors = (page) => page.consoleMessages.filter((m) => m.text.startsWith('Could not load live realm population:'));

test('responses are drawn as received: legend, ring shares, label and status', async () => {
  const cases = [
    {
      body: { Albion: '40%', Hibernia: '35', Midgard: 25, accessState: 'ONLINE', Other: 'ignored' },
      figures: ['40%', '35%', '25%'],
      stops: [0, 40, 40, 75, 75, 100],
      status: 'Online',
    },
    { body: { Albion: 10, Hibernia: 10, Midgard: 20, accessState: 'online' }, figures: ['10%', '10%', '20%'], stops: [0, 25, 25, 50, 50, 100], status: 'Online' },
    { body: { Albion: '12.5%', Hibernia: ' 33.5 ', Midgard: '1e1' }, figures: ['12.5%', '33.5%', '10%'], stops: [0, 22.321, 22.321, 82.143, 82.143, 100], status: 'Offline' },
  ];
  for (const c of cases) {
    stats.respond = (req, res) => sendJson(res, 200, c.body);
    const { page } = await env.page('index.html');
    await waitForStatus(page, c.status);
    const p = await panel(page);
    assert.deepEqual(p.figures, c.figures);
    assert.match(p.background, /conic-gradient/);
    assert.deepEqual(stops(p.background), c.stops);
    assert.equal(p.label, `Realm population share: Albion ${c.figures[0]}, Hibernia ${c.figures[1]}, Midgard ${c.figures[2]}`);
    assert.equal(p.offline, c.status === 'Offline');
    assert.deepEqual(populationErrors(page), []);
    await page.close();
  }
  assert.equal(stats.requests[0].path, '/api/stats', 'the trailing slash of the setting is not doubled');
  assert.equal(stats.requests[0].accept, 'application/json');
  assert.match(stats.requests[0].cacheControl || '', /no-cache|no-store/);
});

test('negative, unreadable and missing figures count as 0 and leave the ring empty', async () => {
  stats.respond = (req, res) => sendJson(res, 200, { Albion: -5, Hibernia: 'lots', accessState: 'Online' });
  const { page } = await env.page('index.html');
  await waitForStatus(page, 'Online');
  const p = await panel(page);
  assert.deepEqual(p.figures, ['0%', '0%', '0%']);
  assert.doesNotMatch(p.background, /gradient/);
  assert.match(p.background, /rgba\(255, 255, 255, 0\.08\)/);
  assert.equal(p.label, 'Realm population share: Albion 0%, Hibernia 0%, Midgard 0%');
});

test('a failed refresh says Offline and keeps the earlier figures', async () => {
  let answer = { status: 200, body: { Albion: 30, Hibernia: 30, Midgard: 40, accessState: 'online' } };
  stats.respond = (req, res) => sendJson(res, answer.status, answer.body);
  const { context } = await env.newContext();
  await context.clock.install();
  const page = await context.newPage();
  page.consoleMessages = [];
  page.on('console', (m) => page.consoleMessages.push({ type: m.type(), text: m.text() }));
  await page.goto(env.server.url + 'index.html');
  await waitForStatus(page, 'Online');
  const good = await panel(page);

  const failures = [
    { status: 503, body: { error: 'down' }, message: /HTTP 503/ },
    { status: 200, body: '<!DOCTYPE html><html><body>maintenance</body></html>', message: /JSON|Unexpected token/ },
  ];
  for (const [i, f] of failures.entries()) {
    answer = f;
    await page.clock.runFor(60000);
    await waitForStatus(page, 'Offline');
    const p = await panel(page);
    assert.deepEqual(p.figures, good.figures);
    assert.equal(p.background, good.background);
    assert.equal(p.offline, true);
    const errors = populationErrors(page);
    assert.equal(errors.length, i + 1);
    assert.match(errors[i].text, f.message);

    answer = { status: 200, body: { Albion: 30, Hibernia: 30, Midgard: 40, accessState: 'online' } };
    await page.clock.runFor(60000);
    await waitForStatus(page, 'Online');
    assert.equal((await panel(page)).offline, false);
  }
});

test('a failure before any success leaves the dashes and the empty ring', async () => {
  stats.respond = (req, res) => sendJson(res, 500, 'oops');
  const { page } = await env.page('index.html');
  await waitForStatus(page, 'Offline');
  const p = await panel(page);
  assert.deepEqual(p.figures, ['—', '—', '—']);
  assert.equal(p.label, 'Current players online by realm');
  assert.equal(populationErrors(page).length, 1);
});

test('an endpoint that never answers times out and requests never pile up', async () => {
  stats.respond = () => {}; // hold every request open
  const { context } = await env.newContext();
  // Time moves only when the test says so, however busy the machine is.
  const start = Date.now();
  await context.clock.install({ time: start });
  await context.clock.pauseAt(start + 1000);
  const page = await context.newPage();
  page.consoleMessages = [];
  page.on('console', (m) => page.consoleMessages.push({ type: m.type(), text: m.text() }));
  await page.goto(env.server.url + 'index.html');
  assert.equal(await page.textContent('#realmPopulationStatus'), 'Loading…');

  await until(() => stats.hits === 1);
  await page.clock.runFor(10500);
  await waitForStatus(page, 'Offline');
  assert.match(populationErrors(page)[0].text, /timed out|abort/i);
  await until(() => stats.open === 0); // the page really dropped the request

  // Each later minute brings exactly one new request, itself dropped after the timeout.
  for (let i = 2; i <= 4; i++) {
    await page.clock.runFor(50000);
    await until(() => stats.hits === i);
    assert.equal(stats.open, 1);
    await page.clock.runFor(10000);
    await until(() => stats.open === 0);
  }
  assert.equal(stats.maxOpen, 1, 'never more than one request open');
  assert.equal(populationErrors(page).length, 4);
  assert.equal(await page.evaluate(() => 6 * 7), 42, 'the page stays responsive');
});

test('a slow answer keeps the page responsive and is drawn when it arrives', async () => {
  let release;
  const held = new Promise((r) => (release = r));
  stats.respond = async (req, res) => {
    await held;
    sendJson(res, 200, { Albion: 1, Hibernia: 2, Midgard: 1, accessState: 'online' });
  };
  // The clock is held, so the request's own time limit cannot run out while the
  // answer is held back, however busy the machine is.
  const { context } = await env.newContext();
  const start = Date.now();
  await context.clock.install({ time: start });
  await context.clock.pauseAt(start + 1000);
  const page = await context.newPage();
  await page.goto(env.server.url + 'index.html');
  assert.equal(await page.evaluate(() => document.getElementById('realmPopulationStatus').textContent), 'Loading…');
  await page.click('.nav-link[data-route="castspeed"]');
  await page.waitForFunction(() => document.querySelector('#castspeed.active'));
  release();
  await waitForStatus(page, 'Online');
  assert.deepEqual((await panel(page)).figures, ['1%', '2%', '1%']);
});

test('oversized bodies are cut off, declared or streamed', async () => {
  const MB50 = 50 * 1024 * 1024;
  for (const declared of [true, false]) {
    let sent = 0;
    let finished = false;
    stats.respond = (req, res) => {
      const headers = { 'Content-Type': 'application/json' };
      if (declared) headers['Content-Length'] = String(MB50);
      res.writeHead(200, headers);
      const chunk = Buffer.alloc(64 * 1024, 0x20);
      const pump = () => {
        while (sent < MB50 && !res.destroyed) {
          sent += chunk.length;
          if (!res.write(chunk)) return res.once('drain', pump);
        }
        if (sent >= MB50 && !res.destroyed) {
          finished = true;
          res.end();
        }
      };
      res.write('{"Albion":');
      pump();
    };
    const { page } = await env.page('index.html');
    await waitForStatus(page, 'Offline');
    assert.match(populationErrors(page)[0].text, /too large/);
    assert.equal(finished, false, `the page stopped reading (${declared ? 'Content-Length' : 'streamed'})`);
    assert.ok(sent < MB50);
    assert.deepEqual((await panel(page)).figures, ['—', '—', '—']);
    await page.close();
  }
});

test('the countdown counts down to local midnight of 28 November 2026 and stops at zero', async () => {
  const read = (page) =>
    page.evaluate(() => ['launchDays', 'launchHours', 'launchMinutes', 'launchSeconds'].map((id) => document.getElementById(id).textContent));
  // 2026-11-28T00:00:00 in New York is 05:00 UTC.
  const target = Date.UTC(2026, 10, 28, 5, 0, 0);
  const cases = [
    { before: ((1 * 24 + 2) * 3600 + 3 * 60 + 4) * 1000, shows: ['1', '02', '03', '04'], oneSecondLater: ['1', '02', '03', '03'] },
    { before: 150 * 86400 * 1000, shows: ['150', '00', '00', '00'], oneSecondLater: ['149', '23', '59', '59'] },
    { before: 1000, shows: ['0', '00', '00', '01'], oneSecondLater: ['0', '00', '00', '00'] },
    { before: -5 * 86400 * 1000, shows: ['0', '00', '00', '00'], oneSecondLater: ['0', '00', '00', '00'] },
  ];
  for (const c of cases) {
    const { context } = await env.newContext({ timezoneId: 'America/New_York' });
    // Start the fake clock a little earlier and hold it at the moment under test.
    await context.clock.install({ time: target - c.before - 60000 });
    await context.clock.pauseAt(target - c.before);
    const page = await context.newPage();
    await page.goto(env.server.url + 'index.html');
    assert.deepEqual(await read(page), c.shows);
    await page.clock.runFor(1000);
    assert.deepEqual(await read(page), c.oneSecondLater);
    await context.close();
  }
});

test('the countdown ticks only while the home page is shown, and is right again on return', async () => {
  const target = Date.UTC(2026, 10, 28, 5, 0, 0);
  const { context } = await env.newContext({ timezoneId: 'America/New_York' });
  await context.clock.install({ time: target - 3600 * 1000 - 60000 });
  await context.clock.pauseAt(target - 3600 * 1000);
  const page = await context.newPage();
  await page.goto(env.server.url + 'index.html');
  const read = () => page.evaluate(() => ['launchDays', 'launchHours', 'launchMinutes', 'launchSeconds'].map((id) => document.getElementById(id).textContent));
  assert.deepEqual(await read(), ['0', '01', '00', '00']);
  await page.evaluate(() => {
    window.__changes = 0;
    const observer = new MutationObserver((records) => (window.__changes += records.length));
    for (const id of ['launchDays', 'launchHours', 'launchMinutes', 'launchSeconds']) observer.observe(document.getElementById(id), { childList: true, characterData: true, subtree: true });
    location.hash = 'logreader';
  });
  await page.waitForSelector('#logreader.active');
  await page.clock.runFor(5000);
  assert.equal(await page.evaluate(() => window.__changes), 0, 'no tick while another page is shown');
  await page.evaluate(() => (location.hash = ''));
  await page.waitForSelector('#home.active');
  assert.deepEqual(await read(), ['0', '00', '59', '55']);
  await page.clock.runFor(1000);
  assert.deepEqual(await read(), ['0', '00', '59', '54']);
  await context.close();
});

test('in a browser the download panel is shown and links to the configured server', async () => {
  const { page } = await env.page('index.html', { viewport: { width: 1280, height: 850 } });
  assert.equal(await page.isVisible('.desktop-app-panel'), true);
  assert.equal(await page.getAttribute('.desktop-app-download', 'href'), 'http://127.0.0.1:9/dl/Orrim%20Tools_0.2.0_x64-setup.exe');
  assert.equal((await page.textContent('.desktop-app-download')).trim(), 'Download Windows App');
});

test('at 640 px and less the home page panels stack in the page flow and it scrolls', async () => {
  const { page } = await env.page('index.html', { viewport: { width: 600, height: 700 } });
  const layout = await page.evaluate(() => {
    const box = (sel) => document.querySelector(sel).getBoundingClientRect();
    return {
      panelBottom: box('.realm-population-panel').bottom,
      rowTop: box('.home-bottom-row').top,
      countdownBottom: box('.orrim-countdown').bottom,
      appTop: box('.desktop-app-panel').top,
      chart: box('.realm-population-chart').width,
      scrollable: document.documentElement.scrollHeight > window.innerHeight,
    };
  });
  assert.ok(layout.rowTop >= layout.panelBottom, 'bottom row below the population panel');
  assert.ok(layout.appTop >= layout.countdownBottom, 'download panel below the countdown');
  assert.equal(layout.chart, 145);
  assert.equal(layout.scrollable, true);
});

test('the population panel and the bottom row never overlap; from 700 x 600 up both fit the window unscrolled', async () => {
  const { page } = await env.page('index.html', { viewport: { width: 1280, height: 850 } });
  const layout = () => page.evaluate(async () => {
    await document.fonts.ready;
    const box = (sel) => document.querySelector(sel).getBoundingClientRect();
    const home = document.getElementById('home');
    return {
      gap: box('.home-bottom-row').top - box('.realm-population-panel').bottom,
      rowBottom: box('.home-bottom-row').bottom,
      homeBottom: box('#home').bottom,
      homeScrolls: home.scrollHeight > home.clientHeight,
      pageScrolls: document.documentElement.scrollHeight > window.innerHeight,
    };
  });
  for (const [width, height] of [[700, 600], [760, 600], [800, 600], [820, 620], [900, 650], [1024, 600], [1280, 850], [1366, 768], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    const l = await layout();
    assert.ok(l.gap >= 12, `${width} x ${height}: ${l.gap.toFixed(1)} px between the population panel and the bottom row`);
    assert.ok(l.rowBottom <= l.homeBottom, `${width} x ${height}: the bottom row ends inside the window`);
    assert.deepEqual([l.homeScrolls, l.pageScrolls], [false, false], `${width} x ${height}: nothing scrolls`);
  }
  // Too short for both: the home page scrolls rather than put one panel over the other.
  await page.setViewportSize({ width: 760, height: 480 });
  const short = await layout();
  assert.ok(short.gap >= 12, `760 x 480: ${short.gap.toFixed(1)} px between the panels`);
  assert.equal(short.homeScrolls, true);
});
