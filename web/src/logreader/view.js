// The log reader page: reads the pasted log or the chosen chat.log with a progress
// bar and shows the results.
import {
  logResultsMarkup, messageMarkup, isUnrecognized, oneDecimal, skippedLinesText, fightsMarkup, readyMessage,
  RESTING_MESSAGE, EMPTY_MESSAGE,
} from './format.js';
import { readCombatLogText } from './stream.js';
import { readLogFile } from './file-reader.js';
import { loadDamageChart, destroyDamageChart } from './chart-loader.js';
import { hostLogFiles } from './host-files.js';
import { FightLog, DEFAULT_FIGHT_GAP, FIGHT_GAP_KEY, fightGapFrom } from './fights.js';
import { wireFollowing } from './follow-view.js';
import { PICKER_OPTIONS } from './follow.js';
import { patchChildren } from './patch.js';
import { saveToLS, readLS } from '../storage.js';
import { onEntriesReplaced } from '../reload.js';

// Storage keys: the fights' gap in seconds, and the "whole file" box.
const GAP_KEY = FIGHT_GAP_KEY;
const WHOLE_KEY = 'lr_whole';
export const LIVE_WAITING_MESSAGE = 'Following chat.log \u2014 your combat lines will show here as the game writes them.';

// The bar stays up at least this long, so even a short log shows it finishing.
export const MIN_PROGRESS_MS = 1000;

const now = () =>
  typeof performance !== 'undefined' && typeof performance.now === 'function' ? performance.now() : Date.now();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Replaces the results with the rendering of a record. The markup is complete before
// it goes in, so a failure while building it leaves the earlier results untouched.
export function renderLogResultsMixed(resultsEl, result, elapsedMinutes = 0) {
  if (!resultsEl) return;
  resultsEl.innerHTML = logResultsMarkup(result, elapsedMinutes);
}

// The message is set as text: it may name the user's file.
function showMessage(resultsEl, text) {
  const el = document.createElement('div');
  el.className = 'lr-empty';
  el.textContent = text;
  resultsEl.replaceChildren(el);
}

const isMessage = (resultsEl) => resultsEl.childElementCount === 1 && resultsEl.firstElementChild.classList.contains('lr-empty');

function buildProgress() {
  const block = document.createElement('div');
  block.className = 'lr-progress';
  block.hidden = true;
  const head = document.createElement('div');
  head.className = 'lr-progress-head';
  const cancel = document.createElement('button');
  cancel.type = 'button';
  cancel.id = 'lrCancelBtn';
  cancel.className = 'lr-cancel-btn';
  cancel.textContent = 'Cancel';
  const label = document.createElement('div');
  label.id = 'lrProgressLabel';
  label.className = 'lr-progress-label';
  label.textContent = '0%';
  head.append(cancel, label);
  const track = document.createElement('div');
  track.className = 'progress';
  const bar = document.createElement('div');
  bar.className = 'progress-bar';
  bar.setAttribute('role', 'progressbar');
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', '100');
  bar.setAttribute('aria-labelledby', 'lrProgressLabel');
  track.appendChild(bar);
  block.append(head, track);

  // A long log reports many times per percent; the page is touched only when the
  // figure changes, which keeps the frames the browser has to draw to a minimum.
  let shown = null;
  const set = (pct, always = false) => {
    if (pct === shown && !always) return;
    shown = pct;
    bar.style.width = `${pct}%`;
    bar.setAttribute('aria-valuenow', String(pct));
    label.textContent = `${pct}%`;
  };
  set(0);
  return { block, set, cancel };
}

