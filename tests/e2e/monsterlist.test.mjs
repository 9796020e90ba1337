// The monster list in Chromium against the real store: the served data set, and
// small data sets put in place of monster-data.js for the cases the real one lacks
// (empty, broken, markup in texts).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite, openPage } from './harness.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9'] });

const WIDE = { width: 1600, height: 1000 };

// Opens the list; `data` (script text) replaces the served monster-data.js.
async function openList({ data, viewport = WIDE } = {}) {
  const { context } = await env.newContext({ locale: 'en-US', viewport });
  if (data !== undefined) {
    await context.route('**/monster-data.js', (route) =>
      route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: data }));
  }
  return openPage(context, env.server.url + 'index.html#monsterlist');
}

const dataScript = (records) => `"use strict";\nwindow.MONSTER_DATA=${JSON.stringify(records)};\n`;
const record = (r, n, z, l = '10', b = 'FA', t = 'Furry Animal', resists = [0, -10, -10, -15, 5, 0, -5, 0, 0]) => {
  const rec = { r, n, z, l, b, t };
  ['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en'].forEach((k, i) => (rec[k] = resists[i]));
  return rec;
};

// What the user sees of the list at this moment.
function listState(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const rows = [...$('monsterTableBody').rows];
    const shown = (el) => getComputedStyle(el).display !== 'none';
    return {
      count: $('monsterListCount').textContent,
      info: $('monsterPageInfo').textContent,
      prevDisabled: $('monsterPrev').disabled,
      nextDisabled: $('monsterNext').disabled,
      isAll: $('monsterPagination').classList.contains('is-all'),
      buttonsShown: [shown($('monsterPrev')), shown($('monsterNext'))],
      rows: rows.map((tr) => [...tr.cells].map((td) => td.textContent)),
      empty: rows.length === 1 && rows[0].cells.length === 1
        ? { cls: rows[0].cells[0].className, span: rows[0].cells[0].colSpan, text: rows[0].cells[0].textContent }
        : null,
    };
  });
}

// The start-up handler reports a tool that threw on the console instead of stopping.
const startupFailures = (page) => page.consoleMessages.filter((m) => m.type === 'error' && /initMonsterList/.test(m.text));

const names = (state) => state.rows.map((cells) => cells[1]);
const NO_MATCH = { cls: 'monster-empty', span: 14, text: 'No monsters match these filters.' };

// Back to the opening state (rows first, so Clear never lays out every record).
async function reset(page) {
  await page.selectOption('#monsterPageSize', '100');
  await page.click('#monsterClearFilters');
}

test('as it opens: texts, every record counted, 100 rows, choice lists sorted with the collation', async () => {
  const page = await openList();
  const s = await listState(page);
  assert.equal(s.count, '1,637 monsters');
  assert.equal(s.info, 'Page 1 of 17');
  assert.equal(s.rows.length, 100);
  assert.deepEqual([s.prevDisabled, s.nextDisabled, s.isAll], [true, false, false]);
  assert.equal(page.pageErrors.length, 0);

  const texts = await page.evaluate(() => {
    const q = (sel) => document.querySelector(sel);
    const shell = q('#monsterlist .monster-list-shell');
    const options = (id) => [...document.getElementById(id).options].map((o) => [o.value, o.text]);
    return {
      kicker: shell.querySelector('.tool-kicker').textContent,
      title: shell.querySelector('.tool-title').textContent,
      subtitle: shell.querySelector('.monster-list-subtitle').textContent,
      weak: shell.querySelector('.monster-list-subtitle .monster-weak-text').textContent,
      resist: shell.querySelector('.monster-list-subtitle .monster-resist-text').textContent,
      labels: [...shell.querySelectorAll('.field > span')].map((e) => e.textContent),
      placeholder: q('#monsterSearch').placeholder,
      autocomplete: q('#monsterSearch').getAttribute('autocomplete'),
      rows: options('monsterPageSize'),
      rowsChosen: q('#monsterPageSize').value,
      clear: [q('#monsterClearFilters').className, q('#monsterClearFilters i').className, q('#monsterClearFilters').textContent.trim()],
      prev: [q('#monsterPrev i').className, q('#monsterPrev').textContent.trim()],
      next: [q('#monsterNext i').className, q('#monsterNext').textContent.trim()],
      legend: [q('.monster-list-legend').getAttribute('aria-label'), [...q('.monster-list-legend').children].map((k) => k.textContent.trim())],
      header: [...shell.querySelectorAll('.monster-table-wrap .monster-table thead th')].map((th) => th.textContent),
      // A heading's full name: its button's title, or its text.
      headerNames: [...shell.querySelectorAll('.monster-table thead th')].map((th) => th.querySelector('button')?.title || th.textContent),
      sortable: [...shell.querySelectorAll('.monster-table thead th')].map((th) => (th.querySelector('button[type="button"]') ? th.getAttribute('aria-sort') ?? '-' : null)),
      badgeClass: q('#monsterListCount').className,
      paginationClass: q('#monsterPagination').className,
      realms: options('monsterRealm'),
      zones: options('monsterZone'),
      bodies: options('monsterBody'),
    };
  });
  assert.equal(texts.kicker, 'Monster database');
  assert.equal(texts.title, 'Monster List');
  assert.equal(texts.subtitle, 'Search monsters by name, realm, zone or body type. Resist values use the reversed convention: negative = vulnerable, positive = resistant.');
  assert.deepEqual([texts.weak, texts.resist], ['negative = vulnerable', 'positive = resistant']);
  assert.deepEqual(texts.labels, ['Search', 'Realm', 'Zone', 'Body type', 'Rows']);
  assert.equal(texts.placeholder, 'Monster name, zone or body type...');
  assert.equal(texts.autocomplete, 'off');
  assert.deepEqual(texts.rows, [['50', '50'], ['100', '100'], ['250', '250'], ['all', 'All']]);
  assert.equal(texts.rowsChosen, '100');
  assert.deepEqual(texts.clear, ['secondary-btn monster-clear-btn', 'fa-solid fa-rotate-left', 'Clear']);
  assert.deepEqual(texts.prev, ['fa-solid fa-chevron-left', 'Previous']);
  assert.deepEqual(texts.next, ['fa-solid fa-chevron-right', 'Next']);
  assert.deepEqual(texts.legend, ['Monster resistance legend', ['Negative = vulnerability', 'Positive = resistance', '0 = neutral']]);
  // Short resistance headings, each with its full name as its title.
  assert.deepEqual(texts.header, ['Realm', 'Monster', 'Zone(s)', 'Lvl', 'Body', 'Cr', 'Sl', 'Th', 'He', 'Co', 'Ma', 'Bo', 'Sp', 'En']);
  assert.deepEqual(texts.headerNames, ['Realm', 'Monster', 'Zone(s)', 'Level', 'Body', 'Crush', 'Slash', 'Thrust', 'Heat', 'Cold', 'Matter', 'Body', 'Spirit', 'Energy']);
  // Name, level and every resistance sort; the list opens sorted by name.
  assert.deepEqual(texts.sortable, [null, 'ascending', null, '-', null, ...Array(9).fill('-')]);
  assert.equal(texts.badgeClass, 'monster-list-count');
  assert.equal(texts.paginationClass, 'monster-pagination');

  assert.deepEqual(texts.realms, [['', 'All realms'], ...['Albion', 'Hibernia', 'Midgard', 'RvR / Shared'].map((r) => [r, r])]);
  for (const [list, first, size] of [[texts.zones, 'All zones', 58], [texts.bodies, 'All body types', 42]]) {
    assert.deepEqual(list[0], ['', first]);
    const items = list.slice(1).map(([v, t]) => (assert.equal(v, t), v));
    assert.equal(items.length, size);
    const collated = await page.evaluate((xs) => [...xs].sort((a, b) => a.localeCompare(b)), items);
    assert.deepEqual(items, collated);
  }
  // The five zones of the Knight are all offered.
  for (const zone of ['Lyonesse', 'Forest Sauvage', "Hadrian's Wall", 'Pennine Mountains', 'Snowdonia']) {
    assert.ok(texts.zones.some(([v]) => v === zone), zone);
  }
  assert.ok(texts.bodies.some(([v]) => v === 'Incorporeal Undead + Plate'));
  // Sorted by name (then realm) with the collation.
  const shown = names(s);
  assert.deepEqual(shown, await page.evaluate((xs) => [...xs].sort((a, b) => a.localeCompare(b)), shown));
});

