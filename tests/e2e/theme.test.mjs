// The shared look: effective styles of fields, navigation, remapped utility
// colours, panels, the background layers and the pictures the page uses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { orrimSuite } from './harness.mjs';

const env = orrimSuite({ args: ['--stats-server', 'http://127.0.0.1:9'] });

const ORANGE_BRIGHT = 'rgb(225, 132, 8)';

test('a calculator field: bronze hairline on a dark ground, focus adds the orange ring only', async () => {
  const { page } = await env.page('index.html#castspeed', { viewport: { width: 1280, height: 850 } });
  const field = page.locator('#castspeed .field input').first();
  const look = () =>
    field.evaluate((el) => {
      const s = getComputedStyle(el);
      return { border: s.borderTopColor, width: s.borderTopWidth, ground: s.backgroundColor, shadow: s.boxShadow, radius: s.borderTopLeftRadius };
    });
  const idle = await look();
  assert.deepEqual(idle, { border: 'rgba(194, 141, 64, 0.16)', width: '1px', ground: 'rgba(7, 5, 4, 0.62)', shadow: 'none', radius: '4px' });
  await field.focus();
  // Wait for the focus transition to end, however busy the machine is.
  await field.evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
  const focused = await look();
  assert.equal(focused.border, idle.border);
  assert.equal(focused.shadow, 'rgba(193, 107, 0, 0.12) 0px 0px 0px 3px');
});

test('accents: navigation icons and sky or amber utility text are orange-bright; links take the warm marked look', async () => {
  const { page } = await env.page('index.html#castspeed', { viewport: { width: 1280, height: 850 } });
  // Let the links' colour transitions settle, however busy the machine is.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState === 'finished'));
  const colours = await page.evaluate(() => {
    const probe = document.createElement('p');
    probe.className = 'text-sky-300';
    const amber = document.createElement('p');
    amber.className = 'text-amber-200';
    const slate = document.createElement('p');
    slate.className = 'text-slate-400';
    document.getElementById('view').append(probe, amber, slate);
    const color = (el) => getComputedStyle(el).color;
    const current = document.querySelector('.nav-link.is-active');
    const other = document.querySelector('.nav-link[data-route="bowspeed"]');
    return {
      currentIcon: color(current.querySelector('span')),
      otherIcon: color(other.querySelector('span')),
      sky: color(probe),
      amber: color(amber),
      slate: color(slate),
      current: { text: color(current), ground: getComputedStyle(current).backgroundColor, shadow: getComputedStyle(current).boxShadow, font: getComputedStyle(current).fontFamily },
      other: { text: color(other), ground: getComputedStyle(other).backgroundColor },
    };
  });
  assert.equal(colours.currentIcon, 'rgb(225, 132, 8)');
  assert.equal(colours.otherIcon, 'rgb(225, 132, 8)');
  assert.equal(colours.sky, ORANGE_BRIGHT);
  assert.equal(colours.amber, ORANGE_BRIGHT);
  assert.equal(colours.slate, 'rgb(184, 173, 162)');
  assert.deepEqual(colours.current, {
    text: 'rgb(241, 231, 220)',
    ground: 'rgba(193, 107, 0, 0.08)',
    shadow: 'rgb(196, 109, 5) 3px 0px 0px 0px inset',
    font: 'Gelasio, Georgia, "Times New Roman", serif',
  });
  assert.deepEqual(colours.other, { text: 'rgb(184, 173, 162)', ground: 'rgba(0, 0, 0, 0)' });
});

test('tool panels have 1.5rem padding below 640 px and 1.75rem from 640 px up', async () => {
  for (const [width, padding] of [[600, '24px'], [639, '24px'], [640, '28px'], [1280, '28px']]) {
    const { page } = await env.page('index.html#castspeed', { viewport: { width, height: 800 } });
    assert.equal(await page.$eval('#castspeed .tool-panel', (p) => getComputedStyle(p).paddingTop), padding, `${width} px`);
    await page.close();
  }
});

test('the background picture lies fixed under its darkening layer and takes no pointer events', async () => {
  const { page } = await env.page('index.html#castspeed', { viewport: { width: 1280, height: 850 } });
  const layers = await page.evaluate(() => {
    const layer = (pseudo) => {
      const s = getComputedStyle(document.body, pseudo);
      return { position: s.position, image: s.backgroundImage, size: s.backgroundSize, events: s.pointerEvents, z: s.zIndex };
    };
    return { picture: layer('::before'), shade: layer('::after'), html: getComputedStyle(document.documentElement).backgroundColor };
  });
  assert.equal(layers.html, 'rgb(7, 5, 4)');
  assert.equal(layers.picture.position, 'fixed');
  assert.match(layers.picture.image, /images\/orrim-home\.jpg/);
  assert.equal(layers.picture.size, 'cover');
  assert.equal(layers.picture.events, 'none');
  assert.equal(layers.shade.position, 'fixed');
  assert.match(layers.shade.image, /radial-gradient/);
  assert.equal(layers.shade.events, 'none');
  assert.ok(Number(layers.picture.z) < Number(layers.shade.z));
});

test('the pictures the page uses are served as pictures, not as the fallback page', async () => {
  const { page, context } = await env.page('index.html');
  const types = {};
  for (const p of ['images/favicon.ico', 'images/header-smallest.png', 'images/veyraHome.png', 'images/orrim-home.jpg']) {
    const r = await context.request.get(env.server.url + p);
    assert.equal(r.status(), 200);
    types[p] = r.headers()['content-type'];
  }
  assert.match(types['images/favicon.ico'], /icon/);
  assert.equal(types['images/header-smallest.png'], 'image/png');
  assert.equal(types['images/veyraHome.png'], 'image/png');
  assert.equal(types['images/orrim-home.jpg'], 'image/jpeg');
  const broken = await page.$$eval('img', (imgs) => imgs.filter((i) => i.complete && i.naturalWidth === 0).map((i) => i.src));
  assert.deepEqual(broken, []);
});
