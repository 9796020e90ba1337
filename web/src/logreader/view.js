// The log reader page: reads the pasted log or the opened file with a progress bar
// and shows the results.
import { logResultsMarkup, messageMarkup, isUnrecognized, oneDecimal, RESTING_MESSAGE, EMPTY_MESSAGE } from './format.js';
import { readCombatLogText } from './stream.js';
import { readLogFile } from './file-reader.js';
import { loadDamageChart, destroyDamageChart } from './chart-loader.js';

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
  const dropZone = logs.closest('.lr-input-panel');

  const progress = buildProgress();
  const mount = document.getElementById('lrProgressMount');
  if (mount) mount.appendChild(progress.block);
  else resultsEl.parentNode.insertBefore(progress.block, resultsEl);

  showMessage(resultsEl, RESTING_MESSAGE);

  // The opened file: read when Read Log is pressed, never copied into the text area.
  let file = null;
  let busy = false;
  const setFile = (chosen) => {
    file = chosen;
    if (fileInfo) {
      fileInfo.textContent = file ? `${file.name} — ${formatFileSize(file.size)}, ready` : '';
      fileInfo.hidden = !file;
    }
    if (file) logs.value = '';
    logs.classList.toggle('lr-has-file', Boolean(file));
  };

  const setBusy = (on) => {
    busy = on;
    runBtn.disabled = on;
    clearBtn.disabled = on;
    if (openBtn) openBtn.disabled = on;
    logs.readOnly = on && Boolean(file);
  };

  // `chart` is the chart's code, or null when its script could not be had: the
  // figures are then shown without it.
  const show = (read, chart) => {
    if (read.blank) {
      showMessage(resultsEl, EMPTY_MESSAGE);
      destroyDamageChart(resultsEl);
      return;
    }
    renderLogResultsMixed(resultsEl, read.result, read.elapsedMinutes);
    destroyDamageChart(resultsEl);
    if (isUnrecognized(read.result) || !chart) return;
    try {
      chart.drawDamageChart(resultsEl, read.series);
    } catch (err) {
      console.error('Could not draw the damage chart:', err);
    }
  };

  runBtn.addEventListener('click', async () => {
    if (runBtn.disabled) return;
    const text = logs.value;
    if (!file && !/\S/.test(text)) {
      showMessage(resultsEl, EMPTY_MESSAGE);
      destroyDamageChart(resultsEl);
      return;
    }
    setBusy(true);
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
      const read = file ? await readLogFile(file, onProgress) : await readCombatLogText(text, onProgress);
      progress.set(100);
      const left = MIN_PROGRESS_MS - (now() - started);
      if (left > 0) await sleep(left);
      show(read, await chartReady);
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
    setFile(null);
    showMessage(resultsEl, RESTING_MESSAGE);
    destroyDamageChart(resultsEl);
  });

  // Typing or pasting a log puts the opened file aside.
  logs.addEventListener('input', () => {
    if (file && !busy && logs.value !== '') setFile(null);
  });

  if (openBtn && fileInput) {
    openBtn.addEventListener('click', () => {
      if (!openBtn.disabled) fileInput.click();
    });
    fileInput.addEventListener('change', () => {
      if (fileInput.files.length && !busy) setFile(fileInput.files[0]);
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
      if (dropped && !busy) setFile(dropped);
    });
  }
}
