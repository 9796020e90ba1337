// The tool page frame: router, navigation marking, menu, storage convention and
// offline resources, against the real executable's --serve.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';
import { startStatsServer } from './fixtures/stats-server.mjs';

let stats;
const env = orrimSuite({
  args: async () => {
    stats = await startStatsServer();
    return ['--stats-server', stats.url];
  },
});
after(async () => stats && stats.stop());

const routeState = (page) =>
  page.evaluate(() => ({
    shown: [...document.querySelectorAll('.page.active')].map((p) => p.id),
    visible: [...document.querySelectorAll('.page')].filter((p) => p.offsetParent !== null || getComputedStyle(p).display !== 'none').map((p) => p.id),
    marked: [...document.querySelectorAll('.nav-link.is-active')].map((a) => a.getAttribute('data-route')),
    homeClass: document.body.classList.contains('is-home-route'),
  }));

test('the fragment decides the page shown, the marked link and the home-route class', async () => {
  const cases = [
    { fragment: '', shown: 'home', marked: ['home'], homeClass: true },
    { fragment: '#home', shown: 'home', marked: ['home'], homeClass: true },
    { fragment: '#logreader', shown: 'logreader', marked: ['logreader'], homeClass: false },
    { fragment: '#bdpet', shown: 'bdpet', marked: ['bdpet'], homeClass: false },
    { fragment: '#nothing', shown: 'home', marked: [], homeClass: false },
  ];
  for (const c of cases) {
    const { page } = await env.page('index.html' + c.fragment);
    const state = await routeState(page);
    assert.deepEqual(state.shown, [c.shown], `shown page for "${c.fragment}"`);
    assert.deepEqual(state.visible, [c.shown], `only one page displayed for "${c.fragment}"`);
    assert.deepEqual(state.marked, c.marked, `marked link for "${c.fragment}"`);
    assert.equal(state.homeClass, c.homeClass, `is-home-route for "${c.fragment}"`);
    assert.deepEqual(page.pageErrors, [], 'no script errors');
    if (c.fragment === '#nothing') {
      // The home page still fills the window without the body class.
      const padding = await page.$eval('#view', (v) => getComputedStyle(v).paddingTop);
      assert.equal(padding, '0px');
    }
    await page.close();
  }
});

test('later fragment changes re-route, re-mark and follow the home-route class', async () => {
  const { page } = await env.page('index.html');
  await page.evaluate(() => (location.hash = '#castspeed'));
  await page.waitForFunction(() => document.querySelector('#castspeed.active'));
  let state = await routeState(page);
  assert.deepEqual(state.shown, ['castspeed']);
  assert.deepEqual(state.marked, ['castspeed']);
  assert.equal(state.homeClass, false);

  await page.goBack();
  await page.waitForFunction(() => document.querySelector('#home.active'));
  state = await routeState(page);
  assert.deepEqual(state.marked, ['home']);
  assert.equal(state.homeClass, true);
});

