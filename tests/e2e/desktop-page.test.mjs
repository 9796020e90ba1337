// Page side of the desktop windows, checked in Chromium with a recording stand-in
// for the host's script bridge injected before the page's own scripts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9', '--download-server', 'http://127.0.0.1:9'] });

// Runs in the page before any of its scripts. Every bridge call lands in
// window.__bridge.log; `existing` holds the labels that windows.find reports.
function fakeBridge({ existing = [], findFails = false } = {}) {
  const log = [];
  const listeners = [];
  const known = new Set(existing);
  const handle = (label) => ({
    label,
    minimize: () => (log.push(['minimize', label]), Promise.resolve()),
    close: () => (log.push(['close', label]), Promise.resolve()),
    beginDrag: () => (log.push(['beginDrag', label]), Promise.reject(new Error('no pointer press'))),
    show: () => (log.push(['show', label]), Promise.resolve()),
    focus: () => (log.push(['focus', label]), Promise.resolve()),
    once: (event, fn) => {
      log.push(['once', label, event]);
      listeners.push({ label, event, fn });
    },
  });
  window.__bridge = {
    log,
    fire(label, event, payload) {
      for (const l of listeners.splice(0)) if (l.label === label && l.event === event) l.fn(payload);
    },
  };
  window.__VEMMO__ = {
    windows: {
      self: () => handle('self'),
      find: (label) => {
        log.push(['find', label]);
        if (findFails) return Promise.reject(new Error('listing refused'));
        return Promise.resolve(known.has(label) ? handle(label) : null);
      },
      open: (label, options) => {
        log.push(['open', label, options]);
        return handle(label);
      },
    },
  };
}

const bridgePage = (rel, bridgeOptions = {}, viewport = { width: 1280, height: 850 }) =>
  env.page(rel, { viewport, initScript: { content: `(${fakeBridge})(${JSON.stringify(bridgeOptions)})` } });

const log = (page) => page.evaluate(() => window.__bridge.log);
const clearLog = (page) => page.evaluate(() => window.__bridge.log.splice(0));
const waitForCall = (page, name) =>
  page.waitForFunction((n) => window.__bridge.log.some((c) => c[0] === n), name);

const WIDGETS = [
  ['castspeed', 'widget-castspeed', 'Castspeed Widget', 480, 690],
  ['spelldamage', 'widget-spelldamage', 'Spell Damage Widget', 500, 820],
  ['weaponspeed', 'widget-weaponspeed', 'Weaponspeed Widget', 500, 760],
  ['evade', 'widget-evade-chance', 'Evade Chance Widget', 500, 720],
  ['offhand', 'widget-offhand', 'Offhand Chance Widget', 470, 570],
  ['bowspeed', 'widget-bowspeed', 'Bowspeed Widget', 500, 760],
];

test('in a plain browser nothing of the desktop integration appears', async () => {
  const { page } = await env.page('index.html#castspeed', { viewport: { width: 1280, height: 850 } });
  const state = await page.evaluate(() => ({
    classes: ['is-vemmo-app', 'is-installed-app', 'vemmo-main-frameless', 'widget-mode'].filter((c) => document.body.classList.contains(c)),
    strip: !!document.querySelector('.vemmo-main-controls'),
    widgetButtonShown: getComputedStyle(document.querySelector('#castspeed [data-widget]')).display !== 'none',
  }));
  assert.deepEqual(state, { classes: [], strip: false, widgetButtonShown: false });

  // A bridge without windows.self is not the desktop application either.
  const partial = await env.page('index.html', { initScript: 'window.__VEMMO__ = { windows: { open() {} } };' });
  assert.equal(await partial.page.evaluate(() => document.body.className.includes('is-vemmo-app')), false);
});

