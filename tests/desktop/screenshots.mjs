// Screenshots of the desktop windows as a player meets them, for anyone to look at:
// the main window at 1280 x 850 on the home page, the monster list and the log
// reader, the evade widget, the live meter (a fight running, then ended, and its gear
// open), the main window's Widgets list and the Atlas (set to 1280 x 850 too), each
// once it has painted and held still. PNG files in the folder given (default shots/).
//   node tests/desktop/screenshots.mjs [folder]      (scripts/desktop-screenshots)
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import { startDisplay, startApp, geometry, recordScreen, waitFor, sleep, clickElement } from './harness.mjs';
import { chooseInDialog } from './logreader-chooser.mjs';

const out = path.resolve(process.argv[2] || 'shots');
fs.mkdirSync(out, { recursive: true });

// The window's picture once nothing in it has changed for half a second.
async function stillPicture(x, xid) {
  return waitFor(async () => {
    const g = await geometry(x, xid);
    const recording = await recordScreen(x, g);
    await sleep(500);
    const frames = await recording.stop();
    return frames.length === 1 ? frames[0] : null;
  }, { what: 'a still window', timeoutMs: 60000 });
}

function save(frame, name) {
  const png = new PNG({ width: frame.width, height: frame.height });
  for (let i = 0, j = 0; i < frame.rgb.length; i += 3, j += 4) {
    png.data[j] = frame.rgb[i];
    png.data[j + 1] = frame.rgb[i + 1];
    png.data[j + 2] = frame.rgb[i + 2];
    png.data[j + 3] = 255;
  }
  const file = path.join(out, `${name}.png`);
  fs.writeFileSync(file, PNG.sync.write(png));
  console.log(file);
}

const painted = (app, label, ready = 'true') => waitFor(() => app.eval(label, `
  if (document.readyState !== 'complete' || !(${ready})) return false;
  await document.fonts.ready;
  return true;`), { what: `${label} painted`, timeoutMs: 60000 });

const x = await startDisplay();
const app = await startApp(x);
try {
  for (const route of ['home', 'monsterlist', 'logreader']) {
    await app.eval('main', `location.hash = '${route}'`);
    await painted(app, 'main', `document.getElementById('${route}').classList.contains('active')`);
    save(await stillPicture(x, app.main.xid), `desktop-${route}`);
  }
  await app.eval('main', `window.__VEMMO__.windows.open('widget-evade-chance', { url: 'index.html?widget=evade&vemmoWidget=1#evade',
    title: 'Evade Chance Widget', width: 500, height: 720, minWidth: 360, minHeight: 260, resizable: true, decorations: false,
    shadow: false, transparent: true, center: true, focus: true })`);
  const widget = await app.waitForPage('widget-evade-chance');
  await painted(app, 'widget-evade-chance');
  save(await stillPicture(x, widget.xid), 'desktop-widget-evade');
  await app.eval('widget-evade-chance', 'window.__VEMMO__.windows.self().close()').catch(() => {});

  await waitFor(async () => !(await app.window('widget-evade-chance')), { what: 'the evade widget closed' });

  // The live meter over a followed chat.log.
  const log = path.join(app.home.home, 'chat.log');
  fs.writeFileSync(log, '');
  await chooseInDialog(x, app, log, { button: '#lrFollowBtn', title: 'Follow chat.log' });
  await app.eval('main', "window.scrollTo({ top: 0, behavior: 'instant' }); return true");
  await clickElement(x, app, 'main', '[data-widget="logmeter"]');
  const meter = await app.waitForPage('widget-logmeter');
  const fight = [];
  for (let s = 0; s < 40; s += 2) {
    fight.push(`[21:00:${String(s).padStart(2, '0')}] You shoot the troll with your bow and hit for ${180 + ((s * 37) % 90)} (-12) damage!`);
    if (s % 6 === 0) fight.push(`[21:00:${String(s).padStart(2, '0')}] You critical hit for an additional ${60 + s} damage!`);
    if (s % 4 === 0) fight.push(`[21:00:${String(s + 1).padStart(2, '0')}] You hit the troll for 18 extra damage!`);
  }
  fs.appendFileSync(log, `${fight.join('\n')}\n`);
  await painted(app, 'widget-logmeter', `document.getElementById('lmStatus').textContent === 'Following chat.log'`);
  save(await stillPicture(x, meter.xid), 'desktop-meter-fight');
  fs.appendFileSync(log, '[21:01:10] The troll dies.\n');
  await painted(app, 'widget-logmeter', `document.getElementById('logmeter').classList.contains('lm-dimmed')`);
  save(await stillPicture(x, meter.xid), 'desktop-meter-ended');
  await clickElement(x, app, 'widget-logmeter', '.vemmo-widget-gear');
  await painted(app, 'widget-logmeter', `!document.querySelector('.vemmo-overlay-panel').hidden`);
  save(await stillPicture(x, meter.xid), 'desktop-meter-gear');
  await app.eval('main', `window.__VEMMO__.windows.open('widget-offhand', { url: 'index.html?widget=offhand&vemmoWidget=1#offhand',
    title: 'Offhand Chance Widget', width: 470, height: 570, minWidth: 360, minHeight: 260, decorations: false, transparent: true, center: true })`);
  await app.waitForPage('widget-offhand');
  await app.eval('main', "location.hash = 'home'; return true");
  await clickElement(x, app, 'main', '.vemmo-widgets-btn');
  await painted(app, 'main', `document.querySelectorAll('.vemmo-widgets-rows .vemmo-overlay-controls').length === 2`);
  save(await stillPicture(x, app.main.xid), 'desktop-widgets-list');
  for (const label of ['widget-logmeter', 'widget-offhand']) await app.eval(label, 'window.__VEMMO__.windows.self().close()').catch(() => {});
  await app.eval('main', "document.querySelector('.vemmo-widgets-panel').hidden = true; return true");

  await app.eval('main', `window.__VEMMO__.windows.open('atlas', { url: 'atlas/index.html?vemmo=1', title: 'Veyra Atlas', width: 1280,
    height: 850, minWidth: 900, minHeight: 650, resizable: true, decorations: false, center: true, focus: true })`);
  const atlas = await app.waitForPage('atlas');
  await painted(app, 'atlas', `[...document.querySelectorAll('img.leaflet-image-layer')].some((i) => i.complete && i.naturalWidth > 0)`);
  save(await stillPicture(x, atlas.xid), 'desktop-atlas');
} finally {
  await app.stop();
  await x.stop();
}
