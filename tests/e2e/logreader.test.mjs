// The log reader page in a real browser against the real store: its markup, the
// read flow with its progress block, the rendered figures, the icons and the look.
/* global computeElapsedMinutesFromLog, initLogReader, parseCombatLogMixed, parseCombatLogMixedAsync, renderLogResultsMixed -- globals of the page, read by the functions this file runs there */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();
const open = async (opts) => (await env.page('index.html#logreader', opts)).page;

const T = (t) => `[${t}]`;
const shotAt = (t, n) => `${T(t)} You shoot the goblin with your bow and hit for ${n} (-103) damage!`;
const attackAt = (t, n) => `${T(t)} You attack the goblin with your sword and hit for ${n} (-221) damage!`;
const missAt = (t) => `${T(t)} You miss!`;

// The results as text: message, summary rows, miss row and breakdown groups.
const readResults = (page) =>
  page.evaluate(() => {
    const el = document.getElementById('lrResults');
    const txt = (n) => (n ? n.textContent : null);
    const empty = el.querySelector('.lr-empty');
    if (empty) return { message: empty.textContent, children: el.children.length };
    const rows = {};
    for (const row of el.querySelectorAll('.lr-summary-list > .lr-stat-row:not(.lr-miss-row)')) {
      rows[txt(row.querySelector('.lr-stat-label'))] = [txt(row.querySelector('.lr-stat-value')), txt(row.querySelector('.lr-stat-muted'))];
    }
    const missRow = el.querySelector('.lr-stat-row.lr-miss-row');
    const groups = {};
    for (const g of el.querySelectorAll('.lr-breakdown-group')) {
      const heading = g.querySelector('.lr-breakdown-heading');
      groups[heading.textContent.trim()] = {
        icon: heading.querySelector('i').className,
        rows: [...g.querySelectorAll('.lr-breakdown-row')].map((r) => [
          r.firstElementChild.textContent,
          txt(r.querySelector('.lr-breakdown-value')),
          txt(r.querySelector('.muted')),
        ]),
      };
    }
    return {
      rows,
      order: [...el.querySelectorAll('.lr-summary-list > .lr-stat-row')].map((r) =>
        r.classList.contains('lr-miss-row') ? '(miss row)' : txt(r.querySelector('.lr-stat-label'))),
      miss: missRow && [txt(missRow.querySelector('.lr-miss-count')), txt(missRow.querySelector('.lr-miss-label')), txt(missRow.querySelector('.lr-miss-percent'))],
      missText: txt(missRow),
      title: txt(el.querySelector('.lr-breakdown-title')),
      groups,
      text: el.textContent,
    };
  });

// Puts a log in the text area as a paste would (or keeps the text there) and clicks
// Read Log; resolves once the buttons are enabled again with a timeline of what the
// page showed and every text written into the progress label, in order.
async function readLog(page, text) {
  if (text !== undefined) {
    await page.locator('#lrLogs').evaluate((el, t) => {
      el.value = t;
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }, text);
  }
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const block = document.querySelector('.lr-progress');
        const label = document.getElementById('lrProgressLabel');
        const bar = document.querySelector('.lr-progress .progress-bar');
        const run = document.getElementById('lrRunBtn');
        const clear = document.getElementById('lrClearBtn');
        const results = document.getElementById('lrResults');
        const timeline = [];
        const labels = [];
        const t0 = performance.now();
        const note = () =>
          timeline.push({
            t: performance.now() - t0,
            shown: !block.hidden && getComputedStyle(block).display !== 'none',
            label: label.textContent,
            width: bar.style.width,
            runDisabled: run.disabled,
            clearDisabled: clear.disabled,
            results: results.innerHTML,
          });
        const done = () => {
          watch.disconnect();
          resolve({ timeline, labels });
        };
        // The parser runs on synchronously up to its first yield, so the label's
        // texts are taken from the mutation records rather than from snapshots.
        const watch = new MutationObserver((records) => {
          for (const r of records) {
            if (r.target === label) for (const n of r.addedNodes) labels.push(n.textContent);
          }
          note();
          if (!run.disabled && timeline.length > 1) done();
        });
        for (const n of [block, label, bar, run, clear, results]) {
          watch.observe(n, { attributes: true, childList: true, characterData: true, subtree: true });
        }
        run.click();
        note();
        // A blank text never starts a read: nothing else changes after the message.
        setTimeout(() => {
          if (!run.disabled) done();
        }, 300);
      }),
  );
}

