// The log reader's following controls: the Follow chat.log button (Stop following
// while on), "Include what the file already holds", Follow chat.log again (desktop),
// and the status line; the followed lines counted into a LiveLog and its figures
// painted as they come, at most once a frame.
import { LiveLog } from './live.js';
import { LineQueue, IMMEDIATE_LINES } from './line-queue.js';
import { listenToLogFeed } from './feed.js';
import { logFollowing, UNAVAILABLE_TITLE } from './follow.js';

const BACKLOG_PAINT_MS = 500;

// Only what changed is written: in the desktop window an attribute or text set again
// to the value it has still restyles and repaints its part of the panel.
const setText = (el, text) => {
  if (el.textContent !== text) el.textContent = text;
};
const setHidden = (el, hidden) => {
  if (el.hidden !== hidden) el.hidden = hidden;
};

const count = (n) => Number(n || 0).toLocaleString('en-US');
const linesText = (n) => (n === 1 ? '1 line' : `${count(n)} lines`);

// "2 s ago", "20 s ago", "5 min ago", "3 h ago", and when that text next changes, in
// ms: by the second for the first ten seconds, then by ten seconds, minutes and hours.
// Each change repaints the line, so a quiet log wakes the page ever more rarely.
export function agoText(ms) {
  ms = Math.max(0, ms);
  const s = Math.floor(ms / 1000);
  const step = s < 10 ? 1000 : s < 60 ? 10000 : s < 3600 ? 60000 : 3600000;
  const next = step - (ms % step);
  if (s < 10) return { text: `${s} s ago`, next };
  if (s < 60) return { text: `${Math.floor(s / 10) * 10} s ago`, next };
  if (s < 3600) return { text: `${Math.floor(s / 60)} min ago`, next };
  return { text: `${Math.floor(s / 3600)} h ago`, next };
}

// The status line for a state of the following (see feed.js), the lines counted and
// the time since the last of them came (null: none yet).
export function followStatusText({ state, name, message }, lines, sinceLastMs) {
  const file = name || 'chat.log';
  const note = message ? ` \u00b7 ${message}` : '';
  if (state === 'following') {
    const last = sinceLastMs === null ? 'waiting for the game to write' : `last line ${agoText(sinceLastMs).text}`;
    return `Following ${file} \u2014 ${linesText(lines)}, ${last}${note}`;
  }
  if (state === 'waiting') return `${message || `Waiting for ${file} to come back`} \u2014 ${linesText(lines)} so far`;
  if (message) return `${message}. ${linesText(lines)} read.`;
  return `Stopped following ${file} \u2014 ${linesText(lines)} read.`;
}

