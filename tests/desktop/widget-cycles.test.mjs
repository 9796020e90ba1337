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

async function openAndClose(app, route, label, via) {
  if (via === 'pointer') await clickElement(d.x, app, 'main', `[data-widget="${route}"]`);
  else await app.eval('main', `document.querySelector('[data-widget="${route}"]').click(); return true`);
  await app.waitForPage(label);
  const pid = descendants(app.child.pid);
  await app.eval(label, 'setTimeout(() => window.__VEMMO__.windows.self().close(), 0); return true');
  await waitFor(async () => !(await app.window(label)), { what: `${label} closed` });
  return pid;
}

test('ten widget open/close cycles end with the processes the program had before them', async () => {
  const { app } = d;
  // One cycle first, so processes started once for good (the network process) count as before.
  await openAndClose(app, 'evade', 'widget-evade-chance', 'pointer');
  await waitFor(() => descendants(app.child.pid).length <= 2, { what: 'the first widget process to end', timeoutMs: 20000 }).catch(() => {});
  const before = descendants(app.child.pid).filter(alive);

  const seen = new Set();
  const widgets = [['evade', 'widget-evade-chance'], ['offhand', 'widget-offhand'], ['castspeed', 'widget-castspeed']];
  for (let i = 0; i < 10; i++) {
    const [route, label] = widgets[i % widgets.length];
    for (const pid of await openAndClose(app, route, label, i === 0 ? 'pointer' : 'script')) seen.add(pid);
  }
  assert.ok([...seen].some((p) => !before.includes(p)), 'the widgets ran in web processes of their own');
  const extra = () => descendants(app.child.pid).filter(alive).filter((p) => !before.includes(p));
  await waitFor(() => extra().length === 0, { what: 'web processes of closed widgets to end', timeoutMs: 30000 })
    .catch(() => assert.deepEqual(extra(), [], 'processes left behind by closed widgets'));
  assert.deepEqual(descendants(app.child.pid).filter(alive).sort(), [...before].sort());
  // The main window still works.
  assert.equal(await app.eval('main', `location.hash = 'evade'; return document.title`), 'Orrim Tools');
});
