// The named-monster browser in the real Atlas page against the real store: map
// mode and browser mode, the launcher and its count, sorting after every
// keystroke, the layer switch, the way back, and a sidebar that comes late.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite, openPage } from './harness.mjs';

const env = orrimSuite();
const WIDE = { width: 1450, height: 900 };

async function openAtlas() {
  const { context, net } = await env.newContext({ locale: 'en-US' });
  const page = await openPage(context, env.server.url + 'atlas/index.html', { viewport: WIDE });
  await page.waitForFunction(() => window.__veyraMap && document.querySelectorAll('.dungeon-monster-shell').length > 0
    && document.querySelector('.named-browser-launch-count')?.textContent === '251', null, { timeout: 20000 });
  return { page, net };
}

const shown = (page, selector) => page.$eval(selector, (e) => getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0);
const cards = (page) => page.$$eval('.results-list > .result-card', (els) => els.map((c) => ({
  name: c.querySelector('.result-copy strong').textContent.trim(),
  // Places have no level (they sort as -1, with the unknown levels).
  level: c.querySelector('.result-level')?.textContent ?? '',
})));
const levelOf = (text) => {
  const all = String(text).match(/\d+(?:\.\d+)?/g);
  return all ? Math.max(...all.map(Number)) : -1;
};

test('map mode at start: map controls and the launcher with the realm total', async () => {
  const { page } = await openAtlas();
  const visible = {};
  for (const sel of ['.realm-switch', '.zone-field', '.level-section', '.filter-section', '.named-browser-launcher', '.reset-button',
    '.search-field', '.results-section', '.named-browser-header', '.filter-row:has-text("Named monsters")']) visible[sel] = await shown(page, sel);
  assert.deepEqual(visible, {
    '.realm-switch': true, '.zone-field': true, '.level-section': true, '.filter-section': true, '.named-browser-launcher': true,
    '.reset-button': true, '.search-field': false, '.results-section': false, '.named-browser-header': false,
    '.filter-row:has-text("Named monsters")': false,
  });
  const parts = await page.evaluate(() => {
    const launcher = document.querySelector('.named-browser-launcher');
    const header = document.querySelector('.named-browser-header');
    const text = (sel, root = document) => root.querySelector(sel)?.textContent;
    return {
      order: [...document.querySelector('.sidebar').children].map((c) => c.classList[0]),
      launcher: [...launcher.children].map((c) => [c.className, c.textContent, c.getAttribute('aria-hidden')]),
      launcherTag: launcher.tagName,
      back: [header.querySelector('.named-browser-back').getAttribute('aria-label'), text('.named-browser-back', header)],
      chevronHidden: header.querySelector('.named-browser-back [aria-hidden="true"]').textContent,
      title: [text('.named-browser-kicker', header), header.querySelector('h2').textContent, text('.named-browser-total', header)],
      toggle: [header.querySelector('.named-browser-toggle input.named-browser-visible').checked, text('.named-browser-toggle', header)],
      sort: [text('.named-browser-sort > span', header), [...header.querySelectorAll('.named-browser-sort option')].map((o) => [o.value, o.textContent])],
      heading: document.getElementById('results-title').textContent,
      label: text('.search-field label'),
      placeholder: document.querySelector('.search-field input').placeholder,
      hiddenRow: document.querySelector('.filter-row.named-location-row-hidden .filter-label').textContent,
      mode: document.querySelector('.sidebar').classList.contains('named-browser-mode'),
      look: (() => {
        const s = getComputedStyle(launcher);
        return [launcher.offsetHeight >= 58, s.borderTopLeftRadius, s.borderTopColor, getComputedStyle(launcher.querySelector('.named-browser-launch-icon')).color];
      })(),
    };
  });
  assert.deepEqual(parts.order.slice(0, 3), ['sidebar-heading', 'named-browser-header', 'realm-switch']);
  assert.equal(parts.order[parts.order.indexOf('filter-section') + 1], 'named-browser-launcher');
  assert.equal(parts.launcherTag, 'BUTTON');
  assert.deepEqual(parts.launcher, [
    ['named-browser-launch-icon', '☠', 'true'],
    ['named-browser-launch-copy', 'Named MonstersBrowse monsters', null],
    ['named-browser-launch-count', '251', null],
    ['named-browser-launch-arrow', '›', 'true'],
  ]);
  assert.deepEqual(parts.back, ['Back to map filters', '‹ Back to filters']);
  assert.equal(parts.chevronHidden, '‹');
  assert.deepEqual(parts.title, ['Named monsters', 'Monster browser', '251 shown']);
  assert.deepEqual(parts.toggle, [true, 'Show named monsters on map']);
  assert.deepEqual(parts.sort, ['Sort', [['name', 'Name A–Z'], ['level-asc', 'Level low → high'], ['level-desc', 'Level high → low']]]);
  assert.deepEqual([parts.heading, parts.label, parts.placeholder, parts.hiddenRow, parts.mode], ['Results', 'Search monsters', 'Monster, zone or level…', 'Named monsters', false]);
  assert.deepEqual(parts.look, [true, '9px', 'rgba(213, 196, 126, 0.18)', 'rgb(215, 197, 101)']);

  // Built once: realm switches re-render the sidebar, the parts stay single and the count follows.
  await page.click('.realm-switch button:has-text("Hibernia")');
  await page.waitForFunction(() => document.querySelector('.named-browser-launch-count').textContent === '288');
  await page.click('.realm-switch button:has-text("Albion")');
  await page.waitForFunction(() => document.querySelector('.named-browser-launch-count').textContent === '251');
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.named-browser-header').length, document.querySelectorAll('.named-browser-launcher').length]), [1, 1]);
  assert.deepEqual(page.pageErrors, []);
});

