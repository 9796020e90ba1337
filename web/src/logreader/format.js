// Number texts of the log results page and the results markup itself. Pure: the
// markup holds only numbers and this file's own labels, never text from the log.
import { formatFixed } from '../calc/common.js';
import { LINE_CAP } from './parser.js';

// Plain decimal digits, no grouping.
export const formatCount = (n) => String(Number.isFinite(n) ? n : 0);

export const oneDecimal = (x) => formatFixed(Number.isFinite(x) ? x : 0, 1);

// A part's share of a whole in percent, one decimal; "0.0" for a zero or missing whole.
export function percent(part, whole) {
  if (!whole) return '0.0';
  return oneDecimal(((Number(part) || 0) / whole) * 100);
}

// Minutes as "mm:ss", rounded to the nearest second (halves upwards); minutes are
// not folded into hours, so 125 minutes read 125:00.
export function formatDurationMMSS(minutes) {
  const seconds = Math.max(0, Math.round((Number(minutes) || 0) * 60));
  const pad = (n) => String(n).padStart(2, '0');
  return `${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`;
}

const pad2 = (n) => String(n).padStart(2, '0');

// A time of day from seconds since midnight, past midnight read as the next day.
export function clockText(seconds, withSeconds) {
  const t = ((Math.round(seconds) % 86400) + 86400) % 86400;
  const hm = `${pad2(Math.floor(t / 3600))}:${pad2(Math.floor(t / 60) % 60)}`;
  return withSeconds ? `${hm}:${pad2(t % 60)}` : hm;
}

// "DA" when damage-add procs landed, "DoT/DD" for direct or over-time ones only.
export function procLabel(proc) {
  if (proc.da > 0) return 'DA';
  if (proc.dd > 0) return 'DoT/DD';
  return null;
}

export const RESTING_MESSAGE = 'Paste logs and click Read Log.';
export const EMPTY_MESSAGE = 'No logs detected.';
export const UNKNOWN_MESSAGE = 'Log format not recognized (yet).';
export const readyMessage = (name) => `${name || 'The file'} is ready \u2014 click Read Log.`;

export const messageMarkup = (text) => `<div class="lr-empty">${text}</div>`;

// What the results say of lines skipped for their length (see LINE_CAP).
export function skippedLinesText(count) {
  const cap = LINE_CAP.toLocaleString('en-US');
  return count === 1 ? `1 line longer than ${cap} characters was skipped.` : `${count} lines longer than ${cap} characters were skipped.`;
}

export function isUnrecognized(r) {
  return r.bow.events === 0 && r.melee.events === 0 && r.playerMisses === 0 && r.proc.total === 0;
}

const statRow = (label, value, muted, valueClass = '') =>
  `<div class="lr-stat-row"><span class="lr-stat-label">${label}</span>` +
  `<span class="lr-stat-figures"><span class="lr-stat-value${valueClass}">${value}</span>` +
  (muted ? ` <span class="lr-stat-muted">${muted}</span>` : '') +
  '</span></div>';

const breakdownRow = (label, value, muted) =>
  `<div class="lr-breakdown-row"><span class="lr-breakdown-label">${label}</span>` +
  `<span class="lr-breakdown-figures"><span class="lr-breakdown-value">${value}</span>` +
  (muted ? ` <span class="muted">${muted}</span>` : '') +
  '</span></div>';

function breakdownGroup(title, icon, block) {
  return (
    `<div class="lr-breakdown-group"><div class="lr-breakdown-heading"><i class="${icon}" aria-hidden="true"></i>` +
    `<span>${title}</span></div>` +
    breakdownRow('Damage', formatCount(block.total)) +
    breakdownRow('Hits', formatCount(block.hits)) +
    breakdownRow('Misses', formatCount(block.misses), `(${percent(block.misses, block.hits + block.misses)}%)`) +
    breakdownRow('Crits', formatCount(block.critCount), `(${oneDecimal(block.critRate)}%)`) +
    '</div>'
  );
}

