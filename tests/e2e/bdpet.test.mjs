// The Bonedancer pet planner in the real page: choices and their locks, the card
// grids, the summary, what it stores and how it comes back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();
const GRIDS = { bone: 'bdPetsBone', dark: 'bdPetsDark', supp: 'bdPetsSupp' };
const SELECTS = { bone: 'bdSpecBone', dark: 'bdSpecDark', supp: 'bdSpecSupp' };
const OK = 'All rules OK.';
const TOO_HIGH = '• Cumulated subpet levels exceed 75.';

// Opens the planner (or the page of `route`), with local storage already holding
// `entries` (raw texts) when given.
async function openPlanner(entries = null, viewport = { width: 1440, height: 1000 }, route = 'bdpet') {
  const { context } = await env.newContext({ viewport });
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', (err) => page.pageErrors.push(err));
  if (entries) {
    await page.goto(`${env.server.url}runtime-settings.js`);
    await page.evaluate((e) => {
      for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
    }, entries);
  }
  await page.goto(`${env.server.url}index.html#${route}`);
  if (route === 'bdpet') await page.waitForSelector('#bdPetsBone .bdpet-petcard');
  else await page.waitForFunction((id) => document.getElementById(id)?.classList.contains('active'), route);
  return page;
}

// Everything the planner shows and stores, read in one go.
const plan = (page) => page.evaluate(({ grids, selects }) => {
  const text = (el) => (el ? el.textContent : null);
  const list = (id) => {
    const s = document.getElementById(id);
    return {
      value: s.value,
      options: [...s.options].map((o) => ({ value: o.value, text: o.textContent, disabled: o.disabled, title: o.title })),
    };
  };
  const cards = (id) => [...document.getElementById(id).querySelectorAll('.bdpet-petcard')].map((c) => ({
    req: c.dataset.req,
    name: text(c.querySelector('.bdpet-petcard-name')),
    type: text(c.querySelector('.bdpet-petcard-type')),
    disabled: c.classList.contains('bdpet-disabled'),
    ariaDisabled: c.getAttribute('aria-disabled'),
    selected: c.classList.contains('bdpet-selected'),
    count: text(c.querySelector('.bdpet-count')),
    minus: !c.querySelector('.bdpet-btn-minus').disabled,
    plus: !c.querySelector('.bdpet-btn-plus').disabled,
  }));
  const summary = document.getElementById('bdSummary');
  const bd = Object.fromEntries(Object.entries({ ...localStorage }).filter(([k]) => k.startsWith('bd_')));
  return {
    level: list('bdPlayerLevel'),
    lines: Object.fromEntries(Object.entries(selects).map(([k, id]) => [k, list(id)])),
    cards: Object.fromEntries(Object.entries(grids).map(([k, id]) => [k, cards(id)])),
    points: text(document.getElementById('bdSpecPointsInfo')),
    used: text(document.querySelector('#bdSpecPointsInfo .resultLeft')),
    items: [...summary.querySelectorAll('.bdpet-summary-grid > *')].map((i) => i.innerText.replace(/\s+/g, ' ').trim()),
    summaryLines: [...summary.querySelectorAll('.bdpet-line')].map((l) => l.innerText.replace(/\s+/g, ' ').trim()),
    ok: text(summary.querySelector('.bdpet-ok')),
    warn: summary.querySelector('.bdpet-warn')
      ? [...summary.querySelectorAll('.bdpet-warn > div')].map((d) => d.textContent) : null,
    stored: bd,
  };
}, { grids: GRIDS, selects: SELECTS });

const choose = (page, line, value) => page.selectOption(`#${SELECTS[line]}`, String(value));
const setLevel = (page, value) => page.selectOption('#bdPlayerLevel', String(value));
const plus = (page, line, req) => page.click(`#${GRIDS[line]} .bdpet-petcard[data-req="${req}"] .bdpet-btn-plus`);
const minus = (page, line, req) => page.click(`#${GRIDS[line]} .bdpet-petcard[data-req="${req}"] .bdpet-btn-minus`);
const enabledValues = (list) => list.options.filter((o) => !o.disabled).map((o) => Number(o.value));
const upTo = (n) => Array.from({ length: n }, (_, i) => i + 1);

