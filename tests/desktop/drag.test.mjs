// beginDrag: a system move that follows the held primary button, with real
// pointer input from xdotool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, geometry, dragMouse, waitFor, sleep } from './harness.mjs';

const d = useDesktop();

// The same rule the pages use: a primary-button press starts a drag. The outcome
// of each request is kept so the test knows when the host has answered.
const ARM = `
  window.__drags = [];
  document.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    window.__VEMMO__.windows.self().beginDrag().then(() => window.__drags.push('ok'), (err) => window.__drags.push(err.message));
  }, true);
  return true;`;

async function dragOnce(label, xid, dx, dy) {
  const { x, app } = d;
  const before = await geometry(x, xid);
  const count = (await app.eval(label, 'return window.__drags.length')) || 0;
  // Middle of the top band: clear of the page's links and buttons.
  await dragMouse(x, before.x + Math.round(before.width / 2), before.y + 20, dx, dy, {
    pressed: () => waitFor(async () => (await app.eval(label, 'return window.__drags.length')) > count, { what: 'drag request answered' }),
  });
  const outcome = await app.eval(label, 'return window.__drags.at(-1)');
  return { before, outcome };
}

test('pressing, moving and releasing the primary button moves the window, again and again', async () => {
  const { x, app } = d;
  const xid = app.main.xid;
  await app.eval('main', ARM);
  for (const [dx, dy] of [[-150, -60], [120, 90], [40, -30]]) {
    const { before, outcome } = await dragOnce('main', xid, dx, dy);
    assert.equal(outcome, 'ok');
    const after = await waitFor(async () => {
      const g = await geometry(x, xid);
      return g.x !== before.x || g.y !== before.y ? g : null;
    }, { what: 'window moved' });
    // Openbox may lag a few pixels behind the last motion event.
    assert.ok(Math.abs(after.x - before.x - dx) <= 12, `moved by ${after.x - before.x}, wanted ${dx}`);
    assert.ok(Math.abs(after.y - before.y - dy) <= 12, `moved by ${after.y - before.y}, wanted ${dy}`);
    assert.deepEqual([after.width, after.height], [before.width, before.height]);
  }
});

test('without a held button there is nothing to follow: the request fails and the window stays', async () => {
  const { x, app } = d;
  const before = await geometry(x, app.main.xid);
  const result = await app.eval('main', `
    try { await window.__VEMMO__.windows.self().beginDrag(); return 'ok'; } catch (e) { return e.message; }`);
  assert.match(result, /no mouse button is held/);
  await sleep(300);
  const after = await geometry(x, app.main.xid);
  assert.deepEqual([after.x, after.y], [before.x, before.y]);
});