test('browser mode: the search is focused, and the list stays sorted after every keystroke', async () => {
  const { page } = await openAtlas();
  await page.click('.named-browser-launcher');
  await page.waitForFunction(() => document.activeElement === document.querySelector('.search-field input'));
  const layout = await page.evaluate(() => {
    const side = document.querySelector('.sidebar');
    const box = (sel) => document.querySelector(sel).getBoundingClientRect();
    const cardsShown = [...document.querySelectorAll('.result-card')].slice(0, 5).map((c) => c.offsetHeight);
    return {
      mode: side.classList.contains('named-browser-mode'),
      sideScrolls: side.scrollHeight > side.clientHeight + 1,
      listScrolls: document.querySelector('.results-list').scrollHeight > document.querySelector('.results-list').clientHeight,
      gaps: [Math.round(box('.search-field').top - box('.named-browser-header').bottom), Math.round(box('.results-section').top - box('.search-field').bottom)],
      bottom: Math.round(side.getBoundingClientRect().bottom - box('.results-section').bottom),
      minCard: Math.min(...cardsShown),
      hidden: ['.realm-switch', '.zone-field', '.level-section', '.filter-section', '.named-browser-launcher', '.reset-button']
        .filter((s) => getComputedStyle(document.querySelector(s)).display !== 'none'),
    };
  });
  assert.equal(layout.mode, true);
  assert.equal(layout.sideScrolls, false, 'the sidebar itself does not scroll');
  assert.equal(layout.listScrolls, true, 'the list scrolls by itself');
  assert.deepEqual(layout.gaps, [14, 12]);
  assert.ok(layout.bottom < 30, `the list reaches down to the sidebar's foot (${layout.bottom} px left)`);
  assert.ok(layout.minCard >= 49, `cards ${layout.minCard} px high`);
  assert.deepEqual(layout.hidden, []);

  // Default order: names in the user's collation.
  const collator = new Intl.Collator('en-US');
  let list = await cards(page);
  assert.equal(list.length, 251);
  assert.deepEqual(list.map((c) => c.name), [...list.map((c) => c.name)].sort(collator.compare));

  await page.selectOption('.named-browser-sort select', 'level-desc');
  const sortedDesc = (l) => l.every((c, i) => i === 0 || levelOf(l[i - 1].level) > levelOf(c.level)
    || (levelOf(l[i - 1].level) === levelOf(c.level) && collator.compare(l[i - 1].name, c.name) <= 0));
  list = await cards(page);
  assert.ok(sortedDesc(list), 'level high → low, ties by name');
  const names = list.map((c) => c.name);
  const wrath = names.indexOf('Wrath of Mordred');
  assert.ok(list.slice(wrath + 1).every((c) => levelOf(c.level) <= 73) && list.slice(0, wrath).every((c) => levelOf(c.level) >= 74));
  // Grunge, whose level is unknown (judged -1), ends the list.
  assert.deepEqual(list.at(-1), { name: 'Grunge', level: 'Unknown' });
  assert.ok(names.indexOf('Whisperer') >= 0, 'dungeon monsters are sorted in with the others');

  // Typing: every keystroke filters, and the list is sorted again within the next frames.
  for (const key of ['t', 'h', 'e']) {
    await page.keyboard.type(key);
    const typed = await page.$eval('.search-field input', (i) => i.value);
    // The count is of the monsters; places the search finds are listed beside them.
    await page.waitForFunction((q) => {
      const cs = [...document.querySelectorAll('.results-list > .result-card:not(.place-result-card)')];
      const total = document.querySelector('.named-browser-total').textContent;
      return cs.length > 0 && cs.every((c) => c.textContent.toLowerCase().includes(q)) && total === `${cs.length} shown`;
    }, typed);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    list = await cards(page);
    assert.ok(sortedDesc(list), `sorted after "${typed}"`);
  }
  await page.selectOption('.named-browser-sort select', 'level-asc');
  list = await cards(page);
  assert.ok(list.every((c, i) => i === 0 || levelOf(list[i - 1].level) < levelOf(c.level)
    || (levelOf(list[i - 1].level) === levelOf(c.level) && collator.compare(list[i - 1].name, c.name) <= 0)), 'level low → high');

  // The mode and the order survive a realm switch (the application clears the search).
  await page.evaluate(() => document.querySelectorAll('.realm-switch button')[2].click());
  await page.waitForFunction(() => document.querySelector('.named-browser-total').textContent === '271 shown');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  list = await cards(page);
  assert.equal(list.length, 271);
  assert.ok(list.every((c, i) => i === 0 || levelOf(list[i - 1].level) <= levelOf(c.level)));
  assert.equal(await page.$eval('.sidebar', (s) => s.classList.contains('named-browser-mode')), true);
  assert.deepEqual(page.pageErrors, []);
});

