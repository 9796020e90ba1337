// App windows stay on the content origin. Links elsewhere go to the system
// browser when they are web addresses, and nowhere otherwise.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startDisplay, startApp, freshHome, geometry, xdotool, visibleWindows, waitFor, sleep } from './harness.mjs';

let x, app, home, opened, browserEnv;

// A stand-in system browser: the desktop's default handler for http(s) links,
// which only writes down what it was asked to open and the WebKit variables of its
// environment.
function installFakeBrowser(home) {
  opened = path.join(home.home, 'opened.txt');
  browserEnv = path.join(home.home, 'browser-env.txt');
  const script = path.join(home.home, 'fake-browser.sh');
  fs.writeFileSync(script, `#!/bin/sh\nenv | grep '^WEBKIT_' >> '${browserEnv}'\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const apps = path.join(home.env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(path.join(apps, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  fs.writeFileSync(path.join(home.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n');
}
const openedUris = () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);

before(async () => {
  x = await startDisplay();
  home = freshHome();
  installFakeBrowser(home);
  app = await startApp(x, { home });
});
after(async () => {
  await app?.stop();
  await x?.stop();
  home?.remove();
});

// Puts a large link in the page's top-left corner and clicks it with the mouse.
// `onclick` is the body of a click listener (the documents allow no inline handler).
async function clickLink(attributes, onclick) {
  const rect = await app.eval('main', `
    document.getElementById('test-link')?.remove();
    const a = document.createElement('a');
    a.id = 'test-link';
    a.textContent = 'link';
    ${onclick ? `a.addEventListener('click', function (event) { ${onclick} });` : ''}
    ${Object.entries(attributes).map(([k, v]) => `a.setAttribute(${JSON.stringify(k)}, ${JSON.stringify(v)});`).join('\n')}
    a.style.cssText = 'position:fixed;left:300px;top:300px;width:200px;height:80px;z-index:2147483647;background:#fff;display:block';
    document.body.appendChild(a);
    const r = a.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  const g = await geometry(x, app.main.xid);
  await xdotool(x, 'mousemove', Math.round(g.x + rect.x), Math.round(g.y + rect.y));
  await sleep(150);
  await xdotool(x, 'click', 1);
}

test('a link with a blank target opens in the system browser, not in a window of the app', async () => {
  await clickLink({ href: 'https://veyra.gg/news', target: '_blank', rel: 'noopener noreferrer' });
  await waitFor(() => openedUris().includes('https://veyra.gg/news'), { what: 'system browser asked' });
  assert.deepEqual((await app.windows()).map((w) => w.label), ['main']);
  assert.equal(await app.eval('main', 'return location.href'), 'orrim://app/index.html');
  // Without a GPU render node the app has its web processes draw on the CPU through
  // two WebKit variables of its own environment; the browser it starts gets neither.
  const mine = (fs.existsSync(browserEnv) ? fs.readFileSync(browserEnv, 'utf8') : '').split('\n').filter(Boolean);
  const theTests = Object.entries(process.env).filter(([k]) => k.startsWith('WEBKIT_')).map(([k, v]) => `${k}=${v}`);
  assert.deepEqual(mine.sort(), theTests.sort());
});

test('a plain link to another origin leaves the window where it is and goes to the browser', async () => {
  await clickLink({ href: 'http://example.com/page' });
  await waitFor(() => openedUris().includes('http://example.com/page'), { what: 'system browser asked' });
  await sleep(500);
  assert.equal(await app.eval('main', 'return location.origin + location.pathname'), 'orrim://app/index.html');
  assert.equal(await app.eval('main', 'return typeof window.__VEMMO__'), 'object');
});

test('links that are not web addresses go nowhere', async () => {
  const before = openedUris().length;
  for (const href of ['file:///etc/passwd', 'data:text/html,<p>hi</p>']) {
    await clickLink({ href });
    await clickLink({ href, target: '_blank' });
  }
  await sleep(1000);
  assert.equal(openedUris().length, before);
  assert.equal(await app.eval('main', 'return location.href'), 'orrim://app/index.html');
  assert.deepEqual((await app.windows()).map((w) => w.label), ['main']);
});

test('window.open never makes an unmanaged window, even for a page of the app', async () => {
  await app.eval('main', 'window.__called = false');
  await clickLink({ href: '#' }, "event.preventDefault(); window.__called = true; window.__opened = window.open('orrim://app/index.html#castspeed');");
  await waitFor(() => app.eval('main', 'return window.__called'), { what: 'window.open called' });
  assert.equal(await app.eval('main', 'return window.__opened'), null, 'window.open gave no window');
  assert.deepEqual((await app.windows()).map((w) => w.label), ['main']);
  assert.deepEqual(await visibleWindows(x, app.child.pid), [app.main.xid]);
});

test('about:blank and about:srcdoc never stay in the main frame; frames keep them', async () => {
  for (const target of ['about:blank', 'about:srcdoc']) {
    await app.eval('main', `
      window.__stayed = ${JSON.stringify(target)};
      sessionStorage.removeItem('left');
      window.addEventListener('pagehide', () => sessionStorage.setItem('left', '1'), { once: true });
      setTimeout(() => { location.href = ${JSON.stringify(target)}; });`);
    // The page went away and came back: the window shows the app again, with the
    // page as it was.
    await waitFor(async () => (await app.eval('main', `
      return location.protocol === 'orrim:' && document.readyState === 'complete' && sessionStorage.getItem('left') === '1'`)) === true,
    { what: `the main frame back from ${target}` });
    assert.equal(await app.eval('main', 'return location.href'), 'orrim://app/index.html');
    assert.equal(await app.eval('main', 'return window.__stayed'), target);
    assert.deepEqual(await app.eval('main', 'return await window.__VEMMO__.windows.self().innerSize()'), { width: 1280, height: 850 });
  }

  const frames = await app.eval('main', `
    window.__frames = true;
    const load = (attrs) => new Promise((resolve) => {
      const f = document.createElement('iframe');
      f.addEventListener('load', () => resolve(f.contentDocument.URL + ' ' + f.contentDocument.body.textContent), { once: true });
      for (const [k, v] of Object.entries(attrs)) f.setAttribute(k, v);
      document.body.appendChild(f);
    });
    const out = [await load({ srcdoc: '<p>kept</p>' }), await load({ src: 'about:blank' })];
    for (const f of document.querySelectorAll('iframe')) f.remove();
    return out;`);
  assert.deepEqual(frames, ['about:srcdoc kept', 'about:blank ']);
  assert.equal(await app.eval('main', 'return window.__frames'), true, 'the page itself stayed');
});

test('a script\'s click on a link opens nothing; the user\'s click does', async () => {
  // A message from a channel is a task of its own, outside any user gesture, as a
  // script running on a timer or at load would be.
  await app.eval('main', `
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      for (const [href, target] of [['https://veyra.gg/scripted', ''], ['https://veyra.gg/scripted-blank', '_blank']]) {
        const a = document.createElement('a');
        a.href = href;
        if (target) a.target = target;
        document.body.appendChild(a);
        a.click();
        a.remove();
      }
      document.body.dataset.scripted = 'clicked';
    };
    channel.port2.postMessage(0);`);
  await waitFor(async () => (await app.eval('main', 'return document.body.dataset.scripted')) === 'clicked', { what: 'the script\'s clicks' });
  // The user's click after them is opened; the script's, asked for first, never are.
  await clickLink({ href: 'https://veyra.gg/by-hand' });
  await waitFor(() => openedUris().includes('https://veyra.gg/by-hand'), { what: 'system browser asked' });
  assert.deepEqual(openedUris().filter((u) => u.includes('scripted')), []);
  assert.equal(await app.eval('main', 'return location.href'), 'orrim://app/index.html');
});
