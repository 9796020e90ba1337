// Widget windows opened and closed again and again leave no web process behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { useDesktop, waitFor, descendants, clickElement } from './harness.mjs';

const d = useDesktop();

const alive = (pid) => {
  try {
    return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
};

// Opens a widget, closes it again and waits for the processes it started to end.
async function openAndClose(app, route, label, via) {
  const before = descendants(app.child.pid).filter(alive);
  if (via === 'pointer') {
    await app.eval('main', `location.hash = '${route}'; return true`);
    await waitFor(() => app.eval('main', `return document.getElementById('${route}').classList.contains('active')`), { what: `#${route} shown` });
    await clickElement(d.x, app, 'main', `[data-widget="${route}"]`);
  } else await app.eval('main', `document.querySelector('[data-widget="${route}"]').click(); return true`);
  await app.waitForPage(label);
  const started = descendants(app.child.pid).filter((p) => !before.includes(p));
  await app.eval(label, 'window.__VEMMO__.windows.self().close()').catch(() => {});
  await waitFor(async () => !(await app.window(label)), { what: `${label} closed` });
  // WebKit may swap its spare web process for a fresh one, so the count is what
  // must come back, not the process ids.
  const now = () => descendants(app.child.pid).filter(alive);
  await waitFor(() => now().length <= before.length, { what: `the processes of ${label} to end`, timeoutMs: 30000 })
    .catch(() => assert.deepEqual(now().filter((p) => !before.includes(p)), [], `processes left behind by ${label}`));
  return started;
}

test('ten widget open/close cycles end with the processes the program had before them', async () => {
  const { app } = d;
  const before = descendants(app.child.pid).filter(alive);
  const seen = new Set();
  const widgets = [['evade', 'widget-evade-chance'], ['offhand', 'widget-offhand'], ['castspeed', 'widget-castspeed']];
  for (let i = 0; i < 10; i++) {
    const [route, label] = widgets[i % widgets.length];
    for (const pid of await openAndClose(app, route, label, i === 0 ? 'pointer' : 'script')) seen.add(pid);
  }
  assert.ok(seen.size > 0, 'the widgets ran in web processes of their own');
  assert.ok(descendants(app.child.pid).filter(alive).length <= before.length, 'no more processes than before the cycles');
  // The main window still works.
  assert.equal(await app.eval('main', `location.hash = 'evade'; return document.title`), 'Orrim Tools');
});
