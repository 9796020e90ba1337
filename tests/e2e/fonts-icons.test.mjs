// What every page draws with: text set in the shipped faces (the theme's Georgia
// text in Gelasio, on any system), every shipped face drawn somewhere, and every
// icon a page names drawn as its glyph rather than an empty box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9'] });

const ROUTES = ['home', 'castspeed', 'spelldamage', 'weaponspeed', 'evade', 'offhand', 'bowspeed', 'monsterlist', 'logreader', 'bdpet'];
const SHIPPED = new Set(['Gelasio', 'Cinzel', 'Inter']);

// Marks every shown element that holds text of its own and returns, per element,
// the first family of its font stack, its weight and style.
const markTextElements = () => {
  const out = [];
  let n = 0;
  for (const el of document.body.querySelectorAll('*')) {
    if (el.closest('script, style, noscript, svg, [aria-hidden="true"]')) continue;
    const own = [...el.childNodes].some((c) => c.nodeType === 3 && c.textContent.trim());
    if (!own || !el.getClientRects().length) continue;
    // Rows scrolled out of sight skip their rendering (content-visibility): nothing is drawn there.
    if (!el.checkVisibility({ contentVisibilityAuto: true })) continue;
    const s = getComputedStyle(el);
    if (s.visibility !== 'visible') continue;
    const first = s.fontFamily.split(',')[0].trim().replace(/^["']|["']$/g, '');
    // Characters outside the shipped faces' Latin range (a "≤", which Gelasio does not have).
    const text = [...el.childNodes].filter((c) => c.nodeType === 3).map((c) => c.textContent).join('');
    const shipped = [
      [0x0000, 0x00ff], [0x0131, 0x0131], [0x0152, 0x0153], [0x02bb, 0x02bc], [0x02c6, 0x02c6], [0x02da, 0x02da], [0x02dc, 0x02dc],
      [0x0304, 0x0304], [0x0308, 0x0308], [0x0329, 0x0329], [0x2000, 0x206f], [0x20ac, 0x20ac], [0x2122, 0x2122], [0x2191, 0x2191],
      [0x2193, 0x2193], [0x2212, 0x2212], [0x2215, 0x2215], [0xfeff, 0xfeff], [0xfffd, 0xfffd],
    ];
    const outside = [...text].filter((ch) => !shipped.some(([a, b]) => ch.codePointAt(0) >= a && ch.codePointAt(0) <= b)).join('');
    el.setAttribute('data-font-probe', String(n++));
    out.push({ first, outside, stack: s.fontFamily, weight: s.fontWeight, style: s.fontStyle, what: `${el.tagName.toLowerCase()}.${el.className}`.slice(0, 80) });
  }
  return out;
};

// The fonts the renderer really used for each marked element (Chromium's own
// answer, so a face that failed to load shows up as the system fallback).
async function platformFonts(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector: '[data-font-probe]' });
  const byProbe = {};
  for (const nodeId of nodeIds) {
    const { attributes } = await cdp.send('DOM.getAttributes', { nodeId });
    const probe = attributes[attributes.indexOf('data-font-probe') + 1];
    // A line the page rewrote a moment ago (the countdown's seconds) is laid out
    // again before it answers: ask once more.
    for (let i = 0; i < 5 && !byProbe[probe]?.length; i++) {
      byProbe[probe] = (await cdp.send('CSS.getPlatformFontsForNode', { nodeId })).fonts;
      if (!byProbe[probe].length) await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    }
  }
  await cdp.detach();
  return byProbe;
}

async function checkText(page, where, seen) {
  await page.evaluate(() => document.fonts.ready);
  const elements = await page.evaluate(markTextElements);
  const fonts = await platformFonts(page);
  // A row at the edge of the list's rendered margin may leave it between the marking
  // and the renderer's answer (content-visibility decides after a frame): an element
  // without fonts counts only if it is still rendered now.
  const unrendered = new Set(await page.evaluate((empty) => empty.filter((n) => {
    const el = document.querySelector(`[data-font-probe="${n}"]`);
    return !el || !el.checkVisibility({ contentVisibilityAuto: true });
  }), elements.map((_, i) => String(i)).filter((n) => !fonts[n]?.length)));
  let serif = 0;
  elements.forEach((e, i) => {
    if (!SHIPPED.has(e.first) || unrendered.has(String(i))) return;
    if (/Georgia/.test(e.stack)) serif++;
    const used = fonts[String(i)] || [];
    assert.ok(used.length, `${where}: ${e.what} draws text`);
    // Chromium names the face with its style: "Gelasio Medium", "Inter SemiBold".
    const shipped = (f) => f.isCustomFont && (f.familyName === e.first || f.familyName.startsWith(e.first + ' '));
    const names = used.map((f) => `${f.familyName}${f.isCustomFont ? '' : ' (system)'}`).join(', ');
    assert.ok(used.some(shipped), `${where}: ${e.what} (${e.stack}) is drawn in ${names}`);
    // A system face may only stand in for characters the shipped one lacks.
    if (!e.outside) assert.ok(used.every(shipped), `${where}: ${e.what} is partly drawn in ${names}`);
    seen.add(`${e.first} ${e.weight} ${e.style}`);
  });
  await page.evaluate(() => document.querySelectorAll('[data-font-probe]').forEach((el) => el.removeAttribute('data-font-probe')));
  return serif;
}