test('main window: body classes, control strip with its element styles, and its buttons', async () => {
  const { page } = await bridgePage('index.html#castspeed');
  const state = await page.evaluate(() => {
    const strip = document.querySelector('.vemmo-main-controls');
    const buttons = [...strip.querySelectorAll('button')];
    return {
      classes: ['is-vemmo-app', 'is-installed-app', 'vemmo-main-frameless', 'widget-mode'].filter((c) => document.body.classList.contains(c)),
      inBody: strip.parentElement === document.body,
      strip: strip.getAttribute('style'),
      buttons: buttons.map((b) => ({
        cls: b.className,
        type: b.type,
        action: b.dataset.action,
        title: b.title,
        label: b.getAttribute('aria-label'),
        text: b.textContent,
        style: b.getAttribute('style'),
      })),
      widgetButtonShown: getComputedStyle(document.querySelector('#castspeed [data-widget]')).display,
    };
  });
  assert.deepEqual(state.classes, ['is-vemmo-app', 'is-installed-app', 'vemmo-main-frameless']);
  assert.equal(state.inBody, true);
  for (const decl of ['position: fixed', 'top: 8px', 'right: 10px', 'z-index: 2147483647', 'display: flex', 'gap: 4px', 'pointer-events: auto']) {
    assert.ok(state.strip.includes(decl), `strip style has ${decl}`);
  }
  assert.deepEqual(
    state.buttons.map(({ style, ...b }) => b),
    [
      { cls: 'vemmo-main-control', type: 'button', action: 'minimize', title: 'Minimize', label: 'Minimize', text: '\u2212' },
      { cls: 'vemmo-main-control vemmo-main-close', type: 'button', action: 'close', title: 'Close', label: 'Close', text: '\u00d7' },
    ],
  );
  for (const { style } of state.buttons) {
    for (const decl of ['width: 36px', 'height: 30px', 'border-radius: 7px', 'background: rgba(7, 11, 20, 0.88)', 'color: rgb(229, 231, 235)', 'font: 600 18px / 1 system-ui, sans-serif', 'display: grid', 'cursor: pointer', 'padding: 0px', 'margin: 0px', 'pointer-events: auto']) {
      assert.ok(style.includes(decl), `button style has ${decl}: ${style}`);
    }
  }
  // An inline flex box, blockified to "flex" as an item of the header's flex row.
  assert.equal(state.widgetButtonShown, 'flex');

  await page.click('.vemmo-main-control[data-action="minimize"]');
  await page.click('.vemmo-main-close');
  const calls = (await log(page)).filter((c) => c[0] === 'minimize' || c[0] === 'close');
  assert.deepEqual(calls, [['minimize', 'self'], ['close', 'self']]);
});

test('widget buttons open each calculator with its label, address, size and options', async () => {
  const { page } = await bridgePage('index.html');
  for (const [route, label, title, width, height] of WIDGETS) {
    await clearLog(page);
    await page.evaluate((r) => {
      location.hash = '#' + r;
    }, route);
    await page.click(`#${route} [data-widget="${route}"]`);
    await waitForCall(page, 'once');
    assert.deepEqual(await log(page), [
      ['find', label],
      [
        'open',
        label,
        {
          url: `index.html?widget=${route}&vemmoWidget=1#${route}`,
          title,
          width,
          height,
          minWidth: 360,
          minHeight: 260,
          resizable: true,
          decorations: false,
          shadow: false,
          transparent: true,
          center: true,
          focus: true,
        },
      ],
      ['once', label, 'vemmo://error'],
    ]);
  }
});

test('an open widget is brought to the front instead of being created again', async () => {
  const { page } = await bridgePage('index.html#evade', { existing: ['widget-evade-chance'] });
  await page.click('#evade [data-widget="evade"]');
  await waitForCall(page, 'focus');
  assert.deepEqual(await log(page), [
    ['find', 'widget-evade-chance'],
    ['show', 'widget-evade-chance'],
    ['focus', 'widget-evade-chance'],
  ]);
});