test('page markup: panels, texts, class selector, help, buttons and the resting state', async () => {
  const page = await open();
  const facts = await page.evaluate(() => {
    const q = (s) => document.querySelector(s);
    const text = (s) => q(s)?.textContent.replace(/\s+/g, ' ').trim();
    const sel = q('#lrClass');
    const groups = [...sel.querySelectorAll('optgroup')].map((g) => [
      g.label,
      [...g.querySelectorAll('option')].map((o) => o.textContent),
      [...g.querySelectorAll('option')].every((o) => o.disabled),
    ]);
    const mount = q('#lrProgressMount');
    const progress = mount.querySelector('.lr-progress');
    return {
      active: q('#logreader').classList.contains('active') && q('#logreader').classList.contains('page'),
      panels: [...q('#logreader .lr-dashboard').children].map((p) => p.className),
      kickers: [...document.querySelectorAll('#logreader .lr-kicker')].map((k) => k.textContent),
      title: text('.lr-main-title'),
      subtitle: text('.lr-subtitle'),
      subtitleBold: text('.lr-subtitle strong'),
      helpLabel: q('.lr-info').getAttribute('aria-label'),
      helpIcon: q('.lr-info .lr-info-button i').className,
      first: [sel.options[0].value, sel.options[0].textContent, sel.options[0].selected, sel.options[0].disabled, sel.value],
      groups,
      classLabel: text('label[for="lrClass"]'),
      note: text('#lrClass ~ .lr-class-note'),
      logs: [q('#lrLogs').className, q('#lrLogs').placeholder, q('#lrLogs').value, text('label[for="lrLogs"]'), getComputedStyle(q('#lrLogs')).resize],
      run: [q('#lrRunBtn').className, q('#lrRunBtn i').className, text('#lrRunBtn'), q('#lrRunBtn').disabled],
      clear: [q('#lrClearBtn').className, q('#lrClearBtn i').className, text('#lrClearBtn'), q('#lrClearBtn').disabled],
      local: text('.lr-local-note'),
      progress: progress && {
        last: mount.lastElementChild === progress,
        hidden: progress.hidden && getComputedStyle(progress).display === 'none',
        label: [progress.querySelector('#lrProgressLabel.lr-progress-label')?.textContent],
        bar: [progress.querySelector('.progress > .progress-bar')?.getAttribute('role'), progress.querySelector('.progress-bar')?.style.width],
      },
      results: [q('#lrResults').className, q('#lrResults').innerHTML],
      navToLogreader: document.querySelectorAll('.nav-link[href="#logreader"], .nav-link[data-route="logreader"]').length,
    };
  });
  assert.deepEqual(facts, {
    active: true,
    panels: ['lr-panel lr-input-panel', 'lr-panel lr-results-panel'],
    kickers: ['Log Reader', 'Results'],
    title: 'Orrim Log Reader',
    subtitle: 'Paste your chat.log content below and click Read Log to analyze your combat performance.',
    subtitleBold: 'Read Log',
    helpLabel: 'Log reader help',
    helpIcon: 'fa-regular fa-book-open',
    first: ['Scout', 'Scout', true, false, 'Scout'],
    groups: [
      ['Albion', ['Armsman', 'Cabalist', 'Cleric', 'Friar', 'Infiltrator', 'Mercenary', 'Minstrel', 'Necromancer', 'Paladin', 'Reaver', 'Sorcerer', 'Theurgist', 'Wizard'], true],
      ['Midgard', ['Berserker', 'Bonedancer', 'Healer', 'Hunter', 'Runemaster', 'Savage', 'Shadowblade', 'Shaman', 'Skald', 'Spiritmaster', 'Thane', 'Warrior'], true],
      ['Hibernia', ['Animist', 'Bard', 'Blademaster', 'Champion', 'Druid', 'Eldritch', 'Enchanter', 'Hero', 'Mentalist', 'Nightshade', 'Ranger', 'Valewalker', 'Warden'], true],
    ],
    classLabel: 'Class',
    note: 'Only Scout is currently supported.',
    logs: ['lr-log-input', 'Paste your chat.log content here...', '', 'Chat Log Content', 'vertical'],
    run: ['lr-read-btn', 'fa-regular fa-file-lines', 'Read Log', false],
    clear: ['lr-clear-btn', 'fa-regular fa-trash-can', 'Clear', false],
    local: 'Your log is processed locally in your browser. Nothing is uploaded.',
    progress: { last: true, hidden: true, label: ['0%'], bar: ['progressbar', '0%'] },
    results: ['lr-results', '<div class="lr-empty">Paste logs and click Read Log.</div>'],
    // one "Combat Log" entry: the desktop window has no address bar to reach the page
    navToLogreader: 1,
  });

  // The help tooltip: hidden until the pointer is over the help box.
  const tip = page.locator('.lr-info-tooltip');
  assert.equal(await tip.isVisible(), false);
  await page.hover('.lr-info');
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.lr-info-tooltip')).opacity === '1');
  assert.equal(await tip.isVisible(), true);
  const lines = (await tip.innerText()).split('\n').map((l) => l.trim());
  assert.deepEqual(lines, [
    'How to start logging:',
    '',
    'In-game:',
    'Type /chatlog to toggle logging on or off.',
    '',
    'Log file location:',
    '%USERPROFILE%\\Documents\\Electronic Arts\\Dark Age of Camelot',
    '',
    'Copy/paste the entire chat.log file (or part of it) below and click Read Log.',
  ]);
  const styled = await tip.evaluate((el) => ({
    bold: [...el.querySelectorAll('strong')].map((s) => s.textContent),
    code: [...el.querySelectorAll('code')].map((c) => c.textContent),
  }));
  assert.deepEqual(styled, {
    bold: ['How to start logging:', 'In-game:', 'Log file location:', 'Read Log'],
    code: ['/chatlog', '%USERPROFILE%\\Documents\\Electronic Arts\\Dark Age of Camelot', 'chat.log'],
  });
  await page.mouse.move(0, 0);
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.lr-info-tooltip')).visibility === 'hidden');

  // Set-up on a page without the mount puts the block right before the results; a
  // page that lacks one of the four elements is left alone.
  const setups = await page.evaluate(() => {
    document.getElementById('logreader').remove();
    const host = document.createElement('div');
    document.body.appendChild(host);
    const build = (withResults) => {
      host.innerHTML =
        '<textarea id="lrLogs"></textarea><button id="lrRunBtn"></button><button id="lrClearBtn"></button>' +
        `<div class="wrap"><p>before</p>${withResults ? '<div id="lrResults"></div>' : ''}</div>`;
      initLogReader();
      return [...host.querySelector('.wrap').children].map((c) => c.className || c.id || c.tagName);
    };
    const out = { noMount: build(true), message: document.getElementById('lrResults').textContent };
    out.noResults = build(false);
    out.progressBlocks = document.querySelectorAll('.lr-progress').length;
    return out;
  });
  assert.deepEqual(setups, {
    noMount: ['P', 'lr-progress', 'lrResults'],
    message: 'Paste logs and click Read Log.',
    noResults: ['P'],
    progressBlocks: 0,
  });
  assert.deepEqual(page.pageErrors, []);
});

