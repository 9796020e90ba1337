// Pinned results: a tool's inputs and result kept aside, and beside the live result
// what each figure gained or lost since, with the pinned inputs next to today's.
import { formatFixed } from '../calc/common.js';
import { onPlannerUpdate } from '../bdpet/planner.js';
import { TOOLS } from './tools.js';

const MINUS = '\u2212';
const WATCH = { childList: true, subtree: true, characterData: true };

// "(−0.12)": now against pinned, with the figure's own decimals; no number, no text.
export function differenceText(now, pinned, decimals) {
  if (now === null || pinned === null || !Number.isFinite(now) || !Number.isFinite(pinned)) return '';
  const d = now - pinned;
  const size = formatFixed(Math.abs(d), decimals);
  if (Number(size) === 0) return `(\u00b1${size})`;
  return `(${d > 0 ? '+' : MINUS}${size})`;
}

function cell(tag, text, className) {
  const el = document.createElement(tag);
  el.textContent = text;
  if (className) el.className = className;
  return el;
}

function table(head, rows) {
  const t = document.createElement('table');
  t.className = 'pin-table';
  const thead = document.createElement('thead');
  const hr = document.createElement('tr');
  for (const h of head) hr.append(cell('th', h));
  thead.append(hr);
  const tbody = document.createElement('tbody');
  tbody.append(...rows);
  t.append(thead, tbody);
  return t;
}

// The comparison: figures (now with the difference, pinned) and inputs side by side.
export function compareNodes(pinned, figures, inputs) {
  const figureRows = figures.map((f, i) => {
    const old = pinned.figures.find((p) => p.label === f.label) || pinned.figures[i];
    const tr = document.createElement('tr');
    const now = cell('td', f.text);
    const diff = old ? differenceText(f.value, old.value, Math.max(f.decimals, old.decimals)) : '';
    if (diff) {
      const d = f.value - old.value;
      const sign = diff.startsWith('(\u00b1') ? 'is-same' : d > 0 ? 'is-up' : 'is-down';
      now.append(' ', cell('span', diff, `pin-diff ${sign}`));
    }
    tr.append(cell('th', f.label), cell('td', old ? old.text : ''), now);
    return tr;
  });
  const inputRows = inputs.map((input, i) => {
    const old = pinned.inputs[i];
    const tr = document.createElement('tr');
    if (old && old.text !== input.text) tr.className = 'is-changed';
    tr.append(cell('th', input.label), cell('td', old ? old.text : ''), cell('td', input.text));
    return tr;
  });
  const title = cell('h3', 'Compared with the pinned result');
  const figureTable = table(['Result', 'Pinned', 'Now'], figureRows);
  figureTable.classList.add('pin-figures');
  return [title, figureTable, table(['Input', 'Pinned', 'Now'], inputRows)];
}

// Where a difference goes in a result line: after the figure's unit when one word
// follows the figure ("1.43 sec (−0.12)"), else straight after the figure
// ("71.50% (−3.00) of initial spell speed").
function placeDifference(span, node) {
  const next = span.nextSibling;
  if (next && next.nodeType === 3 && /^\s*[A-Za-z%]+\s*$/.test(next.nodeValue)) next.after(' ', node);
  else span.after(' ', node);
}

function clearDifferences(card) {
  for (const old of card.querySelectorAll('.pin-inline')) {
    const gap = old.previousSibling;
    if (gap && gap.nodeType === 3 && gap.nodeValue === ' ') gap.remove();
    old.remove();
  }
}

function writeDifferences(card, pinned, figures) {
  clearDifferences(card);
  figures.forEach((f, i) => {
    const old = pinned.figures[i];
    if (!f.span || !old || !f.span.isConnected) return;
    const diff = differenceText(f.value, old.value, Math.max(f.decimals, old.decimals));
    if (!diff) return;
    placeDifference(f.span, cell('span', diff, `pin-diff pin-inline${diff.startsWith('(\u00b1') ? ' is-same' : ''}`));
  });
}

function setUp(tool, card, watched) {
  if (card.querySelector('.pin-result-btn')) return;
  const row = document.createElement('div');
  row.className = 'pin-row';
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'pin-result-btn';
  button.setAttribute('aria-pressed', 'false');
  const compare = document.createElement('div');
  compare.className = 'pin-compare';
  compare.hidden = true;
  compare.setAttribute('aria-live', 'polite');
  // The button sits in the card's heading row, so the card is no taller for it.
  const title = card.querySelector(':scope > .result-title, .tool-panel-header');
  if (title && title.classList.contains('result-title')) {
    const head = document.createElement('div');
    head.className = 'result-head';
    title.before(head);
    head.append(title, button);
  } else if (title) {
    title.append(button);
  } else {
    row.append(button);
    card.append(row);
  }
  card.append(compare);

  let pinned = null;
  const label = () => {
    button.innerHTML = pinned
      ? '<i class="fa-solid fa-thumbtack-slash" aria-hidden="true"></i><span>Unpin</span>'
      : '<i class="fa-solid fa-thumbtack" aria-hidden="true"></i><span>Pin this result</span>';
    button.setAttribute('aria-pressed', pinned ? 'true' : 'false');
    card.classList.toggle('is-pinned', Boolean(pinned));
  };
  // The differences written into the result lines must not wake the watcher again.
  let observer = null;
  const quietly = (fn) => {
    observer?.disconnect();
    fn();
    observer?.takeRecords();
    if (observer) observer.observe(watched, WATCH);
  };
  const render = () => {
    if (!pinned) return;
    const figures = tool.figures();
    quietly(() => writeDifferences(card, pinned, figures));
    compare.replaceChildren(...compareNodes(pinned, figures, tool.inputs()));
  };
  let queued = false;
  const soon = () => {
    if (!pinned || queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      render();
    });
  };
  button.addEventListener('click', () => {
    pinned = pinned ? null : { figures: tool.figures(), inputs: tool.inputs() };
    compare.hidden = !pinned;
    if (pinned) render();
    else {
      compare.replaceChildren();
      quietly(() => clearDifferences(card));
    }
    label();
  });
  label();
  if (watched) {
    observer = new MutationObserver(soon);
    observer.observe(watched, WATCH);
  }
  const section = card.closest('.page');
  section?.addEventListener('input', soon);
  section?.addEventListener('change', soon);
  return soon;
}

export function initPins() {
  for (const tool of TOOLS) {
    if (tool.route === 'bdpet') {
      const card = document.querySelector('#bdpet .bdpet-summary-card');
      if (!card) continue;
      const soon = setUp(tool, card, null);
      if (soon) onPlannerUpdate(soon);
      continue;
    }
    const card = document.getElementById(tool.card);
    const lines = card?.querySelector('.resultForms');
    if (lines) setUp(tool, card, lines);
  }
}