test('a first start: the section, level 50, all lines at 1, nothing chosen, five entries stored', async () => {
  const page = await openPlanner();
  const texts = await page.evaluate(() => {
    const s = document.getElementById('bdpet');
    const all = (sel) => [...s.querySelectorAll(sel)].map((e) => e.textContent.trim());
    return {
      kickers: all('.tool-kicker'),
      titles: all('.tool-title'),
      labels: all('.field > span'),
      columns: all('.bdpet-coltitle'),
      note: s.querySelector('.bdpet-note').textContent,
      controls: [...s.querySelectorAll('.bdpet-card-controls')].map((c) => c.getAttribute('aria-label')),
      buttons: [...s.querySelectorAll('.bdpet-btn')].slice(0, 2).map((b) => [b.className, b.getAttribute('aria-label'), b.textContent]),
    };
  });
  assert.deepEqual(texts.kickers, ['Necromancy', 'Overview', 'Selection']);
  assert.deepEqual(texts.titles, ['BD Pet Calculator', 'Summary', 'Available pets']);
  assert.deepEqual(texts.labels, ['Player level', 'Bone Army', 'Darkness', 'Suppression']);
  assert.deepEqual(texts.columns, ['Bone Army', 'Darkness', 'Suppression']);
  assert.equal(texts.note, 'Subpets unlock at player level 15. Max subpets: 1 (15–29), 2 (30–44), 3 (45–50). Total cumulated subpet levels ≤ 75.');
  assert.equal(texts.controls.length, 36);
  assert.ok(texts.controls.every((l) => l === 'adjust selection'));
  assert.deepEqual(texts.buttons, [['bdpet-btn bdpet-btn-minus', 'decrease', '−'], ['bdpet-btn bdpet-btn-plus', 'increase', '+']]);

  const p = await plan(page);
  assert.equal(p.level.options.length, 60);
  assert.deepEqual(p.level.options.slice(38, 43).map((o) => [o.value, o.text]),
    [['39', '39'], ['40', '40'], ['40.5', '40.5'], ['41', '41'], ['41.5', '41.5']]);
  assert.equal(p.level.options.at(-1).value, '50');
  assert.equal(p.level.value, '50');
  for (const line of Object.keys(SELECTS)) {
    assert.equal(p.lines[line].value, '1');
    assert.deepEqual(enabledValues(p.lines[line]), upTo(50));
  }
  assert.equal(p.points, 'Spec points used: 0 / 1494');
  assert.equal(p.used, '0');
  assert.deepEqual(p.items, ['Commander: Bone Master (unlocks @ lvl 45)', 'Max subpets: 3', 'Selected subpets: 0', 'Cumulated subpet lvls: 0 / 75']);
  assert.deepEqual(p.summaryLines, ['Bone Army: No subpet', 'Darkness: No subpet', 'Suppression: No subpet']);
  assert.equal(p.ok, OK);
  assert.equal(p.warn, null);
  assert.deepEqual(p.cards.dark.map((c) => c.name).slice(0, 3), ['Bonemage', 'Bonebreaker', 'Bonecaster']);
  assert.deepEqual(p.cards.supp.map((c) => c.type).slice(0, 2), ['DS/Haste/Melee', 'Heal']);
  // Lines at 1 open no pet yet.
  assert.ok(Object.values(p.cards).flat().every((c) => c.disabled && c.ariaDisabled === 'true' && !c.plus && !c.minus));
  assert.deepEqual(p.stored, {
    bd_lvl: '"50"', bd_bone: '1', bd_dark: '1', bd_supp: '1', bd_selected: '{"bone":{},"dark":{},"supp":{}}',
  });
  assert.deepEqual(page.pageErrors, []);
});

