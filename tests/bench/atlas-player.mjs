// The player's own map in the Atlas benchmark (prints figures, asserts nothing):
// with 1,000 pins and 681 hunted marks stored, against the same page with none,
// measured in turns in one run: a realm switch until the picture, the skulls and
// the realm's pins are in place; adding a pin until its marker and list row are
// drawn (the frame after); the pointer readout per mouse move. A realm switch is
// timed until the frame that shows it has been drawn, the realm's pins in it.
import os from 'node:os';
import { startOrrim, launchBrowser, isolateNetwork } from '../e2e/harness.mjs';
import { readNamedMonsters } from '../../data/atlas/index.mjs';
import { REALM_MAPS } from '../../data/atlas/world/index.js';
import { stats } from './stats.mjs';
import { traceMarks } from './mark-cpu.mjs';

const ROUNDS = Number(process.env.ATLAS_BENCH_PLAYER_ROUNDS || 12);
const ms = (x) => `${x.toFixed(2).padStart(8)} ms`;

// 1,000 pins spread over the three realms' pictures and every named monster hunted.
export function playerDocument() {
  const realms = ['albion', 'hibernia', 'midgard'];
  let seed = 7;
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const glyphs = ['pin', 'star', 'flag', 'camp', 'gem'];
  const pins = Array.from({ length: 1000 }, (_, i) => {
    const realm = realms[i % 3];
    const { width, height } = REALM_MAPS[realm];
    return { id: `bench${i}`, realm, x: Math.round(rand() * width), y: Math.round(rand() * height), name: `Pin ${i}`, note: i % 4 ? '' : `Note of pin ${i}`, glyph: glyphs[i % 5] };
  });
  const hunted = readNamedMonsters().map((m) => `${m.realm}/${m.name}`);
  return { format: 'orrim-atlas-player', version: 1, pins, checklists: [{ name: 'Main', hunted }], activeChecklist: 'Main', respawns: [], timers: [] };
}

// Each switch between the marks `${tag}-s${n}` and `${tag}-e${n}` (n counted per page).
export async function timeRealmSwitches(page, { samples, pins, tag = 'switch' }) {
  return page.evaluate(async ({ samples, pins, tag }) => {
    window.__switches = window.__switches || 0;
    const tickOnce = () => new Promise((r) => { const c = new MessageChannel(); c.port1.onmessage = () => r(); c.port2.postMessage(0); });
    const markers = () => document.querySelectorAll('.leaflet-marker-pane .monster-marker-shell:not(.dungeon-monster-shell)').length;
    const overlays = () => document.querySelectorAll('.leaflet-overlay-pane img[class*="-map-image"]:not(.dungeon-map-image)').length;
    const pinCount = () => Number(document.querySelector('.leaflet-playerPins-pane canvas')?.dataset.pins ?? 0);
    const byText = (t) => [...document.querySelectorAll('.realm-switch button')].find((b) => b.textContent === t);
    const times = [];
    const listed = [];
    for (let i = 0; i < samples; i++) {
      const [label, tiles, count, realm] = i % 2 === 0 ? ['Midgard', 12, 225, 'midgard'] : ['Albion', 48, 212, 'albion'];
      await tickOnce();
      const n = window.__switches++;
      performance.mark(`${tag}-s${n}`);
      const t0 = performance.now();
      byText(label).click();
      while (!(overlays() === tiles && markers() === count && byText(label).classList.contains('realm-active'))) await tickOnce();
      // Until the frame that shows it has been drawn, with the realm's pins.
      do await new Promise((r) => requestAnimationFrame(() => tickOnce().then(r)));
      while (pinCount() !== pins[realm]);
      times.push(performance.now() - t0);
      performance.mark(`${tag}-e${n}`);
      // The sidebar's pin list follows on its own (for the record).
      const pinTotal = () => document.querySelector('.player-section .player-subtitle .player-count')?.textContent;
      while (pinTotal() !== String(pins[realm])) await tickOnce();
      listed.push(performance.now() - t0);
      while (document.querySelector('.results-list[aria-busy]')) await tickOnce();
      await new Promise((r) => setTimeout(r, 50));
    }
    return { times, listed };
  }, { samples, pins, tag });
}

// Adding pins through the editor (opened with the real right-click), each timed
// from the submit: saved, drawn and listed, and until the frame after it is drawn.
async function timeAddPin(page, samples) {
  const sync = [];
  const framed = [];
  const box = await page.locator('.leaflet-map').boundingBox();
  for (let i = 0; i < samples; i++) {
    await page.mouse.click(box.x + box.width / 2 + (i % 5) * 12, box.y + box.height / 2 + Math.floor(i / 5) * 12, { button: 'right' });
    await page.click('.player-menu-item');
    await page.fill('.player-pin-form input[name="name"]', `Bench pin ${i}`);
    const t = await page.evaluate(async (name) => {
      const frameDone = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const form = document.querySelector('.player-pin-form');
      const t0 = performance.now();
      form.requestSubmit();
      const done = performance.now() - t0;
      if (document.querySelector('.player-pin-list strong')?.textContent !== name) throw new Error(`${name} not listed`);
      await frameDone();
      return [done, performance.now() - t0];
    }, `Bench pin ${i}`);
    sync.push(t[0]);
    framed.push(t[1]);
  }
  return { sync, framed };
}

