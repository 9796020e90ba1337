// Accessibility that leaves the look alone: result lines announced politely as
// they change, the narrow-window menu closed by Escape or a click outside with
// focus back on its button, and huge result values kept inside their card.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9'] });

const CALCULATORS = {
  castspeed: 'castspeedResult',
  spelldamage: 'spellDamageResult',
  weaponspeed: 'weaponspeedResult',
  evade: 'evadeResult',
  offhand: 'offhandResult',
  bowspeed: 'bowspeedResult',
};

test('every calculator result line sits in a polite live region that stays while the lines change', async () => {
  const { page } = await env.page('index.html#castspeed', { viewport: { width: 1280, height: 850 } });
  for (const [route, card] of Object.entries(CALCULATORS)) {
    await page.evaluate((r) => { location.hash = r; }, route);
    await page.waitForFunction((r) => document.getElementById(r).classList.contains('active'), route);
    const lines = await page.$$eval(`#${card} .resultForms p`, (ps) => ps.map((p) => {
      const region = p.closest('[aria-live]');
      return { live: region?.getAttribute('aria-live'), region: region?.className, text: p.textContent };
    }));
    assert.ok(lines.length >= 1, route);
    for (const l of lines) assert.deepEqual([l.live, l.region], ['polite', 'resultForms space-y-3'], `${route}: ${l.text}`);

    // Typing changes the lines inside the same region (the region itself is not replaced).
    await page.evaluate((c) => { window.__region = document.querySelector(`#${c} .resultForms`); }, card);
    const before = await page.$eval(`#${card} .resultForms`, (r) => r.textContent);
    // Type into the fields in turn until the lines change (evade shows 0.00% until it has a level).
    const ids = await page.$$eval(`#${route} input[type="number"]:not([disabled])`, (els) => els.map((e) => e.id));
    let changed = false;
    for (const id of ids) {
      await page.fill(`#${id}`, '7');
      changed = await page.$eval(`#${card} .resultForms`, (r, b) => r.textContent !== b, before);
      if (changed) break;
    }
    assert.ok(changed, `#${route}: typing changed the result lines`);
    assert.equal(await page.evaluate((c) => window.__region === document.querySelector(`#${c} .resultForms`), card), true, route);
  }
});

test('900 px wide: Escape and a click outside close the menu and give focus back to its button', async () => {
  // Tall enough that the open menu leaves some of the page below it.
  const { page } = await env.page('index.html#castspeed', { viewport: { width: 900, height: 1000 } });
  const state = () => page.evaluate(() => ({
    open: !document.getElementById('mobileNavPanel').classList.contains('hidden'),
    expanded: document.getElementById('mobileNavToggle').getAttribute('aria-expanded'),
    focus: document.activeElement?.id || document.activeElement?.tagName,
  }));

  // Escape, with focus inside the open menu.
  await page.click('#mobileNavToggle');
  await page.focus('.nav-link[data-route="evade"]');
  assert.equal((await state()).open, true);
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(), { open: false, expanded: 'false', focus: 'mobileNavToggle' });
  assert.equal(await page.evaluate(() => location.hash), '#castspeed', 'Escape chose no page');

  // A click on the page outside the menu.
  await page.click('#mobileNavToggle');
  assert.deepEqual(await state(), { open: true, expanded: 'true', focus: 'mobileNavToggle' });
  const below = await page.$eval('aside', (a) => a.getBoundingClientRect().bottom + 40);
  assert.ok(below < 1000, 'the page shows below the open menu');
  await page.mouse.click(450, below);
  assert.deepEqual(await state(), { open: false, expanded: 'false', focus: 'mobileNavToggle' });

  // A click inside the menu (on its empty space) leaves it open; the button still toggles.
  await page.click('#mobileNavToggle');
  await page.click('.social-row', { position: { x: 5, y: 5 } });
  assert.equal((await state()).open, true);
  await page.click('#mobileNavToggle');
  assert.equal((await state()).open, false);

  // A click outside that lands in a field closes the menu and leaves focus in the field.
  await page.click('#mobileNavToggle');
  await page.evaluate(() => document.getElementById('spellSpeed').scrollIntoView({ block: 'end' }));
  await page.click('#spellSpeed');
  assert.deepEqual(await state(), { open: false, expanded: 'false', focus: 'spellSpeed' });

  // Escape with the menu closed does nothing to focus.
  await page.keyboard.press('Escape');
  assert.equal((await state()).focus, 'spellSpeed');
});

test('a typed 1e308 keeps every result line inside its card, wide and as a narrow widget', async () => {
  for (const viewport of [{ width: 1280, height: 850 }, { width: 470, height: 700 }]) {
    const { page } = await env.page('index.html#castspeed', { viewport });
    for (const [route, card] of Object.entries(CALCULATORS)) {
      await page.evaluate((r) => { location.hash = r; }, route);
      await page.waitForFunction((r) => document.getElementById(r).classList.contains('active'), route);
      const ids = await page.$$eval(`#${route} input[type="number"]:not([disabled])`, (els) => els.map((e) => e.id));
      let longest = 0;
      for (const id of ids) {
        await page.fill(`#${id}`, '1e308');
        const fit = await page.$eval(`#${card}`, (c) => {
          const box = c.getBoundingClientRect();
          const lines = [...c.querySelectorAll('.resultForms p')];
          return {
            cardOverflow: c.scrollWidth - c.clientWidth,
            out: lines.filter((p) => p.getBoundingClientRect().right > box.right + 0.5 || p.scrollWidth > p.clientWidth + 1).map((p) => p.textContent.slice(0, 60)),
            pageOverflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
            longest: Math.max(...lines.map((p) => p.textContent.length)),
          };
        });
        longest = Math.max(longest, fit.longest);
        assert.deepEqual(fit.out, [], `${viewport.width} px, #${route} ${id}=1e308`);
        assert.ok(fit.cardOverflow <= 0, `${viewport.width} px, #${route} ${id}: card overflows by ${fit.cardOverflow}px`);
        assert.ok(fit.pageOverflow <= 0, `${viewport.width} px, #${route} ${id}: page scrolls sideways by ${fit.pageOverflow}px`);
      }
      if (route !== 'spelldamage') assert.ok(longest > 60, `#${route}: some line grew long (${longest} characters)`);
    }
  }
});