test('a failing look-up still creates the window; creation errors go to the console only', async () => {
  const { page } = await bridgePage('index.html#offhand', { findFails: true });
  await page.click('#offhand [data-widget="offhand"]');
  await waitForCall(page, 'once');
  assert.deepEqual((await log(page)).map((c) => c.slice(0, 2)), [['find', 'widget-offhand'], ['open', 'widget-offhand'], ['once', 'widget-offhand']]);
  await page.evaluate(() => window.__bridge.fire('widget-offhand', 'vemmo://error', 'a window with label widget-offhand already exists'));
  const message = page.consoleMessages.find((m) => m.text.startsWith('Could not create widget window'));
  assert.ok(message, 'console message written');
  assert.match(message.text, /already exists/);
  assert.equal(await page.isVisible('text=already exists'), false, 'nothing shown to the user');
});

test('the Atlas link opens the Atlas window instead of navigating', async () => {
  const { page } = await bridgePage('index.html#castspeed');
  const before = page.url();
  await page.click('[data-atlas-link]');
  await waitForCall(page, 'once');
  assert.equal(page.url(), before, 'the main window stays on the tool page');
  assert.deepEqual(await log(page), [
    ['find', 'atlas'],
    [
      'open',
      'atlas',
      { url: 'atlas/index.html?vemmo=1', title: 'Veyra Atlas', width: 1450, height: 900, minWidth: 900, minHeight: 650, resizable: true, decorations: false, shadow: true, center: true, focus: true },
    ],
    ['once', 'atlas', 'vemmo://error'],
  ]);
  await page.evaluate(() => window.__bridge.fire('atlas', 'vemmo://error', 'boom'));
  assert.ok(page.consoleMessages.some((m) => m.text.startsWith('Could not create Atlas window') && m.text.includes('boom')));
});

// Presses a mouse button at (x, y) and reports whether a window drag was asked for.
async function pressStartsDrag(page, x, y, button = 'left') {
  await clearLog(page);
  await page.mouse.move(x, y);
  await page.mouse.down({ button });
  await page.mouse.up({ button });
  await page.evaluate(() => new Promise((r) => setTimeout(r, 30)));
  return (await log(page)).some((c) => c[0] === 'beginDrag');
}

async function centreOf(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
}

test('main window drag: empty surfaces and the top strip move it, content and controls do not', async () => {
  const { page } = await bridgePage('index.html#castspeed');
  const at = (x, y) => page.evaluate(([x, y]) => {
    const el = document.elementFromPoint(x, y);
    return el.id || el.tagName.toLowerCase() + '.' + [...el.classList].join('.');
  }, [x, y]);
  // Below the calculator the content area itself is under the pointer.
  assert.equal(await at(800, 800), 'view');
  const kicker = await page.locator('#castspeed .tool-kicker').boundingBox();
  assert.ok(kicker.y > 42);
  const panelText = [Math.round(kicker.x + 10), Math.round(kicker.y + kicker.height / 2)];
  const titleY = (await page.locator('#castspeed .tool-title').boundingBox()).y;
  assert.ok(titleY >= 100 - 20);

  const cases = [
    ['content area background', [800, 800], 'left', true],
    ['right button on the background', [800, 800], 'right', false],
    ['panel text below the strip', panelText, 'left', false],
    ['field', await centreOf(page, '#castspeed input'), 'left', false],
    ['field label text', await centreOf(page, '#castspeed .field > span'), 'left', false],
    ['navigation link', await centreOf(page, '.nav-link[data-route="bowspeed"]'), 'left', false],
    ['control strip', await centreOf(page, '.vemmo-main-control[data-action="minimize"]'), 'middle', false],
  ];
  for (const [what, [x, y], button, drags] of cases) {
    assert.equal(await pressStartsDrag(page, x, y, button), drags, what);
  }

  // 900 px wide: the compact header sits in the top strip; pressing its text drags,
  // pressing the menu button there does not.
  await page.setViewportSize({ width: 900, height: 650 });
  const menu = await page.locator('#mobileNavToggle').boundingBox();
  const strip = await page.locator('.vemmo-main-controls').boundingBox();
  assert.ok(menu.x + menu.width <= strip.x, 'the menu button is not covered by the window controls');
  const title = await page.locator('.compact-title').boundingBox();
  assert.ok(title.y + title.height / 2 <= 42);
  assert.equal(await pressStartsDrag(page, Math.round(title.x + 5), Math.round(title.y + title.height / 2)), true, 'top strip over content');
  assert.equal(await pressStartsDrag(page, ...(await centreOf(page, '#mobileNavToggle'))), false, 'menu button in the strip');
  assert.deepEqual(page.pageErrors, [], 'a refused drag is ignored');
});

