// The log reader's following controls: the Follow chat.log button (Stop following
// while on), "Include what the file already holds", Follow chat.log again (desktop),
// and the status line; the followed lines counted into a LiveLog and its figures
// painted as they come, at most once a frame.
import { LiveLog } from './live.js';
import { listenToLogFeed } from './feed.js';
import { logFollowing, UNAVAILABLE_TITLE } from './follow.js';

// Lines parsed in one task; a larger batch (a burst, or a late window's recent lines)
// is worked through a slice at a time so the page keeps answering.
const LINES_PER_TASK = 3000;

const count = (n) => Number(n || 0).toLocaleString('en-US');
const linesText = (n) => (n === 1 ? '1 line' : `${count(n)} lines`);

// "2 s ago", "5 min ago", "3 h ago"; and when that text next changes, in ms.
export function agoText(ms) {
  const s = Math.max(0, Math.floor(ms / 1000));
  if (s < 60) return { text: `${s} s ago`, next: 1000 - (ms % 1000) };
  if (s < 3600) return { text: `${Math.floor(s / 60)} min ago`, next: 60000 - (ms % 60000) };
  return { text: `${Math.floor(s / 3600)} h ago`, next: 3600000 - (ms % 3600000) };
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
      statusEl.hidden = true;
    } else {
      const since = lastLineAt === null ? null : Date.now() - lastLineAt;
      statusEl.textContent = followStatusText(status, lines, since);
      statusEl.dataset.state = status.state;
      statusEl.hidden = false;
      // The "ago" is brought up to date when its figure changes, no more often.
      if (status.state === 'following' && since !== null) tick = setTimeout(showStatus, agoText(since).next + 5);
    }
    if (again) {
      again.hidden = following.kind !== 'host' || on || !status.again;
      if (status.again) again.textContent = `Follow ${status.again} again`;
    }
  };

  // Painting: once a frame at most, and when a hidden page is shown again.
  let frame = null;
  const paintNow = () => {
    frame = null;
    if (active) paint(live.snapshot(gap()));
  };
  const schedulePaint = () => {
    if (frame !== null) return;
    if (typeof requestAnimationFrame === 'function' && !document.hidden) frame = requestAnimationFrame(paintNow);
    else frame = setTimeout(paintNow, 100);
  };
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && active) schedulePaint();
  });

  // Lines waiting to be parsed, worked through a slice a task.
  const queue = [];
  let working = false;
  const work = () => {
    working = false;
    let budget = LINES_PER_TASK;
    while (queue.length && budget > 0) {
      const batch = queue[0];
      const take = batch.lines.length <= budget ? batch.lines : batch.lines.slice(0, budget);
      live.add(take, batch.skipped);
      batch.skipped = 0;
      budget -= take.length;
      if (take === batch.lines) queue.shift();
      else batch.lines = batch.lines.slice(take.length);
    }
    schedulePaint();
    if (queue.length) {
      working = true;
      setTimeout(work, 0);
    }
  };

  listenToLogFeed({
    reset() {
      queue.length = 0;
      live.clear();
      lines = 0;
      lastLineAt = null;
    },
    lines(batch) {
      if (!batch.lines.length && !batch.skipped) return;
      active = true;
      lines += batch.lines.length;
      lastLineAt = Date.now();
      queue.push({ lines: batch.lines, skipped: batch.skipped });
      if (!working) {
        working = true;
        // Small batches at once, for the shortest way from the file to the page.
        if (batch.lines.length <= LINES_PER_TASK && queue.length === 1) work();
        else setTimeout(work, 0);
      }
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
