// What the calculators keep in local storage, and how they come back: after a reload,
// in a second (widget) page of the same storage, and past corrupt entries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();

const INPUT_KEYS = {
  ss: 'spellSpeed', sdex: 'totalDexterityCastspeed', smota: 'motaValue',
  mhs: 'mhSpeed', ohs: 'ohSpeed', wqui: 'totalQuicknessSpeed', whaste: 'hasteBuffValue',
  wcele: 'celerityBuffValue', wmoa: 'moaValue',
  edex: 'totalDexterityEvade', equi: 'totalQuicknessEvade', eev: 'evadeLevel', edodger: 'dodgerValue',
  cddwSpecPts: 'cddwSkillpoints', cddwDr: 'cddwDualistReflexes',
  bspd: 'bowSpeed', bspc: 'bowspecTrained', bqui: 'totalQuicknessBowpeed', moar: 'moarValue',
};
const SNAPSHOT_KEYS = {
  sres: 'castspeedSpellResult', sdlv: 'castspeedDelveResult', wres: 'weaponspeedCalcResult',
  eres: 'evadeCalcResult', ores: 'offhandCalcResult',
  nspd: 'normalShotResult', cspd: 'critShotResult', rspd: 'rapidFireResult',
};

// Opens the tool page with local storage already holding `entries` (raw texts).
async function openSeeded(entries, route = 'castspeed') {
  const { context } = await env.newContext();
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', (err) => page.pageErrors.push(err));
  await page.goto(`${env.server.url}runtime-settings.js`);
  await page.evaluate((e) => {
    for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
  }, entries);
  await page.goto(`${env.server.url}index.html#${route}`);
  return { context, page };
}

const fieldValues = (page) => page.evaluate((keys) => Object.fromEntries(
  Object.values(keys).map((id) => [id, document.getElementById(id).value])), INPUT_KEYS);
const resultLines = (page) => page.evaluate((keys) => Object.fromEntries(
  Object.values(keys).map((id) => [id, document.getElementById(id).innerHTML])), SNAPSHOT_KEYS);

test('a first start writes every entry as JSON text of the field or line', async () => {
  const { page } = await env.page('index.html#home');
  const stored = await page.evaluate(() => ({ ...localStorage }));
  const fields = await fieldValues(page);
  const lines = await resultLines(page);
  for (const [key, id] of Object.entries(INPUT_KEYS)) assert.equal(stored[key], JSON.stringify(fields[id]), key);
  for (const [key, id] of Object.entries(SNAPSHOT_KEYS)) assert.equal(stored[key], JSON.stringify(lines[id]), key);
  assert.equal(stored.ss, '"2.0"');
  assert.equal(stored.mhs, '"3.7"');
  assert.equal(stored.bspc, '"25"');
  assert.equal(stored.sres, '"<span class=\\"resultLeft\\">1.43</span>  sec"');
  assert.equal(stored.spellDamageCalculator, '{"delve":179,"acuity":250,"skillBonus":11,"mom":8,"resist":35}');
});

