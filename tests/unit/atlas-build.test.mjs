// How the Atlas page is put together: the add-on build and the page's tags.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import { ATLAS_ADDONS, atlasPage, buildAtlasAddons } from '../../web/build.mjs';

const TEMPLATE = '<head>\n<title>Veyra Atlas</title>\n<!-- @app -->\n</head>\n<body>\n<div id="root"></div>\n<!-- @addons -->\n</body>';

test('page tags: application first in the head, add-ons in their fixed order, the window bar last', () => {
  assert.deepEqual(ATLAS_ADDONS, ['spiderfy', 'pois', 'named-browser', 'dungeons', 'player']);
  const page = atlasPage(TEMPLATE, {
    script: 'assets/main-1.js', styles: ['assets/main-1.css'], addons: ['spiderfy', 'named-browser', 'dungeons'], addonStyles: ['named-browser'],
  });
  const tags = [...page.matchAll(/<(script|link)[^>]*(?:src|href)="([^"]+)"/g)].map((m) => m[2]);
  assert.deepEqual(tags, [
    './assets/main-1.js', './assets/main-1.css', './named-browser.css', './vemmo-atlas.css',
    './spiderfy.js', './named-browser.js', './dungeons.js', './vemmo-atlas.js',
  ]);
  assert.match(page, /<script type="module" src="\.\/assets\/main-1\.js"><\/script>/);
  assert.ok(page.indexOf('id="root"') < page.indexOf('./spiderfy.js'), 'add-ons run after #root exists');
  const bare = atlasPage(TEMPLATE, { script: 'a.js', styles: [], addons: [], addonStyles: [] });
  assert.deepEqual([...bare.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]), ['./a.js', './vemmo-atlas.css', './vemmo-atlas.js']);
});

test('an add-on module that imports the contract and the world becomes a classic script', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-addons-'));
  try {
    const src = path.join(dir, 'src', 'pois');
    fs.mkdirSync(src, { recursive: true });
    const atlasSrc = path.resolve('web/atlas/src');
    fs.writeFileSync(path.join(src, 'index.js'), [
      `import { CLASS, currentRealm } from ${JSON.stringify(path.join(atlasSrc, 'contract.js'))};`,
      `import { REALM_MAPS, zoneLatLng } from ${JSON.stringify(path.resolve('data/atlas/world/index.js'))};`,
      "import RECORDS from './records.jsonl';",
      'const m = REALM_MAPS.albion;',
      'globalThis.addonSeen = [CLASS.filterList, typeof currentRealm, zoneLatLng(m, m.zones.z000, 0, 0), RECORDS];',
    ].join('\n'));
    // Content of one record per line becomes an array; blank lines are no records.
    fs.writeFileSync(path.join(src, 'records.jsonl'), '{"name":"Yarley\'s Farm","x":1}\n\n  \n{"name":"<b>"}\n');
    fs.writeFileSync(path.join(src, 'pois.css'), '.poi-marker-shell { color: red }');
    const out = path.join(dir, 'out');
    fs.mkdirSync(out);
    await buildAtlasAddons(out, path.join(dir, 'src'));
    const script = fs.readFileSync(path.join(out, 'pois.js'), 'utf8');
    assert.doesNotMatch(script, /^\s*(import|export)\b/m, 'no module syntax left');
    const sandbox = {};
    vm.runInNewContext(script, sandbox);
    assert.deepEqual(JSON.parse(JSON.stringify(sandbox.addonSeen)), ['filter-list', 'function', [4384, 4192], [{ name: "Yarley's Farm", x: 1 }, { name: '<b>' }]]);
    assert.equal(fs.readFileSync(path.join(out, 'pois.css'), 'utf8'), '.poi-marker-shell { color: red }');

    // A folder that is not a known add-on stops the build instead of being left off the page.
    fs.mkdirSync(path.join(dir, 'src', 'compass'));
    await assert.rejects(buildAtlasAddons(out, path.join(dir, 'src')), /compass has no place in ATLAS_ADDONS/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
