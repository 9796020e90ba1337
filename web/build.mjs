// Builds the document root that the packer turns into the content store.
//
//   node web/build.mjs --out <dir>
//
// index.html is assembled from its sections (<!-- @include sections/x.html -->),
// style.css from web/styles/*.css in file-name order, main.js is bundled from the
// page modules in web/src, monster-data.js from the monster records in data/monsters,
// and the fonts, icon font and compiled utility classes come from npm packages so the
// page needs no network.
//
// The Atlas (atlas/) is built by buildAtlas below: the application with Vite, its
// add-on scripts with esbuild, and its page from web/atlas/index.html.
import { build } from 'esbuild';
import { build as viteBuild } from 'vite';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildIconFont } from './icon-font.mjs';

const webDir = path.dirname(fileURLToPath(import.meta.url));
const rootDir = path.dirname(webDir);
const nodeModules = path.join(rootDir, 'node_modules');
const monsterSource = path.join(rootDir, 'data', 'monsters', 'monsters.jsonl');

// The document root being written; set from --out when run as a program, so that
// tests can import the helpers below without building anything.
let out;

const write = (rel, data) => {
  const file = path.join(out, rel);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, data);
};
const copy = (from, rel) => {
  const file = path.join(out, rel);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.copyFileSync(from, file);
};

export function expandIncludes(html, baseDir, seen = new Set()) {
  return html.replace(/<!--\s*@include\s+([\w./-]+)\s*-->/g, (_, rel) => {
    const file = path.join(baseDir, rel);
    if (seen.has(file)) throw new Error(`include cycle at ${rel}`);
    const inner = fs.readFileSync(file, 'utf8');
    return expandIncludes(inner, baseDir, new Set([...seen, file])).replace(/\n$/, '');
  });
}

// Text faces shipped with the program, Latin subset only, in the weights and
// styles the documents draw with. Gelasio is the bundled serif with Georgia's
// metrics: the theme's Georgia text is set in it on every system, so it looks and
// wraps the same everywhere (Georgia itself stays in the stacks as a fallback).
export const FONTS = {
  gelasio: { family: 'Gelasio', faces: [[400, 'normal'], [400, 'italic'], [500, 'normal'], [600, 'normal'], [700, 'normal']] },
  cinzel: { family: 'Cinzel', faces: [[600, 'normal'], [700, 'normal']] },
  inter: { family: 'Inter', faces: [[600, 'normal'], [700, 'normal'], [800, 'normal']] },
};
const LATIN = 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';

function buildFonts() {
  let css = '/* Gelasio, Cinzel and Inter from @fontsource (SIL OFL 1.1), Latin subset. */\n';
  for (const [pkg, { family, faces }] of Object.entries(FONTS)) {
    for (const [w, style] of faces) {
      const name = `${pkg}-latin-${w}-${style}.woff2`;
      copy(path.join(nodeModules, '@fontsource', pkg, 'files', name), `vendor/fonts/${name}`);
      css += `@font-face{font-family:'${family}';font-style:${style};font-display:swap;font-weight:${w};` +
        `src:url(fonts/${name}) format('woff2');unicode-range:${LATIN}}\n`;
    }
  }
  write('vendor/fonts.css', css);
}

// The icon font and its style sheet, cut down to the icons the documents use.
// Runs after every other document is written, so that it sees all of them.
export const ICON_SHEET = 'vendor/fontawesome/css/icons.css';
async function buildFontAwesome() {
  await buildIconFont({
    faDir: path.join(nodeModules, '@fortawesome', 'fontawesome-free'),
    docRoot: out,
    outDir: path.join(out, 'vendor', 'fontawesome'),
    sheetRel: ICON_SHEET,
  });
}

function buildTailwind() {
  const input = path.join(out, '.tailwind-input.css');
  fs.writeFileSync(input, '@tailwind base;\n@tailwind components;\n@tailwind utilities;\n');
  execFileSync(path.join(nodeModules, '.bin', 'tailwindcss'), [
    '-c', path.join(webDir, 'tailwind.config.cjs'), '-i', input,
    '-o', path.join(out, 'vendor', 'tailwind.css'), '--minify',
  ], { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, BROWSERSLIST_IGNORE_OLD_DATA: '1' } });
  fs.rmSync(input);
}