// Mouse moves over the map (a zone, then the sea, and so on), each timed through
// Leaflet's handling and the readout.
async function timePointer(page, samples) {
  return page.evaluate((samples) => {
    const map = window.__veyraMap;
    const box = map.getContainer().getBoundingClientRect();
    const times = [];
    for (let i = 0; i < samples; i++) {
      const x = box.left + 20 + ((i * 37) % (box.width - 40));
      const y = box.top + 20 + ((i * 53) % (box.height - 40));
      const t0 = performance.now();
      map.getContainer().dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
      times.push(performance.now() - t0);
    }
    const readout = document.getElementById('atlasPointer');
    return { times, last: readout ? readout.textContent : null };
  }, samples);
}

export async function playerFigures() {
  const server = await startOrrim();
  const browser = await launchBrowser();
  try {
    const doc = playerDocument();
    const pins = Object.fromEntries(['albion', 'hibernia', 'midgard'].map((r) => [r, doc.pins.filter((p) => p.realm === r).length]));
    const open = async (seeded) => {
      const context = await browser.newContext({ viewport: { width: 1450, height: 900 } });
      await isolateNetwork(context);
      if (seeded) await context.addInitScript((text) => localStorage.setItem('atlas_player', text), JSON.stringify(doc));
      const page = await context.newPage();
      await page.goto(`${server.url}atlas/index.html`);
      await page.waitForFunction(() => window.__veyraMap && document.getElementById('atlasMessage') && document.querySelector('.poi-filter'), null, { timeout: 60000 });
      await page.waitForTimeout(1500);
      return page;
    };
    const plain = await open(false);
    const seeded = await open(true);
    // Main-thread CPU time of each switch, from the marks' thread clocks: on a busy
    // machine the wall time grows with other work, the CPU time much less.
    const trace = await traceMarks(await browser.newBrowserCDPSession());
    const none = { albion: 0, hibernia: 0, midgard: 0 };
    const withData = [];
    const without = [];
    const sidebar = [];
    // In turns, so that both see the same machine.
    for (let round = 0; round < ROUNDS; round++) {
      without.push(...(await timeRealmSwitches(plain, { samples: 2, pins: none, tag: 'plain' })).times);
      const seen = await timeRealmSwitches(seeded, { samples: 2, pins, tag: 'seeded' });
      withData.push(...seen.times);
      sidebar.push(...seen.listed);
    }
    const a = stats(without);
    const b = stats(withData);
    const between = await trace.stop();
    const cpuOf = (tag, count) => Array.from({ length: count }, (_, n) => between(`${tag}-s${n}`, `${tag}-e${n}`)).filter((t) => t !== undefined);
    const ca = stats(cpuOf('plain', without.length));
    const cb = stats(cpuOf('seeded', withData.length));
    console.log(`atlas bench: the player's own map, Chromium headless, 1450 × 900, ${ROUNDS * 2} realm switches each, in turns`);
    console.log(`  machine load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
    console.log(`  ${'realm switch → frame drawn with picture, skulls, pins'.padEnd(44)}  median        p95   main-thread CPU median   verdict on the CPU median`);
    console.log(`  ${'  no player data'.padEnd(44)} ${ms(a.median)} ${ms(a.p95)}   ${ms(ca.median).padStart(22)}`);
    const ratio = cb.median / ca.median;
    console.log(`  ${'  1,000 pins (333 a realm), 681 hunted'.padEnd(44)} ${ms(b.median)} ${ms(b.p95)}   ${ms(cb.median).padStart(22)}   ` +
      `${ratio.toFixed(2)}x (wall ${(b.median / a.median).toFixed(2)}x; target <= 1.10x) ${ratio <= 1.1 ? 'OK' : 'OVER TARGET'}`);
    const side = stats(sidebar);
    console.log(`  ${"  … and the sidebar's pin list follows".padEnd(44)} ${ms(side.median)} ${ms(side.p95)}   (no target)`);
    try {
      const added = await timeAddPin(seeded, 20);
      const s = stats(added.sync);
      const f = stats(added.framed);
      console.log(`  ${'adding a pin (1,000 stored): saved + drawn'.padEnd(44)} ${ms(s.median)} ${ms(s.p95)}   (target < 16 ms) ${s.median < 16 ? 'OK' : 'OVER TARGET'}`);
      console.log(`  ${'  … until the frame after it is drawn'.padEnd(44)} ${ms(f.median)} ${ms(f.p95)}   (one frame included)`);
    } catch (e) {
      console.log(`  adding a pin: not measured (${String(e.message).split('\n')[0]})`);
    }
    const moves = await timePointer(seeded, 400);
    const p = stats(moves.times);
    console.log(`  ${'pointer readout per mouse move'.padEnd(44)} ${ms(p.median)} ${ms(p.p95)}   (target < 2 ms) ${p.median < 2 ? 'OK' : 'OVER TARGET'}`);
  } finally {
    await browser.close();
    await server.stop();
  }
}