test('the points lock what they cannot pay for, and a line asking for more settles lower', async () => {
  const page = await openPlanner();
  await choose(page, 'bone', 50);
  let p = await plan(page);
  assert.equal(p.points, 'Spec points used: 1274 / 1494');
  assert.deepEqual(enabledValues(p.lines.dark), upTo(20));
  assert.deepEqual(p.lines.dark.options[20], {
    value: '21', text: '🔒 21 (unavailable)', disabled: true, title: '21 is unavailable at the current level/spec points',
  });
  assert.equal(p.lines.dark.options[19].text, '20');
  assert.equal(p.lines.dark.options[19].title, '');

  await choose(page, 'dark', 20);
  p = await plan(page);
  assert.equal(p.points, 'Spec points used: 1483 / 1494');
  assert.deepEqual(enabledValues(p.lines.supp), upTo(4)); // 11 points left: level 4 costs 9
  assert.deepEqual(enabledValues(p.lines.bone), upTo(50));
  assert.deepEqual(enabledValues(p.lines.dark), upTo(20));

  // Darkness at 30 leaves 1030 points: Bone Army stops at 44 (989), not 45 (1034).
  const other = await openPlanner();
  await choose(other, 'dark', 30);
  await choose(other, 'bone', 44);
  p = await plan(other);
  assert.deepEqual(enabledValues(p.lines.bone), upTo(44));
  assert.equal(p.lines.bone.options[44].text, '🔒 45 (unavailable)');
  // A value that the points no longer cover (edited storage) falls to the highest open one.
  const edited = await openPlanner({ bd_lvl: '"50"', bd_bone: '50', bd_dark: '30', bd_supp: '1' });
  p = await plan(edited);
  assert.equal(p.lines.bone.value, '44');
  assert.equal(p.lines.dark.value, '30');
  assert.equal(p.points, 'Spec points used: 1453 / 1494');
  assert.equal(p.stored.bd_bone, '44');
});

test('levels 14 and 40.5: commander, maximum, line range and points', async () => {
  const page = await openPlanner();
  await setLevel(page, 14);
  let p = await plan(page);
  assert.deepEqual(p.items, ['Commander: Bone Boss (unlocks @ lvl 1)', 'Max subpets: 0', 'Selected subpets: 0', 'Cumulated subpet lvls: 0 / 75']);
  assert.equal(p.lines.bone.options.length, 14);
  assert.equal(p.points, 'Spec points used: 0 / 104');
  // Even with Bone Army at 14 nothing opens below player level 15.
  await choose(page, 'bone', 14);
  p = await plan(page);
  assert.equal(p.points, 'Spec points used: 104 / 104');
  assert.deepEqual(enabledValues(p.lines.dark), [1]);
  assert.ok(Object.values(p.cards).flat().every((c) => c.disabled && c.ariaDisabled === 'true' && !c.plus && !c.minus));

  await setLevel(page, '40.5');
  p = await plan(page);
  assert.equal(p.level.value, '40.5');
  assert.deepEqual(p.lines.supp.options.map((o) => Number(o.value)), upTo(40));
  assert.equal(p.points, 'Spec points used: 0 / 839');
  assert.deepEqual(p.items.slice(0, 2), ['Commander: Bone Commander (unlocks @ lvl 30)', 'Max subpets: 2']);
  assert.equal(p.stored.bd_lvl, '"40.5"');
});

