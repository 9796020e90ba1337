// Characters, share links, pinned results and the spell's target, in Chromium
// against the real store.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite, openPage } from './harness.mjs';

const env = orrimSuite();

const value = (page, id) => page.inputValue(`#${id}`);
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

async function seeded(entries, route) {
  const { context } = await env.newContext();
  const page = await openPage(context, `${env.server.url}runtime-settings.js`);
  await page.evaluate((e) => {
    for (const [k, v] of Object.entries(e)) localStorage.setItem(k, v);
  }, entries);
  await page.goto(`${env.server.url}index.html#${route}`);
  return { context, page };
}

// Sets a field of a page that may not be shown, as typing and leaving it would.
async function setField(page, id, text) {
  await page.evaluate(([i, t]) => {
    const el = document.getElementById(i);
    el.value = t;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }, [id, text]);
}

async function characterAction(page, action, name) {
  await page.click(`[data-char-action="${action}"]`);
  if (name !== undefined) await page.fill('#characterName', name);
  await page.click('#characterFormOk');
}

test('characters keep every tool’s entries; a switch reaches every tool and the other page at once', async () => {
  const { context, page } = await env.page('index.html#castspeed');
  const other = await openPage(context, `${env.server.url}index.html#bdpet`);
  await page.fill('#spellSpeed', '3.0');
  await setField(page, 'spellDamageAcuity', '300');
  await setField(page, 'bdPlayerLevel', '40');
  await setField(page, 'lrFightGap', '30');

  // A hostile, over-long name: kept as text, cut to 40 characters.
  const hostile = `<img src=x onerror="window.owned=1">${'x'.repeat(170)}`;
  await characterAction(page, 'new', hostile);
  const shownName = await page.$eval('#characterPicker', (s) => s.selectedOptions[0].textContent);
  assert.equal(shownName, hostile.slice(0, 40));
  assert.equal(await page.$('#characterPicker img'), null);
  // The new character starts every tool at its defaults, here and in the other page.
  assert.equal(await value(page, 'spellSpeed'), '2.0');
  assert.equal(await value(page, 'spellDamageAcuity'), '250');
  assert.equal(await value(page, 'bdPlayerLevel'), '50');
  assert.equal(await value(page, 'lrFightGap'), '15');
  await other.waitForFunction(() => document.getElementById('bdPlayerLevel').value === '50');
  assert.equal(await other.$eval('#characterPicker', (s) => s.options.length), 2);
  assert.equal(await value(other, 'spellSpeed'), '2.0');

  // Switching back brings all of it back, in both pages.
  await page.fill('#totalDexterityCastspeed', '250');
  await page.selectOption('#characterPicker', { index: 0 });
  assert.equal(await value(page, 'spellSpeed'), '3.0');
  assert.equal(await value(page, 'totalDexterityCastspeed'), '230');
  assert.match(await page.textContent('#castspeedSpellResult'), /^2\.15/);
  assert.equal(await value(page, 'spellDamageAcuity'), '300');
  assert.equal(await value(page, 'bdPlayerLevel'), '40');
  assert.equal(await value(page, 'lrFightGap'), '30');
  await other.waitForFunction(() => document.getElementById('bdPlayerLevel').value === '40');
  assert.equal(await value(other, 'spellSpeed'), '3.0');
  // The other page picks a character; the first follows.
  await other.selectOption('#characterPicker', { index: 1 });
  await page.waitForFunction(() => document.getElementById('spellSpeed').value === '2.0');
  assert.equal(await value(page, 'totalDexterityCastspeed'), '250');

  // Rename, duplicate and delete (with a confirmation that can be declined).
  await characterAction(page, 'rename', 'Healer');
  await characterAction(page, 'duplicate', 'Healer PvP');
  assert.equal(await value(page, 'totalDexterityCastspeed'), '250');
  await page.click('[data-char-action="delete"]');
  assert.match(await page.textContent('#characterFormText'), /Delete “Healer PvP” and all its entries\?/);
  await page.click('#characterFormCancel');
  assert.equal(await page.$eval('#characterPicker', (s) => s.options.length), 3);
  await characterAction(page, 'delete');
  assert.deepEqual(await page.$$eval('#characterPicker option', (o) => o.map((x) => x.textContent)), ['Character 1', 'Healer']);
  await characterAction(page, 'rename', 'HEALER');
  await characterAction(page, 'new', 'character 1');
  assert.match(await page.textContent('#characterMessage'), /already a character named “character 1”/);
  assert.equal(await page.evaluate(() => window.owned), undefined);
  assert.deepEqual(page.pageErrors, []);
});

