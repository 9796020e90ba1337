// Home page: live realm population (ring chart, legend, status) and the launch countdown.
import { isPageShown } from './router.js';

export const DEFAULT_STATS_SERVER = 'https://veyra.gg';
export const DEFAULT_DOWNLOAD_SERVER = 'https://download.veyra.gg';
export const INSTALLER_PATH = '/Orrim%20Tools_0.2.0_x64-setup.exe';

export const REFRESH_INTERVAL_MS = 60000;
// A stats answer is a few dozen bytes; anything near these bounds is not our endpoint.
export const STATS_TIMEOUT_MS = 10000;
export const STATS_MAX_BYTES = 64 * 1024;

const CHART_COLORS = { albion: '#dc2626', hibernia: '#16a34a', midgard: '#2563eb' };
const EMPTY_RING = 'rgba(255,255,255,.08)';

// Launch at local midnight, whatever the user's time zone.
export const LAUNCH_TARGET = new Date(2026, 10, 28, 0, 0, 0).getTime();

function settings() {
  const s = (typeof window !== 'undefined' && window.ORRIM_SETTINGS) || {};
  const trim = (url) => String(url).replace(/\/+$/, '');
  return {
    statsServer: trim(typeof s.statsServer === 'string' && s.statsServer ? s.statsServer : DEFAULT_STATS_SERVER),
    downloadServer: trim(
      typeof s.downloadServer === 'string' && s.downloadServer ? s.downloadServer : DEFAULT_DOWNLOAD_SERVER,
    ),
  };
}

export const statsUrl = () => settings().statsServer + '/api/stats';
export const downloadUrl = () => settings().downloadServer + INSTALLER_PATH;

const LEADING_NUMBER = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

// "12.5%" → 12.5, " 35 " → 35, 25 → 25; anything unreadable or negative → 0.
export function parseRealmPopulationValue(value) {
  const text = (value === undefined || value === null ? '' : String(value)).replace('%', '').trim();
  const match = LEADING_NUMBER.exec(text);
  const n = match ? Number(match[0]) : NaN;
  if (!Number.isFinite(n) || n < 0) return 0;
  return n === 0 ? 0 : n; // no "-0"
}

// Shortest decimal form: 12 → "12%", 33.5 → "33.5%".
export const formatFigure = (n) => String(n) + '%';

// A realm's share cannot pass 100 %; a figure above it (or a huge one whose sum
// with the others would overflow the ring's arithmetic) is drawn as 100 %.
const drawnFigure = (value) => Math.min(100, parseRealmPopulationValue(value));

export function populationView(data) {
  const obj = data && typeof data === 'object' ? data : {};
  const a = drawnFigure(obj.Albion);
  const h = drawnFigure(obj.Hibernia);
  const m = drawnFigure(obj.Midgard);
  const total = a + h + m;
  let background = EMPTY_RING;
  if (total > 0) {
    const p1 = (a / total) * 100;
    const p2 = ((a + h) / total) * 100;
    background =
      `conic-gradient(from 0deg, ${CHART_COLORS.albion} 0% ${p1}%, ` +
      `${CHART_COLORS.hibernia} ${p1}% ${p2}%, ${CHART_COLORS.midgard} ${p2}% 100%)`;
  }
  const online = typeof obj.accessState === 'string' && obj.accessState.toLowerCase() === 'online';
  return {
    albion: formatFigure(a),
    hibernia: formatFigure(h),
    midgard: formatFigure(m),
    background,
    label:
      `Realm population share: Albion ${formatFigure(a)}, ` +
      `Hibernia ${formatFigure(h)}, Midgard ${formatFigure(m)}`,
    online,
  };
}

function setStatus(online) {
  const status = document.getElementById('realmPopulationStatus');
  if (!status) return;
  status.textContent = online ? 'Online' : 'Offline';
  status.classList.toggle('is-offline', !online);
}

