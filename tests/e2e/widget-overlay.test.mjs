// The page side of the overlay settings, in Chromium with a recording stand-in for the
// host's bridge: every widget window (the six calculators and the meter) has its gear
// and applies its remembered settings to its own window at start; the main window's
// Widgets list names the open widgets and changes the one it is asked to, remembering
// it for the next start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9', '--download-server', 'http://127.0.0.1:9'] });

// Runs before the page's scripts: `label` is the window's own; every invoke lands in
// window.__calls; window.list answers `open`.
function fakeBridge({ label, open = [], composited = true }) {
  const calls = [];
  window.__calls = calls;
  const handle = (l) => ({
    label: l,
    minimize: async () => {}, close: async () => {}, beginDrag: async () => {}, show: async () => {}, focus: async () => {},
    once() {},
    listen: async () => () => {},
  });
  window.__VEMMO__ = {
    windows: { self: () => handle(label), find: async () => null, open: (l) => handle(l) },
    invoke: async (cmd, target, args) => {
      calls.push([cmd, target ?? null, args ?? null]);
      if (cmd === 'window.list') return ['main', ...open];
      if (cmd === 'app.is_composited') return composited;
      return null;
    },
  };
}

const STORED = JSON.stringify({ v: 1, widgets: { 'widget-evade-chance': { opacity: 0.45, clickThrough: true } } });
// Page script that puts `stored` where the settings are remembered.
const remember = (stored) => `localStorage.setItem('widget_overlay', ${JSON.stringify(stored)});`;

test('every widget window has its gear, clear of the tool\'s header buttons, and applies its own remembered settings at start', async () => {
  const widgets = [
    ['castspeed', 'widget-castspeed'], ['spelldamage', 'widget-spelldamage'], ['weaponspeed', 'widget-weaponspeed'],
    ['evade', 'widget-evade-chance'], ['offhand', 'widget-offhand'], ['bowspeed', 'widget-bowspeed'], ['logmeter', 'widget-logmeter'],
  ];
  for (const [route, label] of widgets) {
    const { context } = await env.newContext();
    await context.addInitScript({ content: `(${fakeBridge})(${JSON.stringify({ label })}); ${remember(STORED)}` });
    const page = await context.newPage();
    const [width, height] = route === 'logmeter' ? [260, 180] : [470, 570];
    await page.setViewportSize({ width, height });
    await page.goto(`${env.server.url}index.html?widget=${route}&vemmoWidget=1#${route}`);
    await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'window.set_click_through'));
    const want = label === 'widget-evade-chance' ? { opacity: 0.45, clickThrough: true } : { opacity: 1, clickThrough: false };
    const facts = await page.evaluate(() => ({
      gear: getComputedStyle(document.querySelector('.vemmo-widget-gear')).display !== 'none',
      outlined: document.body.classList.contains('widget-click-through'),
      shown: [document.querySelector('.vemmo-overlay-panel output').textContent, document.querySelector('.vemmo-overlay-click input').checked],
      calls: window.__calls.filter((c) => c[0].startsWith('window.set_')),
      // The window's own buttons in the corner cover none of the tool's header buttons.
      covered: [...document.querySelectorAll('.page.active .tool-panel-header button')]
        .filter((b) => b.getClientRects().length)
        .filter((b) => [...document.querySelectorAll('.vemmo-widget-gear, .vemmo-widget-close')].some((c) => {
          const [r, q] = [b.getBoundingClientRect(), c.getBoundingClientRect()];
          return r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom;
        }))
        .map((b) => b.textContent.trim()),
    }));
    assert.deepEqual(facts, {
      gear: true,
      outlined: want.clickThrough,
      shown: [`${Math.round(want.opacity * 100)}%`, want.clickThrough],
      calls: [['window.set_opacity', label, { opacity: want.opacity }], ['window.set_click_through', label, { clickThrough: want.clickThrough }]],
      covered: [],
    }, route);
    await context.close();
  }
});

test('the main window\'s Widgets list: the open widgets by name, a change sent for that widget and remembered', async () => {
  const { page } = await env.page('index.html#home', {
    viewport: { width: 1280, height: 850 },
    initScript: { content: `(${fakeBridge})(${JSON.stringify({ label: 'main', open: ['widget-logmeter', 'widget-evade-chance', 'atlas'], composited: false })}); ${remember(STORED)}` },
  });
  await page.click('.vemmo-widgets-btn');
  await page.waitForSelector('.vemmo-widgets-rows .vemmo-overlay-controls');
  const rows = () =>
    page.$$eval('.vemmo-widgets-rows .vemmo-overlay-controls', (els) =>
      els.map((el) => [el.dataset.label, el.querySelector('.vemmo-overlay-name').textContent, el.querySelector('output').textContent, el.querySelector('input[type=checkbox]').checked]),
    );
  assert.deepEqual(await rows(), [['widget-logmeter', 'Live Meter', '100%', false], ['widget-evade-chance', 'Evade Chance', '45%', true]]);
  // No compositing manager: said once, over the list.
  assert.equal(await page.isVisible('.vemmo-widgets-note'), true);
  assert.equal(await page.textContent('.vemmo-widgets-note'), 'Opacity needs a compositing window manager.');

  await page.evaluate(() => window.__calls.splice(0));
  await page.click('.vemmo-widgets-rows [data-label="widget-evade-chance"] input[type=checkbox]');
  await page.waitForFunction(() => window.__calls.some((c) => c[0] === 'window.set_click_through'));
  assert.deepEqual(await page.evaluate(() => window.__calls.filter((c) => c[0].startsWith('window.set_'))), [
    ['window.set_opacity', 'widget-evade-chance', { opacity: 0.45 }],
    ['window.set_click_through', 'widget-evade-chance', { clickThrough: false }],
  ]);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('widget_overlay'))).widgets['widget-evade-chance'], { opacity: 0.45, clickThrough: false });
  // Escape closes the list.
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('.vemmo-widgets-panel'), false);
});