test('opened on another page first: the list is whole in the same task that shows it', async () => {
  const { context } = await env.newContext({ locale: 'en-US', viewport: WIDE });
  const page = await openPage(context, env.server.url + 'index.html#home');
  // Read in a hashchange listener of the test's, which runs right after the router's
  // own, before the page can paint.
  const seen = await page.evaluate(() => new Promise((resolve) => {
    window.addEventListener('hashchange', () => {
      const $ = (id) => document.getElementById(id);
      resolve({
        active: $('monsterlist').classList.contains('active'),
        count: $('monsterListCount').textContent,
        info: $('monsterPageInfo').textContent,
        rows: $('monsterTableBody').rows.length,
        first: $('monsterTableBody').rows[0]?.cells[1].textContent,
        zones: $('monsterZone').options.length,
        bodies: $('monsterBody').options.length,
      });
    }, { once: true });
    location.hash = 'monsterlist';
  }));
  const direct = await listState(await openList());
  assert.deepEqual(seen, {
    active: true, count: '1,637 monsters', info: 'Page 1 of 17', rows: 100, first: direct.rows[0][1], zones: 59, bodies: 43,
  });
  await page.fill('#monsterSearch', 'black bear');
  assert.ok(names(await listState(page)).every((n) => /black bear/i.test(n)));
  assert.equal(page.pageErrors.length, 0);
});

test('a row: its cells in order, the body type with its name as tooltip, resistances coloured by sign', async () => {
  const page = await openList();
  await page.fill('#monsterSearch', 'black bear');
  const row = await page.evaluate(() => {
    const tr = document.querySelector('#monsterTableBody tr');
    return [...tr.cells].map((td) => ({
      cls: td.className,
      text: td.textContent,
      title: td.getAttribute('title'),
      parts: [...td.querySelectorAll('span')].map((c) => [c.className, c.textContent, getComputedStyle(c).fontWeight]),
      lines: [...td.querySelectorAll('span')].map((c) => Math.round(c.getBoundingClientRect().top)),
    }));
  });
  assert.deepEqual(row.slice(0, 4).map((c) => [c.cls, c.text]), [
    ['monster-realm', 'Albion'],
    ['monster-name', 'Black Bear'],
    ['monster-zones', 'Avalon Marsh, Cornwall, Llyn Barfog'],
    ['monster-level', '16-21'],
  ]);
  assert.equal(row[4].cls, 'monster-body');
  assert.equal(row[4].title, 'Furry Animal');
  assert.deepEqual(row[4].parts.map((p) => p.slice(0, 2)), [['monster-body-code', 'FA'], ['monster-body-name', 'Furry Animal']]);
  assert.equal(row[4].parts[0][2], '700');
  assert.ok(row[4].lines[1] > row[4].lines[0], 'the name sits on a line below the code');
  assert.deepEqual(row.slice(5).map((c) => `${c.cls}:${c.text}`), [
    'monster-resist-cell is-neutral:0', 'monster-resist-cell is-weak:-10', 'monster-resist-cell is-weak:-10',
    'monster-resist-cell is-weak:-15', 'monster-resist-cell is-resist:5', 'monster-resist-cell is-neutral:0',
    'monster-resist-cell is-weak:-5', 'monster-resist-cell is-neutral:0', 'monster-resist-cell is-neutral:0',
  ]);
});