// Faces the page's style sheets declare, and whether each was needed.
const declaredFaces = (page) =>
  page.evaluate(() => [...document.fonts].filter((f) => !/Font Awesome/.test(f.family)).map((f) => ({
    face: `${f.family.replace(/["']/g, '')} ${f.weight} ${f.style}`, status: f.status,
  })));

test('tool page and widget: Georgia text is set in the loaded Gelasio, and every shipped face is drawn', async () => {
  const { page } = await env.page('index.html#home', { viewport: { width: 1280, height: 850 } });
  const seen = new Set();
  let serif = 0;
  for (const route of ROUTES) {
    await page.evaluate((r) => { location.hash = r; }, route);
    await page.waitForFunction((r) => document.getElementById(r).classList.contains('active'), route);
    serif += await checkText(page, `#${route}`, seen);
  }
  // The monster list with nothing to show (its note is the one italic line).
  await page.evaluate(() => { location.hash = 'monsterlist'; });
  await page.fill('#monsterSearch', 'no such monster anywhere');
  await page.waitForSelector('#monsterlist td.monster-empty');
  serif += await checkText(page, 'empty monster list', seen);
  // The narrow layout: compact header and its title.
  await page.setViewportSize({ width: 900, height: 850 });
  serif += await checkText(page, 'narrow', seen);
  assert.ok(serif > 50, `the theme's serif text was found (${serif} elements)`);
  assert.ok([...seen].some((s) => s.startsWith('Gelasio 400 normal')));

  // Every face the page ships was needed by some text: none is carried for nothing.
  const faces = await declaredFaces(page);
  assert.deepEqual(faces.filter((f) => f.status !== 'loaded').map((f) => f.face), [], 'faces shipped but never drawn');
  assert.deepEqual(faces.filter((f) => f.status === 'error'), []);

  // A widget window shows the same document with one tool alone.
  const widget = (await env.page('index.html?widget=offhand#offhand', { viewport: { width: 470, height: 570 } })).page;
  assert.ok((await checkText(widget, 'widget', new Set())) > 5);
});

test('Atlas: titles and popup names in the loaded Gelasio, the rest in the loaded Inter', async () => {
  const { page, net } = await env.page('atlas/index.html', { viewport: { width: 1450, height: 900 } });
  await page.waitForSelector('.leaflet-marker-pane .monster-marker-shell');
  const seen = new Set();
  assert.ok((await checkText(page, 'atlas', seen)) >= 2, 'the Atlas has serif titles');
  await page.locator('.leaflet-marker-pane .monster-marker-shell').first().click();
  await page.waitForSelector('.leaflet-popup .monster-popup h3');
  await checkText(page, 'atlas popup', seen);
  assert.ok([...seen].some((s) => s.startsWith('Gelasio 600')), [...seen].join());
  assert.ok([...seen].some((s) => s.startsWith('Inter ')), [...seen].join());
  assert.deepEqual(net.failed, []);
});