function buildStyles() {
  const dir = path.join(webDir, 'styles');
  const parts = fs.readdirSync(dir).filter((f) => f.endsWith('.css')).sort();
  // The chart library's own rules come first, so the page's styles can adjust them.
  const uplot = `/* uPlot */\n${fs.readFileSync(path.join(nodeModules, 'uplot', 'dist', 'uPlot.min.css'), 'utf8')}\n`;
  write('style.css', uplot + parts.map((f) => `/* ${f} */\n` + fs.readFileSync(path.join(dir, f), 'utf8')).join('\n'));
}

// ---- the Atlas ----

const atlasDir = path.join(webDir, 'atlas');
// Add-on scripts in the order the page runs them; the window bar script comes last.
export const ATLAS_ADDONS = ['spiderfy', 'pois', 'named-browser', 'dungeons', 'player'];
const ATLAS_LAST = 'vemmo-atlas';
// Add-on stylesheets linked in the head between the application's and the bar's.
const ATLAS_ADDON_STYLES = ['named-browser'];

// The named-monster data set, compiled into the application from data/atlas.
function namedMonstersModule() {
  const id = 'virtual:named-monsters';
  return {
    name: 'orrim-named-monsters',
    resolveId: (source) => (source === id ? '\0' + id : null),
    async load(resolved) {
      if (resolved !== '\0' + id) return null;
      const { namedDataset, NAMED_FILE } = await import('../data/atlas/index.mjs');
      this.addWatchFile(NAMED_FILE);
      return `export default ${JSON.stringify(namedDataset())};`;
    },
  };
}

// The application: React and the data set in one module, Leaflet in its own chunk
// fetched when the map is first created. Returns its script and stylesheet paths.
async function buildAtlasApp(outDir) {
  const manifestName = 'atlas-manifest.json';
  await viteBuild({
    configFile: false,
    root: atlasDir,
    base: './',
    logLevel: 'warn',
    mode: 'production',
    plugins: [namedMonstersModule()],
    esbuild: { jsx: 'automatic', jsxImportSource: 'react', legalComments: 'none' },
    build: {
      outDir,
      emptyOutDir: false,
      assetsDir: 'assets',
      manifest: manifestName,
      modulePreload: false,
      target: ['chrome100', 'safari15'],
      reportCompressedSize: false,
      rollupOptions: {
        input: path.join(atlasDir, 'src', 'main.jsx'),
        output: {
          chunkFileNames: (chunk) => (/leaflet/.test(chunk.name) ? 'assets/leaflet-src-[hash].js' : 'assets/[name]-[hash].js'),
        },
      },
    },
  });
  const manifestFile = path.join(outDir, manifestName);
  const manifest = JSON.parse(fs.readFileSync(manifestFile, 'utf8'));
  fs.rmSync(manifestFile);
  const entry = Object.values(manifest).find((e) => e.isEntry);
  return { script: entry.file, styles: entry.css || [] };
}

// Content files of one record per line (data/atlas/*.jsonl) imported by add-ons
// become arrays in their scripts.
export const jsonLinesPlugin = {
  name: 'orrim-json-lines',
  setup(b) {
    b.onLoad({ filter: /\.jsonl$/ }, async (args) => {
      const text = await fs.promises.readFile(args.path, 'utf8');
      const records = text.split('\n').filter((line) => line.trim() !== '').map((line) => JSON.parse(line));
      return { contents: JSON.stringify(records), loader: 'json' };
    });
  },
};

