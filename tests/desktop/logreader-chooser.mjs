// Choosing a chat.log in the desktop window's file chooser, as a user does: Open
// chat.log, then the file's path typed into the dialog's location field.
import assert from 'node:assert/strict';
import { clickElement, visibleWindows, activeWindow, xdotool, xprop, waitFor, sleep } from './harness.mjs';

// Picks `log` in the file chooser that Open chat.log (or `button`) brings up, by
// typing its path; `title`: the chooser's title, checked on the way.
export async function chooseInDialog(x, app, log, { button = '#lrOpenBtn', title } = {}) {
  await app.eval('main', "location.hash = 'logreader'");
  await waitFor(() => app.eval('main', "return document.getElementById('logreader').classList.contains('active')"), { what: 'log reader page' });
  const before = new Set(await visibleWindows(x, app.child.pid));
  await app.eval('main', `document.querySelector(${JSON.stringify(button)}).scrollIntoView({ block: 'center', behavior: 'instant' }); await new Promise(requestAnimationFrame)`);
  await clickElement(x, app, 'main', button);

  // A new window of the program, owned by the main window: the file chooser.
  const chooser = await waitFor(async () => (await visibleWindows(x, app.child.pid)).find((id) => !before.has(id)), {
    what: 'file chooser window',
    timeoutMs: 30000,
  });
  const props = await xprop(x, chooser, 'WM_TRANSIENT_FOR', '_NET_WM_WINDOW_TYPE', 'WM_NAME');
  assert.match(props, new RegExp(`WM_TRANSIENT_FOR\\(WINDOW\\): window id # 0x${app.main.xid.toString(16)}\\b`, 'i'));
  assert.match(props, /_NET_WM_WINDOW_TYPE_DIALOG/);
  if (title) assert.ok(props.includes(`WM_NAME(STRING) = "${title}"`) || props.includes(`WM_NAME(UTF8_STRING) = "${title}"`), props);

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
  // The main window has the focus back before it is clicked again.
  await waitFor(async () => (await activeWindow(x)) === app.main.xid, { what: 'main window active again' });
}

