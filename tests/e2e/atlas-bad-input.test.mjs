// The Atlas application given hostile records: the real component, bundled as it
// is with a small data set of its own, on a page beside the real Atlas (so its
// tiles and stylesheet load). Nothing breaks and nothing is read as markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { orrimSuite, openPage } from './harness.mjs';
import { ATLAS_ADDONS } from '../../web/build.mjs';

const env = orrimSuite();
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

const MARKUP = '<img src=x onerror="window.__pwned=1">Grunge<script>window.__pwned=2</script>';
const record = (n, fields) => ({
  id: `albion-${fields.zoneId}-${n}`, realm: 'albion', type: 'named-monster', name: `Plain ${n}`, level: '30',
  resists: { crush: 0, slash: 5, thrust: -5 }, zoneId: 'z000', zone: 'Camelot Hills', x: 30000, y: 30000, ...fields,
});
const FIXTURE = {
  generatedFrom: [], count: 4, skipped: [],
  monsters: [
    record(1, { zoneId: 'z000', name: MARKUP, level: '<b>12</b>', zone: 'Camelot Hills' }),
    record(2, { zoneId: 'z999', name: 'Lost Wanderer', zone: 'Nowhere <i>at all</i>' }),
    record(3, { zoneId: 'z001', name: 'Nameless Dread', level: 'boss', zone: 'Salisbury Plains', resists: { crush: 'x', slash: 'x', thrust: 'x' } }),
    record(4, { zoneId: 'z000', name: "O'Brien & \"Sons\"", level: '40' }),
  ],
};

async function fixturePage() {
  const bundle = await build({
    stdin: {
      contents: `
        import { createRoot } from 'react-dom/client';
        import App from './web/atlas/src/App.jsx';
        createRoot(document.getElementById('root')).render(<App dataset={window.__fixture} loadLeaflet={() => import('leaflet')} />);`,
      resolveDir: repoRoot,
      loader: 'jsx',
    },
    bundle: true, format: 'iife', write: false, jsx: 'automatic', logLevel: 'silent',
    define: { 'process.env.NODE_ENV': '"production"' },
  });
  const { context } = await env.newContext();
  // The real page's stylesheets, found in its head, without those of the add-ons
  // (the application is tested alone here).
  const real = await (await fetch(env.server.url + 'atlas/index.html')).text();
  const styles = [...real.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)].map((m) => m[1])
    .filter((href) => !ATLAS_ADDONS.some((name) => href === `./${name}.css`));
  await context.route(env.server.url + 'atlas/fixture.html', (route) => route.fulfill({
    contentType: 'text/html',
    body: `<!DOCTYPE html><html><head><meta charset="utf-8">${styles.map((s) => `<link rel="stylesheet" href="${s}">`).join('')}</head>` +
      `<body><div id="root"></div><script>window.__fixture = ${JSON.stringify(FIXTURE).replace(/</g, '\\u003c')};</script>` +
      `<script>${bundle.outputFiles[0].text.replace(/<\/script/gi, '<\\/script')}</script></body></html>`,
  }));
  const page = await openPage(context, env.server.url + 'atlas/fixture.html', { viewport: { width: 1450, height: 900 } });
  await page.waitForFunction(() => window.__veyraMap && document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length === 3);
  return page;
}

test('unknown zones, levels without digits and names with markup', async () => {
  const page = await fixturePage();
  const state = await page.evaluate(() => ({
    cards: [...document.querySelectorAll('.result-card')].map((c) => [c.querySelector('.result-level').textContent, c.querySelector('strong').textContent, c.querySelector('.result-copy span').textContent]),
    zones: [...document.querySelectorAll('.zone-field option')].map((o) => o.textContent),
    titles: [...document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell')].map((m) => m.title),
    cons: [...document.querySelectorAll('.leaflet-marker-pane .monster-skull')].map((s) => s.getAttribute('class')),
    injected: document.querySelectorAll('#root img:not(.brand-logo):not(.leaflet-image-layer), #root script, #root b, #root i').length,
    status: document.querySelector('.database-status').textContent,
  }));
  assert.deepEqual(state.cards, [
    ['<b>12</b>', MARKUP, 'Camelot Hills · 30,000, 30,000'],
    ['30', 'Lost Wanderer', 'Nowhere <i>at all</i> · 30,000, 30,000'],
    ['boss', 'Nameless Dread', 'Salisbury Plains · 30,000, 30,000'],
    ['40', "O'Brien & \"Sons\"", 'Camelot Hills · 30,000, 30,000'],
  ]);
  assert.deepEqual(state.zones, ['All Albion zones', 'Camelot Hills', 'Nowhere <i>at all</i>', 'Salisbury Plains']);
  // The record of an unknown zone is listed but has no marker.
  assert.deepEqual(state.titles, [MARKUP, 'Nameless Dread', "O'Brien & \"Sons\""]);
  assert.deepEqual(state.cons.map((c) => c.replace('monster-skull ', '')), ['con-gray', 'con-unknown', 'con-green']);
  assert.equal(state.injected, 0);
  assert.equal(state.status, '4 Albion locations loaded');

  // Its card does nothing; the others open popups built from text.
  await page.click('.result-card:has-text("Lost Wanderer")');
  await page.waitForTimeout(900);
  assert.equal(await page.$('.leaflet-popup'), null);
  assert.equal(await page.$eval('.result-card:has-text("Lost Wanderer")', (c) => c.classList.contains('result-card-active')), false);
  await page.click('.result-card >> nth=0');
  const popup = await page.waitForSelector('.leaflet-popup .monster-popup');
  assert.deepEqual(await popup.evaluate((a) => [a.querySelector('h3').textContent, a.querySelector('.popup-meta').textContent, a.querySelectorAll('img, script, b').length]),
    [MARKUP, 'Camelot Hills · Level <b>12</b>', 0]);
  await page.click('.result-card:has-text("Nameless Dread")');
  await page.waitForFunction(() => document.querySelector('.leaflet-popup h3')?.textContent === 'Nameless Dread');
  const dread = await page.$eval('.leaflet-popup .monster-popup', (a) => [a.querySelector('.popup-con').textContent, [...a.querySelectorAll('dd')].map((d) => d.textContent)]);
  assert.deepEqual(dread, ['Con unknown', ['x', 'x', 'x']]);
  // Searching for markup finds the record by its text, as text.
  await page.fill('.search-field input', '<script>');
  // The cards follow the markers in a render of their own; the list is busy until then.
  await page.waitForFunction(() => !document.querySelector('.results-list[aria-busy]'));
  assert.deepEqual(await page.$$eval('.result-card strong', (s) => s.map((e) => e.textContent)), [MARKUP]);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(page.pageErrors, []);
});