test('a corrupt character document: the entries in use stay, and the page says what was lost', async () => {
  const { page } = await seeded({ characters: '{"v":1,"list":[{"id":"c1","na', ss: '"3.0"' }, 'castspeed');
  await page.waitForSelector('#characterMessage:not(:empty)');
  assert.match(await page.textContent('#characterMessage'), /could not be read\. The entries in use were kept, as “Character 1”; other characters stored there could not be recovered/);
  assert.equal(await value(page, 'spellSpeed'), '3.0');
  assert.equal(await stored(page, 'characters.unreadable'), '{"v":1,"list":[{"id":"c1","na');
  assert.equal(JSON.parse(await stored(page, 'characters')).list[0].name, 'Character 1');
});

test('a share link shows its inputs as the tool limits them, held apart until kept', async () => {
  const { context, page } = await env.page('index.html#weaponspeed');
  await page.fill('#mhSpeed', '3.3');
  await page.click('#weaponspeed .share-link-btn');
  const link = await page.getAttribute('#weaponspeed .share-link-btn', 'data-link');
  assert.equal(link, `${env.server.url}index.html#weaponspeed?dual=1&mh=3.3&oh=2.6&qui=200&haste=0&cele=0&moa=0`);
  await page.waitForFunction(() => /Link copied/.test(document.querySelector('#weaponspeed .share-status').textContent));

  // Opened in a fresh page: Quickness over 250 is cut, a main hand over 4.5 with dual
  // wield on is cut; the stored entries stay.
  const opened = await openPage(context, `${env.server.url}index.html#weaponspeed?dual=1&mh=5.5&oh=2.6&qui=300&moa=6`);
  await opened.waitForSelector('#weaponspeed .link-banner:not([hidden])');
  assert.match(await opened.textContent('#weaponspeed .link-banner'), /From a link/);
  assert.equal(await value(opened, 'mhSpeed'), '4.5');
  assert.equal(await value(opened, 'totalQuicknessSpeed'), '250');
  assert.equal(await value(opened, 'hasteBuffValue'), '0');
  assert.match(await opened.textContent('label:has(#moaValue) span'), /Trained 3\/9/);
  assert.equal(await stored(opened, 'mhs'), '"3.3"');
  await opened.fill('#ohSpeed', '3.0');
  assert.equal(await stored(opened, 'ohs'), '"2.6"');
  await opened.click('#weaponspeed .link-banner button:has-text("Discard")');
  assert.equal(await value(opened, 'mhSpeed'), '3.3');
  assert.equal(await opened.evaluate(() => location.hash), '#weaponspeed');

  // Keep stores what is shown; spell damage limits the acuity the way it does.
  await opened.evaluate(() => {
    location.hash = '#spelldamage?delve=200&acuity=400&skill=3&mom=18&resist=-40';
  });
  await opened.waitForSelector('#spelldamage .link-banner:not([hidden])');
  assert.equal(await value(opened, 'spellDamageAcuity'), '350');
  assert.equal(await value(opened, 'spellDamageResist'), '-25');
  await opened.click('#spelldamage .link-banner button:has-text("Keep")');
  assert.deepEqual(JSON.parse(await stored(opened, 'spellDamageCalculator')), { delve: 200, acuity: 350, skillBonus: 3, mom: 18, resist: -25 });

  // The pet planner's link, and links that are not understood.
  const pet = await openPage(context, `${env.server.url}index.html#bdpet?level=40&bone=30&dark=1&supp=1&pets=bone.15x1,bone.18x1`);
  await pet.waitForSelector('#bdpet .link-banner:not([hidden])');
  assert.equal(await value(pet, 'bdSpecBone'), '30');
  assert.match(await pet.textContent('#bdSummary'), /Selected subpets:\s*2/);
  assert.equal(await stored(pet, 'bd_bone'), '1');
  for (const bad of ['castspeed?dex=lots', 'castspeed?dex=230&evil=%3Cscript%3E', 'bdpet?pets=bone.16x1']) {
    const page2 = await openPage(context, `${env.server.url}index.html#${bad}`);
    const route = bad.split('?')[0];
    await page2.waitForSelector(`#${route} .link-banner.is-error:not([hidden])`);
    assert.match(await page2.textContent(`#${route} .link-banner`), /This link was not understood\.\s*The tool shows your stored entries\./, bad);
    assert.equal(await page2.evaluate(() => document.querySelector('.page.active').id), route);
  }
  assert.deepEqual(opened.pageErrors, []);
});