test('read flow: empty input, buttons and progress during a read, at least a second, results, clear', async () => {
  const page = await open();
  for (const blank of ['', '  \n\t \r\n ']) {
    const { timeline, labels } = await readLog(page, blank);
    assert.deepEqual(labels, []);
    assert.ok(timeline.every((s) => !s.shown && !s.runDisabled), 'no read starts for blank text');
    assert.deepEqual(await readResults(page), { message: 'No logs detected.', children: 1 });
  }

  // 3,000 lines: reports at 25, 50, 75 and 99 %, then 100 %.
  const body = [];
  for (let i = 0; i < 1500; i++) body.push(shotAt('10:00:00', 10), missAt('10:00:30'));
  const { timeline, labels } = await readLog(page, body.join('\n'));
  const running = timeline.filter((s) => s.shown);
  assert.ok(running.length > 0 && running.every((s) => s.runDisabled && s.clearDisabled), 'both buttons disabled while the bar shows');
  // The label is written when its figure changes; every read starts it at 0%.
  assert.deepEqual(labels, ['0%', '25%', '50%', '75%', '99%', '100%']);
  assert.ok(running.every((s) => s.width === s.label), 'bar width follows the label');
  const end = timeline.find((s) => !s.shown && !s.runDisabled && s.t > 0);
  assert.ok(end.t >= 995, `progress visible at least a second (${end.t.toFixed(0)} ms)`);
  assert.ok(running.every((s) => s.results.includes('No logs detected.')), 'results change only at the end');
  const last = timeline.at(-1);
  assert.deepEqual([last.shown, last.runDisabled, last.clearDisabled], [false, false, false]);

  const r = await readResults(page);
  assert.deepEqual(r.rows['Total Damage (Player)'], ['15000', null]);
  assert.deepEqual(r.miss, ['1500', 'misses', '(50.0%)']);
  assert.deepEqual(r.rows['Elapsed Time'], ['00:30', '(0.5 min)']);
  assert.deepEqual(r.rows['Total DPS (Player)'], ['500.0', null]);

  // Clear empties the text and brings the resting message back.
  await page.click('#lrClearBtn');
  assert.equal(await page.inputValue('#lrLogs'), '');
  assert.deepEqual(await readResults(page), { message: 'Paste logs and click Read Log.', children: 1 });

  // A very short log still shows the block for about a second, ending at 100%.
  // The bar starts again from 0%.
  const short = await readLog(page, shotAt('10:00:00', 1));
  assert.deepEqual(short.labels, ['0%', '100%']);
  const shown = short.timeline.filter((s) => s.shown);
  assert.equal(shown.at(-1).label, '100%');
  const hiddenAt = short.timeline.find((s) => !s.shown && s.t > 0).t;
  assert.ok(hiddenAt >= 995, `short log: ${hiddenAt.toFixed(0)} ms`);
  assert.deepEqual(page.pageErrors, []);
});

