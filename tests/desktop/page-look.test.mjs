// The tool page as a player meets it in the desktop window, read off the screen:
// every tool reachable from the navigation, choice lists and scroll bars in the
// page's dark theme rather than the toolkit's light one, and the monster list's nine
// resistances in the default window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useDesktop, geometry, recordScreen, brightShare, xdotool, waitFor, sleep } from './harness.mjs';

const d = useDesktop();

const show = async (route) => {
  await d.app.eval('main', `location.hash = '${route}'`);
  await waitFor(() => d.app.eval('main', `return document.getElementById('${route}').classList.contains('active')`), { what: `${route} shown` });
};

// One picture of a rectangle of the screen, once it has held still for a moment.
async function picture(rect) {
  return waitFor(async () => {
    const recording = await recordScreen(d.x, rect);
    await sleep(400);
    const frames = await recording.stop();
    return frames.length === 1 ? frames[0] : null;
  }, { what: 'a still picture' });
}

// Clicks an element of the main window's page with the real pointer, once it has been
// scrolled into view (at once: the page scrolls smoothly otherwise, and the element
// would still be moving).
async function click(selector) {
  const at = await d.app.eval('main', `
    const el = document.querySelector(${JSON.stringify(selector)});
    el.scrollIntoView({ block: 'center', behavior: 'instant' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  const g = await geometry(d.x, d.app.main.xid);
  await xdotool(d.x, 'mousemove', Math.round(g.x + at.x), Math.round(g.y + at.y));
  await sleep(150);
  await xdotool(d.x, 'click', 1);
}

// A page rectangle of the main window in screen coordinates.
async function onScreen(rect) {
  const g = await geometry(d.x, d.app.main.xid);
  return { x: Math.round(g.x + rect.left), y: Math.round(g.y + rect.top), width: Math.round(rect.width), height: Math.round(rect.height) };
}

test('the Combat Log entry of the navigation opens the log reader', async () => {
  await show('home');
  await click('.nav-link[data-route="logreader"]');
  await waitFor(() => d.app.eval('main', "return document.getElementById('logreader').classList.contains('active')"), { what: 'log reader shown' });
  assert.deepEqual(await d.app.eval('main', "return [...document.querySelectorAll('.nav-link.is-active')].map((a) => a.textContent.trim())"), ['Combat Log']);
});

test('a choice list is drawn dark, closed and open, and chosen with the pointer or the keyboard', async () => {
  await show('monsterlist');
  await waitFor(() => d.app.eval('main', "return document.getElementById('monsterRealm').options.length > 1"), { what: 'realm choices' });
  await click('#monsterRealm');
  await waitFor(() => d.app.eval('main', "return !!document.getElementById('choiceList')"), { what: 'the page\'s list' });
  const select = await d.app.eval('main', `
    const r = document.getElementById('monsterRealm').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };`);
  // Its field: near-black (luma about 7), not the toolkit's grey button (52); read
  // along its top, above the text.
  const field = await picture(await onScreen({ left: select.left + 4, top: select.top + 3, width: select.width - 8, height: 8 }));
  assert.ok(brightShare(field, 30) < 0.05, `select: ${(brightShare(field, 30) * 100).toFixed(1)} % of its ground grey or light`);

  // Open: the page's list below it, dark; the toolkit's menu would be light.
  const list = await d.app.eval('main', "const r = document.getElementById('choiceList').getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }");
  assert.ok(list.top >= select.top + select.height, 'below its select');
  const open = await picture(await onScreen(list));
  assert.ok(brightShare(open, 150) < 0.05, `open list: ${(brightShare(open, 150) * 100).toFixed(1)} % light pixels`);

  const midgard = await d.app.eval('main', `
    const el = [...document.querySelectorAll('#choiceList [role="option"]')].find((o) => o.textContent === 'Midgard');
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`);
  const g = await geometry(d.x, d.app.main.xid);
  await xdotool(d.x, 'mousemove', Math.round(g.x + midgard.x), Math.round(g.y + midgard.y));
  await sleep(150);
  await xdotool(d.x, 'click', 1);
  await waitFor(() => d.app.eval('main', "return document.getElementById('monsterRealm').value === 'Midgard' && !document.getElementById('choiceList')"), { what: 'Midgard chosen' });
  assert.deepEqual(
    await d.app.eval('main', "return [...new Set([...document.querySelectorAll('#monsterTableBody tr')].map((tr) => tr.cells[0].textContent))]"),
    ['Midgard'],
  );

  // The keyboard opens the same list (the engine would open its menu on Space).
  await xdotool(d.x, 'key', 'space');
  await waitFor(() => d.app.eval('main', "return !!document.getElementById('choiceList')"), { what: 'the list opened by Space' });
  const byKey = await picture(await onScreen(list));
  assert.ok(brightShare(byKey, 150) < 0.05, `list opened by Space: ${(brightShare(byKey, 150) * 100).toFixed(1)} % light pixels`);
  await xdotool(d.x, 'key', 'Home', 'Return');
  await waitFor(() => d.app.eval('main', "return document.getElementById('monsterRealm').value === '' && !document.getElementById('choiceList')"), { what: 'All realms chosen' });
});

test('scroll bars are the theme\'s: 10 px and dark, on the page and on the monster table', async () => {
  await show('monsterlist');
  const bars = await d.app.eval('main', `
    const wrap = document.querySelector('.monster-table-wrap');
    wrap.scrollIntoView({ block: 'start' });
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const r = wrap.getBoundingClientRect();
    const border = parseFloat(getComputedStyle(wrap).borderRightWidth);
    return {
      page: window.innerWidth - document.documentElement.clientWidth,
      table: wrap.offsetWidth - wrap.clientWidth - 2 * border,
      tableBar: { left: r.right - border - 10, top: r.top + border, width: 10, height: Math.min(r.height, window.innerHeight - r.top) - 2 * border },
      pageBar: { left: window.innerWidth - 10, top: 0, width: 10, height: window.innerHeight },
    };`);
  assert.deepEqual([bars.page, bars.table], [10, 10]);
  for (const [name, rect] of [['page', bars.pageBar], ['monster table', bars.tableBar]]) {
    const strip = await picture(await onScreen(rect));
    assert.ok(brightShare(strip, 110) < 0.01, `${name} scroll bar: ${(brightShare(strip, 110) * 100).toFixed(1)} % light pixels`);
  }
});

test('at 1280 x 850 the monster list shows all nine resistances without sideways scrolling', async () => {
  const g = await geometry(d.x, d.app.main.xid);
  assert.deepEqual([g.width, g.height], [1280, 850]);
  await show('monsterlist');
  const fit = await d.app.eval('main', `
    const wrap = document.querySelector('.monster-table-wrap');
    const box = wrap.getBoundingClientRect();
    return {
      sideways: wrap.scrollWidth > wrap.clientWidth,
      heads: [...document.querySelectorAll('.monster-resist-head')].filter((th) => {
        const r = th.getBoundingClientRect();
        return r.left >= box.left && r.right <= box.right;
      }).map((th) => th.querySelector('button').title),
    };`);
  assert.deepEqual(fit, { sideways: false, heads: ['Crush', 'Slash', 'Thrust', 'Heat', 'Cold', 'Matter', 'Body', 'Spirit', 'Energy'] });
});