// Everything from the endpoint goes in as text or as a style value built from parsed numbers.
export function renderRealmPopulation(data) {
  const view = populationView(data);
  const set = (id, text) => {
    const el = document.getElementById(id);
    if (el) el.textContent = text;
  };
  set('realmAlbionCount', view.albion);
  set('realmHiberniaCount', view.hibernia);
  set('realmMidgardCount', view.midgard);
  const chart = document.getElementById('realmPopulationChart');
  if (chart) {
    chart.style.background = view.background;
    chart.setAttribute('aria-label', view.label);
  }
  setStatus(view.online);
}

// Reads at most `limit` bytes of the body; a longer one is cut off and rejected.
async function readBoundedText(response, limit, controller) {
  const declared = Number(response.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > limit) {
    controller.abort();
    throw new Error(`response too large (${declared} bytes)`);
  }
  if (!response.body || !response.body.getReader) return response.text();
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      controller.abort();
      reader.cancel().catch(() => {});
      throw new Error(`response too large (over ${limit} bytes)`);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return new TextDecoder().decode(bytes);
}

let inFlight = false;

// One request and its rendering. A tick that finds the previous request still
// running is skipped, so a stalled server never piles up requests.
export async function refreshRealmPopulation() {
  if (inFlight) return;
  inFlight = true;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new Error('timed out')), STATS_TIMEOUT_MS);
  try {
    const response = await fetch(statsUrl(), {
      headers: { Accept: 'application/json' },
      cache: 'no-store',
      signal: controller.signal,
    });
    if (!response.ok) {
      controller.abort();
      throw new Error('HTTP ' + response.status);
    }
    const text = await readBoundedText(response, STATS_MAX_BYTES, controller);
    const data = JSON.parse(text);
    renderRealmPopulation(data);
  } catch (err) {
    console.error('Could not load live realm population:', err);
    setStatus(false);
  } finally {
    clearTimeout(timer);
    inFlight = false;
  }
}

export function initRealmPopulation() {
  if (!document.getElementById('realmPopulationChart')) return;
  refreshRealmPopulation();
  setInterval(refreshRealmPopulation, REFRESH_INTERVAL_MS);
}

export function countdownParts(now, target = LAUNCH_TARGET) {
  const remaining = Math.max(0, target - now);
  const s = Math.floor(remaining / 1000);
  const pad = (n) => String(n).padStart(2, '0');
  return {
    days: String(Math.floor(s / 86400)),
    hours: pad(Math.floor((s % 86400) / 3600)),
    minutes: pad(Math.floor((s % 3600) / 60)),
    seconds: pad(s % 60),
  };
}

export function updateOrrimLaunchCountdown() {
  const parts = countdownParts(Date.now());
  const ids = { launchDays: parts.days, launchHours: parts.hours, launchMinutes: parts.minutes, launchSeconds: parts.seconds };
  for (const [id, text] of Object.entries(ids)) {
    const el = document.getElementById(id);
    if (el && el.textContent !== text) el.textContent = text;
  }
}

// The countdown ticks once a second only while the home page is shown in a visible
// window and the launch is still ahead. Anywhere else it would wake the page every
// second for figures nobody sees (the log reader following a quiet chat.log, a
// window minimised during play).
export function startLaunchCountdownTimer() {
  const home = document.getElementById('home');
  if (!home || !document.getElementById('launchSeconds')) return;
  let timer = null;
  const sync = () => {
    const run = !document.hidden && isPageShown(home) && Date.now() < LAUNCH_TARGET;
    if (run && timer === null) {
      updateOrrimLaunchCountdown();
      timer = setInterval(tick, 1000);
    } else if (!run && timer !== null) {
      clearInterval(timer);
      timer = null;
      updateOrrimLaunchCountdown(); // the zeros, once the launch has come
    }
  };
  const tick = () => {
    updateOrrimLaunchCountdown();
    if (Date.now() >= LAUNCH_TARGET) sync();
  };
  window.addEventListener('hashchange', sync);
  document.addEventListener('visibilitychange', sync);
  sync();
}

// The installer link points at the download server from the run-time settings.
export function applyDownloadLink() {
  document.querySelectorAll('.desktop-app-download').forEach((link) => {
    link.setAttribute('href', downloadUrl());
  });
}