test('inputs and results come back after a reload and in a widget page', async () => {
  const { context, page } = await env.page('index.html#home');
  const typed = {
    spellSpeed: '3.0', totalDexterityCastspeed: '300', motaValue: '18',
    mhSpeed: '4.1', ohSpeed: '3.3', totalQuicknessSpeed: '220', hasteBuffValue: '15',
    celerityBuffValue: '', moaValue: '6',
    totalDexterityEvade: '300', totalQuicknessEvade: '250', evadeLevel: '7', dodgerValue: '18',
    cddwSkillpoints: '50', cddwDualistReflexes: '10',
    bowSpeed: '4.0', totalQuicknessBowpeed: '250', moarValue: '18',
  };
  for (const [id, v] of Object.entries(typed)) {
    await page.evaluate((fieldId) => { location.hash = document.getElementById(fieldId).closest('.page').id; }, id);
    await page.locator(`#${id}`).fill(v);
  }
  await page.evaluate(() => { location.hash = 'bowspeed'; });
  await page.locator('#bowspecTrained').focus();
  await page.keyboard.press('End');
  await page.evaluate(() => { location.hash = 'spelldamage'; });
  await page.locator('#spellDamageDelve').fill('200');
  await page.locator('#spellDamageAcuity').fill('300');
  await page.locator('#spellDamageResist').focus();
  await page.keyboard.press('Home');

  const fieldsBefore = await fieldValues(page);
  const linesBefore = await resultLines(page);
  const damageBefore = await page.locator('#spellDamageFinalResult').textContent();
  assert.equal(fieldsBefore.bowspecTrained, '50');
  assert.match(linesBefore.evadeCalcResult, /68\.75%/);

  const check = async (p, label) => {
    assert.deepEqual(await fieldValues(p), fieldsBefore, label);
    assert.deepEqual(await resultLines(p), linesBefore, label);
    assert.equal(await p.locator('#spellDamageFinalResult').textContent(), damageBefore, label);
    assert.deepEqual(await p.evaluate(() => [
      document.getElementById('spellDamageDelve').value, document.getElementById('spellDamageAcuity').value,
      document.getElementById('spellDamageResist').value, document.getElementById('spellDamageResistValue').textContent,
    ]), ['200', '300', '-25', '-25%'], label);
    assert.equal(await p.locator('#critLevelVal').textContent(), ' Your critshot level is: 9 - Speed modifier of 1.2X');
    assert.equal(await p.locator('label.field:has(#motaValue) > span').textContent(),
      'Mastery of the Art value in % (Trained 9/9)');
  };
  await page.reload();
  await check(page, 'after reload');

  // A widget window loads the same page with its own query and shares the storage.
  const widget = await context.newPage();
  await widget.goto(`${env.server.url}index.html?widget=evade&vemmoWidget=1#evade`);
  await check(widget, 'widget page');

  // The last window to calculate wins: a change in the widget shows in the main
  // window once that is loaded again.
  await widget.locator('#evadeLevel').fill('1');
  await page.reload();
  assert.equal(await page.locator('#evadeLevel').inputValue(), '1');
  assert.match(await page.locator('#evadeCalcResult').textContent(), /^25\.25% base chance/);
});

test('a corrupt entry leaves its field at the default and everything else starts', async () => {
  const { page } = await openSeeded({
    ss: '"3.0"',
    sdex: 'not json',
    sres: '{"broken',
    eev: '"7"',
    eres: '<b>oops',
    cddwSpecPts: '"50"',
    cddwDr: '"ten"', // JSON, but not a number: the number field refuses it
    bspc: '"70"', // pulled into the slider's bounds
    bqui: '250',
    spellDamageCalculator: '{"delve": 100,',
    wmoa: '',
  });
  assert.deepEqual(page.pageErrors, []);
  assert.equal(await page.locator('#spellSpeed').inputValue(), '3.0');
  assert.equal(await page.locator('#totalDexterityCastspeed').inputValue(), '230');
  assert.equal(await page.locator('#castspeedSpellResult').textContent(), '2.15  sec');
  assert.match(await page.locator('#evadeCalcResult').textContent(), /^44\.80% base chance/);
  assert.equal(await page.locator('#cddwDualistReflexes').inputValue(), '');
  assert.equal(await page.locator('#offhandCalcResult').textContent(), '51.00% chance');
  assert.equal(await page.locator('#bowspecTrained').inputValue(), '50');
  assert.equal(await page.locator('#totalQuicknessBowpeed').inputValue(), '250');
  assert.equal(await page.locator('#spellDamageFinalResult').textContent(), '298');
  assert.equal(await page.locator('#moaValue').inputValue(), '0');
  assert.equal(await page.locator('#weaponspeedCalcResult').textContent(), '2.21 seconds. Caps at 1.5 seconds');
  // The first calculation writes sound entries over the broken ones.
  const stored = await page.evaluate(() => ({ ...localStorage }));
  assert.equal(stored.sdex, '"230"');
  assert.equal(stored.bspc, '"50"');
  assert.equal(stored.spellDamageCalculator, '{"delve":179,"acuity":250,"skillBonus":11,"mom":8,"resist":35}');
});