test('level 20 with Bone Army 18 and one Bone Dart fills the only place', async () => {
  const page = await openPlanner();
  await setLevel(page, 20);
  await choose(page, 'bone', 18);
  let p = await plan(page);
  assert.deepEqual(p.cards.bone.slice(0, 3).map((c) => [c.req, c.disabled, c.plus, c.minus]),
    [['15', false, true, false], ['18', false, true, false], ['21', true, false, false]]);
  assert.equal(p.cards.bone[2].ariaDisabled, 'true');
  assert.equal(p.cards.bone[0].ariaDisabled, null);

  await plus(page, 'bone', 15);
  p = await plan(page);
  assert.equal(p.points, 'Spec points used: 170 / 209');
  assert.equal(p.summaryLines[0], 'Bone Army: Bone Dart (Archer) × 1 — effective lvl 15');
  assert.deepEqual(p.items, ['Commander: Bone Chieftain (unlocks @ lvl 15)', 'Max subpets: 1', 'Selected subpets: 1', 'Cumulated subpet lvls: 15 / 75']);
  assert.equal(p.ok, OK);
  const dart = p.cards.bone[0];
  assert.deepEqual([dart.selected, dart.count, dart.minus], [true, '1', true]);
  assert.ok(Object.values(p.cards).flat().every((c) => !c.plus), 'the maximum of 1 is reached');
  assert.equal(p.stored.bd_selected, '{"bone":{"15":1},"dark":{},"supp":{}}');

  await minus(page, 'bone', 15);
  p = await plan(page);
  assert.equal(p.summaryLines[0], 'Bone Army: No subpet');
  assert.deepEqual([p.cards.bone[0].selected, p.cards.bone[0].count, p.cards.bone[0].plus], [false, null, true]);
  assert.equal(p.stored.bd_selected, '{"bone":{},"dark":{},"supp":{}}');
});

test('a button that Enter disables leaves the focus on its card, never on the other button', async () => {
  const page = await openPlanner();
  await setLevel(page, 20);
  await choose(page, 'bone', 18);
  const focused = () => page.evaluate(() => {
    const a = document.activeElement;
    return [a.closest('.bdpet-petcard')?.dataset.req ?? null, a.classList.contains('bdpet-btn') ? a.getAttribute('aria-label') : a.className.split(' ')[0]];
  });
  // "+" reaches the maximum of one pet: the "+" goes off, the "−" comes on.
  await page.focus('#bdPetsBone .bdpet-petcard[data-req="15"] .bdpet-btn-plus');
  await page.keyboard.press('Enter');
  assert.equal((await plan(page)).cards.bone[0].count, '1');
  assert.deepEqual(await focused(), ['15', 'bdpet-petcard']);
  await page.keyboard.press('Enter');
  assert.equal((await plan(page)).cards.bone[0].count, '1', 'a second Enter takes nothing away');
  // And back: "−" takes the last one, the "+" comes on again.
  await page.focus('#bdPetsBone .bdpet-petcard[data-req="15"] .bdpet-btn-minus');
  await page.keyboard.press('Enter');
  assert.equal((await plan(page)).cards.bone[0].count, null);
  assert.deepEqual(await focused(), ['15', 'bdpet-petcard']);
  await page.keyboard.press('Enter');
  assert.equal((await plan(page)).cards.bone[0].count, null, 'a second Enter adds nothing');
  // From the card, Tab goes on to its buttons.
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(), ['15', 'increase']);
  assert.deepEqual(page.pageErrors, []);
});

test('three Bone Deadeyes at level 50 make 111 levels: warned, yet allowed', async () => {
  const page = await openPlanner();
  await choose(page, 'bone', 48);
  // The keyboard keeps its place on the card's button while the card is redrawn.
  await page.focus('#bdPetsBone .bdpet-petcard[data-req="45"] .bdpet-btn-plus');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await plus(page, 'bone', 45);
  const p = await plan(page);
  assert.equal(p.cards.bone[10].count, '3');
  assert.deepEqual(p.items.slice(2), ['Selected subpets: 3', 'Cumulated subpet lvls: 111 / 75']);
  assert.equal(p.summaryLines[0], 'Bone Army: Bone Deadeye (Archer) × 3 — effective lvl 37');
  assert.deepEqual(p.warn, [TOO_HIGH]);
  assert.equal(p.ok, null);
  assert.equal(p.stored.bd_selected, '{"bone":{"45":3},"dark":{},"supp":{}}');
  assert.ok(Object.values(p.cards).flat().every((c) => !c.plus));
});

