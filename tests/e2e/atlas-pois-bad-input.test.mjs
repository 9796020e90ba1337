// The points-of-interest add-on given hostile and broken records: the real Atlas
// page with the add-on's own code bundled over a small list of its own in place of
// "pois.js". Nothing is read as markup, broken records are left out, the module
// keeps working, and rides to places that are not on the map cannot be picked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { orrimSuite, openPage } from './harness.mjs';
import { settled } from './atlas-settled.mjs';

const env = orrimSuite();
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

const MARKUP = '<img src=x onerror="window.__pwned=1">Hold';
const QUOTES = 'O\'Brien & "Sons" </script>';
const place = (type, name, x, y, fields = {}) => ({ realm: 'albion', zone: 'Cornwall', type, name, x, y, note: '', ...fields });
const FIXTURE = {
  data: [
    place('town', MARKUP, 20000, 20000, { note: '<script>window.__pwned=2</script>Gate' }),
    place('stable master', QUOTES, 20000, 20000),
    place('town', 'Ludlow', 40000, 40000),
    place('stable master', 'Lonely', 30000, 50000, { note: '<b>alone</b>' }),
    place('town', 'Lost', 100, 100, { zone: 'Atlantis' }),
    place('windmill', 'Old <i>Mill</i>', 50000, 10000),
    place('constructor', '', 52000, 30000),
    place('healer', 'Elsewhere', 100, 100, { realm: 'atlantis' }),
    place('healer', 'Stringly', '17850', 49120),
    null,
  ],
  routes: [
    { realm: 'albion', start: MARKUP, finish: 'Nowhere', seconds: 60 },
    { realm: 'albion', start: MARKUP, finish: 'Ludlow', seconds: 90 },
    { realm: 'albion', start: MARKUP, finish: '<b>Bold</b>', seconds: 30 },
    null,
  ],
};

async function fixturePage() {
  const bundle = await build({
    stdin: {
      contents: "import { startPois } from './web/atlas/addons/pois/app.js';\nstartPois({ data: window.__poiFixture.data, routes: window.__poiFixture.routes });",
      resolveDir: repoRoot,
    },
    bundle: true, format: 'iife', write: false, logLevel: 'silent',
  });
  const { context } = await env.newContext({ locale: 'en-US' });
  await context.addInitScript({ content: `window.__poiFixture = ${JSON.stringify(FIXTURE)};` });
  await context.route(/\/atlas\/pois\.js$/, (route) => route.fulfill({ contentType: 'text/javascript', body: bundle.outputFiles[0].text }));
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport: { width: 1450, height: 900 } });
  await page.waitForFunction(() => window.__veyraMap && document.querySelectorAll('.leaflet-marker-pane .poi-marker-shell').length >= 5 && document.querySelector('.poi-filter'));
  await settled(page);
  return page;
}

// The popup of the place titled `title`, found by its heading: the popup just closed
// fades out beside it for a moment.
const openPopup = async (page, title) => {
  await page.evaluate(() => window.__veyraMap.closePopup());
  await page.$eval(`.leaflet-marker-pane .poi-marker-shell[title=${JSON.stringify(title)}]`, (e) => e.click());
  const popup = await page.waitForFunction((t) => [...document.querySelectorAll('.leaflet-popup .poi-popup')]
    .find((a) => a.querySelector('h3')?.textContent === t), title);
  return popup.evaluate((a) => ({
    text: [...a.children].filter((c) => c.tagName !== 'SECTION').map((c) => c.textContent),
    elements: [...a.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()).filter((t) => !['h3', 'p', 'section', 'h4', 'div', 'button', 'span'].includes(t)),
  }));
};