// [name, log lines, expected summary rows, miss row, breakdown rows of Bow and Melee]
const zeros = [['Damage', '0', null], ['Hits', '0', null], ['Misses', '0', '(0.0%)'], ['Crits', '0', '(0.0%)']];
const RENDER_CASES = [
  [
    'single timestamp: 00:00 and 0.0 DPS',
    [shotAt('10:00:00', 292), '[10:00:00] You critical hit for an additional 50 damage!'],
    {
      'Elapsed Time': ['00:00', '(0.0 min)'], 'Total Damage (Player)': ['342', null], 'Total DPS (Player)': ['0.0', null],
      'Total Hits': ['1', null], 'Total Crits': ['1', '(100.0%)'], 'Proc Damage': ['0', '(0.0%)'],
    },
    ['0', 'misses', '(0.0%)'],
    [[['Damage', '342', null], ['Hits', '1', null], ['Misses', '0', '(0.0%)'], ['Crits', '1', '(100.0%)']], zeros],
  ],
  [
    '61.5 minutes',
    [shotAt('10:00:00', 100), 'chatter', '[11:01:30] logged off'],
    { 'Elapsed Time': ['61:30', '(61.5 min)'], 'Total DPS (Player)': ['0.0', null] },
  ],
  [
    '6000 damage over 10 minutes is 10.0 per second',
    [attackAt('10:00:00', 2000), attackAt('10:05:00', 2000), attackAt('10:10:00', 2000)],
    { 'Elapsed Time': ['10:00', '(10.0 min)'], 'Total Damage (Player)': ['6000', null], 'Total DPS (Player)': ['10.0', null] },
    null,
    [zeros, [['Damage', '6000', null], ['Hits', '3', null], ['Misses', '0', '(0.0%)'], ['Crits', '0', '(0.0%)']]],
  ],
  [
    '125 minutes are not folded into hours; over midnight',
    ['[23:00:00] You shoot the goblin!', '[01:05:00] You miss!'],
    { 'Elapsed Time': ['125:00', '(125.0 min)'] },
  ],
  [
    'misses only',
    [missAt('10:00:00'), missAt('10:00:01'), missAt('10:00:02')],
    { 'Total Hits': ['0', null], 'Total Crits': ['0', '(0.0%)'], 'Total Damage (Player)': ['0', null], 'Proc Damage': ['0', '(0.0%)'] },
    ['3', 'misses', '(100.0%)'],
    [zeros, zeros],
  ],
  [
    'one miss still reads "misses"; shares in the breakdown',
    ['[10:00:00] You shoot the goblin!', missAt('10:00:01'), shotAt('10:00:02', 5), shotAt('10:00:03', 5), shotAt('10:00:04', 5)],
    { 'Total Hits': ['3', null] },
    ['1', 'misses', '(25.0%)'],
    [[['Damage', '15', null], ['Hits', '3', null], ['Misses', '1', '(25.0%)'], ['Crits', '0', '(0.0%)']], zeros],
  ],
  [
    'damage-add procs: DA',
    [shotAt('10:00:00', 70), '[10:00:01] You hit the goblin for 30 extra damage!'],
    { 'Proc Damage (DA)': ['30', '(30.0%)'], 'Total Damage (Player)': ['100', null] },
  ],
  [
    'direct procs: DoT/DD',
    [shotAt('10:00:00', 150), '[10:00:01] You hit the goblin for 50 (-3) damage!'],
    { 'Proc Damage (DoT/DD)': ['50', '(25.0%)'] },
  ],
  [
    'both kinds: DA with the sum',
    ['[10:00:01] You hit the goblin for 30 extra damage!', '[10:00:02] You hit the goblin for 10 damage!'],
    { 'Proc Damage (DA)': ['40', '(100.0%)'], 'Total Hits': ['0', null] },
  ],
];