test('the navigation lists eleven entries in order; the Atlas link has no route and is never marked', async () => {
  const { page } = await env.page('index.html#castspeed');
  const links = await page.$$eval('.nav-link', (as) =>
    as.map((a) => ({ label: a.textContent.trim(), href: a.getAttribute('href'), route: a.getAttribute('data-route'), atlas: a.hasAttribute('data-atlas-link') })),
  );
  assert.deepEqual(
    links.map((l) => l.label),
    ['Home', 'Veyra Atlas', 'Castspeed', 'Spell Damage', 'Weaponspeed', 'Evade Chance', 'Offhand Hitchance', 'Bowspeed', 'Monster List', 'Combat Log', 'BD Pet Calculator'],
  );
  assert.deepEqual(links[1], { label: 'Veyra Atlas', href: './atlas/index.html', route: null, atlas: true });
  for (const l of links.filter((x) => !x.atlas)) assert.equal(l.href, '#' + l.route);
  // The combat log reader is reached from the navigation like every other tool, with
  // an icon of the same kind.
  assert.deepEqual(links[9], { label: 'Combat Log', href: '#logreader', route: 'logreader', atlas: false });
  assert.equal(await page.$eval('.nav-link[data-route="logreader"] span.text-sky-300 > i', (i) => i.className), 'fa-solid fa-scroll');
  const pageIds = await page.$$eval('#view > .page', (ps) => ps.map((p) => p.id));
  // The live meter's page comes last: it is shown only in its own widget window.
  assert.deepEqual(pageIds, ['home', 'castspeed', 'spelldamage', 'weaponspeed', 'evade', 'offhand', 'bowspeed', 'monsterlist', 'logreader', 'bdpet', 'logmeter']);
  const socials = await page.$$eval('.social-link', (as) => as.map((a) => a.getAttribute('target')));
  assert.deepEqual(socials, ['_blank', '_blank', '_blank', '_blank']);

  // In a browser the Atlas link simply navigates there.
  await page.click('[data-atlas-link]');
  await page.waitForURL(/\/atlas\/index\.html$/);
  assert.equal(await page.title(), 'Veyra Atlas');
});

test('900 px wide: the menu opens and closes with its button and closes after every fragment change', async () => {
  const { page } = await env.page('index.html', { viewport: { width: 900, height: 650 } });
  const panelShown = () => page.isVisible('#mobileNavPanel');
  assert.equal(await page.isVisible('#mobileNavToggle'), true);
  assert.equal(await panelShown(), false);
  await page.click('#mobileNavToggle');
  assert.equal(await panelShown(), true);
  await page.click('#mobileNavToggle');
  assert.equal(await panelShown(), false);

  await page.click('#mobileNavToggle');
  await page.click('.nav-link[data-route="evade"]');
  await page.waitForFunction(() => document.querySelector('#evade.active'));
  assert.equal(await panelShown(), false, 'choosing a page closes the menu');

  await page.click('#mobileNavToggle');
  await page.click('.nav-link[data-route="logreader"]');
  await page.waitForFunction(() => document.querySelector('#logreader.active'));
  assert.equal(await panelShown(), false, 'the combat log entry of the menu shows the log reader');

  await page.click('#mobileNavToggle');
  await page.evaluate(() => (location.hash = '#bowspeed'));
  await page.waitForFunction(() => document.querySelector('#bowspeed.active'));
  assert.equal(await panelShown(), false, 'any fragment change closes the menu');
});

test('1280 px wide: the panel is always shown and the compact header hidden', async () => {
  const { page } = await env.page('index.html', { viewport: { width: 1280, height: 850 } });
  assert.equal(await page.isVisible('#mobileNavPanel'), true);
  assert.equal(await page.isVisible('#mobileNavToggle'), false);
  await page.click('.nav-link[data-route="offhand"]');
  await page.waitForFunction(() => document.querySelector('#offhand.active'));
  assert.equal(await page.isVisible('#mobileNavPanel'), true);
  const column = await page.$eval('aside', (a) => a.getBoundingClientRect().width);
  assert.equal(column, 320);
});

test('a fragment change scrolls back to the top, also when the new page is tall', async () => {
  for (const viewport of [{ width: 1280, height: 850 }, { width: 900, height: 650 }]) {
    const { page } = await env.page('index.html#logreader', { viewport });
    await page.evaluate(() => {
      for (const id of ['logreader', 'bdpet']) {
        const filler = document.createElement('div');
        filler.style.height = '4000px';
        document.getElementById(id).appendChild(filler);
      }
      window.scrollTo({ top: 1500, behavior: 'instant' });
    });
    assert.ok((await page.evaluate(() => window.scrollY)) > 1000);
    await page.evaluate(() => (location.hash = '#bdpet'));
    await page.waitForFunction(() => window.scrollY === 0, null, { timeout: 5000 });
    // The browser's own jump to the fragment's element must not win afterwards.
    await page.waitForTimeout(700);
    assert.equal(await page.evaluate(() => window.scrollY), 0, `still at the top (${viewport.width} px)`);
    await page.close();
  }
});

