// The live meter in the desktop program: the host follows the chat.log chosen in the
// main window and sends its lines to the meter's own window, which shows the current
// fight while the main window is minimised, and keeps it, dimmed, once it has ended.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useDesktop, waitFor, clickElement } from './harness.mjs';
import { chooseInDialog } from './logreader-chooser.mjs';

const d = useDesktop();
const METER = 'widget-logmeter';
const shows = (app) =>
  app.eval(METER, `return [...['lmDps', 'lmRecent', 'lmDamage', 'lmDuration', 'lmCrit', 'lmStatus'].map((id) => document.getElementById(id).textContent),
    document.getElementById('logmeter').classList.contains('lm-dimmed')]`);
const meterShows = (app, want) =>
  waitFor(async () => JSON.stringify(await shows(app)) === JSON.stringify(want) || null, { what: `the meter showing ${want}` }).catch(async (err) => {
    assert.deepEqual(await shows(app), want, err.message);
  });

test('the meter follows the host\'s lines with the main window minimised', async () => {
  const { x, app } = d;
  const log = path.join(app.home.home, 'chat.log');
  fs.writeFileSync(log, '');
  await chooseInDialog(x, app, log, { button: '#lrFollowBtn', title: 'Follow chat.log' });
  // The button sits in the panel's header, at the top of the page.
  await app.eval('main', "window.scrollTo({ top: 0, behavior: 'instant' }); await new Promise(requestAnimationFrame); return true");
  await clickElement(x, app, 'main', '[data-widget="logmeter"]');
  await app.waitForPage(METER);
  await meterShows(app, ['—', '—', '—', '—', '—', 'Waiting for a fight', false]);

  await app.eval('main', 'await window.__VEMMO__.windows.self().minimize(); return true');
  await waitFor(() => app.eval('main', 'return window.__VEMMO__.windows.self().isMinimized()'), { what: 'main window minimised' });

  // 220 (a critical shot) + 80 + 100 over 8 s: 400 damage, 50.0 a second, one of three hits critical.
  fs.appendFileSync(
    log,
    '[21:00:00] You shoot the troll with your bow and hit for 200 (-3) damage!\n[21:00:00] You critical hit for an additional 20 damage!\n' +
      '[21:00:04] You attack the troll and hit for 80 damage!\n[21:00:08] You shoot the troll with your bow and hit for 100 damage!\n',
  );
  await meterShows(app, ['50.0', '50.0', '400', '00:08', '33.3%', 'Following chat.log', false]);
  fs.appendFileSync(log, '[21:00:40] The troll dies.\n');
  await meterShows(app, ['50.0', '50.0', '400', '00:08', '33.3%', 'Waiting for a fight', true]);
  assert.equal(await app.eval('main', 'return window.__VEMMO__.windows.self().isMinimized()'), true);
});
