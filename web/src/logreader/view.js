// The log reader page: reads the pasted log with a progress bar and shows the results.
import { parseCombatLogMixedAsync, computeElapsedMinutesFromLog } from './parser.js';
import { logResultsMarkup, messageMarkup, RESTING_MESSAGE, EMPTY_MESSAGE } from './format.js';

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

function showMessage(resultsEl, text) {
  resultsEl.innerHTML = messageMarkup(text);
}

function buildProgress() {
  const block = document.createElement('div');
  block.className = 'lr-progress';
  block.hidden = true;
  const label = document.createElement('div');
  label.id = 'lrProgressLabel';
  label.className = 'lr-progress-label';
  label.textContent = '0%';
  const track = document.createElement('div');
  track.className = 'progress';
  const bar = document.createElement('div');
  bar.className = 'progress-bar';
  bar.setAttribute('role', 'progressbar');
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', '100');
  bar.setAttribute('aria-labelledby', 'lrProgressLabel');
  track.appendChild(bar);
  block.append(label, track);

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
  return { block, set };
}

export function initLogReader() {
  const logs = document.getElementById('lrLogs');
  const runBtn = document.getElementById('lrRunBtn');
  const clearBtn = document.getElementById('lrClearBtn');
  const resultsEl = document.getElementById('lrResults');
  if (!logs || !runBtn || !clearBtn || !resultsEl) return;
  if (resultsEl.dataset.lrReady) return;
  resultsEl.dataset.lrReady = '1';

  const progress = buildProgress();
  const mount = document.getElementById('lrProgressMount');
  if (mount) mount.appendChild(progress.block);
  else resultsEl.parentNode.insertBefore(progress.block, resultsEl);

  showMessage(resultsEl, RESTING_MESSAGE);

  const setBusy = (busy) => {
    runBtn.disabled = busy;
    clearBtn.disabled = busy;
  };

  runBtn.addEventListener('click', async () => {
    if (runBtn.disabled) return;
    const text = logs.value;
    if (!/\S/.test(text)) {
      showMessage(resultsEl, EMPTY_MESSAGE);
      return;
    }
    setBusy(true);
    progress.set(0, true);
    progress.block.hidden = false;
    const started = now();
    try {
      const result = await parseCombatLogMixedAsync(text, (p) => progress.set(Math.floor(p * 100)));
      progress.set(100);
      const left = MIN_PROGRESS_MS - (now() - started);
      if (left > 0) await sleep(left);
      renderLogResultsMixed(resultsEl, result, computeElapsedMinutesFromLog(text));
    } catch (err) {
      console.error('Could not read the log:', err);
    } finally {
      progress.block.hidden = true;
      setBusy(false);
    }
  });

  clearBtn.addEventListener('click', () => {
    if (clearBtn.disabled) return;
    logs.value = '';
    showMessage(resultsEl, RESTING_MESSAGE);
  });
}
