// The live meter: the current fight of the followed chat.log in large figures, for a
// small always-on-top widget window over the game. It reads no file: the lines come
// from the feed (the host, or the page that follows in a browser).
import { LiveLog } from '../logreader/live.js';
import { LineQueue } from '../logreader/line-queue.js';
import { listenToLogFeed } from '../logreader/feed.js';
import { DEFAULT_FIGHT_GAP, FIGHT_GAP_KEY, fightGapFrom } from '../logreader/fights.js';
import { readLS } from '../storage.js';
import { widgetParam } from '../router.js';
import { meterFigures } from './figures.js';

export { meterFigures, METER_WAITING, METER_FOLLOWING, METER_OFF } from './figures.js';
export const METER_ROUTE = 'logmeter';

const FIELDS = { dps: 'lmDps', recent: 'lmRecent', damage: 'lmDamage', duration: 'lmDuration', crit: 'lmCrit', status: 'lmStatus' };

export function initLogMeter() {
  const section = document.getElementById(METER_ROUTE);
  // Only the meter's own window counts fights: every other window has no use for them.
  if (!section || widgetParam() !== METER_ROUTE) return;
  const els = {};
  for (const [key, id] of Object.entries(FIELDS)) {
    els[key] = document.getElementById(id);
    if (!els[key]) return;
  }

  // Its own page in a browser tab too: no navigation beside it.
  document.body.classList.add('lm-page');
  const live = new LiveLog();
  let following = false;
  let gap = fightGapFrom(readLS(FIGHT_GAP_KEY)) ?? DEFAULT_FIGHT_GAP;

  let frame = null;
  const paint = () => {
    frame = null;
    const figures = meterFigures(live.current(gap), following);
    for (const key of Object.keys(FIELDS)) {
      if (els[key].textContent !== figures[key]) els[key].textContent = figures[key];
    }
    section.classList.toggle('lm-dimmed', figures.dimmed);
  };
  const schedule = () => {
    if (frame !== null) return;
    frame = typeof requestAnimationFrame === 'function' && !document.hidden ? requestAnimationFrame(paint) : setTimeout(paint, 100);
  };

  const queue = new LineQueue(live, schedule);

  listenToLogFeed({
    reset() {
      queue.clear();
      live.clear();
      schedule();
    },
    lines(batch) {
      if (!batch.lines.length && !batch.skipped) return;
      queue.push(batch.lines, batch.skipped);
    },
    status(next) {
      const on = Boolean(next.state) && next.state !== 'stopped';
      if (on !== following) {
        following = on;
        schedule();
      }
    },
  });

  // The log reader's gap, changed in the main window, reaches the meter here.
  window.addEventListener('storage', (event) => {
    if (event.key !== FIGHT_GAP_KEY) return;
    const next = fightGapFrom(readLS(FIGHT_GAP_KEY)) ?? DEFAULT_FIGHT_GAP;
    if (next !== gap) {
      gap = next;
      schedule();
    }
  });
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) schedule();
  });
  paint();
}