test('rendered figures: durations, DPS, miss row, crits, proc label and the breakdown', async () => {
  const page = await open();
  const order = ['Elapsed Time', 'Total Damage (Player)', 'Total DPS (Player)', 'Total Hits', '(miss row)', 'Total Crits'];
  for (const [name, lines, rows, miss, groups] of RENDER_CASES) {
    await page.evaluate((text) => {
      renderLogResultsMixed(document.getElementById('lrResults'), parseCombatLogMixed(text), computeElapsedMinutesFromLog(text));
    }, lines.join('\n'));
    const r = await readResults(page);
    for (const [label, want] of Object.entries(rows)) assert.deepEqual(r.rows[label], want, `${name}: ${label}`);
    assert.deepEqual(r.order.slice(0, 6), order, name);
    assert.match(r.order[6], /^Proc Damage( \((DA|DoT\/DD)\))?$/, name);
    if (miss) {
      assert.deepEqual(r.miss, miss, `${name}: miss row`);
      assert.equal(r.missText, miss.join(' '), `${name}: miss row text`);
    }
    assert.equal(r.title, 'Breakdown by type');
    assert.deepEqual(Object.keys(r.groups), ['Bow', 'Melee']);
    assert.deepEqual([r.groups.Bow.icon, r.groups.Melee.icon], ['fa-solid fa-bow-arrow', 'fa-solid fa-swords']);
    if (groups) assert.deepEqual([r.groups.Bow.rows, r.groups.Melee.rows], groups, `${name}: breakdown`);
    assert.doesNotMatch(r.text, /NaN|Infinity|undefined/, name);
  }

  // Nothing recognised, through the page as a user reads it.
  await readLog(page, 'hello\n[10:00:00] The goblin hits you for 50 damage!');
  assert.deepEqual(await readResults(page), { message: 'Log format not recognized (yet).', children: 1 });
  assert.deepEqual(page.pageErrors, []);
});

test('leaving the page and coming back keeps the text and the results; new text waits for Read Log', async () => {
  const page = await open();
  const text = [shotAt('10:00:00', 40), missAt('10:01:00')].join('\n');
  await readLog(page, text);
  const before = await page.locator('#lrResults').innerHTML();
  assert.match(before, /lr-summary-list/);
  for (const route of ['castspeed', 'home', 'logreader']) {
    await page.evaluate((r) => (location.hash = r), route);
    await page.waitForFunction((r) => document.getElementById(r).classList.contains('active'), route);
  }
  assert.equal(await page.inputValue('#lrLogs'), text);
  assert.equal(await page.locator('#lrResults').innerHTML(), before);

  await page.fill('#lrLogs', shotAt('10:00:00', 99));
  assert.equal(await page.locator('#lrResults').innerHTML(), before);
});

test('a failure inside the parse or the rendering keeps the earlier results', async () => {
  const page = await open();
  await readLog(page, [shotAt('10:00:00', 40), missAt('10:01:00')].join('\n'));
  // The chart is drawn at least 280 px wide and then fitted to its box: the markup to
  // keep is the fitted one.
  await page.waitForFunction(() => {
    const chart = document.querySelector('#lrResults .u-wrap');
    return chart && parseFloat(chart.style.width) === document.querySelector('#lrResults .lr-chart-plot').clientWidth;
  });
  const before = await page.locator('#lrResults').innerHTML();

  // The parse fails: the miss pattern, tried on every line, cannot be matched.
  await page.evaluate(() => {
    const exec = (window.realExec = RegExp.prototype.exec);
    RegExp.prototype.exec = function (s) {
      if (this.source === 'you\\s+miss') throw new Error('no patterns today');
      return exec.call(this, s);
    };
  });
  let { timeline } = await readLog(page, shotAt('10:00:00', 1));
  await page.evaluate(() => (RegExp.prototype.exec = window.realExec));
  assert.deepEqual([timeline.at(-1).shown, timeline.at(-1).runDisabled, timeline.at(-1).clearDisabled], [false, false, false]);
  assert.equal(await page.locator('#lrResults').innerHTML(), before);

  // The rendering fails: the results element refuses new content.
  await page.evaluate(() => {
    const el = document.getElementById('lrResults');
    const setter = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').set;
    Object.defineProperty(el, 'innerHTML', {
      configurable: true,
      get: () => Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML').get.call(el),
      set(v) {
        if (/lr-summary-list/.test(v)) throw new Error('render failed');
        setter.call(el, v);
      },
    });
  });
  ({ timeline } = await readLog(page, shotAt('10:00:00', 2)));
  assert.deepEqual([timeline.at(-1).shown, timeline.at(-1).runDisabled], [false, false]);
  assert.equal(await page.locator('#lrResults').innerHTML(), before);
  const errors = page.consoleMessages.filter((m) => m.type === 'error' && m.text.startsWith('Could not read the log:'));
  assert.deepEqual(errors.map((m) => m.text.split('\n')[0]), [
    'Could not read the log: Error: no patterns today',
    'Could not read the log: Error: render failed',
  ]);
  assert.deepEqual(page.pageErrors, []);
});