// Add-ons: web/atlas/addons/<name>/index.js (ES modules that may import the
// contract, the geometry and data/atlas content) become classic scripts
// atlas/<name>.js; a <name>.css beside it is copied as atlas/<name>.css.
export async function buildAtlasAddons(outDir, dir = path.join(atlasDir, 'addons')) {
  if (!fs.existsSync(dir)) return;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const name = entry.name;
    if (!ATLAS_ADDONS.includes(name)) throw new Error(`atlas add-on ${name} has no place in ATLAS_ADDONS (web/build.mjs)`);
    await build({
      entryPoints: [path.join(dir, name, 'index.js')],
      bundle: true,
      format: 'iife',
      target: ['chrome100', 'safari15'],
      minify: true,
      legalComments: 'none',
      outfile: path.join(outDir, `${name}.js`),
      logLevel: 'warning',
      plugins: [jsonLinesPlugin],
    });
    const css = path.join(dir, name, `${name}.css`);
    if (fs.existsSync(css)) fs.copyFileSync(css, path.join(outDir, `${name}.css`));
  }
}

export function atlasPage(template, { script, styles, addons, addonStyles }) {
  const head = [
    `<script type="module" src="./${script}"></script>`,
    ...styles.map((href) => `<link rel="stylesheet" href="./${href}">`),
    ...addonStyles.map((name) => `<link rel="stylesheet" href="./${name}.css">`),
    `<link rel="stylesheet" href="./${ATLAS_LAST}.css">`,
  ].join('\n');
  const body = [...addons, ATLAS_LAST].map((name) => `<script src="./${name}.js"></script>`).join('\n');
  return template.replace('<!-- @app -->', head).replace('<!-- @addons -->', body);
}

async function buildAtlas() {
  const outDir = path.join(out, 'atlas');
  fs.mkdirSync(outDir, { recursive: true });
  // Plain files of the page (the window bar script and style, plain add-ons).
  for (const entry of fs.readdirSync(atlasDir, { withFileTypes: true })) {
    if (entry.isFile() && !['index.html', 'README.md'].includes(entry.name)) copy(path.join(atlasDir, entry.name), path.join('atlas', entry.name));
  }
  const app = await buildAtlasApp(outDir);
  await buildAtlasAddons(outDir);
  const exists = (file) => fs.existsSync(path.join(outDir, file));
  const page = atlasPage(fs.readFileSync(path.join(atlasDir, 'index.html'), 'utf8'), {
    ...app,
    addons: ATLAS_ADDONS.filter((name) => exists(`${name}.js`)),
    addonStyles: ATLAS_ADDON_STYLES.filter((name) => exists(`${name}.css`)),
  });
  fs.writeFileSync(path.join(outDir, 'index.html'), page);
}

// Plain files copied as they are (data documents, pictures).
// The fifteen fields of a monster record, in the order every record keeps them.
export const MONSTER_KEYS = ['r', 'n', 'z', 'l', 'b', 't', 'cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en'];

// One JSON record a line in, a page script out: the directive on line 1 and the whole
// array as one compact assignment on line 2. A malformed line stops the build with its
// line number rather than shipping a list that silently lacks it.
export function monsterDataScript(jsonLines, source = 'monsters.jsonl') {
  const records = [];
  jsonLines.split('\n').forEach((line, i) => {
    if (line.trim() === '') return;
    const where = `${source}:${i + 1}`;
    let rec;
    try {
      rec = JSON.parse(line);
    } catch (err) {
      throw new Error(`${where}: ${err.message}`, { cause: err });
    }
    if (rec === null || typeof rec !== 'object' || Array.isArray(rec)) throw new Error(`${where}: not a record`);
    const keys = Object.keys(rec);
    if (keys.join() !== MONSTER_KEYS.join()) {
      throw new Error(`${where}: fields ${keys.join(', ')} instead of ${MONSTER_KEYS.join(', ')}`);
    }
    records.push(rec);
  });
  return `"use strict";\nwindow.MONSTER_DATA=${JSON.stringify(records)};\n`;
}

