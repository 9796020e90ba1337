// Following chat.log in a browser: the page follows a File System Access handle (an
// origin-private file handed to it in place of the picker, which the test appends
// to), the live results and fights equal the one-pass figures of what was appended,
// a file cut short, the "whole file" box, the feed on the orrim-log channel, the fight
// gap field, and a browser without the API.
/* global FightLog, fightsMarkup, listenToLogFeed, lrClearBtn, lrFightGap, lrFollowBtn, lrFollowWhole, lrOpenBtn, lrResults, lrRunBtn, readCombatLogText, renderLogResultsMixed -- globals of the page, read by the functions this file runs there */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();

// The picker hands the page the origin-private file "chat.log".
const privatePicker = () => {
  window.showOpenFilePicker = async () => [await (await navigator.storage.getDirectory()).getFileHandle('chat.log', { create: true })];
};

// Writes to the origin-private chat.log: appends, or (at) writes from that byte on,
// and cuts the file there first when `truncate`.
const write = (page, text, { at = null, truncate = false } = {}) =>
  page.evaluate(
    async ({ text, at, truncate }) => {
      const handle = await (await navigator.storage.getDirectory()).getFileHandle('chat.log', { create: true });
      const writer = await handle.createWritable({ keepExistingData: true });
      const size = (await handle.getFile()).size;
      if (truncate) await writer.truncate(at ?? 0);
      await writer.seek(at ?? size);
      await writer.write(text);
      await writer.close();
    },
    { text, at, truncate },
  );

const pad = (n) => String(n).padStart(2, '0');
const stamp = (s) => `[${pad(Math.floor(s / 3600) % 24)}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}]`;

// Two fights a minute apart, every kind of line; `from` in seconds of the day.
function fightLines(from, count) {
  const lines = [];
  for (let i = 0; i < count; i++) {
    const t = stamp(from + i * 2 + (i >= count / 2 ? 60 : 0));
    const kinds = [
      `${t} You shoot the troll with your bow and hit for ${100 + i} (-3) damage!`,
      `${t} You critical hit for an additional ${i} damage!`,
      `${t} You attack the troll and hit for ${40 + i} damage!`,
      `${t} You miss!`,
      `${t} You hit the troll for ${i % 9} extra damage!`,
      `${t} The troll hits you for 80 damage!`,
    ];
    lines.push(kinds[i % kinds.length]);
  }
  return lines;
}

// What the results show, and what the one-pass read of `text` renders: the summary,
// the breakdown and the fights table, as markup.
const compare = (page, text) =>
  page.evaluate(async (text) => {
    const results = document.getElementById('lrResults');
    const part = (el, s) => el.querySelector(s)?.outerHTML ?? null;
    const read = await readCombatLogText(text);
    const gap = Number(document.getElementById('lrFightGap').value);
    const expected = document.createElement('div');
    renderLogResultsMixed(expected, read.result, read.elapsedMinutes);
    expected.insertAdjacentHTML('beforeend', fightsMarkup(FightLog.from(read.fightData).fights(gap)));
    const pick = (el) => ({ summary: part(el, '.lr-summary-list'), breakdown: part(el, '.lr-breakdown'), fights: part(el, '#lrFights') });
    return { shown: pick(results), expected: pick(expected) };
  }, text);

const statusText = (page) => page.textContent('#lrFollowStatus');

async function following(page) {
  await page.click('#lrFollowBtn');
  await page.waitForFunction(() => document.getElementById('lrFollowBtn').getAttribute('aria-pressed') === 'true');
}

// Waits until the page has counted `n` lines of the followed file.
const counted = (page, n) =>
  page.waitForFunction((n) => new RegExp(`\\b${n.toLocaleString('en-US')} lines?\\b`).test(document.getElementById('lrFollowStatus').textContent), n);

test('lines appended in batches: live totals and fights equal the one-pass figures; a critical line in a later write', async () => {
  const { page } = await env.page('index.html#logreader', { initScript: privatePicker });
  await write(page, `${stamp(20 * 3600)} You shoot the troll with your bow and hit for 999 damage!\n`);
  assert.deepEqual(
    await page.evaluate(() => [lrFollowBtn.textContent.trim(), lrFollowWhole.checked, lrFollowWhole.parentElement.textContent.trim(), lrFightGap.value]),
    ['Follow chat.log', false, 'Include what the file already holds', '15'],
  );
  await following(page);
  assert.equal(await page.textContent('#lrFollowBtn'), 'Stop following');
  assert.equal(await statusText(page), 'Following chat.log — 0 lines, waiting for the game to write');
  // Buttons that would replace the live results wait while the file is followed.
  assert.deepEqual(await page.evaluate(() => [lrRunBtn.disabled, lrOpenBtn.disabled, lrClearBtn.disabled, lrFollowWhole.disabled]), [true, true, true, true]);

  const lines = fightLines(21 * 3600, 60);
  let appended = '';
  for (const [from, to] of [[0, 1], [1, 25], [25, 60]]) {
    const part = `${lines.slice(from, to).join('\n')}\n`;
    await write(page, part);
    appended += part;
    await counted(page, to);
  }
  // A shot whose critical line comes in a later write: a plain hit first, then a critical one.
  const shot = `${stamp(21 * 3600 + 400)} You shoot the troll with your bow and hit for 500 damage!\n`;
  await write(page, shot);
  appended += shot;
  await counted(page, 61);
  await page.waitForFunction(() => !/\b1000\b/.test(lrResults.textContent) && /Total Damage/.test(lrResults.textContent));
  const crit = `${stamp(21 * 3600 + 400)} You critical hit for an additional 77 damage!\n`;
  await write(page, `${crit.slice(0, 20)}`);
  await write(page, crit.slice(20));
  appended += crit;
  await counted(page, 62);
  await page.waitForFunction(() => document.querySelectorAll('.lr-fight').length === 3);
  const { shown, expected } = await compare(page, appended);
  assert.deepEqual(shown, expected);
  assert.ok(!shown.summary.includes('>999<'), 'what the file held before is not counted');
  assert.match(await statusText(page), /^Following chat\.log — 62 lines, last line \d+ s ago$/);
  assert.deepEqual(
    await page.evaluate(() => [...document.querySelectorAll('#lrFights thead th')].map((th) => th.textContent)),
    ['Start', 'Duration', 'Damage', 'DPS', 'Bow', 'Melee', 'Procs'],
  );
  assert.equal(await page.evaluate(() => document.querySelector('.lr-fight').classList.contains('lr-fight-current')), true);

  await page.click('#lrFollowBtn');
  await page.waitForFunction(() => lrFollowBtn.getAttribute('aria-pressed') === 'false');
  assert.equal(await statusText(page), 'Stopped following chat.log — 62 lines read.');
  assert.deepEqual(await page.evaluate(() => [lrRunBtn.disabled, lrClearBtn.disabled]), [false, false]);
  assert.deepEqual(page.pageErrors, []);
});