test('layer switch: off empties the list and the map, dungeon skulls too; on restores them', async () => {
  const { page } = await openAtlas();
  await page.click('.named-browser-launcher');
  await page.click('.named-browser-visible');
  await page.waitForFunction(() => document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length === 0
    && document.querySelectorAll('.result-card').length === 0);
  // The add-ons recount on the frames after the change: the dungeon script writes the
  // results count on one, and the named browser copies it into its total on the next.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
  const off = await page.evaluate(() => ({
    empty: document.querySelector('.empty-state')?.textContent,
    emptyShown: !!document.querySelector('.empty-state')?.getClientRects().length,
    total: document.querySelector('.named-browser-total').textContent,
    own: document.querySelector('.filter-row.named-location-row-hidden input').checked,
    mine: document.querySelector('.named-browser-visible').checked,
  }));
  assert.deepEqual(off, { empty: 'No named monsters match these filters.', emptyShown: true, total: '0 shown', own: false, mine: false });
  await page.click('.named-browser-visible');
  await page.waitForFunction(() => document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length === 251
    && document.querySelectorAll('.dungeon-monster-shell').length === 39 && document.querySelectorAll('.result-card').length === 251);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.filter-row.named-location-row-hidden input').checked, document.querySelector('.named-browser-visible').checked]), [true, true]);
  // The application's own box and the switch agree whichever is used.
  await page.evaluate(() => document.querySelector('.filter-row.named-location-row-hidden input').click());
  await page.waitForFunction(() => document.querySelector('.named-browser-visible').checked === false);
  assert.deepEqual(page.pageErrors, []);
});

test('back to the map keeps the search text, so the markers stay filtered', async () => {
  const { page } = await openAtlas();
  await page.click('.named-browser-launcher');
  await page.waitForFunction(() => document.activeElement === document.querySelector('.search-field input'));
  await page.keyboard.type('troll');
  await page.waitForFunction(() => document.querySelectorAll('.result-card').length > 0
    && [...document.querySelectorAll('.result-card')].every((c) => c.textContent.toLowerCase().includes('troll')));
  const listed = await page.$$eval('.result-card', (c) => c.length);
  await page.click('.named-browser-back');
  await page.waitForTimeout(100);
  const state = await page.evaluate(() => ({
    mode: document.querySelector('.sidebar').classList.contains('named-browser-mode'),
    search: document.querySelector('.search-field input').value,
    searchShown: getComputedStyle(document.querySelector('.search-field')).display !== 'none',
    markers: document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell').length,
    launcher: document.querySelector('.named-browser-launch-count').textContent,
  }));
  assert.deepEqual(state, { mode: false, search: 'troll', searchShown: false, markers: listed, launcher: '251' });
  assert.ok(listed < 251);
});

