// The Bonedancer pet planner on the page: level and line choices, the card grids,
// the summary, and what the planner remembers in local storage.
import { saveToLS, readLS } from '../storage.js';
import { onPageShown, isPageShown } from '../router.js';
import { onEntriesReplaced } from '../reload.js';
import {
  LEVEL_OPTIONS, LINES, getSpecPoints, specCost, getCommander, getMaxSubpets, clampSpec,
  settleLines, toNumber, emptySelection, parseSelection, normalizeSelection, enforceMaxSubpets,
  selectionTotal, cumulatedLevels,
} from './rules.js';
import { petGridMarkup, summaryMarkup } from './markup.js';

const LEVEL_ID = 'bdPlayerLevel';
const POINTS_ID = 'bdSpecPointsInfo';
const SUMMARY_ID = 'bdSummary';
const DEFAULT_LEVEL = '50';

// The current selection: per line, unlock level (as text) → count.
let selection = emptySelection();

const byId = (id) => document.getElementById(id);

function elements() {
  const els = {
    level: byId(LEVEL_ID),
    points: byId(POINTS_ID),
    summary: byId(SUMMARY_ID),
    selects: LINES.map((l) => byId(l.selectId)),
    grids: LINES.map((l) => byId(l.gridId)),
  };
  const all = [els.level, els.points, els.summary, ...els.selects, ...els.grids];
  if (!all.every(Boolean)) return null;
  els.section = els.summary.closest('.page');
  return els;
}

// Writes one line's choices into its list: a locked choice shows the padlock text
// and says why on hover. The options are reused when the range is unchanged.
function fillSpecSelect(select, { options, value }) {
  if (select.options.length !== options.length) {
    select.replaceChildren(...options.map(({ value: v }) => new Option(String(v), String(v))));
  }
  options.forEach(({ value: v, disabled }, i) => {
    const option = select.options[i];
    const text = disabled ? `\u{1F512} ${v} (unavailable)` : String(v);
    if (option.textContent !== text) option.textContent = text;
    option.disabled = disabled;
    if (disabled) option.title = `${v} is unavailable at the current level/spec points`;
    else option.removeAttribute('title');
  });
  select.value = String(value);
  return value;
}

function playerLevel(els) {
  const n = toNumber(els.level.value);
  return n === null ? 1 : n;
}

// Recomputes everything from the level, the three line values and the selection,
// stores the five entries and draws the lists, the grids and the summary. `wanted`
// holds line values to start from instead of the lists' own (the first update).
// While the planner's page is hidden (a window started on another page, or a
// widget) the drawing waits until the router first shows it, in that same task.
function update(els, wanted) {
  const level = playerLevel(els);
  const max = Math.floor(level);
  const points = getSpecPoints(els.level.value);

  const start = LINES.map((l, i) => clampSpec(wanted ? wanted[l.key] : els.selects[i].value, max));
  const choices = settleLines(max, start, points);
  const values = choices.map((c) => c.value);
  const used = values.reduce((sum, v) => sum + specCost(v), 0);

  const lineLevels = Object.fromEntries(LINES.map((l, i) => [l.key, values[i]]));
  const maxSubpets = getMaxSubpets(level);
  selection = enforceMaxSubpets(normalizeSelection(selection, level, lineLevels), maxSubpets);

  saveToLS('bd_lvl', els.level.value);
  LINES.forEach((l, i) => saveToLS(l.storageKey, values[i]));
  saveToLS('bd_selected', selection);

  pending = { level, points, used, choices, values, maxSubpets };
  latest = { levelText: els.level.value, level, points, used, values, maxSubpets, selection: structuredClone(selection) };
  if (isPageShown(els.section)) draw(els);
  for (const fn of updateListeners) fn();
}

// The state last computed (drawn or not), for links and pins.
let latest = null;
const updateListeners = [];
let started = null;

export function onPlannerUpdate(fn) {
  updateListeners.push(fn);
}

// What the planner shows now: the level option, the three line values and the
// selection (per line, unlock level → count), or null before it started.
export function plannerState() {
  if (!latest) return null;
  const lines = Object.fromEntries(LINES.map((l, i) => [l.key, latest.values[i]]));
  return { level: latest.levelText, lines, selection: latest.selection };
}

// The summary's figures: label, number (null for a text) and text as shown.
export function plannerFigures() {
  if (!latest) return [];
  const { level, used, points, maxSubpets, selection: sel } = latest;
  const cumulated = cumulatedLevels(sel, level);
  return [
    { label: 'Commander', value: null, text: getCommander(level).name },
    { label: 'Spec points used', value: used, text: `${used} / ${points}` },
    { label: 'Max subpets', value: maxSubpets, text: String(maxSubpets) },
    { label: 'Selected subpets', value: selectionTotal(sel), text: String(selectionTotal(sel)) },
    { label: 'Cumulated subpet lvls', value: cumulated, text: String(cumulated) },
  ];
}

