// The icon font cut to the icons the documents use: reading class names out of
// pages and scripts, reducing Font Awesome's style sheet, and the check that
// stops the build when a page names an icon the result would not draw.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  buildIconFont, cssString, fontCodepoints, iconCodepoints, parseCss, planIcons, reduceIconCss, scanIconUses,
} from '../../web/icon-font.mjs';

const FA = path.resolve('node_modules/@fortawesome/fontawesome-free');
const blocks = parseCss(fs.readFileSync(path.join(FA, 'css', 'all.css'), 'utf8'));

test('class names are read per class list, with the style beside them', () => {
  const cases = [
    ['<i class="fa-solid fa-house"></i>', [['fa-house', 'fa-solid']]],
    ["el.className = 'fa-brands fa-discord';", [['fa-discord', 'fa-brands']]],
    ['`<span class="x fa-regular fa-map">${n}</span>`', [['fa-map', 'fa-regular']]],
    // Two lists in one line keep their own styles.
    ['<i class="fa-solid fa-bolt"></i><i class="fa-brands fa-youtube"></i>', [['fa-bolt', 'fa-solid'], ['fa-youtube', 'fa-brands']]],
    // A name with no style beside it; a modifier is recorded like any class.
    ["const icon = 'fa-skull fa-fw';", [['fa-skull', null], ['fa-fw', null]]],
    // Selectors of a style sheet pair up one by one.
    ['.fa-regular.fa-book-open::before,\n.fa-solid.fa-bow-arrow::before { content: "" }', [['fa-book-open', 'fa-regular'], ['fa-bow-arrow', 'fa-solid']]],
    // Not class names: part of a longer word, an attribute name, an empty prefix.
    ['data-fa-x="1" sofa-bed .prefa-house "fa-" + name', []],
    // Nor a font file named in a link.
    ['<link rel="preload" href="vendor/fontawesome/webfonts/fa-solid-900.woff2" as="font">', []],
  ];
  for (const [text, want] of cases) {
    assert.deepEqual(scanIconUses(text).uses.map((u) => [u.cls, u.style]), want, text);
  }
});

test('CSS strings of the sheet decode to their code points', () => {
  assert.equal(cssString('"\\f015"').codePointAt(0), 0xf015);
  assert.equal(cssString('"\\30 "'), '0');
  assert.equal(cssString('"A"'), 'A');
  const icons = iconCodepoints(blocks);
  assert.equal(icons.get('fa-house'), 0xf015);
  assert.equal(icons.get('fa-home'), 0xf015, 'aliases draw the same glyph');
  assert.equal(icons.get('fa-discord'), 0xf392);
  assert.equal(icons.get('fa-0'), 0x30);
  assert.equal(icons.has('fa-solid'), false);
});