test('filters over the served data set', async () => {
  const page = await openList();
  const cases = [
    {
      name: 'a body-type code in lower case',
      act: () => page.fill('#monsterSearch', 'iu/pl'),
      want: { count: '6 monsters', info: 'Page 1 of 1', prevDisabled: true, nextDisabled: true },
      check: (s) => assert.ok(s.rows.every((c) => c[4].startsWith('IU/Pl')), 'every row is IU/Pl'),
    },
    {
      name: 'a realm name: that realm and every record naming it',
      act: () => page.fill('#monsterSearch', 'albion'),
      want: { count: '572 monsters', info: 'Page 1 of 6' },
      check: (s) => {
        assert.ok(s.rows.every((c) => c[0] === 'Albion' || /albion/i.test(c[1] + c[2])));
        assert.ok(s.rows.some((c) => c[0] === 'RvR / Shared' && c[1] === 'Albion Deserter'));
      },
    },
    {
      name: 'a search across the end of one field and the start of the next',
      act: () => page.fill('#monsterSearch', 'bear avalon'),
      want: { count: '1 monster', info: 'Page 1 of 1', prevDisabled: true, nextDisabled: true },
      check: (s) => assert.deepEqual(names(s), ['Black Bear']),
    },
    {
      name: 'levels are not searched',
      act: () => page.fill('#monsterSearch', '49'),
      want: { count: '0 monsters', info: 'Page 1 of 1', prevDisabled: true, nextDisabled: true, empty: NO_MATCH },
    },
    {
      name: 'a zone listed among several',
      act: () => page.selectOption('#monsterZone', 'Cornwall'),
      want: { count: '47 monsters', info: 'Page 1 of 1' },
      check: (s) => {
        assert.ok(s.rows.every((c) => c[2].split(', ').includes('Cornwall')));
        assert.ok(s.rows.some((c) => c[1] === 'Black Bear'));
      },
    },
    {
      name: 'realm, zone, body type and search together',
      act: async () => {
        await page.selectOption('#monsterRealm', 'Albion');
        await page.selectOption('#monsterBody', 'Incorporeal Undead + Plate');
        await page.selectOption('#monsterZone', 'Snowdonia');
        await page.fill('#monsterSearch', 'KNIGHT');
      },
      want: { count: '2 monsters', info: 'Page 1 of 1' },
      check: (s) => {
        assert.deepEqual(s.rows[0].slice(0, 4), ['Albion', 'Knight', "Lyonesse, Forest Sauvage, Hadrian's Wall, Pennine Mountains, Snowdonia", '49']);
        assert.deepEqual(s.rows[1].slice(0, 4), ['Albion', 'Spectral Knight', 'Snowdonia', '47']);
      },
    },
    {
      name: 'All with nothing passing',
      act: async () => {
        await page.fill('#monsterSearch', 'no such creature');
        await page.selectOption('#monsterPageSize', 'all');
      },
      want: { count: '0 monsters', info: 'Showing all 0', isAll: true, buttonsShown: [false, false], empty: NO_MATCH },
    },
    {
      name: 'one record passing',
      act: () => page.fill('#monsterSearch', 'drakulv klok'),
      want: { count: '1 monster', info: 'Page 1 of 1', prevDisabled: true, nextDisabled: true, isAll: false, buttonsShown: [true, true] },
      check: (s) => assert.equal(s.rows.length, 1),
    },
    {
      name: 'the same name and realm keep the order of the data set',
      act: () => page.fill('#monsterSearch', 'Druid Seer'),
      want: { count: '3 monsters' },
      check: (s) => assert.deepEqual(s.rows.map((c) => c[3]), ['8', '15', '19-21']),
    },
  ];
  for (const { name, act, want, check } of cases) {
    await reset(page);
    await act();
    const s = await listState(page);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(s[k], v, `${name}: ${k}`);
    if (check) check(s);
  }

  // Spaces and capitals around a search change nothing.
  await reset(page);
  await page.fill('#monsterSearch', '   BEAR  ');
  const framed = await listState(page);
  await page.fill('#monsterSearch', 'bear');
  const plain = await listState(page);
  assert.deepEqual(framed, plain);
  assert.ok(plain.rows.length > 5 && plain.rows.every((c) => /bear/i.test(c.join(' '))));
});

test('paging: 50 rows, page 5, a filter change back to page 1, the clamp at the end, All', async () => {
  const page = await openList({ viewport: { width: 1600, height: 700 } });
  await page.selectOption('#monsterPageSize', '50');
  for (let i = 0; i < 4; i++) await page.click('#monsterNext');
  let s = await listState(page);
  assert.deepEqual([s.info, s.rows.length, s.prevDisabled, s.nextDisabled], ['Page 5 of 33', 50, false, false]);

  // Next moves the list back into view, smoothly.
  const before = await page.evaluate(() => {
    window.__scrolls = [];
    const original = Element.prototype.scrollIntoView;
    Element.prototype.scrollIntoView = function (options) {
      window.__scrolls.push([this.className, JSON.stringify(options)]);
      return original.call(this, options);
    };
    window.scrollTo({ top: document.body.scrollHeight, behavior: 'instant' });
    return window.scrollY;
  });
  await page.click('#monsterNext');
  await page.waitForFunction(() => Math.abs(document.querySelector('.monster-list-shell').getBoundingClientRect().top) < 120);
  assert.ok(before > 0 && (await page.evaluate(() => window.scrollY)) < before, `scrolled up from ${before}`);
  assert.deepEqual(await page.evaluate(() => window.__scrolls),
    [['tool-panel monster-list-shell', JSON.stringify({ behavior: 'smooth', block: 'start' })]]);
  assert.equal((await listState(page)).info, 'Page 6 of 33');
  await page.click('#monsterPrev');
  assert.equal((await listState(page)).info, 'Page 5 of 33');

  await page.selectOption('#monsterRealm', 'Midgard');
  s = await listState(page);
  assert.deepEqual([s.count, s.info, s.prevDisabled], ['510 monsters', 'Page 1 of 11', true]);
  await page.click('#monsterPrev', { force: true }); // disabled: nothing happens
  assert.equal((await listState(page)).info, 'Page 1 of 11');

  await page.click('#monsterClearFilters');
  await page.selectOption('#monsterPageSize', '250');
  for (let i = 0; i < 6; i++) await page.click('#monsterNext');
  s = await listState(page);
  assert.deepEqual([s.info, s.rows.length, s.nextDisabled, s.prevDisabled], ['Page 7 of 7', 137, true, false]);
  // Next on the last page stays there (as a script would call it past the disabled button).
  await page.evaluate(() => document.getElementById('monsterNext').dispatchEvent(new MouseEvent('click')));
  assert.equal((await listState(page)).info, 'Page 7 of 7');

  await page.selectOption('#monsterPageSize', 'all');
  s = await listState(page);
  assert.deepEqual([s.info, s.rows.length, s.isAll, s.buttonsShown, s.prevDisabled, s.nextDisabled],
    ['Showing all 1,637', 1637, true, [false, false], true, true]);
  await page.selectOption('#monsterPageSize', '100');
  s = await listState(page);
  assert.deepEqual([s.info, s.rows.length, s.isAll, s.buttonsShown], ['Page 1 of 17', 100, false, [true, true]]);
});

