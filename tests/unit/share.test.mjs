// Share links, pinned differences and the spell's target without a page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { linkFromHash, readLink, linkUrl } from '../../web/src/share/links.js';
import { toolFor, readPets, writePets, readFigure } from '../../web/src/share/tools.js';
import { differenceText } from '../../web/src/share/pin.js';
import { routeFromHash } from '../../web/src/router.js';
import { targetRecords, findTargets, targetResist, targetNote, TARGET_TYPES } from '../../web/src/calc/target.js';

test('a link fragment names its route and carries its query; the route alone routes', () => {
  assert.deepEqual(linkFromHash('#castspeed?spellSpeed=3&dex=230'), { route: 'castspeed', query: 'spellSpeed=3&dex=230' });
  assert.deepEqual(linkFromHash('#?x=1'), { route: 'home', query: 'x=1' });
  assert.equal(linkFromHash('#castspeed'), null);
  assert.equal(routeFromHash('#bdpet?level=40'), 'bdpet');
  const url = linkUrl({ origin: 'http://127.0.0.1:8080', pathname: '/index.html' }, 'castspeed', [['spellSpeed', '3'], ['dex', '']]);
  assert.equal(url, 'http://127.0.0.1:8080/index.html#castspeed?spellSpeed=3&dex=');
});

test('links are read as their tool takes inputs, and refused when not understood', () => {
  const cases = [
    ['castspeed', 'spellSpeed=3&dex=230&mota=2', { spellSpeed: '3', dex: '230', mota: '2' }],
    ['castspeed', 'dex=&mota=-4.5e1', { dex: '', mota: '-4.5e1' }],
    ['castspeed', 'dex=230&colour=red', undefined],
    ['castspeed', 'dex=230&dex=231', undefined],
    ['castspeed', 'dex=12abc', undefined],
    ['castspeed', 'dex=Infinity', undefined],
    ['castspeed', 'dex=1e999', undefined],
    ['castspeed', `dex=${'9'.repeat(700)}`, undefined],
    ['castspeed', '', undefined],
    ['weaponspeed', 'dual=0&mh=5.5', { dual: '0', mh: '5.5' }],
    ['weaponspeed', 'dual=yes', undefined],
    ['spelldamage', 'delve=179&acuity=400&resist=-30', { delve: 179, acuity: 400, resist: -30 }],
    ['spelldamage', 'acuity=', undefined],
    ['spelldamage', 'acuity=<script>', undefined],
    ['bdpet', 'level=40.5&bone=20&pets=bone.15x2,supp.18x1', {
      level: '40.5', lines: { bone: 20, dark: 1, supp: 1 }, selection: { bone: { 15: 2 }, dark: {}, supp: { 18: 1 } },
    }],
    ['bdpet', 'level=51', undefined],
    ['bdpet', 'pets=bone.16x1', undefined],
    ['bdpet', 'pets=bone.15x1,bone.15x2', undefined],
    ['bdpet', 'bone=-3', undefined],
  ];
  for (const [route, query, want] of cases) {
    assert.deepEqual(readLink(toolFor(route), query), want, `${route}?${query}`);
  }
  const selection = { bone: { 15: 2 }, dark: { 21: 1 }, supp: {} };
  assert.deepEqual(readPets(writePets(selection)), { bone: { 15: 2 }, dark: { 21: 1 }, supp: {} });
});

test('a pinned figure’s difference has the figure’s decimals and a real minus sign', () => {
  const cases = [
    [1.43, 1.55, 2, '(\u22120.12)'],
    [71.5, 66.25, 2, '(+5.25)'],
    [298, 298, 0, '(\u00b10)'],
    [2.2050, 2.2049, 2, '(\u00b10.00)'],
    [null, 1, 2, ''],
  ];
  for (const [now, pinned, k, want] of cases) assert.equal(differenceText(now, pinned, k), want, `${now} vs ${pinned}`);
  assert.deepEqual(readFigure('71.50%'), { value: 71.5, decimals: 2 });
  assert.deepEqual(readFigure('\u2014'), { value: null, decimals: 0 });
});

test('the target search finds monsters by name with the list’s rule and gives their resistance', () => {
  const data = fs.readFileSync(new URL('../../data/monsters/monsters.jsonl', import.meta.url), 'utf8')
    .split('\n').filter(Boolean).map((line) => JSON.parse(line));
  const records = targetRecords(data, (a, b) => a.localeCompare(b, 'en'));
  assert.equal(records.length, 1637);
  const { found, count } = findTargets(records, '  DRUID seer ');
  assert.equal(count, 3);
  assert.ok(found.every((m) => m.n === 'Druid Seer'));
  // Zones, body types and realms are not names.
  assert.equal(findTargets(records, 'Albion').count, records.filter((m) => m.name.includes('albion')).length);
  assert.equal(findTargets(records, '').count, 0);
  assert.ok(findTargets(records, 'a').found.length <= 8);
  const m = { n: 'Stone Golem', r: 'Albion', l: '30', resists: [-30, 10, 0, 5, 0, 0, 0, 0, 0] };
  assert.equal(targetResist(m, 'crush'), -30);
  assert.deepEqual(TARGET_TYPES.map((t) => t.key), ['cr', 'sl', 'th', 'he', 'co', 'ma', 'bo', 'sp', 'en']);
  assert.equal(targetNote(m, 'slash', 10), 'Target: Stone Golem (Albion, level 30), slash resist 10%');
  assert.equal(targetNote(m, 'crush', -25), 'Target: Stone Golem (Albion, level 30), crush resist \u221230%, used as \u221225% (the slider\u2019s limit)'.replace('\u2019', "'"));
});