// Every element carrying an icon class, and a visible copy of the glyph it asks
// for, in the font its ::before is drawn with, for the renderer to report on.
const markIcons = async () => {
  const out = [];
  const box = document.createElement('div');
  box.id = 'icon-probes';
  box.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;background:#fff;color:#000';
  document.body.append(box);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 48;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  const draw = (font, text) => {
    ctx.clearRect(0, 0, 48, 48);
    ctx.font = font;
    ctx.textBaseline = 'middle';
    ctx.fillText(text, 4, 24);
    return ctx.getImageData(0, 0, 48, 48).data.join();
  };
  for (const el of document.querySelectorAll('[class*="fa-"]')) {
    if (el.closest('#icon-probes')) continue;
    // The custom property keeps the sheet's CSS escape ("\\f015"): decode it.
    const glyph = getComputedStyle(el).getPropertyValue('--fa').trim().replace(/^["']|["']$/g, '')
      .replace(/\\([0-9a-fA-F]{1,6})\s?/g, (_, hex) => String.fromCodePoint(parseInt(hex, 16)));
    const before = getComputedStyle(el, '::before');
    const classes = [...el.classList].filter((c) => c.startsWith('fa-')).join(' ');
    // An icon the page's own style draws as a mask picture (one the free font lacks).
    const mask = before.webkitMaskImage || before.maskImage;
    if (mask && mask !== 'none' && before.content !== 'none') {
      out.push({ classes, self: true, size: parseFloat(before.width) * parseFloat(before.height) });
      continue;
    }
    const probe = document.createElement('span');
    probe.style.cssText = `font-family:${before.fontFamily};font-weight:${before.fontWeight};font-size:32px`;
    probe.textContent = glyph;
    probe.setAttribute('data-font-probe', String(out.length));
    box.append(probe);
    const font = `${before.fontWeight} 32px ${before.fontFamily}`;
    if (glyph) await document.fonts.load(font, glyph);
    // A code point the font lacks is drawn as the font's own empty box (.notdef),
    // which the renderer still reports as that font: compare the pictures too.
    const picture = draw(font, glyph);
    out.push({
      classes, glyph: !!glyph, family: before.fontFamily.replace(/["']/g, ''), content: before.content,
      drawn: picture !== draw(font, '\u{10FFFD}') && picture !== draw(font, ' '),
    });
  }
  return out;
};

test('every icon a page names draws its glyph', async () => {
  const pages = ['index.html', 'index.html?widget=castspeed#castspeed', 'atlas/index.html'];
  const all = new Set();
  for (const url of pages) {
    const { page, net } = await env.page(url, { viewport: { width: 1280, height: 850 } });
    if (url.startsWith('atlas')) await page.waitForSelector('.leaflet-marker-pane .monster-marker-shell');
    await page.evaluate(() => document.fonts.ready);
    const icons = await page.evaluate(markIcons);
    const fonts = await platformFonts(page);
    icons.forEach((icon, i) => {
      all.add(icon.classes);
      if (icon.self) return assert.ok(icon.size > 0, `${url}: ${icon.classes} drawn by the page's style has no size`);
      assert.ok(icon.glyph && icon.content !== 'none', `${url}: ${icon.classes} names no glyph`);
      assert.ok(icon.drawn, `${url}: ${icon.classes} is drawn as an empty box`);
      const used = fonts[String(i)] || [];
      // A glyph missing from the font would be drawn by a system fallback (an empty box).
      assert.equal(used.length, 1, `${url}: ${icon.classes} drawn in ${used.map((f) => f.familyName).join(', ')}`);
      assert.ok(used[0].isCustomFont && used[0].familyName.startsWith(icon.family), `${url}: ${icon.classes} drawn in ${used[0].familyName}`);
    });
    // The statistics server of this suite is unreachable on purpose.
    assert.deepEqual(net.failed.filter((f) => !f.url.includes('/api/stats')), [], url);
  }
  // The tool page's own icons are among them (navigation, social links, widget and paging buttons).
  for (const cls of ['fa-solid fa-house', 'fa-brands fa-discord', 'fa-solid fa-up-right-from-square', 'fa-solid fa-chevron-left']) {
    assert.ok(all.has(cls), `${cls} checked (${[...all].join(', ')})`);
  }
});

test('the icon sheet and fonts are the cut-down ones', async () => {
  const { page, net } = await env.page('index.html', { viewport: { width: 1280, height: 850 } });
  await page.waitForLoadState('networkidle');
  const sheet = await (await page.request.get(env.server.url + 'vendor/fontawesome/css/icons.css')).text();
  assert.ok(sheet.length < 8000, `icon sheet of ${sheet.length} bytes`);
  assert.doesNotMatch(sheet, /\.fa-caravan|\.fa-firefox-browser/, 'icons no page uses are left out');
  const fontRequests = net.requests.filter((u) => /\/webfonts\//.test(u));
  assert.ok(fontRequests.length >= 2, fontRequests.join());
  for (const u of fontRequests) {
    const body = await (await page.request.get(u)).body();
    assert.ok(body.length < 10000, `${u} is ${body.length} bytes`);
  }
});

test('the first screen asks for exactly the faces it draws, and its background picture, before any layout finds them', async () => {
  const { page } = await env.page('index.html', { viewport: { width: 1280, height: 850 } });
  await page.waitForLoadState('load');
  await page.evaluate(() => document.fonts.ready);
  const r = await page.evaluate(() => ({
    preloaded: [...document.querySelectorAll('link[rel="preload"][as="font"]')].map((l) => l.href).sort(),
    fetched: performance.getEntriesByType('resource').filter((e) => /\.woff2$/.test(e.name)).map((e) => ({ url: e.name, by: e.initiatorType })),
    picture: performance.getEntriesByType('resource').filter((e) => /orrim-home\.jpg$/.test(e.name)).map((e) => ({ url: e.name, by: e.initiatorType })),
    drawn: [...document.fonts].filter((f) => f.status === 'loaded').map((f) => `${f.family} ${f.weight} ${f.style}`),
  }));
  // Each face came from its preload, once: none was found late by a layout, none fetched twice.
  assert.deepEqual(r.fetched.filter((f) => f.by !== 'link').map((f) => f.url), [], 'faces found only by a layout');
  assert.deepEqual(r.fetched.map((f) => f.url).sort(), r.preloaded);
  // And each preload is a face the screen draws.
  assert.equal(r.drawn.length, r.preloaded.length, `drawn: ${r.drawn.join(', ')}; preloaded: ${r.preloaded.join(', ')}`);
  assert.deepEqual(r.picture, [{ url: `${env.server.url}images/orrim-home.jpg`, by: 'link' }]);
});