test('the rows follow every change: what they show is what the filters give, after any earlier state', async () => {
  const page = await openList();
  // The expected rows, worked out in the page from the raw data set.
  const expected = () => page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const q = $('monsterSearch').value.trim().toLowerCase();
    const zone = $('monsterZone').value;
    const passing = window.MONSTER_DATA
      .filter((m) => (!q || `${m.n} ${m.z} ${m.t} ${m.b} ${m.r}`.toLowerCase().includes(q)) && (!zone || m.z.split(', ').includes(zone)))
      .map((m, i) => ({ m, i }))
      .sort((a, b) => a.m.n.localeCompare(b.m.n) || a.m.r.localeCompare(b.m.r) || a.i - b.i)
      .map(({ m }) => [
        m.r, m.n, m.z, m.l, `${m.b}${m.t} (${m.t})`,
        ...['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en']
          .map((k) => `${m[k]} ${m[k] < 0 ? 'is-weak' : m[k] > 0 ? 'is-resist' : 'is-neutral'}`),
      ].join('|'));
    const size = $('monsterPageSize').value === 'all' ? passing.length : Number($('monsterPageSize').value);
    const pageNo = Number(/^Page (\d+)/.exec($('monsterPageInfo').textContent)?.[1] ?? 1);
    return passing.slice((pageNo - 1) * size, pageNo * size);
  });
  // Every cell of every row: texts, the body type's tooltip and the resistances' classes.
  const shown = () => page.evaluate(() => [...document.getElementById('monsterTableBody').rows].map((tr) =>
    [...tr.cells].map((td, i) => (i === 4 ? `${td.textContent} (${td.title})` : i > 4 ? `${td.textContent} ${td.classList[1]}` : td.textContent)).join('|')));
  const steps = [
    () => page.fill('#monsterSearch', 'e'),
    () => page.fill('#monsterSearch', ''),
    () => page.fill('#monsterSearch', 'ea'),
    () => page.fill('#monsterSearch', 'e'),
    () => page.click('#monsterNext'),
    () => page.fill('#monsterSearch', 'wolf'),
    () => page.selectOption('#monsterPageSize', 'all'),
    () => page.fill('#monsterSearch', 'o'),
    () => page.selectOption('#monsterZone', 'Cornwall'),
    () => page.fill('#monsterSearch', ''),
    () => page.selectOption('#monsterZone', ''),
    () => page.selectOption('#monsterPageSize', '50'),
    () => page.click('#monsterNext'),
    () => page.fill('#monsterSearch', 'no such creature'),
    () => page.fill('#monsterSearch', 'd'),
  ];
  for (const [i, step] of steps.entries()) {
    await step();
    const want = await expected();
    const got = await shown();
    if (want.length === 0) assert.deepEqual((await listState(page)).empty, NO_MATCH, `step ${i}`);
    else assert.deepEqual(got, want, `step ${i}`);
  }
});

test('Clear resets the search and the three choices but keeps the rows choice; a reload starts afresh', async () => {
  const page = await openList();
  await page.fill('#monsterSearch', 'wolf');
  await page.selectOption('#monsterRealm', 'Midgard');
  await page.selectOption('#monsterZone', 'Raumarik');
  await page.selectOption('#monsterBody', 'Furry Animal');
  await page.selectOption('#monsterPageSize', '50');
  const values = () => page.evaluate(() =>
    ['monsterSearch', 'monsterRealm', 'monsterZone', 'monsterBody', 'monsterPageSize'].map((id) => document.getElementById(id).value));
  assert.notEqual((await listState(page)).count, '1,637 monsters');
  await page.click('#monsterClearFilters');
  assert.deepEqual(await values(), ['', '', '', '', '50']);
  assert.deepEqual((await listState(page)).info, 'Page 1 of 33');

  await page.fill('#monsterSearch', 'wolf');
  await page.selectOption('#monsterRealm', 'Midgard');
  await page.reload();
  assert.deepEqual(await values(), ['', '', '', '', '100']);
  const s = await listState(page);
  assert.deepEqual([s.count, s.info], ['1,637 monsters', 'Page 1 of 17']);
});