// The documents are served with a content security policy that runs scripts from the
// app's own files only: a <script> without src, an inline event handler (onclick=…) or
// a javascript: address in a built document would simply not run. Faults found in
// `html`, as "what: the start of it" lines.
export function inlineScriptFaults(html) {
  const faults = [];
  for (const m of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi)) {
    const type = /\btype\s*=\s*["']?([^"'\s>]+)/i.exec(m[1])?.[1].toLowerCase();
    const data = type && type !== 'module' && !/javascript|ecmascript/.test(type);
    if (!/\bsrc\s*=/i.test(m[1]) && !data) faults.push(`inline script: ${m[2].trim().slice(0, 60)}`);
  }
  for (const m of html.matchAll(/<[a-z][^>]*?\s(on[a-z]+)\s*=/gi)) faults.push(`inline event handler: ${m[1]}`);
  for (const m of html.matchAll(/\s(?:href|src|action|formaction)\s*=\s*["']?\s*javascript:/gi)) faults.push(`javascript: address: ${m[0].trim()}`);
  return faults;
}

function checkNoInlineScripts(dir = out) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) checkNoInlineScripts(file);
    else if (entry.name.endsWith('.html')) {
      const faults = inlineScriptFaults(fs.readFileSync(file, 'utf8'));
      if (faults.length) throw new Error(`${path.relative(out, file)}: the content security policy would block\n  ${faults.join('\n  ')}`);
    }
  }
}

// Plain files copied as they are (the Atlas page and its add-on scripts, data documents).
function copyStatic(fromRel, toRel = fromRel) {
  const from = path.join(webDir, fromRel);
  if (!fs.existsSync(from)) return;
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const src = path.join(from, entry.name);
    if (entry.isDirectory()) copyStatic(path.join(fromRel, entry.name), path.join(toRel, entry.name));
    else copy(src, path.join(toRel, entry.name));
  }
}

// uPlot builds a number format for the browser's language when it loads. WebKit
// reports the process locale there, which can be "C", not a language tag at all,
// and the RangeError would stop the whole page script; fall back to en-US then.
const UPLOT_FORMAT = "new Intl.NumberFormat(domEnv ? nav.language : 'en-US')";
const uplotLanguagePlugin = {
  name: 'orrim-uplot-language',
  setup(b) {
    b.onLoad({ filter: /[\\/]uplot[\\/]dist[\\/]uPlot\.esm\.js$/ }, (args) => {
      const source = fs.readFileSync(args.path, 'utf8');
      if (!source.includes(UPLOT_FORMAT)) throw new Error(`uPlot no longer reads: ${UPLOT_FORMAT}`);
      const safe = `(() => { try { return ${UPLOT_FORMAT}; } catch { return new Intl.NumberFormat('en-US'); } })()`;
      return { contents: source.replace(UPLOT_FORMAT, safe), loader: 'js' };
    });
  },
};

async function main() {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });

  write('index.html', expandIncludes(fs.readFileSync(path.join(webDir, 'index.html'), 'utf8'), webDir));
  // The tool page's frame scripts (served beside index.html).
  copyStatic('frame', '.');
  buildStyles();
  // The page's scripts: one bundle each, for the engines of both windows.
  const script = { bundle: true, format: 'iife', target: ['chrome100', 'safari15'], minify: true, legalComments: 'none', logLevel: 'warning' };
  await build({
    ...script,
    entryPoints: [path.join(webDir, 'src', 'main.js')],
    outfile: path.join(out, 'main.js'),
  });
  // The log reader's chart with uPlot, fetched by the page when a log is first read.
  await build({
    ...script,
    entryPoints: [path.join(webDir, 'src', 'logreader', 'chart-script.js')],
    outfile: path.join(out, 'logreader-chart.js'),
    plugins: [uplotLanguagePlugin],
  });
  // The log reader's worker, a script of its own beside main.js.
  await build({
    ...script,
    entryPoints: [path.join(webDir, 'src', 'logreader', 'worker.js')],
    outfile: path.join(out, 'logreader-worker.js'),
  });
  write('monster-data.js', monsterDataScript(fs.readFileSync(monsterSource, 'utf8'), path.relative(rootDir, monsterSource)));
  await buildAtlas();
  copyStatic('images');
  buildFonts();
  buildTailwind();
  await buildFontAwesome();
  checkNoInlineScripts();
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outArg = process.argv.indexOf('--out');
  if (outArg < 0 || !process.argv[outArg + 1]) {
    console.error('usage: node web/build.mjs --out <dir>');
    process.exit(2);
  }
  out = path.resolve(process.argv[outArg + 1]);
  main().catch((err) => {
    console.error(err);
    process.exit(1);
  });
}