test('a sidebar that comes late is found; until then nothing is touched and nothing throws', async () => {
  const { context } = await env.newContext();
  const page = await openPage(context, env.server.url + 'atlas/vemmo-atlas.css');
  await page.setContent('<!DOCTYPE html><html><head></head><body><main id="late"></main></body></html>');
  await page.addStyleTag({ url: env.server.url + 'atlas/named-browser.css' });
  // The other add-ons on a page without map: they wait, and their style sheets go in once.
  for (const name of ['spiderfy', 'named-browser', 'dungeons', 'spiderfy']) await page.addScriptTag({ url: env.server.url + `atlas/${name}.js` });
  await page.waitForTimeout(450);
  assert.equal(await page.evaluate(() => document.body.innerHTML), '<main id="late"></main>');
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#veyra-spiderfy-style').length, window.__veyraFocusDungeon("Tepok's Mine")]), [1, false]);
  await page.evaluate(() => {
    document.getElementById('late').innerHTML = `<aside class="sidebar"><div class="sidebar-heading"></div>
      <section class="filter-section"><div class="filter-list"><label class="filter-row"><input type="checkbox" checked>
      <span class="filter-label">NAMED MONSTERS</span><span class="filter-count">n/a</span></label></div></section>
      <section class="results-section"><div class="section-title-row"><h2 id="results-title">Named monsters</h2></div>
      <div class="results-list"><button class="result-card"><span class="result-level">3</span><span class="result-copy"><strong>B</strong></span></button>
      <button class="result-card"><span class="result-level">9</span><span class="result-copy"><strong>A</strong></span></button></div></section></aside>
      <p class="database-status">17 Albion locations loaded</p>`;
  });
  await page.waitForSelector('.named-browser-launcher');
  // The row's count is no number: the status gives the total; the title row has none: the cards give the shown count.
  assert.deepEqual(await page.evaluate(() => [
    document.querySelector('.named-browser-launch-count').textContent,
    document.querySelector('.named-browser-total').textContent,
    document.querySelector('.filter-row').classList.contains('named-location-row-hidden'),
    document.getElementById('results-title').textContent,
  ]), ['17', '2 shown', true, 'Results']);
  assert.deepEqual(page.pageErrors, []);
});

test('keyboard: Tab goes from the sidebar to the map and its zoom buttons, past no marker; the map takes arrows and +; Enter on a card opens its popup', async () => {
  const { page } = await openAtlas();
  // Points of interest, skulls and dungeon skulls are all on the map.
  assert.ok(await page.$$eval('.leaflet-marker-pane .leaflet-marker-icon', (els) => els.length) > 300);
  await page.focus('.reset-button');
  const stops = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    const at = await page.evaluate(() => {
      const a = document.activeElement;
      if (!a || a === document.body) return null;
      return { cls: typeof a.className === 'string' ? a.className : '', inMap: !!a.closest('.map-stage'), marker: !!a.closest('.leaflet-marker-icon') };
    });
    if (!at || !at.inMap) break;
    stops.push(at);
  }
  assert.ok(stops.length >= 2 && stops.length <= 4, JSON.stringify(stops));
  assert.ok(stops.every((s) => !s.marker), 'no marker takes the focus');
  assert.ok(stops.some((s) => s.cls.includes('leaflet-container')), 'the map itself takes the focus');
  assert.ok(stops.some((s) => s.cls.includes('leaflet-control-zoom-in')));

  // The focused map pans with the arrows and zooms with "+" (close enough in that the bounds leave room to pan).
  await page.evaluate(() => window.__veyraMap.setView([3800, 3000], -1, { animate: false }));
  await page.focus('.leaflet-container');
  const where = () => page.evaluate(() => {
    const m = window.__veyraMap;
    return [m.getCenter().lng, m.getZoom()];
  });
  const [lng, zoom] = await where();
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((x) => window.__veyraMap.getCenter().lng > x, lng);
  await page.keyboard.press('+');
  await page.waitForFunction((z) => window.__veyraMap.getZoom() === z + 0.5, zoom);

  // The result list is the way to the markers: Enter on a card opens its monster's popup.
  await page.click('.named-browser-launcher');
  await page.keyboard.type('Arachneida');
  await page.waitForFunction(() => document.querySelectorAll('.results-list > .result-card').length === 1);
  await page.focus('.results-list > .result-card');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.leaflet-popup .monster-popup h3')?.textContent === 'Arachneida');
  assert.deepEqual(page.pageErrors, []);
});