test('lowering a line drops its locked pets; a level change clears the whole plan', async () => {
  const page = await openPlanner();
  await choose(page, 'bone', 30);
  await choose(page, 'dark', 15);
  await plus(page, 'bone', 18);
  await plus(page, 'bone', 30);
  await plus(page, 'dark', 15);
  await choose(page, 'bone', 20);
  let p = await plan(page);
  assert.equal(p.summaryLines[0], 'Bone Army: Bonesmasher (Melee) × 1 — effective lvl 18');
  assert.equal(p.summaryLines[1], 'Darkness: Bonemage (DD) × 1 — effective lvl 15');
  assert.equal(p.stored.bd_selected, '{"bone":{"18":1},"dark":{"15":1},"supp":{}}');
  // Raising it again does not bring the dropped pet back.
  await choose(page, 'bone', 30);
  p = await plan(page);
  assert.equal(p.cards.bone[5].selected, false);

  // Level 49 would still allow both pets, yet the plan starts over.
  await setLevel(page, 49);
  p = await plan(page);
  for (const line of Object.keys(SELECTS)) assert.equal(p.lines[line].value, '1');
  assert.deepEqual(p.summaryLines, ['Bone Army: No subpet', 'Darkness: No subpet', 'Suppression: No subpet']);
  assert.deepEqual(p.stored, {
    bd_lvl: '"49"', bd_bone: '1', bd_dark: '1', bd_supp: '1', bd_selected: '{"bone":{},"dark":{},"supp":{}}',
  });
});

test('an over-full stored selection gives up Suppression first, then Darkness, highest unlock first', async () => {
  const page = await openPlanner({
    bd_lvl: '"50"', bd_bone: '30', bd_dark: '30', bd_supp: '30',
    bd_selected: JSON.stringify({ bone: { 15: 1, 30: 1 }, dark: { 18: 1, 27: 1 }, supp: { 15: 1, 24: 2 } }),
  });
  let p = await plan(page);
  assert.equal(p.stored.bd_selected, '{"bone":{"15":1,"30":1},"dark":{"18":1},"supp":{}}');
  assert.deepEqual(p.summaryLines, [
    'Bone Army: Bone Dart (Archer) × 1 — effective lvl 15 Bonecracker (Melee) × 1 — effective lvl 27',
    'Darkness: Bonebreaker (Disease) × 1 — effective lvl 18',
    'Suppression: No subpet',
  ]);
  assert.equal(p.points, 'Spec points used: 1392 / 1494');

  // At level 30 two places: Bone Army keeps the lower one of its two.
  const lower = await openPlanner({
    bd_lvl: '"30"', bd_bone: '21', bd_dark: '1', bd_supp: '1',
    bd_selected: JSON.stringify({ bone: { 15: 2, 18: 1, 21: 1 } }),
  });
  p = await plan(lower);
  assert.equal(p.stored.bd_selected, '{"bone":{"15":2},"dark":{},"supp":{}}');
});