test('markup planted in a result snapshot never becomes part of the page; the lines are computed', async () => {
  // Any element the page ever creates from the planted markup is seen here, even if
  // the calculation replaces it a moment later.
  const initScript = () => {
    window.plantedNodes = [];
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) if (n.nodeType === 1 && (n.matches('[data-planted]') || n.querySelector('[data-planted]'))) window.plantedNodes.push(n.outerHTML);
      }
    }).observe(document, { childList: true, subtree: true });
  };
  const planted = (key) => JSON.stringify(`<img data-planted src="x:${key}" onerror="window.plantedRan=(window.plantedRan||0)+1"><b data-planted>${key}</b>`);
  const { context } = await env.newContext();
  await context.addInitScript(initScript);
  const page = await context.newPage();
  await page.goto(`${env.server.url}runtime-settings.js`);
  await page.evaluate((e) => {
    for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
  }, Object.fromEntries(Object.keys(SNAPSHOT_KEYS).map((key) => [key, planted(key)])));
  await page.goto(`${env.server.url}index.html#castspeed`);

  assert.deepEqual(await page.evaluate(() => [window.plantedNodes, window.plantedRan ?? 0]), [[], 0]);
  // What the lines show is each tool's own result for the page defaults, and it is
  // what the keys hold again.
  const lines = await page.evaluate((keys) => Object.fromEntries(
    Object.values(keys).map((id) => [id, document.getElementById(id).textContent])), SNAPSHOT_KEYS);
  assert.deepEqual(lines, {
    castspeedSpellResult: '1.43  sec',
    castspeedDelveResult: '71.50% of initial spell speed - caps at 40%',
    weaponspeedCalcResult: '2.21 seconds. Caps at 1.5 seconds',
    evadeCalcResult: '0.00% base chance. Actual evade gets lowered by factors like enemy weaponskill, amount of attackers, previous used style, ...',
    offhandCalcResult: '30.60% chance',
    normalShotResult: '3.60  sec - Normal shot',
    critShotResult: '4.68  sec - Critical shot',
    rapidFireResult: '1.80  sec - Rapid fire',
  });
  const stored = await page.evaluate(() => ({ ...localStorage }));
  const markup = await resultLines(page);
  for (const [key, id] of Object.entries(SNAPSHOT_KEYS)) assert.equal(stored[key], JSON.stringify(markup[id]), key);
  assert.equal(stored.sres, '"<span class=\\"resultLeft\\">1.43</span>  sec"');
});

test('spell damage restores only finite numbers, pulled into range', async () => {
  const { page } = await openSeeded({
    spellDamageCalculator: '{"delve":-20,"acuity":500,"skillBonus":5,"mom":18,"resist":"60"}',
  }, 'spelldamage');
  const values = await page.evaluate(() => ['spellDamageDelve', 'spellDamageAcuity', 'spellDamageSkillBonus',
    'spellDamageMoM', 'spellDamageResist'].map((id) => document.getElementById(id).value));
  assert.deepEqual(values, ['-20', '350', '5', '18', '35']);
  assert.equal(await page.locator('#spellDamageMoMValue').textContent(), '18%');
  assert.equal(await page.locator('#spellDamageFinalResult').textContent(), '0');
  assert.equal(await page.evaluate(() => localStorage.getItem('spellDamageCalculator')),
    '{"delve":0,"acuity":350,"skillBonus":5,"mom":18,"resist":35}');

  const other = await openSeeded({ spellDamageCalculator: 'null' }, 'spelldamage');
  assert.equal(await other.page.locator('#spellDamageFinalResult').textContent(), '298');
});