test('desktop main window hides the download panel and narrows the bottom row', async () => {
  const { page } = await bridgePage('index.html');
  assert.equal(await page.isVisible('.desktop-app-panel'), false);
  const row = await page.locator('.home-bottom-row').boundingBox();
  assert.ok(row.width <= 800, `bottom row ${row.width}px`);
});

test('widget window: only its page, its title, a close button, and drag from anything but controls', async () => {
  const { page } = await bridgePage('index.html?widget=offhand&vemmoWidget=1#offhand', {}, { width: 470, height: 570 });
  const state = await page.evaluate(() => ({
    title: document.title,
    classes: ['is-vemmo-app', 'is-installed-app', 'vemmo-main-frameless', 'widget-mode'].filter((c) => document.body.classList.contains(c)),
    shown: [...document.querySelectorAll('.page')].filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.id),
    nav: getComputedStyle(document.querySelector('aside')).display,
    strip: !!document.querySelector('.vemmo-main-controls'),
    widgetButton: getComputedStyle(document.querySelector('#offhand [data-widget]')).display,
    bodyOverflow: getComputedStyle(document.body).overflow,
    htmlBackground: getComputedStyle(document.documentElement).backgroundColor,
  }));
  assert.deepEqual(state, {
    title: 'Offhand Chance Widget',
    classes: ['is-vemmo-app', 'is-installed-app', 'widget-mode'],
    shown: ['offhand'],
    nav: 'none',
    strip: false,
    widgetButton: 'none',
    bodyOverflow: 'hidden',
    htmlBackground: 'rgba(0, 0, 0, 0)',
  });

  const cases = [
    ['result card', await centreOf(page, '#offhandResult .result-title'), 'left', true],
    ['panel header', await centreOf(page, '#offhand .tool-kicker'), 'left', true],
    ['right button on the result card', await centreOf(page, '#offhandResult .result-title'), 'right', false],
    ['field', await centreOf(page, '#cddwSkillpoints'), 'left', false],
    ['field label', await centreOf(page, '#offhand .field > span'), 'left', false],
  ];
  for (const [what, [x, y], button, drags] of cases) {
    assert.equal(await pressStartsDrag(page, x, y, button), drags, what);
  }

  const close = await page.evaluate(() => {
    const b = document.querySelector('.vemmo-widget-close');
    return { type: b.type, title: b.title, label: b.getAttribute('aria-label'), text: b.textContent, position: getComputedStyle(b).position };
  });
  assert.deepEqual(close, { type: 'button', title: 'Close widget', label: 'Close widget', text: '\u00d7', position: 'fixed' });
  await clearLog(page);
  await page.click('.vemmo-widget-close');
  assert.deepEqual(await log(page), [['close', 'self']]);
});