test('the parser hands the event loop back at every boundary, also one stepped over', async () => {
  const page = await open();
  const runs = await page.evaluate(async () => {
    const shot = '[10:00:00] You shoot the goblin and hit for 5 damage!';
    const crit = '[10:00:00] You critical hit for an additional 1 damage!';
    const logs = {
      plain: Array.from({ length: 15000 }, () => shot).join('\n'),
      // One line, then shot and critical pairs: no step ends on a multiple of 750.
      pairs: ['[10:00:00] chat', ...Array.from({ length: 4000 }, () => `${shot}\n${crit}`)].join('\n'),
    };
    const realYield = scheduler.yield;
    const out = {};
    for (const [name, text] of Object.entries(logs)) {
      let yields = 0;
      scheduler.yield = function () {
        yields++;
        return realYield.call(this);
      };
      // Urgent work queued before the read (as input would be) gets its turn at the first yield.
      let finished = false;
      let ranDuring = null;
      scheduler.postTask(() => (ranDuring = !finished), { priority: 'user-blocking' });
      const reports = [];
      await parseCombatLogMixedAsync(text, (p) => reports.push(p));
      finished = true;
      scheduler.yield = realYield;
      out[name] = { yields, reports: reports.length, ranDuring };
    }
    return out;
  });
  assert.deepEqual(runs, {
    plain: { yields: 20, reports: 21, ranDuring: true },
    pairs: { yields: 10, reports: 1, ranDuring: true },
  });
});

test('hostile logs give a result or a message, never NaN', async () => {
  const page = await open();
  const cases = {
    garbage: () => Array.from({ length: 100000 }, (_, i) => String.fromCharCode((i * 7919) % 256)).join(''),
    hugeLine: () => `[10:00:00] You shoot ${'x'.repeat(10 * 1024 * 1024)} for 5 damage!`,
    digits: () => Array.from({ length: 30 }, () => `[10:00:00] You shoot and hit for ${'9'.repeat(60000)} damage!`).join('\n'),
    nul: () => '[10:00:00] You shoot and hit for 10 damage!\0\n\0\0\0',
    surrogates: () => '[10:00:00] You miss \ud800!\n[10:00:01] You hit \udc00\udfff for 4 damage!',
  };
  const outcomes = {};
  for (const [name, make] of Object.entries(cases)) {
    await page.evaluate((src) => {
      document.getElementById('lrLogs').value = eval(src)();
    }, `(${make.toString()})`);
    await readLog(page);
    const r = await readResults(page);
    assert.doesNotMatch(JSON.stringify(r), /NaN|Infinity|undefined/, name);
    const skipped = await page.evaluate(() => document.querySelector('#lrResults .lr-skipped-note')?.textContent ?? null);
    outcomes[name] = skipped ? [r.message, skipped] : r.message || r.rows['Total Damage (Player)'][0];
  }
  assert.deepEqual(outcomes, {
    garbage: 'Log format not recognized (yet).',
    // A line that long is no chat line: skipped, and the results say so.
    hugeLine: ['Log format not recognized (yet).', '1 line longer than 65,536 characters was skipped.'],
    digits: '0',
    nul: '10',
    surrogates: '4',
  });
  assert.deepEqual(page.pageErrors, []);
});

// Free icon-font names by style, from the icon set's own metadata: a class pair the
// free fonts lack draws Font Awesome's "missing" box, which the page must replace.
const faMeta = JSON.parse(
  fs.readFileSync(
    path.join(path.dirname(fileURLToPath(import.meta.url)), '../../node_modules/@fortawesome/fontawesome-free/metadata/icon-families.json'),
    'utf8',
  ),
);
function freeIn(style, name) {
  for (const [key, icon] of Object.entries(faMeta)) {
    if (key !== name && !(icon.aliases?.names || []).includes(name)) continue;
    return (icon.familyStylesByLicense?.free || []).some((f) => f.family === 'classic' && f.style === style);
  }
  return false;
}