test('a missing, empty or non-array data set leaves the list empty and quiet', async () => {
  const sets = [
    ['empty array', dataScript([])],
    ['missing', '"use strict";\n'],
    ['an object', 'window.MONSTER_DATA={"length":3,"0":{}};'],
    ['a text', 'window.MONSTER_DATA="Black Bear";'],
    ['null', 'window.MONSTER_DATA=null;'],
    ['only non-records', 'window.MONSTER_DATA=[null,3,"x",[]];'],
  ];
  for (const [name, script] of sets) {
    const page = await openList({ data: script });
    const s = await listState(page);
    assert.deepEqual([s.count, s.info, s.rows.length, s.prevDisabled, s.nextDisabled], ['0 monsters', 'Page 1 of 1', 0, true, true], name);
    const optionCounts = await page.evaluate(() =>
      ['monsterRealm', 'monsterZone', 'monsterBody'].map((id) => document.getElementById(id).options.length));
    assert.deepEqual(optionCounts, [1, 1, 1], name);
    await page.fill('#monsterSearch', 'x');
    assert.equal((await listState(page)).rows.length, 0, name);
    assert.deepEqual(page.pageErrors, [], name);
    assert.deepEqual(startupFailures(page), [], name);
  }
});

test('records with wrong types: every other record shown, non-numbers as 0, nothing thrown', async () => {
  const good = record('Albion', 'Grey Wolf', 'Camelot Hills', '8-12');
  const broken = [
    null,
    { r: 'Midgard', n: 4711, z: 'Gotar', l: 12, b: 'FA', t: 'Furry Animal', cr: 'text', sl: '15', th: null, he: -5 },
    good,
    17,
    { n: 'Lost Record' },
    'Black Bear',
  ];
  const page = await openList({ data: dataScript(broken) });
  assert.deepEqual(page.pageErrors, []);
  assert.deepEqual(startupFailures(page), []);
  const s = await listState(page);
  assert.equal(s.count, '3 monsters');
  const byName = Object.fromEntries(s.rows.map((c) => [c[1], c]));
  assert.deepEqual(Object.keys(byName).sort(), ['4711', 'Grey Wolf', 'Lost Record']);
  assert.deepEqual(byName['4711'].slice(0, 4), ['Midgard', '4711', 'Gotar', '12']);
  assert.deepEqual(byName['4711'].slice(5), ['0', '15', '0', '-5', '0', '0', '0', '0', '0']);
  assert.deepEqual(byName['Lost Record'], ['', 'Lost Record', '', '', '', '0', '0', '0', '0', '0', '0', '0', '0', '0']);
  const classes = await page.evaluate(() =>
    [...document.querySelectorAll('#monsterTableBody tr')].find((tr) => tr.cells[1].textContent === '4711')
      .querySelectorAll('.monster-resist-cell')[0].className);
  assert.equal(classes, 'monster-resist-cell is-neutral');
  assert.deepEqual(await page.evaluate(() => [...document.getElementById('monsterRealm').options].map((o) => o.value)),
    ['', 'Albion', 'Midgard']);
  await page.selectOption('#monsterRealm', 'Midgard');
  assert.equal((await listState(page)).count, '1 monster');
});

test('texts holding markup and quotes are shown as text, also when a row is refilled with them', async () => {
  const evil = record(
    `<img src=x onerror="window.__owned=1">`,
    `Tom's "Pet" & <b>Co</b>`,
    `<i>Den</i>, O'Neil's "Cave"`,
    `5<6`,
    `Cl"><script>window.__owned=2</script>`,
    `Cloth' onmouseover='window.__owned=3`,
  );
  // Sorted first, so the first row shows it until the search leaves only the other.
  const plain = record(evil.r, 'Aaron', evil.z, '1', 'FA', 'Furry Animal', [5, 0, -5, 0, 5, 0, -5, 0, 5]);
  const page = await openList({ data: dataScript([evil, plain]) });
  const firstRow = () => page.evaluate(() => {
    const tr = document.querySelector('#monsterTableBody tr');
    return {
      cells: [...tr.cells].slice(0, 5).map((td) => td.textContent),
      resists: [...tr.cells].slice(5).map((td) => `${td.textContent} ${td.className}`),
      title: tr.cells[4].getAttribute('title'),
      elements: tr.querySelectorAll('img, b, i, script').length,
      attributes: [...tr.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name)),
    };
  });
  assert.equal((await firstRow()).cells[1], 'Aaron');
  for (const term of ['tom', 'co</b>']) {
    await page.fill('#monsterSearch', '');
    await page.fill('#monsterSearch', term);
    const seen = await firstRow();
    // An injected inline handler would run on this event.
    await page.dispatchEvent('#monsterTableBody td.monster-body', 'mouseover');
    assert.deepEqual(seen.cells, [evil.r, evil.n, evil.z, evil.l, evil.b + evil.t], term);
    assert.deepEqual(seen.resists, [0, -10, -10, -15, 5, 0, -5, 0, 0].map((v) =>
      `${v} monster-resist-cell ${v < 0 ? 'is-weak' : v > 0 ? 'is-resist' : 'is-neutral'}`), term);
    assert.equal(seen.title, evil.t, term);
    assert.equal(seen.elements, 0, term);
    assert.deepEqual([...new Set(seen.attributes)].sort(), ['class', 'title'], term);
  }
  await page.fill('#monsterSearch', '');
  assert.deepEqual((await firstRow()).cells, [plain.r, 'Aaron', plain.z, '1', 'FAFurry Animal']);
  const choices = await page.evaluate(() => ['monsterZone', 'monsterRealm'].map((id) =>
    [...document.getElementById(id).options].map((o) => o.text)));
  assert.deepEqual(choices, [['All zones', '<i>Den</i>', "O'Neil's \"Cave\""], ['All realms', evil.r]]);
  assert.equal(await page.evaluate(() => window.__owned), undefined);
  await page.selectOption('#monsterZone', "O'Neil's \"Cave\"");
  assert.equal((await listState(page)).count, '2 monsters');
});

