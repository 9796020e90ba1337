// The live meter in a browser: a meter page beside the page that follows chat.log (one
// origin, one browser context) shows the following page's current fight, keeps a fight
// that has ended dimmed until the next starts, and says when nothing is followed. The
// meter is a page of its own window only: the main page's router never shows it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite();

const privatePicker = () => {
  window.showOpenFilePicker = async () => [await (await navigator.storage.getDirectory()).getFileHandle('chat.log', { create: true })];
};

const append = (page, text) =>
  page.evaluate(async (text) => {
    const handle = await (await navigator.storage.getDirectory()).getFileHandle('chat.log', { create: true });
    const writer = await handle.createWritable({ keepExistingData: true });
    await writer.seek((await handle.getFile()).size);
    await writer.write(text);
    await writer.close();
  }, text);

const METER = 'index.html?widget=logmeter&vemmoWidget=1#logmeter';
const IDS = ['lmDps', 'lmRecent', 'lmDamage', 'lmDuration', 'lmCrit', 'lmStatus'];

const meterShows = (meter) =>
  meter.evaluate((ids) => {
    const out = Object.fromEntries(ids.map((id) => [id, document.getElementById(id).textContent]));
    out.dimmed = document.getElementById('logmeter').classList.contains('lm-dimmed');
    return out;
  }, IDS);

// Waits until the meter shows these figures; on a timeout the assertion shows what it had.
async function meterReaches(meter, want) {
  try {
    await meter.waitForFunction(
      ({ ids, want }) =>
        ids.every((id) => want[id] === undefined || document.getElementById(id).textContent === want[id]) &&
        (want.dimmed === undefined || document.getElementById('logmeter').classList.contains('lm-dimmed') === want.dimmed),
      { ids: IDS, want },
      { timeout: 5000 },
    );
  } catch {
    // fall through to the assertion, which names the difference
  }
  const shown = await meterShows(meter);
  assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, shown[k]])), want);
}

// The following page's current fight, as its fights table shows it.
const currentFightRow = (page) =>
  page.evaluate(() => {
    const cells = [...document.querySelector('#lrFights tbody tr').cells].map((td) => td.textContent);
    return { lmDuration: cells[1], lmDamage: cells[2], lmDps: cells[3] };
  });

test('a meter page beside the following page: the current fight, a fight that ends, the next one, and following stopped', async () => {
  const { context, page } = await env.page('index.html#logreader', { initScript: privatePicker });
  const meter = await context.newPage();
  meter.pageErrors = [];
  meter.on('pageerror', (err) => meter.pageErrors.push(err));
  await meter.goto(env.server.url + METER);
  assert.equal(await meter.evaluate(() => document.querySelector('.page.active').id), 'logmeter');
  await meterReaches(meter, {
    lmDps: '—', lmRecent: '—', lmDamage: '—', lmDuration: '—', lmCrit: '—',
    lmStatus: 'Not following — start in the log reader', dimmed: false,
  });

  await page.click('#lrFollowBtn');
  await meterReaches(meter, { lmStatus: 'Waiting for a fight', lmDps: '—' });

  // 150 (a critical shot) + 40 + 100 + a 10 damage-add proc over 6 s: 300 damage, 50.0
  // a second, one critical hit of three.
  await append(
    page,
    [
      '[20:00:00] You shoot the troll with your bow and hit for 100 (-3) damage!',
      '[20:00:00] You critical hit for an additional 50 damage!',
      '[20:00:02] You attack the troll and hit for 40 damage!',
      '[20:00:04] You shoot the troll with your bow and hit for 100 damage!',
      '[20:00:06] You hit the troll for 10 extra damage!',
      '',
    ].join('\n'),
  );
  const first = { lmDps: '50.0', lmRecent: '50.0', lmDamage: '300', lmDuration: '00:06', lmCrit: '33.3%' };
  await meterReaches(meter, { ...first, lmStatus: 'Following chat.log', dimmed: false });
  await page.waitForFunction(() => document.querySelector('#lrFights tbody tr')?.cells[2].textContent === '300');
  const row = await currentFightRow(page);
  assert.deepEqual(row, { lmDuration: first.lmDuration, lmDamage: first.lmDamage, lmDps: first.lmDps });

  // 24 s of log time without damage: the fight is over and stays, dimmed.
  await append(page, '[20:00:30] The troll dies.\n');
  await meterReaches(meter, { ...first, lmStatus: 'Waiting for a fight', dimmed: true });

  // The next fight replaces it.
  await append(page, '[20:01:00] You shoot the wolf with your bow and hit for 200 damage!\n[20:01:01] You attack the wolf and hit for 60 damage!\n');
  const second = { lmDps: '260.0', lmRecent: '260.0', lmDamage: '260', lmDuration: '00:01', lmCrit: '0.0%' };
  await meterReaches(meter, { ...second, lmStatus: 'Following chat.log', dimmed: false });
  await page.waitForFunction(() => document.querySelector('#lrFights tbody tr')?.cells[2].textContent === '260');
  const row2 = await currentFightRow(page);
  assert.deepEqual(row2, { lmDuration: second.lmDuration, lmDamage: second.lmDamage, lmDps: second.lmDps });

  // A meter opened now catches up from the following page's recent lines.
  const late = await context.newPage();
  await late.goto(env.server.url + METER);
  await meterReaches(late, { ...second, lmStatus: 'Following chat.log' });

  await page.click('#lrFollowBtn');
  await meterReaches(meter, { ...second, lmStatus: 'Not following — start in the log reader', dimmed: true });
  assert.deepEqual(meter.pageErrors, []);
});

test('the meter is no page of the main window: its fragment alone shows home, no link names it, its button is desktop-only', async () => {
  const { page } = await env.page('index.html#logmeter');
  assert.deepEqual(
    await page.evaluate(() => [
      document.querySelector('.page.active').id,
      document.querySelectorAll('a[href="#logmeter"]').length,
      getComputedStyle(document.querySelector('[data-widget="logmeter"]')).display,
      document.querySelector('#logmeter .tool-title').textContent,
    ]),
    ['home', 0, 'none', 'Live Meter'],
  );
});