test('records with markup, quotes, unknown zones, realms and kinds: drawn safely or not at all', async () => {
  const page = await fixturePage();
  const shells = await page.$$eval('.leaflet-marker-pane .poi-marker-shell', (els) => els.map((e) => [e.title, e.className.split(' ').filter((c) => c.startsWith('poi-')).join(' ')]));
  assert.deepEqual(shells.sort(), [
    ['Constructor', 'poi-marker-shell poi-constructor'],
    ['Lonely', 'poi-marker-shell poi-stable-master'],
    ['Ludlow', 'poi-marker-shell poi-town poi-town-priority'],
    [MARKUP, 'poi-marker-shell poi-town poi-town-priority'],
    ['Old <i>Mill</i>', 'poi-marker-shell poi-windmill'],
  ].sort());
  // Unknown kinds are a plain circle.
  assert.equal(await page.$$eval('.leaflet-marker-pane .poi-windmill .poi-svg.poi-plain, .leaflet-marker-pane .poi-constructor .poi-svg.poi-plain', (e) => e.length), 2);

  const town = await openPopup(page, MARKUP);
  assert.deepEqual(town, { text: [MARKUP, 'Cornwall · Town', 'Location 20,000 / 20,000', '<script>window.__pwned=2</script>Gate'], elements: [] });
  // A town with one service carries no badge.
  await page.evaluate(() => window.__veyraMap.closePopup());
  assert.equal(await page.$$eval('.poi-count', (e) => e.length), 0);
  const mill = await openPopup(page, 'Old <i>Mill</i>');
  assert.deepEqual(mill.text, ['Old <i>Mill</i>', 'Cornwall · Windmill', 'Location 50,000 / 10,000']);

  // Rows: only kinds of the row list, with their counts; the rest have none.
  const rows = await page.$$eval('.poi-filter', (els) => els.map((r) => [r.querySelector('.filter-label').textContent, r.querySelector('.filter-count').textContent]));
  assert.deepEqual(rows, [['Towns', '3'], ['Healers', '1'], ['Stable masters', '2']]);
  const lonely = await openPopup(page, 'Lonely');
  assert.deepEqual(lonely.text.at(-1), '<b>alone</b>');
  assert.deepEqual(await page.$eval('.leaflet-popup .horse-routes', (s) => [s.querySelector('h4').textContent, s.querySelector('.horse-empty').textContent]), ['Horse routes', 'No routes listed.']);

  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(page.pageErrors.map(String), []);
});

test('rides to places off the map are disabled buttons; the mapped one still draws its ring and line', async () => {
  const page = await fixturePage();
  await page.$eval(`.leaflet-marker-pane .poi-marker-shell[title=${JSON.stringify(MARKUP)}]`, (e) => e.click());
  await page.locator(`.leaflet-marker-pane .poi-large[title=${JSON.stringify(QUOTES)}]`).waitFor();
  await settled(page);
  await page.$eval(`.leaflet-marker-pane .poi-large[title=${JSON.stringify(QUOTES)}]`, (e) => e.click());
  await page.waitForSelector('.leaflet-popup .horse-routes');
  await settled(page);
  const buttons = () => page.$$eval('.leaflet-popup .horse-route-btn', (els) => els.map((b) => [b.dataset.dest, b.textContent, b.disabled, b.title, b.classList.contains('is-selected')]));
  assert.equal(await page.$eval('.leaflet-popup .poi-popup h3', (h) => h.textContent), QUOTES);
  assert.deepEqual(await buttons(), [
    ['<b>Bold</b>', '<b>Bold</b>0:30', true, 'Destination is not mapped yet', false],
    ['Nowhere', 'Nowhere1:00', true, 'Destination is not mapped yet', false],
    ['Ludlow', 'Ludlow1:30', false, '', false],
  ]);
  const paths = () => page.$$eval('.leaflet-overlay-pane path', (els) => els.map((p) => [p.getAttribute('stroke'), p.getAttribute('stroke-dasharray')]));
  assert.deepEqual(await paths(), [['#d9b47a', null]]);
  // A disabled button does nothing, even when clicked from a script.
  await page.$eval('.leaflet-popup .horse-route-btn[disabled]', (b) => b.click());
  await page.$eval('.leaflet-popup .horse-route-btn[disabled]', (b) => b.dispatchEvent(new MouseEvent('click', { bubbles: true })));
  assert.deepEqual(await paths(), [['#d9b47a', null]]);
  await page.click('.leaflet-popup .horse-route-btn:not([disabled])');
  assert.deepEqual((await paths()).sort(), [['#e8cb55', '8 6'], ['#f3d56a', null]]);
  assert.deepEqual((await buttons()).map((b) => b[4]), [false, false, true]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(page.pageErrors.map(String), []);
});
