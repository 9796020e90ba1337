// The content security policy in the desktop windows (WebKitGTK and the content
// scheme): the tool page, a widget and the Atlas work under it without a violation,
// and markup planted in a page does not run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, waitFor } from './harness.mjs';
import { RECORD_VIOLATIONS, PLANT } from '../e2e/csp-planted.mjs';

const d = useDesktop();

// Loads the window's page again with the recorder in place.
async function watched(app, label) {
  await app.frameScript(label, RECORD_VIOLATIONS);
  await app.eval(label, 'location.reload()');
  await waitFor(async () => (await app.eval(label, `return Array.isArray(window.__violations) && document.readyState === 'complete'`)) === true,
    { what: `${label} loaded again` });
}
const violations = (app, label) => app.eval(label, 'return window.__violations');

test('the tool page, a widget and the Atlas run under the policy without a violation', async () => {
  const { app } = d;
  await watched(app, 'main');
  for (const route of ['home', 'castspeed', 'spelldamage', 'weaponspeed', 'evade', 'offhand', 'bowspeed', 'monsterlist', 'logreader', 'bdpet']) {
    await app.eval('main', `location.hash = '${route}'`);
    await waitFor(() => app.eval('main', `return document.getElementById('${route}').classList.contains('active')`), { what: route });
  }
  await app.eval('main', `
    location.hash = 'logreader';
    document.getElementById('lrLogs').value = '[20:00:00] You shoot the troll with your bow and hit for 120 (-4) damage!\\n[20:01:00] You miss!\\n';
    document.getElementById('lrRunBtn').click();`);
  await waitFor(() => app.eval('main', `return !!document.querySelector('#lrResults .lr-stat-value') && !document.getElementById('lrRunBtn').disabled`),
    { what: 'log read', timeoutMs: 30000 });
  assert.deepEqual(await violations(app, 'main'), []);

  for (const [label, options, ready] of [
    ['widget-evade-chance', { url: 'index.html?widget=evade&vemmoWidget=1#evade', width: 500, height: 720, transparent: true, decorations: false },
      `return !!document.querySelector('#evade.active')`],
    ['atlas', { url: 'atlas/index.html?vemmo=1', width: 1450, height: 900, decorations: false },
      `return [...document.querySelectorAll('img.leaflet-image-layer')].some((i) => i.complete && i.naturalWidth > 0)
        && document.querySelectorAll('.leaflet-marker-icon').length > 0 && !!document.getElementById('vemmoAtlasControls')`],
  ]) {
    await app.eval('main', `window.__VEMMO__.windows.open(${JSON.stringify(label)}, ${JSON.stringify(options)})`);
    await app.waitForPage(label);
    await watched(app, label);
    await waitFor(() => app.eval(label, ready), { what: `${label} drawn`, timeoutMs: 60000 });
    assert.deepEqual(await violations(app, label), [], label);
    await app.eval(label, 'window.__VEMMO__.windows.self().close()').catch(() => {});
    await waitFor(async () => !(await app.window(label)), { what: `${label} closed` });
  }
});

test('planted markup does not run in the desktop window: inline handlers, javascript: links, inline scripts', async () => {
  const { app } = d;
  await app.eval('main', 'window.__violations = [];' + PLANT);
  await waitFor(async () => (await violations(app, 'main')).length >= 4, { what: 'four refusals' });
  assert.equal(await app.eval('main', 'return window.__ran === undefined'), true);
  const seen = await violations(app, 'main');
  assert.ok(seen.every((v) => v.startsWith('script-src')), seen.join('\n'));
});