test('a widget address without its fragment is rewritten in place; an unknown route still gets widget mode', async () => {
  const { page } = await bridgePage('index.html?widget=evade&vemmoWidget=1', {}, { width: 500, height: 720 });
  const state = await page.evaluate(() => ({ search: location.search, hash: location.hash, entries: history.length, shown: document.querySelector('.page.active').id, title: document.title }));
  // Replaced, not pushed: as many history entries as a plain load of the page.
  const plain = await env.page('index.html');
  const entries = await plain.page.evaluate(() => history.length);
  assert.deepEqual(state, { search: '?widget=evade', hash: '#evade', entries, shown: 'evade', title: 'Evade Chance Widget' });

  const unknown = await bridgePage('index.html?widget=nothing&vemmoWidget=1#nothing');
  const u = await unknown.page.evaluate(() => ({ title: document.title, widget: document.body.classList.contains('widget-mode'), shown: document.querySelector('.page.active').id }));
  assert.deepEqual(u, { title: 'Orrim Tools Widget', widget: true, shown: 'home' });
});

test('Atlas window: the bar, its buttons and the drag strip along the top edge', async () => {
  const { page } = await bridgePage('atlas/index.html?vemmo=1', {}, { width: 1450, height: 900 });
  const bar = await page.evaluate(() => {
    const bar = document.getElementById('vemmoAtlasControls');
    const drag = bar.querySelector('.vemmo-atlas-drag');
    const r = drag.getBoundingClientRect();
    return {
      children: [...bar.children].map((c) => [c.tagName.toLowerCase(), c.className || c.dataset.a, c.title, c.textContent]),
      strip: [r.left, r.top, r.right, r.height],
      zIndex: getComputedStyle(bar).zIndex,
    };
  });
  assert.deepEqual(bar.children, [
    ['div', 'vemmo-atlas-drag', 'Drag window', ''],
    ['button', 'min', 'Minimize', '\u2212'],
    ['button', 'close', 'Close', '\u00d7'],
  ]);
  assert.deepEqual(bar.strip, [0, 0, 1450 - 88, 34]);
  assert.equal(bar.zIndex, '2147483647');

  assert.equal(await pressStartsDrag(page, 400, 15), true, 'top band');
  assert.equal(await pressStartsDrag(page, 400, 15, 'right'), false, 'right button');
  assert.equal(await pressStartsDrag(page, 400, 300), false, 'below the band');
  assert.equal(await pressStartsDrag(page, ...(await centreOf(page, '[data-a="min"]'))), false, 'a button');

  await clearLog(page);
  await page.click('[data-a="min"]');
  await page.click('[data-a="close"]');
  assert.deepEqual(await log(page), [['minimize', 'self'], ['close', 'self']]);

  // Without the bridge the Atlas page stays a plain page.
  const plain = await env.page('atlas/index.html');
  assert.equal(await plain.page.$('#vemmoAtlasControls'), null);
});

test('each widget window shows its whole result card at its opening size', async () => {
  for (const [route, , , width, height] of WIDGETS) {
    const { page } = await bridgePage(`index.html?widget=${route}&vemmoWidget=1#${route}`, {}, { width, height });
    const bottom = await page.$eval(`#${route} .result-card`, (card) => card.getBoundingClientRect().bottom);
    assert.ok(bottom <= height, `${route}: result card ends at ${bottom}px in a ${height}px window`);
    await page.close();
  }
});

// What the open choice list shows: its entries, the active one and where it lies.
const choiceList = (page) => page.evaluate(() => {
  const list = document.getElementById('choiceList');
  if (!list) return null;
  const r = list.getBoundingClientRect();
  return {
    entries: [...list.children].map((e) => (e.getAttribute('role') === 'option' ? '' : '# ') + e.textContent + (e.getAttribute('aria-disabled') ? ' (off)' : '')),
    active: list.querySelector('.is-active')?.textContent ?? null,
    selected: [...list.querySelectorAll('[aria-selected="true"]')].map((e) => e.textContent),
    box: { top: r.top, bottom: r.bottom, left: r.left, right: r.right },
    view: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    background: getComputedStyle(list).backgroundColor,
    expanded: document.activeElement.getAttribute('aria-expanded'),
    focus: document.activeElement.id,
  };
});