// The whole results markup for a finalised record and the elapsed minutes.
export function logResultsMarkup(r, elapsedMinutes = 0) {
  if (isUnrecognized(r)) return messageMarkup(UNKNOWN_MESSAGE);
  const minutes = Number.isFinite(elapsedMinutes) ? elapsedMinutes : 0;
  const hits = r.bow.hits + r.melee.hits;
  const misses = r.playerMisses;
  const seconds = Math.max(0, minutes * 60);
  const dps = seconds > 0 ? r.totalDamage / seconds : 0;
  const label = procLabel(r.proc);
  return (
    '<div class="lr-summary-list">' +
    statRow('Elapsed Time', formatDurationMMSS(minutes), `(${oneDecimal(minutes)} min)`, ' lr-elapsed') +
    statRow('Total Damage (Player)', formatCount(r.totalDamage)) +
    statRow('Total DPS (Player)', oneDecimal(dps)) +
    statRow('Total Hits', formatCount(hits)) +
    '<div class="lr-stat-row lr-miss-row">' +
    `<span class="lr-miss-count">${formatCount(misses)}</span> <span class="lr-miss-label">misses</span> ` +
    `<span class="lr-miss-percent">(${percent(misses, hits + misses)}%)</span></div>` +
    statRow('Total Crits', formatCount(r.critCount), `(${oneDecimal(r.critRate)}%)`) +
    statRow(
      label ? `Proc Damage (${label})` : 'Proc Damage',
      formatCount(r.proc.total),
      `(${percent(r.proc.total, r.totalDamage)}%)`,
    ) +
    '</div>' +
    '<h3 class="lr-breakdown-title">Breakdown by type</h3>' +
    '<div class="lr-breakdown">' +
    breakdownGroup('Bow', 'fa-solid fa-bow-arrow', r.bow) +
    breakdownGroup('Melee', 'fa-solid fa-swords', r.melee) +
    '</div>'
  );
}

// The fights table: the current (latest) fight first, the most recent `limit` shown.
export const FIGHT_ROWS = 200;

export function fightsMarkup(fights, limit = FIGHT_ROWS) {
  if (!fights.length) return '';
  const shownFights = fights.slice(0, limit);
  const rows = shownFights
    .map(
      (f) =>
        `<tr class="lr-fight${f.ended ? '' : ' lr-fight-current'}">` +
        `<td class="lr-fight-start">${clockText(f.start, true)}</td>` +
        `<td>${formatDurationMMSS(f.duration / 60)}</td>` +
        `<td class="lr-fight-damage">${formatCount(f.damage)}</td>` +
        `<td>${f.dps === null ? '\u2014' : oneDecimal(f.dps)}</td>` +
        `<td>${formatCount(f.bow)}</td><td>${formatCount(f.melee)}</td><td>${formatCount(f.proc)}</td></tr>`,
    )
    .join('');
  const count = fights.length === 1 ? '1 fight' : `${fights.length.toLocaleString('en-US')} fights`;
  const shown = fights.length > limit ? `, the latest ${limit} shown` : '';
  return (
    '<section class="lr-fights-box"><h3 class="lr-fights-title">Fights</h3>' +
    `<p class="lr-fights-note">${count}${shown}; the current one first</p>` +
    // The box is sized by its row count (see the stylesheet).
    `<div class="lr-fights-scroll" style="--lr-fight-rows: ${shownFights.length}"><table id="lrFights" class="lr-fights"><thead><tr>` +
    '<th scope="col">Start</th><th scope="col">Duration</th><th scope="col">Damage</th><th scope="col">DPS</th>' +
    '<th scope="col">Bow</th><th scope="col">Melee</th><th scope="col">Procs</th>' +
    `</tr></thead><tbody>${rows}</tbody></table></div></section>`
  );
}