test('a file cut short is read again from its start and nothing counted is lost; the whole-file box counts what it held', async () => {
  const { page } = await env.page('index.html#logreader', { initScript: privatePicker });
  const held = `${fightLines(19 * 3600, 12).join('\n')}\n`;
  await write(page, held);
  await page.check('#lrFollowWhole');
  await following(page);
  await counted(page, 12);
  let text = held;
  // Cut to nothing and written again, longer than before, between two looks.
  const fresh = `${fightLines(22 * 3600, 30).join('\n')}\n`;
  await write(page, fresh, { at: 0, truncate: true });
  text += fresh;
  await counted(page, 42);
  assert.match(await statusText(page), /^Following chat\.log — 42 lines, last line \d+ s ago · chat\.log got shorter — reading it again from the start$/);
  // The status line is a box of a set size kept as tall as its text, here more than
  // one line: nothing of it is cut off.
  await page.waitForFunction(() => {
    const line = document.getElementById('lrFollowStatus');
    const text = line.querySelector('.lr-follow-status-text');
    const oneLine = parseFloat(getComputedStyle(text).lineHeight);
    return line.classList.contains('lr-sized') && text.offsetHeight > 1.5 * oneLine && line.clientHeight === text.offsetHeight && line.scrollHeight === line.clientHeight;
  });
  const { shown, expected } = await compare(page, text);
  assert.deepEqual(shown, expected);
  // The box is remembered.
  await page.reload();
  assert.equal(await page.isChecked('#lrFollowWhole'), true);
  assert.deepEqual(page.pageErrors, []);
});

test('the feed: another page of the origin hears the lines on orrim-log, also one that opens late', async () => {
  const { context, page } = await env.page('index.html#logreader', { initScript: privatePicker });
  const listen = () => {
    window.__heard = { resets: 0, lines: [], states: [] };
    listenToLogFeed({
      reset: () => {
        window.__heard.resets++;
        window.__heard.lines = [];
      },
      lines: (b) => window.__heard.lines.push(...b.lines),
      status: (s) => window.__heard.states.push(s.state),
    });
  };
  const early = await context.newPage();
  await early.goto(`${env.server.url}index.html`);
  await early.evaluate(listen);
  await following(page);
  const lines = fightLines(20 * 3600, 40);
  await write(page, `${lines.slice(0, 20).join('\n')}\n`);
  await counted(page, 20);
  const late = await context.newPage();
  await late.goto(`${env.server.url}index.html`);
  await late.evaluate(listen);
  await write(page, `${lines.slice(20).join('\n')}\n`);
  await counted(page, 40);
  for (const p of [early, late]) {
    const heard = await p.waitForFunction((n) => window.__heard.lines.length >= n && window.__heard, 40);
    const { lines: got, states } = await heard.jsonValue();
    assert.deepEqual(got, lines);
    assert.ok(states.includes('following'), JSON.stringify(states));
  }
});

test('the fight gap: 5 to 120 s, kept, and the table of a pasted log follows it', async () => {
  const { page } = await env.page('index.html#logreader');
  const text = fightLines(20 * 3600, 40).join('\n');
  await page.fill('#lrLogs', text);
  await page.click('#lrRunBtn');
  await page.waitForFunction(() => document.querySelectorAll('.lr-fight').length === 2);
  assert.equal(await page.textContent('.lr-fights-note'), '2 fights; the current one first');
  await page.fill('#lrFightGap', '90');
  await page.waitForFunction(() => document.querySelectorAll('.lr-fight').length === 1);
  const { shown, expected } = await compare(page, text);
  assert.deepEqual(shown.fights, expected.fights);
  // Out of range: marked, and the table stays as it was.
  await page.fill('#lrFightGap', '3');
  assert.equal(await page.evaluate(() => [lrFightGap.classList.contains('lr-invalid'), document.querySelectorAll('.lr-fight').length].join()), 'true,1');
  await page.reload();
  assert.equal(await page.inputValue('#lrFightGap'), '90');
});

test('without the File System Access API the button says what following needs', async () => {
  const { page } = await env.page('index.html#logreader', {
    initScript: () => {
      window.showOpenFilePicker = undefined;
    },
  });
  assert.deepEqual(await page.evaluate(() => [lrFollowBtn.disabled, lrFollowBtn.title]), [
    true,
    'Following chat.log needs the Orrim Tools desktop program or a Chromium-based browser (Chrome, Edge, Opera).',
  ]);
  assert.equal(await page.isHidden('#lrFollowStatus'), true);
});