test('opened on another page first: the entries are stored at start, the planner is whole in the task that shows it', async () => {
  const entries = {
    bd_lvl: '"50"', bd_bone: '30', bd_dark: '30', bd_supp: '30',
    bd_selected: JSON.stringify({ bone: { 15: 1, 30: 1 }, dark: { 18: 1, 27: 1 }, supp: { 15: 1, 24: 2 } }),
  };
  const direct = await plan(await openPlanner(entries));

  const page = await openPlanner(entries, undefined, 'home');
  const stored = await page.evaluate(() => localStorage.getItem('bd_selected'));
  assert.equal(stored, direct.stored.bd_selected, 'the selection is settled and stored at start');
  // Read in a hashchange listener of the test's, which runs right after the router's
  // own, before the page can paint.
  const seen = await page.evaluate(({ grids, selects }) => new Promise((resolve) => {
    window.addEventListener('hashchange', () => {
      const $ = (id) => document.getElementById(id);
      resolve({
        lines: Object.fromEntries(Object.entries(selects).map(([k, id]) => [k, [$(id).value, $(id).options.length]])),
        cards: Object.fromEntries(Object.entries(grids).map(([k, id]) => [k, $(id).querySelectorAll('.bdpet-petcard').length])),
        points: $('bdSpecPointsInfo').textContent,
        summaryLines: [...$('bdSummary').querySelectorAll('.bdpet-line')].map((l) => l.innerText.replace(/\s+/g, ' ').trim()),
      });
    }, { once: true });
    location.hash = 'bdpet';
  }), { grids: GRIDS, selects: SELECTS });
  assert.deepEqual(seen, {
    lines: Object.fromEntries(Object.entries(direct.lines).map(([k, l]) => [k, [l.value, l.options.length]])),
    cards: Object.fromEntries(Object.entries(direct.cards).map(([k, c]) => [k, c.length])),
    points: direct.points,
    summaryLines: direct.summaryLines,
  });
  assert.ok(seen.cards.bone > 0);
  await minus(page, 'bone', 15);
  assert.equal((await plan(page)).stored.bd_selected, '{"bone":{"30":1},"dark":{"18":1},"supp":{}}');
  assert.deepEqual(page.pageErrors, []);
});

test('a reload restores the level, the lines and the selection as last used', async () => {
  const page = await openPlanner();
  await setLevel(page, '44.5');
  await choose(page, 'supp', 39);
  await choose(page, 'dark', 21);
  await plus(page, 'supp', 39);
  await plus(page, 'dark', 21);
  const before = await plan(page);
  assert.equal(before.summaryLines[2], 'Suppression: Bone Watchman (DS/Haste/Melee) × 1 — effective lvl 33');
  assert.equal(before.items[3], 'Cumulated subpet lvls: 53 / 75');
  await page.reload();
  await page.waitForSelector('#bdPetsBone .bdpet-petcard');
  const after = await plan(page);
  assert.deepEqual(after, before);
  assert.equal(after.level.value, '44.5');
  assert.deepEqual([after.lines.bone.value, after.lines.dark.value, after.lines.supp.value], ['1', '21', '39']);
  assert.deepEqual(page.pageErrors, []);
});

test('unreadable or odd stored entries never stop the page', async () => {
  const cases = [
    // raw stored texts → level, the three lines, the stored selection afterwards
    [{ bd_lvl: '40.5x', bd_bone: '{', bd_dark: 'twenty', bd_supp: '', bd_selected: 'not json' },
      '50', ['1', '1', '1'], '{"bone":{},"dark":{},"supp":{}}'],
    [{ bd_lvl: '"51"', bd_bone: '"abc"', bd_dark: 'null', bd_supp: '[3]', bd_selected: '[1,2]' },
      '1', ['1', '1', '1'], '{"bone":{},"dark":{},"supp":{}}'],
    [{ bd_lvl: '45', bd_bone: '99', bd_dark: '"15"', bd_supp: '2.9', bd_selected: '{"bone":"x","dark":{"15":"2","18":-4},"supp":{"15":1e999}}' },
      '45', ['44', '15', '2'], '{"bone":{},"dark":{"15":2},"supp":{}}'],
    [{ bd_lvl: '{"level":40}', bd_bone: '-7', bd_dark: '15', bd_supp: 'true', bd_selected: '{"dark":{"15":2.9,"16":1,"__proto__":{"15":1}}}' },
      '1', ['1', '1', '1'], '{"bone":{},"dark":{},"supp":{}}'],
    [{ bd_lvl: '"30"', bd_dark: '15', bd_selected: '{"dark":{"15":2.9,"16":1}}' },
      '30', ['1', '15', '1'], '{"bone":{},"dark":{"15":2},"supp":{}}'],
  ];
  for (const [entries, level, lines, selected] of cases) {
    const page = await openPlanner(entries);
    const p = await plan(page);
    const what = JSON.stringify(entries);
    assert.deepEqual(page.pageErrors, [], what);
    assert.equal(p.level.value, level, what);
    assert.deepEqual([p.lines.bone.value, p.lines.dark.value, p.lines.supp.value], lines, what);
    assert.equal(p.stored.bd_selected, selected, what);
    assert.equal(p.stored.bd_lvl, JSON.stringify(level), what);
    assert.ok(p.ok === OK || p.warn, what);
    await page.context().close();
  }
});