test('every icon of the page draws a glyph', async () => {
  const page = await open();
  await page.evaluate(() => {
    renderLogResultsMixed(document.getElementById('lrResults'), parseCombatLogMixed('[10:00:00] You miss'), 0);
  });
  // The Live Meter button is the desktop program's only (hidden in a browser).
  const icons = await page.$$eval('#logreader i', (els) =>
    els.filter((el) => el.getClientRects().length > 0).map((el, i) => {
      el.dataset.iconIndex = String(i);
      const before = getComputedStyle(el, '::before');
      return {
        i,
        cls: el.className,
        mask: before.webkitMaskImage || before.maskImage,
        size: [parseFloat(before.width), parseFloat(before.height)],
      };
    }),
  );
  assert.deepEqual(
    icons.map((x) => x.cls).sort(),
    ['fa-regular fa-book-open', 'fa-regular fa-file-lines', 'fa-regular fa-trash-can', 'fa-solid fa-bow-arrow', 'fa-solid fa-swords'],
  );
  for (const icon of icons) {
    const [style, name] = icon.cls.split(' ').map((c) => c.replace(/^fa-/, ''));
    if (!freeIn(style, name)) {
      assert.match(icon.mask, /^url\("data:image\/svg\+xml/, `${icon.cls} is drawn by the page`);
      assert.ok(icon.size[0] > 8 && icon.size[1] > 8, `${icon.cls} has a size`);
    }
    // Ink: the icon's box looks different with the icon drawn and with it made transparent.
    const el = page.locator(`[data-icon-index="${icon.i}"]`);
    await el.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    const drawn = await el.screenshot();
    await el.evaluate((e) => (e.style.color = 'transparent'));
    const blank = await el.screenshot();
    await el.evaluate((e) => (e.style.color = ''));
    assert.notDeepEqual(drawn, blank, `${icon.cls} paints something`);
  }
  assert.ok(freeIn('regular', 'file-lines') && !freeIn('regular', 'book-open') && !freeIn('solid', 'swords'));
});

test('look: the fights box is as tall as its rows, scrolls past nine fights, and six-figure fights fit the 420 px panel', async () => {
  const page = await open({ viewport: { width: 1280, height: 850 } });
  // Fights a minute apart, twenty bow shots each: about 180,000 damage a fight and
  // 4,700 DPS, so every figure column holds four to six digits.
  const fights = (n) => {
    const lines = [];
    for (let f = 0; f < n; f++) {
      for (let s = 0; s < 40; s += 2) {
        const v = 21 * 3600 + f * 60 + s;
        const hh = String(Math.floor(v / 3600)).padStart(2, '0');
        const mm = String(Math.floor(v / 60) % 60).padStart(2, '0');
        lines.push(shotAt(`${hh}:${mm}:${String(v % 60).padStart(2, '0')}`, 8000 + s * 90));
      }
    }
    return lines.join('\n');
  };
  const measure = () =>
    page.evaluate(() => {
      const box = document.querySelector('.lr-fights-scroll');
      return {
        panel: document.querySelector('.lr-results-panel').getBoundingClientRect().width,
        rows: document.querySelectorAll('.lr-fight').length,
        widthSpare: box.clientWidth - box.scrollWidth,
        heightSpare: box.clientHeight - box.scrollHeight,
        belowTable: box.getBoundingClientRect().height - box.querySelector('table').getBoundingClientRect().height,
        height: box.getBoundingClientRect().height,
        damage: document.querySelector('.lr-fight-damage').textContent,
      };
    });
  for (const n of [1, 4, 9]) {
    await readLog(page, fights(n));
    const m = await measure();
    assert.equal(m.rows, n);
    assert.ok(m.panel < 425, `the narrowest results panel: ${m.panel}`);
    assert.match(m.damage, /^\d{6}$/);
    assert.ok(m.widthSpare >= 0 && m.heightSpare >= 0, `${n} fights: no scroll bar (${JSON.stringify(m)})`);
    assert.ok(m.belowTable >= 0 && m.belowTable < 6, `${n} fights: the box ends under the last row (${m.belowTable} px spare)`);
  }
  await readLog(page, fights(12));
  const many = await measure();
  assert.ok(many.heightSpare < 0 && many.widthSpare >= 0, `12 fights scroll down, not across (${JSON.stringify(many)})`);
  assert.ok(Math.abs(many.height - 18.5 * 16) < 1, `at most 18.5rem high: ${many.height}`);
});

test('look: two panels side by side, stacked at 1180 px, progress track and colours', async () => {
  const page = await open({ viewport: { width: 1600, height: 1000 } });
  const layout = () =>
    page.evaluate(() => {
      const box = (s) => document.querySelector(s).getBoundingClientRect();
      const input = box('.lr-input-panel');
      const results = box('.lr-results-panel');
      return {
        sideBySide: Math.abs(input.top - results.top) < 1 && results.left > input.right,
        gap: Math.round(results.left - input.right),
        ratio: input.width / results.width,
        resultsWidth: results.width,
        heights: [input.height, results.height],
        textarea: box('#lrLogs').height,
      };
    });
  const wide = await layout();
  assert.equal(wide.sideBySide, true);
  assert.equal(wide.gap, 18);
  assert.ok(Math.abs(wide.ratio - 1.45) < 0.02, `ratio ${wide.ratio}`);
  assert.ok(wide.heights.every((h) => h >= 720));
  assert.ok(Math.abs(wide.heights[0] - wide.heights[1]) < 1, `the results panel as tall as the input panel: ${wide.heights}`);
  assert.ok(wide.textarea >= 350);

  // The buttons keep their labels on one line and stay inside their panel at every
  // window size; where the row is too narrow, a button moves to the next row.
  const actions = () => page.evaluate(() => {
    const panel = document.querySelector('.lr-input-panel').getBoundingClientRect();
    return [...document.querySelectorAll('.lr-actions button')].map((b) => {
      const label = document.createRange();
      label.selectNodeContents(b.querySelector('span:last-child'));
      const r = b.getBoundingClientRect();
      return { id: b.id, lines: new Set([...label.getClientRects()].map((l) => Math.round(l.top))).size, inside: r.left >= panel.left && r.right <= panel.right };
    });
  });
  for (const [width, height] of [[1600, 1000], [1366, 768], [1280, 850], [1181, 800], [900, 650], [600, 800], [360, 700]]) {
    await page.setViewportSize({ width, height });
    const at = await layout();
    if (at.sideBySide) assert.ok(at.resultsWidth >= 419.5, `the results panel at least 420 px wide at ${width} px: ${at.resultsWidth}`);
    for (const b of await actions()) {
      assert.equal(b.lines, 1, `${b.id} on one line at ${width} px`);
      assert.ok(b.inside, `${b.id} inside its panel at ${width} px`);
    }
  }

  await page.setViewportSize({ width: 1180, height: 900 });
  const stacked = await layout();
  assert.equal(stacked.sideBySide, false);
  await page.setViewportSize({ width: 600, height: 900 });
  assert.ok((await layout()).textarea >= 290);

  const styles = await page.evaluate(() => {
    const block = document.querySelector('.lr-progress');
    block.hidden = false;
    const cs = (s, p) => getComputedStyle(document.querySelector(s))[p];
    const run = document.getElementById('lrRunBtn');
    run.style.transition = 'none'; // the disabled look itself, not the fade into it
    run.disabled = true;
    const out = {
      track: cs('.lr-progress .progress', 'height'),
      bar: cs('.lr-progress .progress-bar', 'backgroundColor'),
      labelAlign: cs('#lrProgressLabel', 'textAlign'),
      labelAbove: document.getElementById('lrProgressLabel').getBoundingClientRect().bottom <= document.querySelector('.lr-progress .progress').getBoundingClientRect().top,
      disabled: cs('#lrRunBtn', 'opacity'),
    };
    run.disabled = false;
    run.style.transition = '';
    block.hidden = true;
    return out;
  });
  assert.deepEqual(styles, { track: '3px', bar: 'rgb(215, 138, 10)', labelAlign: 'right', labelAbove: true, disabled: '0.55' });

  await page.evaluate(() => {
    renderLogResultsMixed(document.getElementById('lrResults'), parseCombatLogMixed('[10:00:00] You miss\n[10:00:01] You shoot for 3 damage!'), 1);
  });
  const colours = await page.evaluate(() => ({
    miss: getComputedStyle(document.querySelector('.lr-miss-count')).color,
    muted: getComputedStyle(document.querySelector('.lr-stat-muted')).color,
    breakdownMuted: getComputedStyle(document.querySelector('.lr-breakdown-row .muted')).color,
  }));
  assert.deepEqual(colours, { miss: 'rgb(225, 132, 8)', muted: 'rgb(143, 141, 145)', breakdownMuted: 'rgb(143, 141, 145)' });
});