test('the reduced sheet holds the used classes and nothing else', () => {
  const css = reduceIconCss(blocks, new Set(['fa-solid', 'fa-house', 'fa-spin']));
  assert.match(css, /\.fa-house\{--fa: "\\f015";\}/);
  assert.match(css, /:is\(\.fa-solid\)::before/);
  assert.match(css, /@keyframes fa-spin\{/, 'the animation of a kept class stays');
  assert.doesNotMatch(css, /\.fa-home|\.fa-brands|\.fa-bars|\.fa-beat|@font-face|\.fas?[,{)]/);
  // The base rule applies to the used style only.
  assert.match(css, /^\.fa-solid\{--_fa-family/m);
});

test('the check: unknown classes and icons missing from their style stop the build', async () => {
  const cmaps = {};
  for (const [style, file] of [['fa-solid', 'fa-solid-900.woff2'], ['fa-regular', 'fa-regular-400.woff2'], ['fa-brands', 'fa-brands-400.woff2']]) {
    cmaps[style] = await fontCodepoints(fs.readFileSync(path.join(FA, 'webfonts', file)));
  }
  const facts = { icons: iconCodepoints(blocks), defined: new Set(['fa-solid', 'fa-regular', 'fa-brands', 'fa-fw', ...iconCodepoints(blocks).keys()]), cmaps };
  const good = planIcons([['index.html', '<i class="fa-solid fa-house"></i><i class="fa-brands fa-discord"></i> "fa-skull"']], facts);
  assert.deepEqual(good.errors, []);
  assert.deepEqual([...good.glyphs['fa-solid']].sort(), [0xf015, 0xf54c]);
  assert.deepEqual([...good.glyphs['fa-brands']], [0xf392]);
  assert.ok(good.used.has('fa-house') && good.used.has('fa-brands'));

  // Icons a page's own style sheet draws (the free font lacks them) pass, in the style it draws them in.
  const own = '.fa-solid.fa-bow-arrow::before, .fa-regular.fa-book-open::before { content: ""; mask: var(--icon) }';
  const drawnByPage = planIcons([
    ['style.css', own],
    ['main.js', "group('Bow', 'fa-solid fa-bow-arrow'); help.innerHTML = '<i class=\"fa-regular fa-book-open\"></i>'"],
  ], facts);
  assert.deepEqual(drawnByPage.errors, []);
  assert.equal(drawnByPage.glyphs['fa-regular'].size + drawnByPage.glyphs['fa-solid'].size, 0, 'no glyph shipped for them');
  const wrongStyle = planIcons([['style.css', own], ['main.js', "'fa-regular fa-bow-arrow'"]], facts);
  assert.deepEqual(wrongStyle.errors, ["main.js: fa-regular fa-bow-arrow is drawn by the page's style sheet only in another style"]);

  const bad = planIcons([
    ['atlas/pois.js', 'x.innerHTML = \'<i class="fa-solid fa-hosue"></i>\';'],
    ['index.html', '<i class="fa-brands fa-house"></i><i class="fa-solid fa-discord"></i>'],
  ], facts);
  assert.equal(bad.errors.length, 3, bad.errors.join('\n'));
  assert.match(bad.errors[0], /^atlas\/pois\.js: names the icon class fa-hosue/);
  assert.match(bad.errors[1], /^index\.html: fa-brands fa-house has no glyph in fa-brands/);
  assert.match(bad.errors[2], /^index\.html: fa-solid fa-discord has no glyph in fa-solid/);
});

test('built from a document root: subset fonts hold exactly the used glyphs; a bad page fails', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'icon-font-'));
  try {
    fs.writeFileSync(path.join(root, 'index.html'), '<i class="fa-solid fa-bars"></i><i class="fa-brands fa-youtube"></i>');
    fs.mkdirSync(path.join(root, 'atlas'));
    fs.writeFileSync(path.join(root, 'atlas', 'addon.js'), 'b.className="fa-solid fa-location-dot"');
    const outDir = path.join(root, 'vendor', 'fa');
    const { shipped } = await buildIconFont({ faDir: FA, docRoot: root, outDir, sheetRel: 'vendor/fa/css/icons.css' });
    assert.deepEqual(shipped, { 'fa-solid': [0xf0c9, 0xf3c5], 'fa-brands': [0xf167] });
    const solid = await fontCodepoints(fs.readFileSync(path.join(outDir, 'webfonts', 'fa-solid-900.woff2')));
    assert.ok(solid.has(0xf0c9) && solid.has(0xf3c5) && !solid.has(0xf015));
    assert.ok(fs.statSync(path.join(outDir, 'webfonts', 'fa-solid-900.woff2')).size < 10000);
    assert.equal(fs.existsSync(path.join(outDir, 'webfonts', 'fa-regular-400.woff2')), false, 'an unused style ships no font');
    const css = fs.readFileSync(path.join(outDir, 'css', 'icons.css'), 'utf8');
    assert.match(css, /\.fa-location-dot\{/);
    assert.match(css, /url\("\.\.\/webfonts\/fa-brands-400\.woff2"\)/);
    // Each face names exactly the glyphs it holds, so no other character makes the engine fetch it.
    const ranges = Object.fromEntries([...css.matchAll(/@font-face\{[^}]*webfonts\/(fa-\w+)-\d+\.woff2[^}]*unicode-range:([^;}]*)/g)]
      .map(([, name, range]) => [name, range]));
    assert.deepEqual(ranges, { 'fa-solid': 'U+f0c9,U+f3c5', 'fa-brands': 'U+f167' });

    // A later page naming a missing icon is caught on the next build.
    fs.writeFileSync(path.join(root, 'atlas', 'later.html'), '<i class="fa-solid fa-not-an-icon"></i>');
    await assert.rejects(buildIconFont({ faDir: FA, docRoot: root, outDir, sheetRel: 'vendor/fa/css/icons.css' }),
      /atlas\/later\.html: names the icon class fa-not-an-icon/);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