test('a pinned result shows each figure’s difference and the pinned inputs beside today’s', async () => {
  const { page } = await env.page('index.html#castspeed');
  const pin = '#castspeedResult .pin-result-btn';
  assert.equal(await page.textContent(pin), 'Pin this result');
  await page.click(pin);
  assert.equal(await page.textContent(pin), 'Unpin');
  await page.fill('#totalDexterityCastspeed', '250');
  const rows = () => page.$$eval('#castspeedResult .pin-table tbody tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
  assert.deepEqual(await rows(), [
    ['Cast time', '1.43 sec', '1.37 sec (\u22120.06)'],
    ['Share of the listed time', '71.50%', '68.50% (\u22123.00)'],
    ['Delve speed of the spell', '2.0', '2.0'],
    ['Total dexterity in template and buffed', '230', '250'],
    ['Mastery of the Art value in % (Trained 0/9)', '0', '0'],
  ]);
  // The result lines carry the difference too, once each however often they change,
  // and their stored copies stay as the tool wrote them.
  await page.fill('#totalDexterityCastspeed', '251');
  await page.fill('#totalDexterityCastspeed', '250');
  assert.match(await page.textContent('#castspeedSpellResult'), /^1\.37\s+sec \(\u22120\.06\)$/);
  assert.match(await page.textContent('#castspeedDelveResult'), /^68\.50% \(\u22123\.00\) of initial spell speed/);
  assert.equal(await stored(page, 'sres'), '"<span class=\\"resultLeft\\">1.37</span>  sec"');
  await page.click(pin);
  assert.equal(await page.isVisible('#castspeedResult .pin-compare'), false);
  assert.equal(await page.$('#castspeedResult .pin-diff'), null);

  // The pet planner pins its summary.
  await page.evaluate(() => {
    location.hash = '#bdpet';
  });
  await page.click('#bdpet .pin-result-btn');
  await page.selectOption('#bdSpecBone', '20');
  await page.click('#bdPetsBone .bdpet-petcard[data-req="15"] .bdpet-btn-plus');
  const summary = await page.textContent('#bdpet .pin-compare');
  assert.match(summary, /Selected subpets0\s*1 \(\+1\)/);
  assert.match(summary, /Bone Army1\s*20/);
});

test('a monster as the target sets the resist; a hand-set resist clears it', async () => {
  const { page } = await env.page('index.html#spelldamage');
  await page.fill('#sdTarget', '  druid SEER');
  const options = await page.$$eval('.sd-target-option', (b) => b.map((x) => x.textContent));
  assert.equal(options.length, 3);
  assert.ok(options.every((t) => t.startsWith('Druid Seer')));
  await page.fill('#sdTarget', 'a');
  assert.equal(await page.$$eval('.sd-target-option', (b) => b.length), 8);
  await page.fill('#sdTarget', '<img src=x onerror=window.owned=1>');
  assert.equal(await page.textContent('#sdTargetOptions'), 'No monster of that name.');

  // A monster vulnerable to crush below the slider's reach, then the type changes.
  const pick = await page.evaluate(() => {
    const m = window.MONSTER_DATA.find((r) => r.cr < -25);
    return { name: m.n, cr: m.cr, sl: m.sl };
  });
  await page.selectOption('#sdTargetType', 'crush');
  await page.fill('#sdTarget', pick.name);
  await page.click('.sd-target-option');
  assert.equal(await value(page, 'spellDamageResist'), '-25');
  assert.match(await page.textContent('#sdTargetNote'), new RegExp(`^Target: ${pick.name} .*crush resist \u2212${-pick.cr}%, used as \u221225%`));
  await page.selectOption('#sdTargetType', 'slash');
  assert.equal(await value(page, 'spellDamageResist'), String(pick.sl));
  assert.equal(await page.textContent('#spellDamageResistValue'), `${pick.sl}%`);
  const damage = await page.textContent('#spellDamageFinalResult');
  assert.equal(JSON.parse(await stored(page, 'spellDamageCalculator')).resist, pick.sl);
  await page.focus('#spellDamageResist');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.isVisible('#sdTargetNote'), false);
  assert.notEqual(await page.textContent('#spellDamageFinalResult'), damage);
  assert.equal(await page.evaluate(() => window.owned), undefined);
});
