// A character switch (every tool reloaded, in the window that switches and in a
// second page of the origin, then with the switching page alone) and a keystroke in the spell damage Target field, in
// Chromium against --serve. Each figure includes the layout the change causes, and
// stands next to a baseline from the same page: the same event on a bare element.
//
// Chromium coarsens performance.now() to 0.1 ms on pages that are not cross-origin
// isolated; the keystrokes are timed in batches and divided.
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { stats } from './stats.mjs';

const SWITCHES = Number(process.env.CHARACTERS_BENCH_SWITCHES || 60);
const KEY_SAMPLES = Number(process.env.CHARACTERS_BENCH_KEYS || 60);
const KEY_BATCH = 20;
const SWITCH_TARGET_MS = 16;
const KEY_TARGET_MS = 8;

const fmt = (ms) => ms.toFixed(3).padStart(8);

// Fills every tool with other values than the defaults, then makes a second character.
function prepare() {
  const set = (id, v) => {
    const el = document.getElementById(id);
    el.value = v;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  };
  set('spellSpeed', '3.0');
  set('spellDamageAcuity', '300');
  set('mhSpeed', '4.0');
  set('totalDexterityEvade', '250');
  set('cddwSkillpoints', '30');
  set('bowspecTrained', '40');
  set('bdPlayerLevel', '45');
  set('bdSpecBone', '30');
  set('lrFightGap', '30');
  document.querySelector('[data-char-action="new"]').click();
  document.getElementById('characterFormOk').click();
}

function switches(n) {
  const select = document.getElementById('characterPicker');
  const bare = document.createElement('select');
  bare.append(new Option('a', 'a'), new Option('b', 'b'));
  document.body.append(bare);
  const time = (el) => {
    const t0 = performance.now();
    el.selectedIndex = 1 - el.selectedIndex;
    el.dispatchEvent(new Event('change'));
    void document.body.offsetHeight;
    return performance.now() - t0;
  };
  const out = { switch: [], reload: [], bare: [] };
  for (let i = 0; i < n; i++) {
    out.switch.push(time(select));
    out.reload.push(window.lastCharacterSwitchMs());
    out.bare.push(time(bare));
  }
  bare.remove();
  return out;
}

// The planner's own redraw (a level change and back), the floor of any switch that
// shows the planner.
function plannerChanges(n) {
  const level = document.getElementById('bdPlayerLevel');
  const out = [];
  for (let i = 0; i < n; i++) {
    const t0 = performance.now();
    level.value = level.value === '45' ? '44' : '45';
    level.dispatchEvent(new Event('change'));
    void document.body.offsetHeight;
    out.push(performance.now() - t0);
  }
  return out;
}

function keystrokes({ samples, batch }) {
  const field = document.getElementById('sdTarget');
  const bare = document.createElement('input');
  document.body.append(bare);
  const words = ['d', 'dr', 'dru', 'druid', 'a', 'bo', 'bone', 'x', 'sk', 'ske'];
  const time = (el) => {
    const t0 = performance.now();
    for (let j = 0; j < batch; j++) {
      el.value = words[j % words.length];
      el.dispatchEvent(new Event('input', { bubbles: true }));
      void document.body.offsetHeight;
    }
    return (performance.now() - t0) / batch;
  };
  const out = { target: [], bare: [] };
  for (let i = 0; i < samples; i++) {
    out.target.push(time(field));
    out.bare.push(time(bare));
  }
  bare.remove();
  return out;
}

const server = await startOrrim();
const browser = await launchBrowser();
let failed = false;
const line = (name, s, base, target) => {
  const ok = s.median < target;
  if (!ok) failed = true;
  const ratio = base.median > 0 ? `${(s.median / base.median).toFixed(1)}x` : 'n/a';
  console.log(`${name.padEnd(34)} ${fmt(s.median)} ${fmt(s.p95)}  ${ratio.padStart(8)}  ${ok ? 'ok' : 'OVER TARGET'}`);
};
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
  await isolateNetwork(context);
  const page = await context.newPage();
  await page.goto(`${server.url}index.html#bdpet`);
  const other = await context.newPage();
  await other.goto(`${server.url}index.html#castspeed`);
  await page.evaluate(prepare);
  await other.waitForFunction(() => document.getElementById('characterPicker').options.length === 2);

  console.log(`characters bench: Chromium headless; medians and 95th percentiles in ms, layout included`);
  console.log(`${'measure'.padEnd(34)} ${'median'.padStart(8)} ${'p95'.padStart(8)}  ${'x base'.padStart(8)}  verdict`);
  for (const route of ['bdpet', 'castspeed']) {
    await page.evaluate((r) => { location.hash = r; }, route);
    const run = await page.evaluate(switches, SWITCHES);
    const base = stats(run.bare);
    console.log(`${`(bare select change, #${route})`.padEnd(34)} ${fmt(base.median)} ${fmt(base.p95)}`);
    line(`switch, every tool, #${route} shown`, stats(run.switch), base, SWITCH_TARGET_MS);
    line('  of which the tools\u2019 reload', stats(run.reload), base, SWITCH_TARGET_MS);
    if (route === 'bdpet') {
      const planner = stats(await page.evaluate(plannerChanges, SWITCHES));
      console.log(`${'(planner level change alone, #bdpet)'.padEnd(34)} ${fmt(planner.median)} ${fmt(planner.p95)}`);
    }
  }
  // The second page reloads on the storage event; its own figure is the reload.
  const otherMs = await other.evaluate(() => window.lastCharacterSwitchMs());
  console.log(`${'second page, last reload'.padEnd(34)} ${fmt(otherMs)}`);
  // The second page works through every switch at the same moment, on the same
  // cores; without it the switching window has them to itself.
  await other.close();
  await page.evaluate(() => { location.hash = 'bdpet'; });
  const alone = await page.evaluate(switches, SWITCHES);
  line('switch, #bdpet, no second page', stats(alone.switch), stats(alone.bare), SWITCH_TARGET_MS);

  await page.evaluate(() => { location.hash = 'spelldamage'; });
  const keys = await page.evaluate(keystrokes, { samples: KEY_SAMPLES, batch: KEY_BATCH });
  const kb = stats(keys.bare);
  console.log(`${'(bare input keystroke)'.padEnd(34)} ${fmt(kb.median)} ${fmt(kb.p95)}`);
  line('target search keystroke', stats(keys.target), kb, KEY_TARGET_MS);
  console.log(`targets: switch < ${SWITCH_TARGET_MS} ms, keystroke < ${KEY_TARGET_MS} ms`);
  if (failed) process.exitCode = 1;
} finally {
  await browser.close();
  await server.stop();
}