// "812 bytes", "45.2 KB", "52.3 MB": a file's size in decimal units, as file
// managers show it.
export function formatFileSize(bytes) {
  if (bytes < 1000) return bytes === 1 ? '1 byte' : `${bytes} bytes`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1000;
  let unit = 0;
  while (value >= 999.95 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  return `${oneDecimal(value)} ${units[unit]}`;
}

// What the panel says when a read did not finish: what happened, in plain words,
// and how to go on. `fresh`: the source gives the file as it is now, so reading it
// again is the way on; a file picked in the page gives only the bytes it had, and
// only choosing it again gets the page its new ones.
export function readFailureText(err, name, fresh) {
  if (err?.name === 'AbortError') return 'Reading stopped.';
  switch (err?.code) {
    case 'changed':
      return `${name} changed after you chose it \u2014 choose it again.`;
    case 'gone':
      return `${name} can no longer be read \u2014 choose it again.`;
    case 'cut-short':
      return (
        `${name} was cut short while it was read (it ended after ${formatFileSize(err.read)} of ${formatFileSize(err.size)}) \u2014 ` +
        `${fresh ? 'press Read Log to read it again' : 'choose it again'}.`
      );
    default:
      return name ? `${name} could not be read \u2014 choose it again.` : 'The log could not be read.';
  }
}


export function initLogReader() {
  const logs = document.getElementById('lrLogs');
  const runBtn = document.getElementById('lrRunBtn');
  const clearBtn = document.getElementById('lrClearBtn');
  const resultsEl = document.getElementById('lrResults');
  if (!logs || !runBtn || !clearBtn || !resultsEl) return;
  if (resultsEl.dataset.lrReady) return;
  resultsEl.dataset.lrReady = '1';

  // Opening the chat.log file itself; a page without these parts reads pasted text only.
  const openBtn = document.getElementById('lrOpenBtn');
  const fileInput = document.getElementById('lrFileInput');
  const fileInfo = document.getElementById('lrFileInfo');
  const dropHint = document.querySelector('#logreader .lr-drop-hint');
  const notice = document.getElementById('lrNotice');
  const dropZone = logs.closest('.lr-input-panel');

  const progress = buildProgress();
  const mount = document.getElementById('lrProgressMount');
  if (mount) mount.appendChild(progress.block);
  else resultsEl.parentNode.insertBefore(progress.block, resultsEl);

  showMessage(resultsEl, RESTING_MESSAGE);

  // What the panel has to say beside the results (which stay as they were).
  const say = (text) => {
    if (!notice) return;
    notice.textContent = text || '';
    notice.hidden = !text;
  };

  // The chosen chat.log: read when Read Log is pressed, never copied into the text
  // area. { kind: 'file', file } for a File picked or dropped in the page, { kind:
  // 'handle', handle } for a File System Access handle, { kind: 'url', url } for the
  // desktop host's copy; with its name and size as the page shows them.
  let chosen = null;
  let busy = false;
  // The following controls (follow-view.js), once wired; whether chat.log is followed.
  const followBtn = document.getElementById('lrFollowBtn');
  let follow = null;
  let followingNow = false;
  let reading = null;
  const setChosen = (next) => {
    chosen = next;
    if (fileInfo) {
      fileInfo.textContent = chosen ? `${chosen.name} \u2014 ${formatFileSize(chosen.size)}, ready` : '';
      fileInfo.hidden = !chosen;
    }
    if (chosen) {
      logs.value = '';
      say('');
    }
    logs.classList.toggle('lr-has-file', Boolean(chosen));
    // A message in the results pane follows the file; results already shown stay
    // until Read Log replaces them.
    if (isMessage(resultsEl)) showMessage(resultsEl, chosen ? readyMessage(chosen.name) : RESTING_MESSAGE);
  };
  const chooseFile = (file) => setChosen(file ? { kind: 'file', file, name: file.name, size: file.size } : null);
  const chooseHandle = async (handle) => {
    const file = await handle.getFile();
    if (!busy) setChosen({ kind: 'handle', handle, name: file.name, size: file.size });
  };

  // While a read runs, or chat.log is followed, the buttons that would start another
  // read or clear the results wait.
  const setBusy = (on) => {
    busy = on;
    const held = on || followingNow;
    runBtn.disabled = held;
    clearBtn.disabled = held;
    if (openBtn) openBtn.disabled = held;
    if (followBtn && !followingNow && follow) followBtn.disabled = on;
    logs.readOnly = on && Boolean(chosen);
  };

  // The fights' gap: the field's value while it is a whole number of seconds in range.
  const gapInput = document.getElementById('lrFightGap');
  let gap = fightGapFrom(readLS(GAP_KEY)) ?? DEFAULT_FIGHT_GAP;
  if (gapInput) gapInput.value = String(gap);

  // Paints figures into the results: { result, elapsedMinutes, series, fights,
  // skippedLines }. `chart` is the chart's code, or null when its script could not be
  // had: the figures are then shown without it. A chart drawn before is kept and
  // given the new figures, so a log that grows does not redraw it from scratch.
  const paint = (figures, chart, { unrecognizedMessage = null, live = false } = {}) => {
    const unrecognized = isUnrecognized(figures.result);
    // The whole markup is made first; should putting it in fail, the results (and
    // the chart) stay as they were.
    const note = figures.skippedLines > 0 ? `<p class="lr-skipped-note">${skippedLinesText(figures.skippedLines)}</p>` : '';
    const markup =
      unrecognized && unrecognizedMessage
        ? messageMarkup(unrecognizedMessage)
        : note + logResultsMarkup(figures.result, figures.elapsedMinutes) + (unrecognized ? '' : fightsMarkup(figures.fights));
    const box = resultsEl.querySelector(':scope > .lr-chart');
    if (live) {
      // The followed log: only what changed is touched, the chart stays where it is.
      patchChildren(resultsEl, markup, box);
    } else {
      box?.remove();
      try {
        resultsEl.innerHTML = markup;
      } catch (err) {
        if (box) resultsEl.append(box);
        throw err;
      }
      if (box) resultsEl.append(box);
    }
    if (unrecognized) {
      destroyDamageChart(resultsEl);
      return;
    }
    if (!chart) return;
    try {
      if (!box || !chart.updateDamageChart(resultsEl, figures.series)) {
        box?.remove();
        chart.drawDamageChart(resultsEl, figures.series);
      }
    } catch (err) {
      console.error('Could not draw the damage chart:', err);
    }
  };

  // The finished read the results show, to paint again when the gap changes.
  let shown = null;
  const show = (read, chart) => {
    shown = null;
    if (follow) follow.active = false;
    if (read.blank) {
      showMessage(resultsEl, EMPTY_MESSAGE);
      destroyDamageChart(resultsEl);
      return;
    }
    const fightLog = FightLog.from(read.fightData);
    shown = { read, chart, fightLog };
    paint({ ...read, fights: fightLog.fights(gap) }, chart);
  };

  // The followed log: painted as its lines come, the chart's script fetched once.
  let liveChart = null;
  const paintLive = (snapshot) => {
    shown = null;
    paint(snapshot, liveChart, { unrecognizedMessage: LIVE_WAITING_MESSAGE, live: true });
    if (!liveChart && !isUnrecognized(snapshot.result)) {
      loadDamageChart().then(
        (chart) => {
          liveChart = chart;
          follow?.repaint();
        },
        (err) => console.error('Could not draw the damage chart:', err),
      );
    }
  };

  const wholeBox = document.getElementById('lrFollowWhole');
  if (wholeBox) {
    wholeBox.checked = readLS(WHOLE_KEY) === true;
    wholeBox.addEventListener('change', () => saveToLS(WHOLE_KEY, wholeBox.checked));
  }
  const statusEl = document.getElementById('lrFollowStatus');
  // A widget window shows another tool; only a page that shows the log reader follows.
  const inWidget = new URLSearchParams(window.location.search).has('widget');
  follow =
    followBtn && statusEl && !inWidget
      ? wireFollowing({
          button: followBtn,
          whole: wholeBox,
          again: document.getElementById('lrFollowAgainBtn'),
          statusEl,
          paint: paintLive,
          gap: () => gap,
          onFollowingChange(on) {
            followingNow = on;
            if (on) {
              say('');
              shown = null;
            }
            setBusy(busy);
          },
        })
      : null;

  // Another character's settings were put in place: take its gap and follow choice.
  onEntriesReplaced(() => {
    const next = fightGapFrom(readLS(GAP_KEY)) ?? DEFAULT_FIGHT_GAP;
    if (wholeBox) wholeBox.checked = readLS(WHOLE_KEY) === true;
    if (gapInput) {
      gapInput.value = String(next);
      gapInput.classList.remove('lr-invalid');
    }
    if (next === gap) return;
    gap = next;
    if (follow?.active) follow.repaint();
    else if (shown) paint({ ...shown.read, fights: shown.fightLog.fights(gap) }, shown.chart);
  });

  gapInput?.addEventListener('input', () => {
    const next = fightGapFrom(gapInput.value);
    gapInput.classList.toggle('lr-invalid', next === null);
    if (next === null || next === gap) return;
    gap = next;
    saveToLS(GAP_KEY, gap);
    if (follow?.active) follow.repaint();
    else if (shown) paint({ ...shown.read, fights: shown.fightLog.fights(gap) }, shown.chart);
  });

  runBtn.addEventListener('click', async () => {
    if (runBtn.disabled) return;
    const text = logs.value;
    if (!chosen && !/\S/.test(text)) {
      say('');
      showMessage(resultsEl, EMPTY_MESSAGE);
      destroyDamageChart(resultsEl);
      return;
    }
    const from = chosen;
    setBusy(true);
    say('');
    reading = new AbortController();
    const { signal } = reading;
    // The chart's script is fetched while the log is read.
    const chartReady = loadDamageChart().catch((err) => {
      console.error('Could not draw the damage chart:', err);
      return null;
    });
    progress.set(0, true);
    progress.block.hidden = false;
    const started = now();
    const onProgress = (p) => progress.set(Math.floor(p * 100));
    try {
      const read = from ? await readLogFile(from, onProgress, { signal }) : await readCombatLogText(text, onProgress, { signal });
      progress.set(100);
      const left = MIN_PROGRESS_MS - (now() - started);
      if (left > 0) await sleep(left);
      signal.throwIfAborted();
      show(read, await chartReady);
    } catch (err) {
      if (err?.name !== 'AbortError') console.error('Could not read the log:', err);
      say(readFailureText(err, from?.name, from?.kind === 'handle' || from?.kind === 'url'));
    } finally {
      reading = null;
      progress.block.hidden = true;
      setBusy(false);
    }
  });

  // Stops a read at once; the results from before stay.
  progress.cancel.addEventListener('click', () => reading?.abort());

  clearBtn.addEventListener('click', () => {
    if (clearBtn.disabled) return;
    shown = null;
    if (follow) follow.active = false;
    logs.value = '';
    setChosen(null);
    say('');
    showMessage(resultsEl, RESTING_MESSAGE);
    destroyDamageChart(resultsEl);
  });

  // Typing or pasting a log puts the chosen file aside.
  logs.addEventListener('input', () => {
    if (chosen && !busy && logs.value !== '') setChosen(null);
  });

  // In the desktop window the host chooses and serves the file itself (the web view
  // would only hand the page a copy that goes stale as the game writes on); until it
  // is known to, the web view's own chooser is used and no drop is promised, since
  // the web view gives the page no files dropped from outside.
  const host = hostLogFiles();
  if (dropHint) dropHint.hidden = host.present;
  host.ready.then((offered) => {
    if (!offered) return;
    if (dropHint) dropHint.hidden = false;
    host.onDrop((dropped) => {
      if (busy) return;
      if (dropped.error) say(dropped.error);
      else setChosen(dropped);
    });
  });

  if (openBtn && fileInput) {
    openBtn.addEventListener('click', async () => {
      if (openBtn.disabled) return;
      if (host.offered) {
        try {
          const picked = await host.choose();
          if (picked && !busy) setChosen(picked);
        } catch (err) {
          console.error('Could not choose chat.log:', err);
          say(`The file chooser could not open: ${err?.message ?? err}`);
        }
        return;
      }
      // Where the page can keep a handle on the file, each read gets it as it is then.
      if (typeof window.showOpenFilePicker === 'function') {
        try {
          const [handle] = await window.showOpenFilePicker(PICKER_OPTIONS);
          if (!busy) await chooseHandle(handle);
        } catch (err) {
          if (err?.name !== 'AbortError') console.error('Could not choose chat.log:', err);
        }
        return;
      }
      fileInput.click();
    });
    fileInput.addEventListener('change', () => {
      if (fileInput.files.length && !busy) chooseFile(fileInput.files[0]);
      fileInput.value = '';
    });
  }

  // A file let go anywhere else would make the window open it in place of the page.
  if (fileInfo) {
    for (const type of ['dragover', 'drop']) {
      document.addEventListener(type, (e) => {
        if (e.defaultPrevented || ![...(e.dataTransfer?.types || [])].includes('Files')) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'none';
      });
    }
  }

  if (dropZone && fileInfo) {
    const carriesFiles = (e) => [...(e.dataTransfer?.types || [])].includes('Files');
    let depth = 0;
    const setDropping = (on) => dropZone.classList.toggle('lr-dropping', on);
    dropZone.addEventListener('dragenter', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      depth++;
      setDropping(!busy);
    });
    dropZone.addEventListener('dragover', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = busy ? 'none' : 'copy';
    });
    dropZone.addEventListener('dragleave', (e) => {
      if (!carriesFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setDropping(false);
    });
    dropZone.addEventListener('drop', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      depth = 0;
      setDropping(false);
      const dropped = e.dataTransfer.files[0];
      if (!dropped || busy) return;
      // The item's handle, where the browser gives one, reads the file as it is at
      // each read; it can only be asked for during the drop itself.
      const item = [...e.dataTransfer.items].find((i) => i.kind === 'file');
      const handle = typeof item?.getAsFileSystemHandle === 'function' ? item.getAsFileSystemHandle() : null;
      chooseFile(dropped);
      if (handle) {
        handle.then((h) => (h?.kind === 'file' && chosen?.file === dropped ? chooseHandle(h) : null)).catch(() => {});
      }
    });
  }
}