// Starts the planner from a level option, line values and a selection, as the
// stored entries would (the level option must be one of the list's).
export function applyPlanner({ level, lines, selection: sel }) {
  if (!started) return;
  const els = started;
  els.level.value = LEVEL_OPTIONS.includes(level) ? level : DEFAULT_LEVEL;
  selection = parseSelection(sel);
  update(els, Object.fromEntries(LINES.map((l) => [l.key, Math.max(toNumber(lines[l.key]) ?? 1, 1)])));
}

// Reads the stored entries again (another character's entries were put in place).
export function reloadPlanner() {
  if (started) update(started, loadStored(started));
}

// The state to show, kept while the page is hidden.
let pending = null;

function draw(els) {
  if (pending === null) return;
  const { level, points, used, choices, values, maxSubpets } = pending;
  pending = null;
  // Only the last round of choices is ever seen, so the lists are written once.
  choices.forEach((c, i) => fillSpecSelect(els.selects[i], c));
  els.points.innerHTML = `Spec points used: <span class="resultLeft">${used}</span> / ${points}`;
  const total = selectionTotal(selection);
  LINES.forEach((l, i) => {
    renderGrid(els.grids[i], petGridMarkup(l.key, { level, lineLevel: values[i], selection, total, max: maxSubpets }));
  });
  els.summary.innerHTML = summaryMarkup({
    level,
    commander: getCommander(level),
    max: maxSubpets,
    total,
    cumulated: cumulatedLevels(selection, level),
    selection,
    used,
    points,
  });
}

// Redraws a grid; a keyboard user who pressed a card's button keeps the focus on
// that button when it is still usable, and otherwise on its card: never on the
// card's other button, where a second Enter would undo the first.
function renderGrid(grid, html) {
  const active = document.activeElement;
  let focusReq = null;
  let focusKind = null;
  if (active && grid.contains(active) && active.classList.contains('bdpet-btn')) {
    focusReq = active.closest('.bdpet-petcard')?.dataset.req ?? null;
    focusKind = active.classList.contains('bdpet-btn-plus') ? 'plus' : 'minus';
  }
  grid.innerHTML = html;
  if (focusReq === null) return;
  const card = grid.querySelector(`.bdpet-petcard[data-req="${focusReq}"]`);
  const button = card?.querySelector(`.bdpet-btn-${focusKind}`);
  if (button && !button.disabled) {
    button.focus();
  } else if (card) {
    card.tabIndex = -1;
    card.focus();
  }
}

function onGridClick(els, line, event) {
  const button = event.target.closest('.bdpet-btn');
  const card = button?.closest('.bdpet-petcard');
  if (!button || !card || !event.currentTarget.contains(card)) return;
  if (card.classList.contains('bdpet-disabled') || button.disabled) return;
  const key = card.dataset.req;
  const entries = selection[line];
  if (button.classList.contains('bdpet-btn-plus')) {
    if (selectionTotal(selection) >= getMaxSubpets(playerLevel(els))) return;
    entries[key] = (entries[key] || 0) + 1;
  } else if (button.classList.contains('bdpet-btn-minus')) {
    if (!entries[key]) return;
    entries[key] -= 1;
    if (entries[key] <= 0) delete entries[key];
  } else {
    return;
  }
  update(els);
}

// A stored line value: absent or unreadable starts at 1, as does anything that is
// not a number; the first update limits it to the level.
function storedLineValue(key) {
  const n = toNumber(readLS(key));
  return n === null ? 1 : Math.max(n, 1);
}

export function initBDPetCalculator() {
  const els = elements();
  if (!els) return;

  els.level.replaceChildren(...LEVEL_OPTIONS.map((text) => new Option(text, text)));
  const wanted = loadStored(els);

  LINES.forEach((l, i) => {
    els.grids[i].addEventListener('click', (event) => onGridClick(els, l.key, event));
    els.selects[i].addEventListener('change', () => update(els));
  });
  els.level.addEventListener('change', () => {
    for (const select of els.selects) select.value = '1';
    selection = emptySelection();
    update(els);
  });

  if (els.section !== null) onPageShown(els.section.id, () => draw(els));
  started = els;
  onEntriesReplaced(reloadPlanner);
  update(els, wanted);
}

// Level and selection from storage; returns the line values to start from.
function loadStored(els) {
  selection = parseSelection(readLS('bd_selected'));

  // An unreadable level counts as never stored; a readable one that names no
  // level option leaves level 1.
  const storedLevel = readLS('bd_lvl');
  if (storedLevel === undefined) {
    els.level.value = DEFAULT_LEVEL;
  } else {
    const text = typeof storedLevel === 'string' || typeof storedLevel === 'number' ? String(storedLevel) : null;
    els.level.value = text !== null && LEVEL_OPTIONS.includes(text) ? text : LEVEL_OPTIONS[0];
  }

  return Object.fromEntries(LINES.map((l) => [l.key, storedLineValue(l.storageKey)]));
}
