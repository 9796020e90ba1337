// The six calculators in a real browser against the real store: the worked results
// typed in as a user would, and the behaviours of the fields.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();

const open = async (route) => (await env.page(`index.html#${route}`)).page;
const text = (page, id) => page.locator(`#${id}`).textContent();
const value = (page, id) => page.locator(`#${id}`).inputValue();

// Every tool runs in every page; bring the field's own page up before typing.
async function showPageOf(page, id) {
  await page.evaluate((fieldId) => {
    const section = document.getElementById(fieldId).closest('section.page');
    if (!section.classList.contains('active')) location.hash = section.id;
  }, id);
}

async function fillNumber(page, id, v) {
  await showPageOf(page, id);
  await page.locator(`#${id}`).fill(String(v));
}

// Moves a range input with the keyboard, as a user would without a mouse.
async function setRange(page, id, v) {
  await showPageOf(page, id);
  const range = page.locator(`#${id}`);
  const [min, step] = await range.evaluate((el) => [Number(el.min), Number(el.step) || 1]);
  await range.focus();
  await page.keyboard.press('Home');
  for (let i = 0; i < Math.round((v - min) / step); i++) await page.keyboard.press('ArrowRight');
  assert.equal(Number(await range.inputValue()), v);
}

test('cast speed worked results', async () => {
  const page = await open('castspeed');
  const rows = [
    [['2.0', '230', '0'], '1.43', '71.50%'],
    [['3.0', '300', '18'], '1.48', '49.33%'],
    [['2.5', '250', '10'], '1.54', '61.60%'],
    [['2.0', '', '0'], '2.20', '110.00%'],
    [['10.0', '420', '18'], '3.28', '32.80%'],
    [['12', '500', '0'], '3.20', '26.67%'],
  ];
  for (const [[s, d, m], time, share] of rows) {
    await fillNumber(page, 'spellSpeed', s);
    await fillNumber(page, 'totalDexterityCastspeed', d);
    await fillNumber(page, 'motaValue', m);
    assert.equal(await text(page, 'castspeedSpellResult'), `${time}  sec`, `${s}, ${d}, ${m}`);
    assert.equal(await text(page, 'castspeedDelveResult'), `${share} of initial spell speed - caps at 40%`);
  }
  assert.equal(await page.locator('#castspeedSpellResult .resultLeft').textContent(), '3.20');
});

test('cast speed with no listed time shows 0.00 and no NaN share', async () => {
  const page = await open('castspeed');
  for (const s of ['0', '']) {
    await fillNumber(page, 'spellSpeed', s);
    assert.equal(await text(page, 'castspeedSpellResult'), '0.00  sec');
    assert.equal(await text(page, 'castspeedDelveResult'), '— of initial spell speed - caps at 40%');
  }
});

test('spell damage worked results, sliders and their displays', async () => {
  const page = await open('spelldamage');
  assert.equal(await text(page, 'spellDamageFinalResult'), '298');
  const rows = [
    [['179', '350', 11, 18, -25], '766', ['11', '18%', '9', '-25%']],
    [['179', '', 11, 8, 35], '172', ['11', '8%', '4', '35%']],
    [['179', '250', 11, 8, 75], '115', ['11', '8%', '4', '75%']],
    [['100', '60', 0, 0, 0], '130', ['0', '0%', '0', '0%']],
    // A listed damage this large overflows: a dash, never "Infinity".
    [['1.7e308', '350', 0, 0, 0], '\u2014', ['0', '0%', '0', '0%']],
  ];
  for (const [[delve, acuity, skill, mom, resist], damage, displays] of rows) {
    await fillNumber(page, 'spellDamageDelve', delve);
    await fillNumber(page, 'spellDamageAcuity', acuity);
    await setRange(page, 'spellDamageSkillBonus', skill);
    await setRange(page, 'spellDamageMoM', mom);
    await setRange(page, 'spellDamageResist', resist);
    assert.equal(await text(page, 'spellDamageFinalResult'), damage, `${delve}, ${acuity}, ${skill}, ${mom}, ${resist}`);
    const shown = [];
    for (const id of ['spellDamageSkillBonusValue', 'spellDamageMoMValue', 'spellDamageMoMRank', 'spellDamageResistValue']) {
      shown.push(await text(page, id));
    }
    assert.deepEqual(shown, displays);
    assert.equal(await page.locator('label[for="spellDamageMoM"]').textContent(),
      `Mastery of Magery (Trained ${displays[2]}/9)`);
  }
});

test('spell damage acuity is used clamped and rewritten on change and blur', async () => {
  const page = await open('spelldamage');
  const acuity = page.locator('#spellDamageAcuity');
  await acuity.fill('400');
  // Computed with 350 at once while the typed text stays.
  assert.equal(await value(page, 'spellDamageAcuity'), '400');
  assert.equal(await text(page, 'spellDamageFinalResult'), '365');
  await acuity.blur();
  assert.equal(await value(page, 'spellDamageAcuity'), '350');
  await acuity.fill('');
  await acuity.press('Tab');
  assert.equal(await value(page, 'spellDamageAcuity'), '60');
  assert.equal(await text(page, 'spellDamageFinalResult'), '172');
  await fillNumber(page, 'spellDamageDelve', '-10');
  assert.equal(await text(page, 'spellDamageFinalResult'), '0');
  assert.equal(await page.evaluate(() => localStorage.getItem('spellDamageCalculator')),
    '{"delve":0,"acuity":60,"skillBonus":11,"mom":8,"resist":35}');
});

