// The content security policy of the app's documents, in Chromium over --serve:
// every page works under it without a single violation, and markup planted in a
// page (an inline handler, a javascript: link, an inline script) does not run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';
import { RECORD_VIOLATIONS, PLANT } from './csp-planted.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9'] });
const POLICY = "script-src 'self'; object-src 'none'; base-uri 'none'";

const violations = async (page) => [
  ...(await page.evaluate(() => window.__violations)),
  ...page.consoleMessages.filter((m) => m.type === 'error' && /Content Security Policy/i.test(m.text)).map((m) => m.text),
];

test('the documents carry the policy, and every page works under it without a violation', async () => {
  const { page } = await env.page('index.html', { initScript: RECORD_VIOLATIONS });
  for (const doc of ['index.html', 'atlas/index.html', 'index.html?widget=evade&vemmoWidget=1', 'main.js', 'nothing-here.png'])
    assert.equal(await page.evaluate(async (d) => (await fetch(d)).headers.get('content-security-policy'), doc), POLICY, doc);

  // Every page of the tool page, then a read of a log, which loads the chart script.
  for (const route of ['home', 'castspeed', 'spelldamage', 'weaponspeed', 'evade', 'offhand', 'bowspeed', 'monsterlist', 'logreader', 'bdpet']) {
    await page.evaluate((r) => (location.hash = r), route);
    await page.waitForFunction((r) => document.getElementById(r)?.classList.contains('active'), route);
  }
  await page.evaluate(() => (location.hash = 'logreader'));
  await page.waitForFunction(() => document.getElementById('logreader').classList.contains('active'));
  await page.locator('#lrLogs').fill('[20:00:00] You shoot the troll with your bow and hit for 120 (-4) damage!\n[20:01:00] You miss!\n');
  await page.click('#lrRunBtn');
  await page.waitForFunction(() => document.querySelector('#lrResults .lr-stat-value'), null, { timeout: 30000 });
  await page.waitForFunction(() => !document.getElementById('lrRunBtn').disabled);
  assert.deepEqual(await violations(page), []);
  assert.deepEqual(page.pageErrors, []);

  const widget = (await env.page('index.html?widget=evade&vemmoWidget=1#evade', { initScript: RECORD_VIOLATIONS })).page;
  await widget.waitForFunction(() => document.querySelector('#evade.active'));
  assert.deepEqual(await violations(widget), []);

  // The Atlas: the application, Leaflet's chunk, the tiles and the add-ons.
  const atlas = (await env.page('atlas/index.html', { initScript: RECORD_VIOLATIONS })).page;
  await atlas.waitForFunction(() => [...document.querySelectorAll('img.leaflet-image-layer')].some((i) => i.complete && i.naturalWidth > 0)
    && document.querySelectorAll('.leaflet-marker-icon').length > 0, null, { timeout: 30000 });
  assert.deepEqual(await violations(atlas), []);
  assert.deepEqual(atlas.pageErrors, []);
});

test('planted markup does not run: inline handlers, javascript: links, inline scripts', async () => {
  const { page } = await env.page('index.html', { initScript: RECORD_VIOLATIONS });
  await page.evaluate(PLANT);
  // Each of the four was refused, and said so.
  await page.waitForFunction(() => window.__violations.length >= 4);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  const seen = await page.evaluate(() => window.__violations);
  assert.ok(seen.every((v) => v.startsWith('script-src')), seen.join('\n'));
});