export function wireFollowing({ button, whole, again, statusEl, paint, gap, onFollowingChange }) {
  const following = logFollowing();
  const label = button.querySelector('.lr-follow-label') ?? button;
  const statusText = statusEl.querySelector('.lr-follow-status-text') ?? statusEl;
  // The status line is a box of a set size (see .lr-sized in the style) whose height
  // is its text's, set again only when the text wraps to more or fewer lines: the
  // "ago" ticking on while the log is quiet then repaints the line and nothing else.
  if (statusText !== statusEl && typeof ResizeObserver === 'function') {
    new ResizeObserver(() => {
      const height = `${statusText.offsetHeight}px`;
      if (statusEl.style.height !== height) statusEl.style.height = height;
    }).observe(statusText);
    statusEl.classList.add('lr-sized');
  }
  if (!following.kind) {
    button.disabled = true;
    button.title = UNAVAILABLE_TITLE;
    if (whole) whole.disabled = true;
    return null;
  }

  const live = new LiveLog();
  let status = { following: false, state: 'stopped', name: null, message: '', again: null };
  let lines = 0;
  let lastLineAt = null;
  let active = false; // a session is (or was) shown
  let busy = false;
  let tick = null;

  const setOn = (on) => {
    button.setAttribute('aria-pressed', String(on));
    button.classList.toggle('lr-following', on);
    label.textContent = on ? 'Stop following' : 'Follow chat.log';
    if (whole) whole.disabled = on;
    onFollowingChange(on);
  };

  const showStatus = () => {
    clearTimeout(tick);
    tick = null;
    const on = status.state !== 'stopped';
    if (!active && !on && !status.message) {
      setHidden(statusEl, true);
    } else {
      const since = lastLineAt === null ? null : Date.now() - lastLineAt;
      setText(statusText, followStatusText(status, lines, since));
      if (statusEl.dataset.state !== status.state) statusEl.dataset.state = status.state;
      setHidden(statusEl, false);
      // The "ago" is brought up to date when its figure changes, no more often.
      if (status.state === 'following' && since !== null) tick = setTimeout(showStatus, agoText(since).next + 5);
    }
    if (again) {
      setHidden(again, following.kind !== 'host' || on || !status.again);
      if (status.again) setText(again, `Follow ${status.again} again`);
    }
  };

  // Painting: once a frame at most, and when a hidden page is shown again. While a
  // backlog of lines is worked through or a burst's batches still come, every
  // BACKLOG_PAINT_MS at most: the figures of a burst are painted as they settle, not
  // in every frame (a repaint of the results costs the desktop window 25-40 ms).
  let frame = null;
  let paintedAt = -Infinity;
  let bigBatchAt = -Infinity; // the last batch of a burst (more lines than the game writes at once)
  const paintNow = () => {
    frame = null;
    if (!active) return;
    const backlog = queue.pending || performance.now() - bigBatchAt < BACKLOG_PAINT_MS;
    if (backlog && performance.now() - paintedAt < BACKLOG_PAINT_MS) {
      frame = setTimeout(paintNow, BACKLOG_PAINT_MS - (performance.now() - paintedAt));
      return;
    }
    paintedAt = performance.now();
    paint(live.snapshot(gap()));
  };
  const schedulePaint = () => {
    if (frame !== null) return;
    if (typeof requestAnimationFrame === 'function' && !document.hidden) frame = requestAnimationFrame(paintNow);
    else frame = setTimeout(paintNow, 100);
  };
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && active) schedulePaint();
  });

  const queue = new LineQueue(live, () => schedulePaint());

  listenToLogFeed({
    reset() {
      queue.clear();
      live.clear();
      lines = 0;
      lastLineAt = null;
    },
    lines(batch) {
      if (!batch.lines.length && !batch.skipped) return;
      active = true;
      lines += batch.lines.length;
      lastLineAt = Date.now();
      if (batch.lines.length > IMMEDIATE_LINES) bigBatchAt = performance.now();
      queue.push(batch.lines, batch.skipped);
      showStatus();
    },
    status(next) {
      const wasOn = status.state !== 'stopped';
      status = { ...status, ...next };
      if (typeof next.lines === 'number' && next.lines >= lines) lines = next.lines;
      const on = status.state !== 'stopped';
      if (on) active = true;
      if (on !== wasOn || button.getAttribute('aria-pressed') !== String(on)) setOn(on);
      if (on && !wasOn) schedulePaint();
      showStatus();
    },
  });

  const start = async (options) => {
    if (busy) return;
    busy = true;
    button.disabled = true;
    try {
      const started = await following.start(options);
      if (started && following.kind === 'browser') active = true;
    } catch (err) {
      status = { ...status, state: 'stopped', message: String(err?.message ?? err).replace(/^log\.follow: /, '') };
      showStatus();
    } finally {
      busy = false;
      button.disabled = false;
    }
  };

  button.addEventListener('click', () => {
    if (button.disabled) return;
    if (status.state !== 'stopped') {
      following.stop().catch((err) => console.error('Could not stop following chat.log:', err));
      return;
    }
    start({ whole: Boolean(whole?.checked) });
  });
  again?.addEventListener('click', () => start({ again: true, whole: Boolean(whole?.checked) }));

  return {
    // The fights' gap changed: paint the live figures again.
    repaint() {
      if (active) schedulePaint();
    },
    // Whether the results show the followed log.
    get active() {
      return active;
    },
    set active(on) {
      active = on;
    },
  };
}