test('weapon speed worked results and the dual-wield switch', async () => {
  const page = await open('weaponspeed');
  const box = page.locator('#dualwieldCheck');
  const rows = [
    [true, ['3.7', '2.6', '200', '0', '0', '0'], '2.21', false],
    [false, ['3.7', '2.6', '200', '0', '0', '0'], '2.5900', false],
    [true, ['3.7', '0', '200', '0', '0', '0'], '2.5900', false],
    [true, ['3.7', '', '200', '0', '0', '0'], '2.5900', false],
    [true, ['3.7', '2.6', '250', '20', '40', '18'], '0.62', true],
    [false, ['5.5', '2.6', '250', '20', '0', '10'], '2.3760', false],
    [true, ['2.5', '2.5', '250', '0', '0', '0'], '1.50', false],
    [true, ['2.5', '2.499', '250', '0', '0', '0'], '1.50', false], // 1.4997 before rounding
    [true, ['2.5', '2.47', '250', '0', '0', '0'], '1.49', true],
    [false, ['2.4998', '2.6', '250', '0', '0', '0'], '1.4999', true],
  ];
  const ids = ['mhSpeed', 'ohSpeed', 'totalQuicknessSpeed', 'hasteBuffValue', 'celerityBuffValue', 'moaValue'];
  for (const [dual, inputs, time, highlighted] of rows) {
    await box.check();
    for (let i = 0; i < ids.length; i++) await fillNumber(page, ids[i], inputs[i]);
    if (!dual) await box.uncheck();
    const line = `${time} seconds. Caps at 1.5 seconds`;
    assert.equal(await text(page, 'weaponspeedCalcResult'), line, `${dual} ${inputs}`);
    assert.equal(await page.locator('#weaponspeedCalcResult #delveCap').count(), highlighted ? 1 : 0, `${inputs}`);
  }

  // Off: off-hand disabled, main hand may reach 6.0; on again: 4.5 and the value cut.
  const mh = page.locator('#mhSpeed');
  await box.uncheck();
  assert.equal(await page.locator('#ohSpeed').isDisabled(), true);
  assert.equal(await mh.getAttribute('max'), '6.0');
  await mh.fill('5.8');
  await box.check();
  assert.equal(await page.locator('#ohSpeed').isDisabled(), false);
  assert.equal(await mh.getAttribute('max'), '4.5');
  assert.equal(await mh.inputValue(), '4.5');
  assert.equal(await page.evaluate(() => localStorage.getItem('mhs')), '"4.5"');
  // Typing above 4.5 while ticked is kept until the next tick or start.
  await mh.fill('5');
  assert.equal(await mh.inputValue(), '5');
});

test('weapon speed starts ticked and cuts a stored main hand above 4.5', async () => {
  const { page } = await env.page('index.html#weaponspeed', {
    initScript: () => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('mhs', '"5.5"');
        localStorage.setItem('ohs', '"2.6"');
      }
    },
  });
  assert.equal(await page.locator('#dualwieldCheck').isChecked(), true);
  assert.equal(await value(page, 'mhSpeed'), '4.5');
  assert.equal(await page.evaluate(() => localStorage.getItem('mhs')), '"4.5"');
  await page.locator('#dualwieldCheck').uncheck();
  await page.reload();
  assert.equal(await page.locator('#dualwieldCheck').isChecked(), true);
});

test('evade worked results', async () => {
  const page = await open('evade');
  const rows = [
    [['230', '150', '0', '0'], '0.00%'],
    [['230', '150', '7', '0'], '44.80%'],
    [['300', '250', '7', '18'], '68.75%'],
    [['230', '150', '0', '18'], '18.00%'],
    [['230', '150', '1', '0'], '6.40%'],
    [['230', '150', '', '0'], '0.00%'],
  ];
  const ids = ['totalDexterityEvade', 'totalQuicknessEvade', 'evadeLevel', 'dodgerValue'];
  for (const [inputs, chance] of rows) {
    for (let i = 0; i < ids.length; i++) await fillNumber(page, ids[i], inputs[i]);
    assert.equal(await text(page, 'evadeCalcResult'),
      `${chance} base chance. Actual evade gets lowered by factors like enemy weaponskill, amount of attackers, previous used style, ...`,
      `${inputs}`);
  }
});

test('off-hand worked results', async () => {
  const page = await open('offhand');
  const rows = [
    [['20', '0'], '30.60%'], [['0', '0'], '17.00%'], [['50', '10'], '61.00%'], [['75', '18'], '86.00%'],
    [['', ''], '17.00%'], [['21', '0'], '31.28%'], [['-30', '0'], '-3.40%'],
  ];
  for (const [[k, r], chance] of rows) {
    await fillNumber(page, 'cddwSkillpoints', k);
    await fillNumber(page, 'cddwDualistReflexes', r);
    assert.equal(await text(page, 'offhandCalcResult'), `${chance} chance`, `${k}, ${r}`);
  }
});