test('a zone choice never matches part of a name; sorting collates and keeps ties in data order', async () => {
  const records = [
    record('Hibernia', 'Wolf', 'Lough Derg', '5'),
    record('Albion', 'Wolf', 'Avalon Marshes', '3'),
    record('Albion', 'Wolf', 'Avalon Marsh, Cornwall', '1'),
    record('Albion', 'adder', 'Avalon Marsh', '2', 'Rp', 'Reptile (Scaled)'),
    record('Albion', 'Wolf', 'Cornwall, Avalon Marshes', '2'),
    record('Albion', 'Éclair Hound', 'Cornwall', '9'),
  ];
  const page = await openList({ data: dataScript(records) });
  const order = (s) => s.rows.map((c) => `${c[1]} ${c[0]} ${c[3]}`);
  assert.deepEqual(order(await listState(page)), [
    'adder Albion 2', 'Éclair Hound Albion 9', 'Wolf Albion 3', 'Wolf Albion 1', 'Wolf Albion 2', 'Wolf Hibernia 5',
  ]);
  await page.selectOption('#monsterZone', 'Avalon Marsh');
  assert.deepEqual(order(await listState(page)), ['adder Albion 2', 'Wolf Albion 1']);
  await page.selectOption('#monsterZone', 'Avalon Marshes');
  assert.deepEqual(order(await listState(page)), ['Wolf Albion 3', 'Wolf Albion 2']);
});

test('look: coloured cells, legend, subtitle words, sticky header, striped and highlighted rows', async () => {
  const page = await openList();
  await page.fill('#monsterSearch', 'black bear');
  await page.fill('#monsterSearch', '');
  const look = await page.evaluate(() => {
    const css = (el, ...props) => props.map((p) => getComputedStyle(el)[p]);
    const q = (sel) => document.querySelector(sel);
    const cell = (cls) => q(`#monsterTableBody .monster-resist-cell.${cls}`);
    const wrap = q('.monster-table-wrap');
    return {
      weak: css(cell('is-weak'), 'backgroundColor', 'color'),
      resist: css(cell('is-resist'), 'backgroundColor', 'color'),
      neutral: css(cell('is-neutral'), 'backgroundColor', 'color'),
      cell: css(cell('is-weak'), 'textAlign', 'fontWeight', 'fontVariantNumeric'),
      level: css(q('#monsterTableBody .monster-level'), 'textAlign')[0],
      // 0.85rem squares (sizes come back in 1/64 px steps).
      boxes: [...document.querySelectorAll('.monster-legend-box')].map((b) =>
        css(b, 'backgroundColor', 'width', 'height').map((v, i) => (i ? `${Math.round(parseFloat(v) * 10) / 10}px` : v))),
      words: [css(q('.monster-weak-text'), 'color', 'fontWeight'), css(q('.monster-resist-text'), 'color', 'fontWeight')],
      wrap: [...css(wrap, 'overflowX', 'overflowY', 'maxHeight', 'minHeight'), innerHeight - 12 * 16, wrap.scrollWidth > wrap.clientWidth],
      muted: css(q('#monsterTableBody .monster-body-name'), 'color')[0],
      text: css(q('.monster-table'), 'color')[0],
    };
  });
  assert.deepEqual(look.weak, ['rgba(22, 101, 52, 0.32)', 'rgb(187, 247, 208)']);
  assert.deepEqual(look.resist, ['rgba(127, 29, 29, 0.31)', 'rgb(254, 202, 202)']);
  // Alpha is kept in 1/255 steps: .015 reads back as 0.016.
  assert.deepEqual(look.neutral, ['rgba(255, 255, 255, 0.016)', 'rgb(118, 110, 103)']);
  assert.deepEqual(look.cell, ['center', '700', 'tabular-nums']);
  assert.equal(look.level, 'center');
  assert.deepEqual(look.boxes, [
    ['rgba(34, 197, 94, 0.24)', '13.6px', '13.6px'],
    ['rgba(239, 68, 68, 0.22)', '13.6px', '13.6px'],
    ['rgba(255, 255, 255, 0.035)', '13.6px', '13.6px'],
  ]);
  assert.deepEqual(look.words, [['rgb(134, 239, 172)', '700'], ['rgb(252, 165, 165)', '700']]);
  const [ox, oy, maxH, minH, expectMax, scrollsSideways] = look.wrap;
  assert.deepEqual([ox, oy, minH], ['auto', 'auto', '448px']);
  assert.equal(parseFloat(maxH), expectMax);
  assert.equal(scrollsSideways, false, 'every column fits the box');
  assert.equal(look.muted, 'rgb(137, 126, 115)');
  assert.equal(look.text, 'rgb(216, 208, 199)');

  // Header and rows share their columns: every header cell has the edges of the cells
  // under it (name and zones sharing what the fixed ones leave), and a row with no
  // match is one cell across the whole row.
  const edges = (row) => page.evaluate((sel) => [...document.querySelector(sel).cells]
    .map((c) => { const r = c.getBoundingClientRect(); return [Math.round(r.left), Math.round(r.right)]; }), row);
  const head = await edges('.monster-table thead tr');
  assert.equal(head.length, 14);
  assert.deepEqual(await edges('#monsterTableBody tr:nth-child(7)'), head);
  const widths = head.map(([l, r]) => r - l);
  // Realm 7.25rem, level 4.25rem, body 9.5rem and the resistances 3.4rem each (±1 px
  // of rounding) in a box this wide; name and zones share the rest, zones the more.
  const fixed = [widths[0], widths[3], widths[4], ...widths.slice(5)];
  const want = [116, 68, 152, ...Array(9).fill(54.4)];
  fixed.forEach((w, i) => assert.ok(Math.abs(w - want[i]) <= 1, `column ${i}: ${w} px, not ${want[i]}`));
  assert.ok(widths[2] > widths[1], `zones ${widths[2]} px, name ${widths[1]} px`);
  const inner = await page.$eval('.monster-table-wrap', (w) => w.clientWidth);
  assert.ok(Math.abs(head[13][1] - head[0][0] - inner) <= 1, `the columns fill the box: ${head[13][1] - head[0][0]} of ${inner} px`);
  await page.fill('#monsterSearch', 'no such monster');
  const [[left, right]] = await edges('#monsterTableBody tr');
  assert.deepEqual([left, right], [head[0][0], head[13][1]]);
  await page.fill('#monsterSearch', '');

  // The header stays on top of the box while the rows scroll under it.
  const stuck = await page.evaluate(async () => {
    const wrap = document.querySelector('.monster-table-wrap');
    const th = document.querySelector('.monster-table thead th');
    wrap.scrollTop = 900;
    await new Promise(requestAnimationFrame);
    return [wrap.scrollTop > 0, Math.round(th.getBoundingClientRect().top - wrap.getBoundingClientRect().top)];
  });
  assert.deepEqual(stuck, [true, 1]); // just under the box's 1 px border

  // Every second row lighter; the row under the pointer highlighted except its resistance cells.
  const grounds = (i) => page.evaluate((n) => {
    const tr = document.querySelectorAll('#monsterTableBody tr')[n];
    return [getComputedStyle(tr.cells[1]).backgroundColor, getComputedStyle(tr.cells[5]).backgroundColor];
  }, i);
  const [odd, even] = [await grounds(10), await grounds(11)];
  assert.notEqual(odd[0], even[0]);
  await page.locator('#monsterTableBody tr').nth(10).locator('td').nth(1).hover();
  await page.waitForTimeout(100);
  const hovered = await grounds(10);
  assert.notEqual(hovered[0], odd[0]);
  assert.notEqual(hovered[0], even[0]);
  assert.equal(hovered[1], odd[1]);
});

