// In the desktop window, the log reader's Open chat.log button brings up the host's
// file chooser; the file picked there is named in the page and read, every read
// taking it as it is then, and the panel promises a drop, which the host takes.
// The log reader's worker is served from the program's own documents.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useDesktop, xdotool, waitFor } from './harness.mjs';
import { chooseInDialog } from './logreader-chooser.mjs';

const d = useDesktop();

// Read Log from the keyboard: a pointer click sent by xdotool right after the modal
// chooser closed did not reach the page here. Resolves to the total damage shown.
async function readLog(x, app) {
  await app.eval('main', "document.getElementById('lrResults').textContent = ''; document.getElementById('lrRunBtn').focus()");
  await xdotool(x, 'key', 'Return');
  return waitFor(
    () => app.eval('main', "const v = document.querySelector('#lrResults .lr-stat-value:not(.lr-elapsed)'); return v && v.textContent"),
    { what: 'results', timeoutMs: 60000 },
  );
}

test('Open chat.log opens a file chooser in the desktop window and the chosen log is read', async () => {
  const { x, app } = d;
  const log = path.join(app.home.home, 'chat.log');
  fs.writeFileSync(log, '[20:00:00] You shoot the troll and hit for 120 (-4) damage!\n[20:00:30] You miss!\n');
  await chooseInDialog(x, app, log);

  const info = await waitFor(() => app.eval('main', "const el = document.getElementById('lrFileInfo'); return el.hidden ? null : el.textContent"), {
    what: 'file named in the page',
  });
  assert.equal(info, `chat.log — ${fs.statSync(log).size} bytes, ready`);
  assert.equal(await readLog(x, app), '120');
});

test('the main window promises a drop of chat.log, which its host takes', async () => {
  const { app } = d;
  const hint = await app.eval('main', "const el = document.querySelector('#logreader .lr-drop-hint'); return { hidden: el.hidden, text: el.textContent }");
  assert.deepEqual(hint, { hidden: false, text: 'or drop the chat.log file here' });
});

// Several megabytes, which the page asks of the host a slice at a time.
test('a chosen file the game wrote to is read as it is now, all of it', async () => {
  const { x, app } = d;
  const log = path.join(app.home.home, 'evening.log');
  fs.writeFileSync(log, '[20:00:00] You shoot the troll and hit for 2 (-4) damage!\n'.repeat(50000));
  assert.ok(fs.statSync(log).size > 2.5 * 1048576);
  await chooseInDialog(x, app, log);
  assert.equal(await readLog(x, app), '100000');
  fs.appendFileSync(log, '[20:00:09] You hit the troll for 30 extra damage!\n');
  assert.equal(await readLog(x, app), '100030');
  assert.equal(await app.eval('main', "const el = document.getElementById('lrNotice'); return el.hidden ? null : el.textContent"), null);
});

// A file of several megabytes: WebKit gives the worker the file a slice at a time.
test('the log reader worker starts from the program\'s own documents and reads a file to the parse of its text', async () => {
  const { app } = d;
  const facts = await app.eval(
    'main',
    `
    const pad = (n) => String(n).padStart(2, '0');
    const lines = [];
    for (let i = 0; i < 80000; i++) {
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
      megabytes: Math.floor(file.size / 1048576),
    };
  `,
  );
  let total = 0;
  for (let i = 0; i < 80000; i++) if (i % 3) total += i % 97;
  assert.deepEqual(facts, { types: ['started', 'progress', 'done'], total, sameAsText: true, sameThroughPage: true, megabytes: 3 });
});
