// In the desktop window, the log reader's Open chat.log button brings up the web
// view's own file chooser; the file picked there is named in the page and read, by
// the log reader's worker served from the program's own documents.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useDesktop, clickElement, visibleWindows, activeWindow, xdotool, xprop, waitFor, sleep } from './harness.mjs';

const d = useDesktop();

test('Open chat.log opens a file chooser in the desktop window and the chosen log is read', async () => {
  const { x, app } = d;
  const log = path.join(app.home.home, 'chat.log');
  fs.writeFileSync(log, '[20:00:00] You shoot the troll and hit for 120 (-4) damage!\n[20:00:30] You miss!\n');

  await app.eval('main', "location.hash = 'logreader'");
  await waitFor(() => app.eval('main', "return document.getElementById('logreader').classList.contains('active')"), { what: 'log reader page' });
  const before = new Set(await visibleWindows(x, app.child.pid));
  await app.eval('main', "document.getElementById('lrOpenBtn').scrollIntoView({ block: 'center', behavior: 'instant' }); await new Promise(requestAnimationFrame)");
  await clickElement(x, app, 'main', '#lrOpenBtn');

  // A new window of the program, owned by the main window: the file chooser.
  const chooser = await waitFor(async () => (await visibleWindows(x, app.child.pid)).find((id) => !before.has(id)), {
    what: 'file chooser window',
    timeoutMs: 30000,
  });
  const props = await xprop(x, chooser, 'WM_TRANSIENT_FOR', '_NET_WM_WINDOW_TYPE');
  assert.match(props, /WM_TRANSIENT_FOR\(WINDOW\): window id # 0x[0-9a-f]+/i);
  assert.match(props, /_NET_WM_WINDOW_TYPE_DIALOG/);

  // Type the file's path into the chooser's location field and accept.
  await xdotool(x, 'windowactivate', '--sync', chooser);
  await waitFor(async () => Number(await xdotool(x, 'getwindowfocus')) === chooser, { what: 'chooser focused' });
  // The dialog takes keys only once it has drawn itself; give it a moment.
  await sleep(1000);
  await xdotool(x, 'key', 'ctrl+l');
  await sleep(300);
  await xdotool(x, 'type', '--delay', '20', log);
  await sleep(300);
  await xdotool(x, 'key', 'Return');
  await waitFor(async () => !(await visibleWindows(x, app.child.pid)).includes(chooser), { what: 'chooser closed' });

  const info = await waitFor(() => app.eval('main', "const el = document.getElementById('lrFileInfo'); return el.hidden ? null : el.textContent"), {
    what: 'file named in the page',
  });
  assert.equal(info, `chat.log — ${fs.statSync(log).size} bytes, ready`);

  // The main window has the focus back before it is clicked again.
  await waitFor(async () => (await activeWindow(x)) === app.main.xid, { what: 'main window active again' });
  // Read Log from the keyboard: a pointer click sent by xdotool right after the
  // modal chooser closed did not reach the page here.
  await app.eval('main', "document.getElementById('lrRunBtn').focus()");
  await xdotool(x, 'key', 'Return');
  const total = await waitFor(
    () => app.eval('main', "const v = document.querySelector('#lrResults .lr-stat-value:not(.lr-elapsed)'); return v && v.textContent"),
    { what: 'results', timeoutMs: 60000 },
  );
  assert.equal(total, '120');
});

test('the log reader worker starts from the program\'s own documents and reads a file to the parse of its text', async () => {
  const { app } = d;
  const facts = await app.eval(
    'main',
    `
    const pad = (n) => String(n).padStart(2, '0');
    const lines = [];
    for (let i = 0; i < 4000; i++) {
      const t = '[20:' + pad(Math.floor(i / 60) % 60) + ':' + pad(i % 60) + ']';
      lines.push(i % 3 ? t + ' You shoot the troll and hit for ' + (i % 97) + ' damage!' : t + ' You miss!');
    }
    const text = lines.join('\\r\\n');
    const file = new File([text], 'chat.log');
    const worker = new Worker('logreader-worker.js');
    const heard = await new Promise((resolve, reject) => {
      const types = [];
      worker.onmessage = ({ data }) => {
        types.push(data.type);
        if (data.type === 'done') resolve({ types, read: data.read });
        if (data.type === 'error') reject(new Error(data.message));
      };
      worker.onerror = (e) => reject(new Error('the worker failed: ' + e.message));
      worker.postMessage({ file });
    });
    worker.terminate();
    const expected = JSON.stringify(parseCombatLogMixed(text));
    return {
      types: [...new Set(heard.types)],
      total: heard.read.result.totalDamage,
      sameAsText: JSON.stringify(heard.read.result) === expected,
      sameThroughPage: JSON.stringify((await readLogFile(file)).result) === expected,
    };
  `,
  );
  let total = 0;
  for (let i = 0; i < 4000; i++) if (i % 3) total += i % 97;
  assert.deepEqual(facts, { types: ['started', 'progress', 'done'], total, sameAsText: true, sameThroughPage: true });
});