test('saveToLS stores the JSON text of the value and leaves unwritten keys absent', async () => {
  const { page } = await env.page('index.html');
  const stored = await page.evaluate(() => {
    window.saveToLS('ss', '3.7');
    window.saveToLS('obj', { a: 1, b: [true, null] });
    window.saveToLS('ss2', 'x');
    window.saveToLS('ss2', 'y');
    return {
      ss: localStorage.getItem('ss'),
      obj: localStorage.getItem('obj'),
      ss2: localStorage.getItem('ss2'),
      never: localStorage.getItem('never-written'),
      globals: ['saveToLS', 'showPageFromHash', 'syncOrrimHomeClass'].map((n) => typeof window[n]),
    };
  });
  assert.equal(stored.ss, '"3.7"');
  assert.equal(stored.obj, '{"a":1,"b":[true,null]}');
  assert.equal(stored.ss2, '"y"');
  assert.equal(stored.never, null);
  assert.deepEqual(stored.globals, ['function', 'function', 'function']);
});

test('offline: fonts, icons and utility classes come from the store and nothing else is requested', async () => {
  const { page, net } = await env.page('index.html', { viewport: { width: 1280, height: 850 } });
  await page.waitForLoadState('networkidle');
  const fonts = await page.evaluate(async () => {
    // An icon face holds only its icons' code points, so it is asked for with one of them.
    const glyph = (selector) => getComputedStyle(document.querySelector(selector), '::before').content.replace(/^"|"$/g, '');
    const faces = [['400 16px Gelasio'], ['700 16px Gelasio'], ['600 16px Cinzel'], ['700 16px Cinzel'], ['600 16px Inter'], ['800 16px Inter'],
      ['900 16px "Font Awesome 7 Free"', glyph('.fa-house')], ['400 16px "Font Awesome 7 Brands"', glyph('.fa-discord')]];
    const out = {};
    for (const [f, text] of faces) {
      const loaded = await document.fonts.load(f, text);
      out[f] = loaded.length > 0 && loaded.every((face) => face.status === 'loaded');
    }
    return out;
  });
  for (const [face, ok] of Object.entries(fonts)) assert.equal(ok, true, `${face} loaded from the store`);

  const icon = await page.evaluate(() => {
    const i = document.querySelector('.nav-link[data-route="home"] i');
    const before = getComputedStyle(i, '::before');
    return { family: before.fontFamily, content: before.content, width: i.getBoundingClientRect().width };
  });
  assert.match(icon.family, /Font Awesome/);
  assert.notEqual(icon.content, 'none');
  assert.ok(icon.width > 8, `icon has a glyph (${icon.width}px)`);

  // A compiled utility class takes effect (lg:w-80 gives the 20rem column).
  assert.equal(await page.$eval('aside', (a) => getComputedStyle(a).width), '320px');

  assert.deepEqual(net.blocked, [], 'no request to another host');
  assert.deepEqual(net.failed, [], 'no request failed');
  assert.ok(net.requests.some((u) => u.includes('/vendor/fonts/')), 'font files came from the store');
});

test('loading the page deletes the caches of the old installable version and keeps others', async () => {
  const { page } = await env.page('index.html');
  await page.evaluate(async () => {
    for (const name of ['orrim-tools-pwa-v1', 'orrim-tools-pwa-2024', 'unrelated-cache']) await caches.open(name);
  });
  await page.reload({ waitUntil: 'load' });
  let names = [];
  for (let i = 0; i < 50; i++) {
    names = await page.evaluate(() => caches.keys());
    if (names.length === 1) break;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(names, ['unrelated-cache']);
  assert.deepEqual(page.pageErrors, []);
});