test('the filter row at its three widths', async () => {
  const layouts = [
    [{ width: 1920, height: 900 }, { columns: 6, searchSpan: 1, rows: 1 }],
    [{ width: 1200, height: 900 }, { columns: 3, searchSpan: 2, rows: 3 }],
    [{ width: 650, height: 900 }, { columns: 2, searchSpan: 2, rows: 4 }],
  ];
  for (const [viewport, want] of layouts) {
    const page = await openList({ viewport });
    const got = await page.evaluate(() => {
      const grid = document.querySelector('.monster-filters');
      const items = [...grid.children];
      const style = getComputedStyle(grid);
      const tracks = style.gridTemplateColumns.split(' ').map(parseFloat);
      const gap = parseFloat(style.columnGap);
      // How many column tracks the search field covers.
      const search = items[0].getBoundingClientRect();
      let searchSpan = 0;
      for (let k = 1, w = tracks[0]; k <= tracks.length; w += gap + tracks[k], k++) {
        if (Math.abs(w - search.width) < 1) searchSpan = k;
      }
      // The fields line up at their bottom edge.
      const rows = new Set(items.map((el) => Math.round(el.getBoundingClientRect().bottom))).size;
      const fits = items.every((el) => el.getBoundingClientRect().right <= grid.getBoundingClientRect().right + 0.5);
      return { columns: tracks.length, searchSpan, rows, fits, searchWidth: search.width, choiceWidth: items[1].getBoundingClientRect().width };
    });
    assert.deepEqual({ columns: got.columns, searchSpan: got.searchSpan, rows: got.rows }, want, `${viewport.width} px`);
    assert.ok(got.fits, `${viewport.width} px: nothing sticks out`);
    if (want.rows === 1) assert.ok(got.searchWidth >= 240 && got.choiceWidth >= 140, JSON.stringify(got));
  }
});