test('the look: dimmed locks, the chosen card in light blue, red and green verdicts, columns by width', async () => {
  const page = await openPlanner(null, { width: 1440, height: 1000 });
  await choose(page, 'bone', 48);
  for (let i = 0; i < 3; i++) await plus(page, 'bone', 45);
  const look = await page.evaluate(() => {
    const css = (el) => getComputedStyle(el);
    const card = (req) => document.querySelector(`#bdPetsBone .bdpet-petcard[data-req="${req}"]`);
    const warn = css(document.querySelector('.bdpet-warn'));
    const settings = document.querySelector('.bdpet-settings').getBoundingClientRect();
    const summary = document.querySelector('.bdpet-summary-card').getBoundingClientRect();
    return {
      lockedCard: css(document.querySelector('#bdPetsDark .bdpet-petcard')).opacity,
      openCard: css(card(15)).opacity,
      offButton: css(card(15).querySelector('.bdpet-btn-plus')).opacity,
      onButton: css(card(45).querySelector('.bdpet-btn-minus')).opacity,
      chosenBorder: css(card(45)).borderTopColor,
      plainBorder: css(card(15)).borderTopColor,
      warn: [warn.borderTopColor, warn.backgroundColor, warn.color],
      settingsWidth: settings.width,
      besideSummary: settings.right <= summary.left && Math.abs(settings.top - summary.top) < 2,
    };
  });
  assert.equal(look.lockedCard, '0.45');
  assert.equal(look.openCard, '1');
  assert.equal(look.offButton, '0.35');
  assert.equal(look.onButton, '1');
  const [r, g, b] = look.chosenBorder.match(/\d+/g).map(Number);
  assert.ok(b > 200 && g > 180 && r < 160, `light blue border, got ${look.chosenBorder}`);
  assert.notEqual(look.plainBorder, look.chosenBorder);
  assert.deepEqual(look.warn, ['rgba(251, 113, 133, 0.25)', 'rgba(127, 29, 29, 0.18)', 'rgb(254, 205, 211)']);
  assert.equal(look.settingsWidth, 360);
  assert.ok(look.besideSummary, 'settings beside the summary on a wide window');

  await minus(page, 'bone', 45);
  const ok = await page.$eval('.bdpet-ok', (el) => {
    const s = getComputedStyle(el);
    return [s.borderTopColor, s.backgroundColor, s.color];
  });
  assert.deepEqual(ok, ['rgba(74, 222, 128, 0.18)', 'rgba(21, 128, 61, 0.16)', 'rgb(187, 247, 208)']);

  const tops = async (width) => {
    await page.setViewportSize({ width, height: 900 });
    return page.evaluate(() => ['bdPetsBone', 'bdPetsDark', 'bdPetsSupp']
      .map((id) => Math.round(document.getElementById(id).getBoundingClientRect().top)));
  };
  const wide = await tops(900);
  assert.ok(wide[0] === wide[1] && wide[1] === wide[2], `side by side at 900 px: ${wide}`);
  const narrow = await tops(700);
  assert.ok(narrow[0] < narrow[1] && narrow[1] < narrow[2], `stacked at 700 px: ${narrow}`);
});
