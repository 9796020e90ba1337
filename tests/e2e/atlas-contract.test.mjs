// The Atlas page as its add-on scripts see it: a classic script built from the
// contract module, installed before the page's own scripts (as add-ons are),
// finds every element, text and global by the contract's names alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { orrimSuite, openPage } from './harness.mjs';

const env = orrimSuite();
const here = path.dirname(fileURLToPath(import.meta.url));

async function contractScript() {
  const result = await build({
    entryPoints: [path.join(here, '..', '..', 'web', 'atlas', 'src', 'contract.js')],
    bundle: true, format: 'iife', globalName: 'AtlasContract', write: false, logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}

// Runs in the page before its scripts: waits the way an add-on does and notes
// what it saw.
function probe() {
  const C = window.AtlasContract;
  window.__probe = { map: null, filterList: false, actions: [], firstRows: null };
  // The "Locations" rows as the application first renders them, before the
  // points-of-interest add-on replaces its stand-in rows.
  const watch = new MutationObserver(() => {
    const list = document.querySelector(C.SELECTOR.filterList);
    if (!list) return;
    watch.disconnect();
    window.__probe.firstRows = [...list.querySelectorAll(C.SELECTOR.filterRows)].map((r) => ({
      label: r.querySelector(`.${C.CLASS.filterLabel}`).textContent,
      symbol: r.querySelector(`.${C.CLASS.filterSymbol}`).className,
      disabled: r.classList.contains(C.CLASS.filterRowDisabled),
    }));
  });
  watch.observe(document, { childList: true, subtree: true });
  C.whenMapReady(({ map, L }) => {
    window.__probe.map = { same: map === window.__veyraMap, zoom: typeof map.getZoom(), marker: typeof L.marker };
  });
  C.whenElement(C.SELECTOR.filterList, () => (window.__probe.filterList = true));
  C.afterUserAction(['click', 'change', 'input'], () => {
    window.__probe.actions.push({ realm: C.currentRealm(), zone: C.zoneFilter(), search: C.searchText(), level: C.playerLevel(), named: C.namedLayerOn() });
  });
}

test('every name of the contract is found in the running page, by an add-on waiting for it', async () => {
  const script = await contractScript();
  // The browser and dungeon scripts (which change counts and hide the search
  // field) and spiderfy are answered empty; the probe stands in for them.
  const { context } = await env.newContext();
  await context.route(/\/atlas\/(spiderfy|named-browser|dungeons)\.(js|css)$/, (route) => route.fulfill({
    status: 200, contentType: route.request().url().endsWith('.css') ? 'text/css' : 'text/javascript', body: '',
  }));
  await context.addInitScript({ content: `${script}\nwindow.AtlasContract = AtlasContract;\n(${probe})();` });
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport: { width: 1450, height: 900 } });
  await page.waitForFunction(() => window.__probe.map && document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length > 0);
  assert.deepEqual(await page.evaluate(() => [window.__probe.map, window.__probe.filterList]), [{ same: true, zoom: 'number', marker: 'function' }, true]);

  // Open a popup so that its names are on the page too.
  await page.evaluate(() => document.querySelector(window.AtlasContract.SELECTOR.markers).click());
  await page.waitForSelector('.leaflet-popup');
  const missing = await page.evaluate(() => {
    const C = window.AtlasContract;
    const out = [];
    // Classes present only in some states.
    // (The disabled stand-in rows are checked as first rendered, below.)
    // (Place cards come with a search that finds a place, below.)
    const later = new Set([C.CLASS.sidebarOpen, C.CLASS.resultCardActive, C.CLASS.emptyState, C.CLASS.mapLoading, C.CLASS.filterRowDisabled,
      C.CLASS.placeResultCard]);
    for (const [key, cls] of Object.entries(C.CLASS)) if (!later.has(cls) && !document.querySelector(`.${cls}`)) out.push(`class ${key}=${cls}`);
    for (const [key, id] of Object.entries(C.ID)) if (!document.getElementById(id)) out.push(`id ${key}=${id}`);
    for (const [key, sel] of Object.entries(C.SELECTOR)) if (sel !== C.SELECTOR.placeResultCards && !document.querySelector(sel)) out.push(`selector ${key}=${sel}`);
    // Texts: in the page's text or in an attribute (placeholder, accessible name).
    const attributes = [...document.querySelectorAll('[placeholder], [aria-label]')].flatMap((e) => [e.placeholder, e.getAttribute('aria-label')]);
    const textNodes = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) textNodes.push(walker.currentNode.textContent);
    const haystack = [document.title, document.body.textContent, ...attributes, ...textNodes];
    const later2 = new Set([C.TEXT.emptyResults]);
    for (const [key, text] of Object.entries(C.TEXT)) if (!later2.has(text) && !haystack.some((h) => h && h.includes(text))) out.push(`text ${key}=${text}`);
    const exact = [
      [C.SELECTOR.databaseStatus, C.statusText(212, 'Albion')],
      [`${C.SELECTOR.zoneSelect} option[value="all"]`, C.allZonesText('Albion')],
      [C.SELECTOR.resultsCount, C.shownText(212)],
      [`.${C.CLASS.filterRow} .${C.CLASS.filterLabel}`, C.LAYER_ROWS[0].label],
    ];
    for (const [sel, text] of exact) if (document.querySelector(sel)?.textContent !== text) out.push(`${sel} reads ${text}`);
    if (document.querySelector(`.${C.CLASS.mapStage}`).getAttribute('aria-label') !== C.mapStageLabel('Albion')) out.push('map stage label');
    const rows = window.__probe.firstRows || [];
    C.LAYER_ROWS.forEach((row, i) => {
      if (rows[i]?.label !== row.label || !rows[i].symbol.includes(C.symbolClass(row.id))) out.push(`symbol of ${row.id}`);
      if (rows[i] && rows[i].disabled !== (row.id !== 'named')) out.push(`disabled ${row.id}`);
    });
    if (!document.querySelector(`img.${C.mapImageClass('albion')}`)) out.push('tile class');
    if (!document.querySelector(`.${C.CLASS.markerSkull}.${C.conClass('gray')}`)) out.push('skull con class');
    const gray = document.querySelector(`${C.SELECTOR.markers} .${C.CLASS.markerSkull}.${C.conClass('gray')}`);
    const parsed = document.createElement('template');
    parsed.innerHTML = C.skullMarkup('gray');
    if (!gray || gray.outerHTML !== parsed.innerHTML) out.push('skull glyph markup');
    if (!document.querySelector(`.${C.CLASS.popupCon}[class*="con-text-"]`)) out.push('popup con class');
    if (C.namedRow() === null) out.push('named row');
    const g = C.mapGlobals();
    if (g.map !== window[C.MAP_GLOBAL] || g.L !== window[C.LEAFLET_GLOBAL] || !g.map || !g.L) out.push('globals');
    return out;
  });
  assert.deepEqual(missing, []);

  // A search that finds a place lists it as a card of the points-of-interest add-on's, among the result cards.
  await page.fill('.search-field input', 'Ludlow');
  await page.waitForFunction(() => {
    const C = window.AtlasContract;
    return document.querySelector(`${C.SELECTOR.resultsList} > ${C.SELECTOR.placeResultCards}.${C.CLASS.resultCard}`);
  });
  await page.fill('.search-field input', '');
  await page.waitForFunction(() => !document.querySelector(window.AtlasContract.SELECTOR.placeResultCards)
    && document.querySelectorAll('.results-list > .result-card').length === 212);

  // A realm switch: markers and status at once, the cards just after, the list busy until then.
  const switched = await page.evaluate(async () => {
    const C = window.AtlasContract;
    const cards = () => document.querySelectorAll(`${C.SELECTOR.resultsList} > .${C.CLASS.resultCard}`).length;
    const before = cards();
    [...document.querySelectorAll(C.SELECTOR.realmButtons)].find((b) => b.textContent === 'Midgard').click();
    await new Promise((resolve) => queueMicrotask(resolve));
    return [before, C.currentRealm(), C.resultsListBusy(), cards()];
  });
  assert.deepEqual(switched, [212, 'midgard', true, 212]);
  await page.waitForFunction(() => !window.AtlasContract.resultsListBusy());
  assert.equal(await page.$$eval('.results-list > .result-card', (c) => c.length), 225);
  await page.click('.realm-switch button:has-text("Albion")');
  await page.waitForFunction(() => !window.AtlasContract.resultsListBusy() && document.querySelectorAll('.results-list > .result-card').length === 212);

  // The state helpers follow the user's actions, read after the application re-rendered.
  await page.fill('.search-field input', '  Troll ');
  await page.selectOption('select.level-field', '33');
  await page.click('.filter-row:has-text("Named monsters") input');
  await page.click('.realm-switch button:has-text("Hibernia")');
  await page.waitForTimeout(200);
  const seen = await page.evaluate(() => window.__probe.actions);
  assert.deepEqual(seen.at(-1), { realm: 'hibernia', zone: 'all', search: '', level: 33, named: false });
  assert.ok(seen.some((a) => a.search === 'troll' && a.realm === 'albion' && a.named === true));
  const empty = await page.evaluate(() => document.querySelector(`.${window.AtlasContract.CLASS.emptyState}`).textContent === window.AtlasContract.TEXT.emptyResults);
  assert.equal(empty, true);
});

test('the state helpers fall back when the page has nothing to read', async () => {
  const script = await contractScript();
  const { context } = await env.newContext();
  const page = await context.newPage();
  await page.setContent('<p>empty</p>');
  await page.addScriptTag({ content: script });
  const read = await page.evaluate(() => {
    const C = window.AtlasContract;
    const withLevel = (value) => {
      document.body.innerHTML = `<select class="level-field"><option value="${value}">x</option></select>`;
      return C.playerLevel();
    };
    const blank = [C.currentRealm(), C.zoneFilter(), C.searchText(), C.playerLevel(), C.namedLayerOn(), C.namedRow(), C.mapGlobals().map];
    return [blank, [withLevel('0'), withLevel('75'), withLevel('abc'), withLevel('12')]];
  });
  assert.deepEqual(read, [['albion', 'all', '', 50, true, null, null], [1, 50, 50, 12]]);
});