// Where the list's parts lie at this window size: whether it scrolls sideways, the
// resistance headings and the cards.
const fitState = (page) => page.evaluate(() => {
  const wrap = document.querySelector('.monster-table-wrap');
  const box = wrap.getBoundingClientRect();
  const rect = (el) => el.getBoundingClientRect();
  const rows = [...document.querySelectorAll('#monsterTableBody tr')].slice(0, 5);
  return {
    content: Math.round(rect(document.getElementById('view')).width),
    sideways: wrap.scrollWidth > wrap.clientWidth || document.documentElement.scrollWidth > window.innerWidth,
    headsInside: [...document.querySelectorAll('.monster-resist-head')].every((th) => rect(th).left >= box.left && rect(th).right <= box.right + 0.5),
    headShown: getComputedStyle(document.querySelector('.monster-table thead th')).display !== 'none',
    zonesWrap: getComputedStyle(document.querySelector('#monsterTableBody .monster-zones')).whiteSpace,
    // Card form: the nine resistance cells side by side on one line of the card, each
    // under its short name, and the card as wide as the list.
    cards: rows.map((tr) => {
      const cells = [...tr.querySelectorAll('.monster-resist-cell')];
      return {
        oneLine: new Set(cells.map((c) => Math.round(rect(c).top))).size === 1,
        inside: cells.every((c) => rect(c).left >= rect(tr).left && rect(c).right <= rect(tr).right),
        labels: cells.map((c) => getComputedStyle(c, '::before').content.replace(/"/g, '')),
        width: Math.round(rect(tr).width),
      };
    }),
    boxWidth: Math.round(box.width),
    sortButtons: [...document.querySelectorAll('.monster-table thead button')].filter((b) => b.getClientRects().length > 0).map((b) => b.textContent),
  };
});

test('fits its window: from a content width of 900 px every resistance column shows; below 720 px of list each monster is a card', async () => {
  const page = await openList({ viewport: { width: 1220, height: 800 } });
  for (const [width, height] of [[1220, 800], [1280, 850], [1366, 768], [1600, 1000], [1920, 1080], [900, 650]]) {
    await page.setViewportSize({ width, height });
    const s = await fitState(page);
    assert.ok(s.content >= 900, `${width} px: content ${s.content} px`);
    assert.equal(s.sideways, false, `${width} x ${height}: nothing scrolls sideways`);
    assert.ok(s.headsInside, `${width} x ${height}: all nine resistance headings inside the box`);
    assert.equal(s.zonesWrap, 'normal', 'the zones wrap');
    assert.ok(s.cards.every((c) => c.labels.every((l) => l === 'none')), 'table cells carry no card labels');
  }
  // The header stays visible while the rows scroll (at the desktop window's size).
  await page.setViewportSize({ width: 1280, height: 850 });
  const stuck = await page.evaluate(async () => {
    const wrap = document.querySelector('.monster-table-wrap');
    wrap.scrollTop = 2000;
    await new Promise(requestAnimationFrame);
    const th = document.querySelector('.monster-table thead th').getBoundingClientRect();
    const box = wrap.getBoundingClientRect();
    wrap.scrollTop = 0;
    return th.top >= box.top && th.bottom <= box.bottom;
  });
  assert.equal(stuck, true);

  for (const [width, height] of [[600, 800], [360, 740], [780, 700]]) {
    await page.setViewportSize({ width, height });
    const s = await fitState(page);
    assert.equal(s.sideways, false, `${width} px: nothing scrolls sideways`);
    for (const c of s.cards) {
      assert.deepEqual(c.labels, ['Cr', 'Sl', 'Th', 'He', 'Co', 'Ma', 'Bo', 'Sp', 'En'], `${width} px: labelled resistances`);
      assert.ok(c.oneLine && c.inside, `${width} px: the nine resistances in one row of the card`);
      assert.equal(c.width, s.boxWidth, `${width} px: a card as wide as the list`);
    }
    // The sorting headings stay, as a row of buttons above the cards.
    assert.deepEqual(s.sortButtons, ['Monster', 'Lvl', 'Cr', 'Sl', 'Th', 'He', 'Co', 'Ma', 'Bo', 'Sp', 'En']);
  }
});

test('a column heading sorts by its column, again the other way round, keeping the filters', async () => {
  const data = [
    record('Albion', 'Ogre', 'Camelot Hills', '64', 'Gi', 'Giant', [10, -5, 0, 0, 0, 0, 0, 0, 0]),
    record('Midgard', 'Bear', 'Gotar', 'Unknown', 'FA', 'Furry Animal', [-10, -5, 0, 0, 0, 0, 0, 0, 0]),
    record('Albion', 'Bear', 'Camelot Hills', '62-65', 'FA', 'Furry Animal', [0, -5, 0, 0, 0, 0, 0, 0, 0]),
    record('Albion', 'Wisp', 'Camelot Hills', '9', 'El', 'Elemental', [-10, 30, 0, 0, 0, 0, 0, 0, 0]),
    record('Albion', 'Adder', 'Camelot Hills', '62', 'Rp', 'Reptile', [0, -30, 0, 0, 0, 0, 0, 0, 0]),
    record('Albion', 'Grunge', 'Camelot Hills', '', 'Ma', 'Magical', [5, 0, 0, 0, 0, 0, 0, 0, 0]),
    record('Albion', 'Knight', 'Camelot Hills', '100', 'Pl', 'Plate', [5, 0, 0, 0, 0, 0, 0, 0, 0]),
  ];
  const page = await openList({ data: dataScript(data) });
  const shownAs = async () => {
    const s = await listState(page);
    return s.rows.map((cells) => `${cells[1]}/${cells[0]}`);
  };
  const sortMarks = () => page.$$eval('.monster-table thead th[aria-sort]', (ths) => ths.map((th) => `${th.querySelector('button').title || th.textContent} ${th.getAttribute('aria-sort')}`));
  const heading = (title) => page.locator(`.monster-table thead button[title="${title}"], .monster-table thead button:text-is("${title}")`);

  assert.deepEqual(await sortMarks(), ['Monster ascending']);
  await heading('Level').click();
  // By number (100 after 64, 62 before 62-65), levels without a number last.
  assert.deepEqual(await shownAs(), ['Wisp/Albion', 'Adder/Albion', 'Bear/Albion', 'Ogre/Albion', 'Knight/Albion', 'Bear/Midgard', 'Grunge/Albion']);
  assert.deepEqual(await sortMarks(), ['Level ascending']);
  await heading('Level').click();
  assert.deepEqual(await shownAs(), ['Knight/Albion', 'Ogre/Albion', 'Bear/Albion', 'Adder/Albion', 'Wisp/Albion', 'Bear/Midgard', 'Grunge/Albion']);
  assert.deepEqual(await sortMarks(), ['Level descending']);

  // With a search and a realm chosen, a resistance heading keeps both: equal values
  // stay in name order.
  await page.fill('#monsterSearch', 'camelot');
  await page.selectOption('#monsterRealm', 'Albion');
  await heading('Crush').click();
  assert.deepEqual(await shownAs(), ['Wisp/Albion', 'Adder/Albion', 'Bear/Albion', 'Grunge/Albion', 'Knight/Albion', 'Ogre/Albion']);
  assert.deepEqual([await page.inputValue('#monsterSearch'), await page.inputValue('#monsterRealm')], ['camelot', 'Albion']);
  await heading('Crush').click();
  assert.deepEqual(await shownAs(), ['Ogre/Albion', 'Grunge/Albion', 'Knight/Albion', 'Adder/Albion', 'Bear/Albion', 'Wisp/Albion']);

  // The headings are buttons: reached and pressed from the keyboard.
  await page.focus('.monster-table thead button[title="Slash"]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await shownAs(), ['Adder/Albion', 'Bear/Albion', 'Ogre/Albion', 'Grunge/Albion', 'Knight/Albion', 'Wisp/Albion']);
  assert.deepEqual(await sortMarks(), ['Slash ascending']);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Space');
  assert.deepEqual(await sortMarks(), ['Crush ascending']);

  // Back to the order by name; Clear leaves the order alone.
  await heading('Monster').click();
  await page.click('#monsterClearFilters');
  assert.deepEqual(await shownAs(), ['Adder/Albion', 'Bear/Albion', 'Bear/Midgard', 'Grunge/Albion', 'Knight/Albion', 'Ogre/Albion', 'Wisp/Albion']);
  await heading('Monster').click();
  assert.deepEqual(await shownAs(), ['Wisp/Albion', 'Ogre/Albion', 'Knight/Albion', 'Grunge/Albion', 'Bear/Albion', 'Bear/Midgard', 'Adder/Albion']);
  assert.deepEqual(await sortMarks(), ['Monster descending']);
  assert.deepEqual(page.pageErrors, []);
});
