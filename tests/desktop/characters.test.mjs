// Characters in the real program: a switch made in the main window reaches an open
// widget window (the windows share one local storage) without reloading it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, clickElement, waitFor } from './harness.mjs';

const d = useDesktop();

const spellSpeed = (app, label) => app.eval(label, `return document.getElementById('spellSpeed').value`);

test('a character switch in the main window reaches an open widget at once', async () => {
  const { x, app } = d;
  await app.eval('main', `
    location.hash = '#castspeed';
    const el = document.getElementById('spellSpeed');
    el.value = '3.0';
    el.dispatchEvent(new Event('input'));`);
  await clickElement(x, app, 'main', '[data-widget="castspeed"]');
  await app.waitForPage('widget-castspeed');
  assert.equal(await spellSpeed(app, 'widget-castspeed'), '3.0');
  const loads = await app.eval('widget-castspeed', 'window.__loadMark = 1; return 1');

  // A new character, with the real pointer: the widget shows its defaults.
  await clickElement(x, app, 'main', '[data-char-action="new"]');
  await clickElement(x, app, 'main', '#characterFormOk');
  await waitFor(async () => (await spellSpeed(app, 'widget-castspeed')) === '2.0', { what: 'widget on the new character' });
  assert.match(await app.eval('widget-castspeed', `return document.getElementById('castspeedSpellResult').textContent`), /^1\.43/);
  assert.equal(await app.eval('widget-castspeed', `return document.getElementById('characterPicker').selectedOptions[0].textContent`), 'Character 2');

  // Back to the first: its entries come back in the widget too, in the same document.
  await app.eval('main', `
    const s = document.getElementById('characterPicker');
    s.selectedIndex = 0;
    s.dispatchEvent(new Event('change'));`);
  await waitFor(async () => (await spellSpeed(app, 'widget-castspeed')) === '3.0', { what: 'widget back on the first character' });
  assert.equal(await app.eval('widget-castspeed', 'return window.__loadMark'), loads);
  await app.eval('widget-castspeed', 'window.__VEMMO__.windows.self().close()').catch(() => {});
});
