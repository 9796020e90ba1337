// The icon font, cut down at build time to what the documents use.
//
// Every text document the build wrote (pages, bundles, add-on scripts, style
// sheets) is scanned for Font Awesome class names. The icon fonts are subset to
// the glyphs of those icons and the style sheet to the rules of those classes, and
// the build stops when a document names a class the result would not draw: an
// icon Font Awesome does not have, or one that is missing from the style it is
// used with ("fa-brands fa-house").
import fs from 'node:fs';
import path from 'node:path';
import * as hb from 'harfbuzzjs';
import subsetFont from 'subset-font';

// The three free styles: the class that picks each and the font that draws it.
export const ICON_STYLES = {
  'fa-solid': { family: 'Font Awesome 7 Free', weight: 900, file: 'fa-solid-900.woff2' },
  'fa-regular': { family: 'Font Awesome 7 Free', weight: 400, file: 'fa-regular-400.woff2' },
  'fa-brands': { family: 'Font Awesome 7 Brands', weight: 400, file: 'fa-brands-400.woff2' },
};

// ---- a small reader for Font Awesome's own (well-formed) style sheet ----

// Top-level blocks of a style sheet: { prelude, body } for rules and at-rules
// with a declaration body, { prelude, children } for @media and @supports.
export function parseCss(text) {
  const src = text.replace(/\/\*[\s\S]*?\*\//g, '');
  let i = 0;
  const blocks = (end) => {
    const out = [];
    while (i < src.length) {
      const open = src.indexOf('{', i);
      const close = src.indexOf('}', i);
      if (close >= 0 && (open < 0 || close < open)) {
        i = close + 1;
        if (end) return out;
        continue;
      }
      if (open < 0) break;
      const prelude = src.slice(i, open).trim();
      i = open + 1;
      if (/^@(media|supports)\b/.test(prelude)) {
        out.push({ prelude, children: blocks(true) });
      } else if (/^@keyframes\b/.test(prelude)) {
        // Keyframe blocks nest one level; keep their text as it stands.
        const start = i;
        let depth = 1;
        while (depth > 0 && i < src.length) {
          if (src[i] === '{') depth++;
          else if (src[i] === '}') depth--;
          i++;
        }
        out.push({ prelude, body: src.slice(start, i - 1).trim() });
      } else {
        const stop = src.indexOf('}', i);
        out.push({ prelude, body: src.slice(i, stop).trim() });
        i = stop + 1;
      }
    }
    return out;
  };
  return blocks(false);
}

// Splits a selector list at its top-level commas (":is(.a, .b)" stays whole).
export function splitSelectors(list) {
  const parts = [];
  let depth = 0;
  let cur = '';
  for (const ch of list) {
    if (ch === '(') depth++;
    if (ch === ')') depth--;
    if (ch === ',' && depth === 0) {
      parts.push(cur.trim());
      cur = '';
    } else cur += ch;
  }
  if (cur.trim()) parts.push(cur.trim());
  return parts;
}

const faClasses = (selector) => [...selector.matchAll(/\.(fa[\w-]*)/g)].map((m) => m[1]);

// One selector kept for the classes in `used`, or null. Inside :is(…) only the
// used alternatives stay; a selector survives when it names Font Awesome classes
// and every one of them is used.
function keepSelector(selector, used) {
  let s = selector;
  let emptied = false;
  s = s.replace(/:is\(([^()]*)\)/g, (_, inner) => {
    const kept = splitSelectors(inner).filter((alt) => faClasses(alt).every((c) => used.has(c)));
    if (!kept.length) emptied = true;
    return `:is(${kept.join(',')})`;
  });
  if (emptied) return null;
  if (/^(:root|:host)$/.test(s)) return s;
  const classes = faClasses(s);
  return classes.length && classes.every((c) => used.has(c)) ? s : null;
}

// The text of a CSS string ("\f015", "\30 ", "A") as a string.
export function cssString(literal) {
  const m = /^\s*(["'])(.*)\1\s*$/.exec(literal);
  if (!m) return null;
  return m[2].replace(/\\([0-9a-fA-F]{1,6})\s?|\\(.)/g, (_, hex, ch) => (hex ? String.fromCodePoint(parseInt(hex, 16)) : ch));
}

// Icon classes of the sheet and the code point each draws: ".fa-house" → 0xf015.
export function iconCodepoints(blocks) {
  const icons = new Map();
  for (const b of blocks) {
    if (b.children || !b.body) continue;
    const m = /^--fa:\s*([^;]+);?$/.exec(b.body);
    if (!m) continue;
    const text = cssString(m[1]);
    if (!text) continue;
    for (const sel of splitSelectors(b.prelude)) {
      const name = /^\.(fa-[\w-]+)$/.exec(sel);
      if (name) icons.set(name[1], text.codePointAt(0));
    }
  }
  return icons;
}

// Every class Font Awesome's sheet defines (icons, styles and modifiers).
export function definedClasses(blocks, into = new Set()) {
  for (const b of blocks) {
    if (b.children) definedClasses(b.children, into);
    else if (!b.prelude.startsWith('@')) for (const c of faClasses(b.prelude)) into.add(c);
  }
  return into;
}

// The sheet reduced to the rules of the used classes, without its @font-face
// rules (the caller writes its own for the subset fonts). Keyframes stay when a
// kept rule animates with them.
export function reduceIconCss(blocks, used) {
  const kept = [];
  const walk = (list) => {
    const out = [];
    for (const b of list) {
      if (b.children) {
        const inner = walk(b.children);
        if (inner.length) out.push({ prelude: b.prelude, children: inner });
      } else if (b.prelude.startsWith('@')) {
        if (/^@keyframes\b/.test(b.prelude)) out.push(b);
      } else {
        const sels = splitSelectors(b.prelude).map((s) => keepSelector(s, used)).filter(Boolean);
        if (sels.length) {
          const rule = { prelude: sels.join(','), body: b.body };
          kept.push(rule);
          out.push(rule);
        }
      }
    }
    return out;
  };
  const tree = walk(blocks);
  const animations = kept.map((r) => r.body).join('\n');
  const prune = (list) =>
    list
      .map((b) => {
        if (b.children) {
          const inner = prune(b.children);
          return inner.length ? { ...b, children: inner } : null;
        }
        const name = /^@keyframes\s+([\w-]+)/.exec(b.prelude);
        if (name && !new RegExp(`animation(-name)?:[^;]*\\b${name[1]}\\b`).test(animations)) return null;
        return b;
      })
      .filter(Boolean);
  const print = (list) => list.map((b) => (b.children ? `${b.prelude}{${print(b.children)}}` : `${b.prelude}{${b.body.replace(/\s*\n\s*/g, '')}}`)).join('\n');
  return print(prune(tree));
}

// ---- what the documents use ----

const STYLE_CLASSES = Object.keys(ICON_STYLES);

// Font Awesome classes named in a document, and the style each icon goes with.
// A class list is read from one run of text between quotes or CSS and markup
// punctuation (a class attribute, a string in a script, one selector); an icon
// named with no style beside it is recorded with style null.
export function scanIconUses(text) {
  const uses = [];
  const classes = new Set();
  for (const segment of text.split(/["'`{};,<>\n]/)) {
    // A name after a slash is a file of a path (webfonts/fa-solid-900.woff2), not a class.
    const tokens = segment.match(/(?<![\w/-])fa-[a-z0-9]+(?:-[a-z0-9]+)*(?![\w-])/g);
    if (!tokens) continue;
    for (const t of tokens) classes.add(t);
    const style = tokens.find((t) => STYLE_CLASSES.includes(t)) || null;
    for (const t of tokens) if (!STYLE_CLASSES.includes(t)) uses.push({ cls: t, style });
  }
  return { classes, uses };
}

// Icons a document's own style sheet draws itself (a ::before rule that sets its
// content, say a mask picture for an icon the free font lacks), as "style icon"
// pairs, or "* icon" when the rule names no style.
export function selfDrawnIcons(cssText) {
  const drawn = new Set();
  const walk = (list) => {
    for (const b of list) {
      if (b.children) walk(b.children);
      else if (!b.prelude.startsWith('@') && /(^|;)\s*content\s*:/.test(b.body)) {
        for (const sel of splitSelectors(b.prelude)) {
          if (!/::?before\b/.test(sel)) continue;
          const classes = faClasses(sel);
          const style = classes.find((c) => STYLE_CLASSES.includes(c)) || '*';
          for (const c of classes) if (!STYLE_CLASSES.includes(c)) drawn.add(`${style} ${c}`);
        }
      }
    }
  };
  walk(parseCss(cssText));
  return drawn;
}

// Every text document under dir (relative paths), the icon sheet itself excepted.
export function textDocuments(dir, skip = []) {
  const found = [];
  const walk = (rel) => {
    for (const entry of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
      const r = path.join(rel, entry.name);
      if (entry.isDirectory()) walk(r);
      else if (/\.(html?|m?js|css|svg)$/.test(entry.name) && !skip.includes(r)) found.push(r);
    }
  };
  walk('');
  return found.sort();
}

// Which glyphs each style font needs, or the list of faults that stop the build.
// `cmaps` maps a style class to the set of code points its original font has.
export function planIcons(documents, { icons, defined, cmaps }) {
  const errors = [];
  const used = new Set();
  const glyphs = Object.fromEntries(STYLE_CLASSES.map((s) => [s, new Set()]));
  const drawn = new Set();
  for (const [file, text] of documents) if (file.endsWith('.css')) for (const d of selfDrawnIcons(text)) drawn.add(d);
  const drawnAnyhow = (cls) => [...drawn].some((d) => d.endsWith(' ' + cls));
  const selfDrawn = (cls, style) => drawn.has(`* ${cls}`) || (style ? drawn.has(`${style} ${cls}`) : drawnAnyhow(cls));
  for (const [file, text] of documents) {
    const { classes, uses } = scanIconUses(text);
    for (const c of classes) {
      if (defined.has(c)) used.add(c);
      else if (!drawnAnyhow(c)) errors.push(`${file}: names the icon class ${c}, which Font Awesome does not have`);
    }
    for (const { cls, style } of uses) {
      if (selfDrawn(cls, style)) continue;
      const cp = icons.get(cls);
      if (cp === undefined) {
        // A modifier such as fa-fw, or an icon the page draws itself, but in another style.
        if (!defined.has(cls) && drawnAnyhow(cls)) errors.push(`${file}: ${style} ${cls} is drawn by the page's style sheet only in another style`);
        continue;
      }
      const styles = style ? [style] : STYLE_CLASSES.filter((s) => cmaps[s].has(cp));
      if (!styles.length || (style && !cmaps[style].has(cp))) {
        errors.push(`${file}: ${style ? style + ' ' : ''}${cls} has no glyph in ${style || 'any free style'}`);
        continue;
      }
      for (const s of styles) {
        glyphs[s].add(cp);
        used.add(s);
      }
    }
  }
  return { errors: [...new Set(errors)], used, glyphs };
}

// Code points of a font's character map (any format subset-font reads).
export async function fontCodepoints(buffer) {
  const sfnt = await subsetFont(buffer, null, { keepAllGlyphs: true, targetFormat: 'sfnt' });
  const face = new hb.Face(new hb.Blob(sfnt));
  const set = new Set(face.collectUnicodes());
  face.destroy?.();
  return set;
}

// Writes <outDir>/css/icons.css and the subset fonts in <outDir>/webfonts, from
// the documents under docRoot. Returns what it shipped; throws on a fault.
export async function buildIconFont({ faDir, docRoot, outDir, sheetRel }) {
  const blocks = parseCss(fs.readFileSync(path.join(faDir, 'css', 'all.css'), 'utf8'));
  const icons = iconCodepoints(blocks);
  const defined = definedClasses(blocks);
  const originals = {};
  const cmaps = {};
  for (const [style, { file }] of Object.entries(ICON_STYLES)) {
    originals[style] = fs.readFileSync(path.join(faDir, 'webfonts', file));
    cmaps[style] = await fontCodepoints(originals[style]);
  }
  const documents = textDocuments(docRoot, [sheetRel]).map((rel) => [rel, fs.readFileSync(path.join(docRoot, rel), 'utf8')]);
  const plan = planIcons(documents, { icons, defined, cmaps });
  if (plan.errors.length) throw new Error('icon check failed:\n  ' + plan.errors.join('\n  '));

  fs.mkdirSync(path.join(outDir, 'webfonts'), { recursive: true });
  let faces = '';
  const shipped = {};
  for (const [style, { family, weight, file }] of Object.entries(ICON_STYLES)) {
    const cps = [...plan.glyphs[style]].sort((a, b) => a - b);
    if (!cps.length) continue;
    const font = await subsetFont(originals[style], String.fromCodePoint(...cps), { targetFormat: 'woff2' });
    // The subset must hold every glyph asked of it, or a page would show an empty box.
    const have = await fontCodepoints(font);
    const lost = cps.filter((cp) => !have.has(cp));
    if (lost.length) throw new Error(`icon check failed: ${file} subset lacks ${lost.map((c) => 'U+' + c.toString(16)).join(', ')}`);
    fs.writeFileSync(path.join(outDir, 'webfonts', file), font);
    shipped[style] = cps;
    // The range names the glyphs the face holds, so that a character it lacks never
    // makes the engine fetch it (WebKit tries every face of a family otherwise).
    const range = cps.map((cp) => 'U+' + cp.toString(16)).join(',');
    faces += `@font-face{font-family:"${family}";font-style:normal;font-weight:${weight};font-display:block;src:url("../webfonts/${file}") format("woff2");unicode-range:${range}}\n`;
  }
  const css = `/* Font Awesome Free (icons CC BY 4.0, fonts SIL OFL 1.1, code MIT): the icons these documents use. */\n` +
    faces + reduceIconCss(blocks, plan.used) + '\n';
  fs.mkdirSync(path.join(outDir, 'css'), { recursive: true });
  fs.writeFileSync(path.join(outDir, 'css', 'icons.css'), css);
  return { shipped, used: plan.used };
}