test('desktop window: choice lists open as the page\'s own list, chosen by pointer or keyboard, with the select\'s events', async () => {
  const { page } = await bridgePage('index.html#monsterlist', {}, { width: 1280, height: 850 });
  await page.waitForFunction(() => document.getElementById('monsterRealm').options.length > 1);
  await page.evaluate(() => {
    window.__events = [];
    for (const type of ['input', 'change']) document.getElementById('monsterRealm').addEventListener(type, () => window.__events.push(type));
  });
  // A select's own look: no native control, the page's arrow.
  const look = await page.$eval('#monsterRealm', (s) => [getComputedStyle(s).appearance, getComputedStyle(s).backgroundImage.startsWith('url("data:image/svg+xml')]);
  assert.deepEqual(look, ['none', true]);

  await page.click('#monsterRealm');
  let list = await choiceList(page);
  assert.deepEqual(list.entries, ['All realms', 'Albion', 'Hibernia', 'Midgard', 'RvR / Shared']);
  assert.deepEqual([list.active, list.selected, list.expanded, list.focus], ['All realms', ['All realms'], 'true', 'monsterRealm']);
  assert.equal(list.background, 'rgb(15, 11, 10)');
  const select = await page.$eval('#monsterRealm', (s) => s.getBoundingClientRect().toJSON());
  assert.ok(list.box.top >= select.bottom && list.box.bottom <= list.view.height, 'below its select, inside the window');

  await page.click('#choiceList [role="option"]:text-is("Midgard")');
  assert.equal(await choiceList(page), null);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('monsterRealm').value, window.__events]), ['Midgard', ['input', 'change']]);
  assert.match(await page.textContent('#monsterListCount'), /^\d+ monsters$/);
  const rows = await page.$$eval('#monsterTableBody tr', (trs) => [...new Set(trs.map((tr) => tr.cells[0].textContent))]);
  assert.deepEqual(rows, ['Midgard'], 'the list is filtered by the choice');

  // Keyboard: Space opens, arrows move, Enter chooses; Escape closes without a choice;
  // typing jumps to an entry.
  await page.evaluate(() => (window.__events.length = 0));
  await page.focus('#monsterRealm');
  await page.keyboard.press('Space');
  assert.equal((await choiceList(page)).active, 'Midgard');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#monsterRealm', (s) => s.value), 'RvR / Shared');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Home');
  assert.equal((await choiceList(page)).active, 'All realms');
  await page.keyboard.press('Escape');
  assert.equal(await choiceList(page), null);
  assert.equal(await page.$eval('#monsterRealm', (s) => s.value), 'RvR / Shared');
  await page.keyboard.press('Alt+ArrowDown');
  await page.keyboard.type('h');
  assert.equal((await choiceList(page)).active, 'Hibernia');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('monsterRealm').value, window.__events]), ['Hibernia', ['input', 'change', 'input', 'change']]);

  // Disabled options and group labels are shown but never chosen; a click elsewhere
  // closes the list.
  await page.evaluate(() => (location.hash = '#logreader'));
  await page.click('#lrClass');
  list = await choiceList(page);
  assert.deepEqual(list.entries.slice(0, 4), ['Scout', '# Albion', 'Armsman (off)', 'Cabalist (off)']);
  assert.equal(list.entries.length, 1 + 3 + 13 + 12 + 13);
  await page.keyboard.press('ArrowDown');
  assert.equal((await choiceList(page)).active, 'Scout', 'no choosable entry below Scout');
  await page.click('#choiceList [role="option"]:text-is("Cleric")', { force: true });
  assert.equal(await page.$eval('#lrClass', (s) => s.value), 'Scout');
  await page.mouse.click(1200, 820);
  assert.equal(await choiceList(page), null);
  assert.deepEqual(page.pageErrors, []);
});

test('in a browser the choice lists are the engine\'s own', async () => {
  const { page } = await env.page('index.html#monsterlist', { viewport: { width: 1280, height: 850 } });
  await page.focus('#monsterRealm');
  await page.keyboard.press('Space');
  assert.equal(await page.$('#choiceList'), null);
});