test('bow speed worked results, bubble and critical-shot line', async () => {
  const page = await open('bowspeed');
  assert.equal(await text(page, 'bowspeedVal'), '25');
  const rows = [
    [['5.0', 25, '200', '0'], ['3.60', '4.68', '1.80'], '8', '1.3X'],
    [['5.0', 0, '200', '0'], ['3.60', '356.40', '1.80'], '0', null],
    [['5.0', 3, '200', '0'], ['3.60', '7.20', '1.80'], '1', '2.0X'],
    [['5.0', 50, '250', '18'], ['2.54', '3.05', '1.27'], '9', '1.2X'],
    [['4.0', 27, '250', '18'], ['2.03', '2.44', '1.01'], '9', '1.2X'],
    [['4.0', 26, '250', '18'], ['2.03', '2.64', '1.01'], '8', '1.3X'],
    [['5.0', 25, '60', '0'], ['5.00', '6.50', '2.50'], '8', '1.3X'],
  ];
  for (const [[s, p, q, a], [normal, crit, rapid], level, modifier] of rows) {
    await fillNumber(page, 'bowSpeed', s);
    await setRange(page, 'bowspecTrained', p);
    await fillNumber(page, 'totalQuicknessBowpeed', q);
    await fillNumber(page, 'moarValue', a);
    const label = `${s}, ${p}, ${q}, ${a}`;
    assert.equal(await text(page, 'normalShotResult'), `${normal}  sec - Normal shot`, label);
    assert.equal(await text(page, 'critShotResult'), `${crit}  sec - Critical shot`, label);
    assert.equal(await text(page, 'rapidFireResult'), `${rapid}  sec - Rapid fire`, label);
    assert.equal(await text(page, 'bowspeedVal'), String(p));
    assert.equal(await text(page, 'critLevelVal'), modifier
      ? ` Your critshot level is: ${level} - Speed modifier of ${modifier}`
      : ` Your critshot level is: ${level}`, label);
  }
});

test('Quickness fields are cut to 250 while typing', async () => {
  const page = await open('home');
  await fillNumber(page, 'evadeLevel', '1');
  const cases = [
    ['totalQuicknessSpeed', 'weaponspeedCalcResult', '1.89 seconds. Caps at 1.5 seconds'],
    ['totalQuicknessEvade', 'evadeCalcResult', '6.90% base chance. Actual evade gets lowered by factors like enemy weaponskill, amount of attackers, previous used style, ...'],
    ['totalQuicknessBowpeed', 'normalShotResult', '3.10  sec - Normal shot'],
  ];
  for (const [id, resultId, want] of cases) {
    await fillNumber(page, id, '');
    const field = page.locator(`#${id}`);
    await field.pressSequentially('300');
    assert.equal(await field.inputValue(), '250', id);
    assert.equal(await text(page, resultId), want, id);
    assert.equal(await page.evaluate((k) => localStorage.getItem(k),
      { totalQuicknessSpeed: 'wqui', totalQuicknessEvade: 'equi', totalQuicknessBowpeed: 'bqui' }[id]), '"250"');
    await field.fill('');
    await field.pressSequentially('-5');
    assert.equal(await field.inputValue(), '-5', id);
  }
});

test('realm-ability fields show their trained rank', async () => {
  const page = await open('castspeed');
  const fields = {
    motaValue: 'Mastery of the Art value in %',
    moaValue: 'Mastery of Arms value in %',
    dodgerValue: 'Realm ability Dodger evade %',
    cddwDualistReflexes: 'Duelist Reflexes realm ability',
    moarValue: 'Mastery of Archery value in %',
  };
  for (const [id, label] of Object.entries(fields)) {
    const span = page.locator(`label.field:has(#${id}) > span`).first();
    assert.equal(await span.textContent(), `${label} (Trained 0/9)`);
    for (const [typed, rank] of [['5', 3], ['30', 9], ['', 0], ['-1', 0], ['6', 3], ['18', 9]]) {
      await fillNumber(page, id, typed);
      assert.equal(await span.textContent(), `${label} (Trained ${rank}/9)`, `${id} = ${typed}`);
    }
  }
  // Mastery of the Art 18 also gives the 0.82 factor: 2.0 at 60 Dexterity becomes 1.64.
  await fillNumber(page, 'totalDexterityCastspeed', '60');
  assert.equal(await text(page, 'castspeedSpellResult'), '1.64  sec');
});

test('Enter in a field submits nothing', async () => {
  const page = await open('castspeed');
  const before = page.url();
  await fillNumber(page, 'spellSpeed', '3.0');
  await page.locator('#spellSpeed').press('Enter');
  await page.waitForTimeout(200);
  assert.equal(page.url(), before);
  assert.equal(await value(page, 'spellSpeed'), '3.0');
});
