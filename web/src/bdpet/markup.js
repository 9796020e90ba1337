// Markup of the pet planner's card grids and summary, built from the planner's state.
import {
  SUBPETS, LINES, MAX_CUMULATED_LEVELS, computeEffectiveSubpetLevel, isPetEnabled, findPet,
} from './rules.js';
import { escapeHtml } from '../escape.js';

// One card per pet of the line, in unlock order. `total` and `max` decide whether
// another pet may still be added anywhere.
export function petGridMarkup(line, { level, lineLevel, selection, total, max }) {
  return SUBPETS[line].map((pet) => {
    const enabled = isPetEnabled(level, pet.req, lineLevel);
    const count = selection[line][String(pet.req)] || 0;
    const classes = ['bdpet-petcard'];
    if (!enabled) classes.push('bdpet-disabled');
    if (count > 0) classes.push('bdpet-selected');
    const minusOff = !(enabled && count > 0);
    const plusOff = !(enabled && total < max);
    return `<div class="${classes.join(' ')}" data-req="${pet.req}"${enabled ? '' : ' aria-disabled="true"'}>`
      + '<div class="bdpet-petcard-top">'
      + `<span class="bdpet-req">${pet.req}</span>`
      + (count > 0 ? `<span class="bdpet-count">${count}</span>` : '')
      + '</div>'
      + `<div class="bdpet-petcard-name">${escapeHtml(pet.name)}</div>`
      + `<div class="bdpet-petcard-type">${escapeHtml(pet.type)}</div>`
      + '<div class="bdpet-card-controls" aria-label="adjust selection">'
      + `<button type="button" class="bdpet-btn bdpet-btn-minus" aria-label="decrease"${minusOff ? ' disabled' : ''}>\u2212</button>`
      + `<button type="button" class="bdpet-btn bdpet-btn-plus" aria-label="increase"${plusOff ? ' disabled' : ''}>+</button>`
      + '</div></div>';
  }).join('');
}

const pill = (text) => `<span class="bdpet-pill">${escapeHtml(text)}</span>`;
const dim = (text) => `<span class="bdpet-dim">${escapeHtml(text)}</span>`;
const item = (label, value) => `<div class="bdpet-summary-item"><span class="text-secondary">${escapeHtml(label)}</span> ${value}</div>`;

// The warnings of a plan, in the order they are shown; none means every rule holds.
export function planWarnings({ used, points, cumulated }) {
  const warnings = [];
  if (used > points) warnings.push('Spec points exceeded (this should not happen \u2014 try changing a dropdown).');
  if (cumulated > MAX_CUMULATED_LEVELS) warnings.push(`Cumulated subpet levels exceed ${MAX_CUMULATED_LEVELS}.`);
  return warnings;
}

// commander: { name, unlock }; the other fields as their names say.
export function summaryMarkup({ level, commander, max, total, cumulated, selection, used, points }) {
  let html = '<div class="bdpet-summary-grid">'
    + item('Commander:', `${pill(commander.name)} ${dim(`(unlocks @ lvl ${commander.unlock})`)}`)
    + item('Max subpets:', pill(max))
    + item('Selected subpets:', pill(total))
    + item('Cumulated subpet lvls:', `${pill(cumulated)} ${dim(`/ ${MAX_CUMULATED_LEVELS}`)}`)
    + '</div><hr class="bdpet-hr">';

  for (const { key, label } of LINES) {
    const entries = Object.entries(selection[key])
      .filter(([req, count]) => count > 0 && findPet(key, req))
      .sort(([a], [b]) => Number(a) - Number(b));
    html += `<div class="bdpet-line"><span class="bdpet-line-label">${escapeHtml(label)}:</span>`;
    if (entries.length === 0) {
      html += ` ${dim('No subpet')}`;
    } else {
      for (const [req, count] of entries) {
        const pet = findPet(key, req);
        html += '<div class="bdpet-line-sub">'
          + `${pill(`${pet.name} (${pet.type}) \u00d7 ${count}`)} `
          + `<span class="bdpet-eff">${dim('\u2014 effective lvl ')}${pill(computeEffectiveSubpetLevel(level, req))}</span>`
          + '</div>';
      }
    }
    html += '</div>';
  }

  const warnings = planWarnings({ used, points, cumulated });
  if (warnings.length > 0) {
    html += `<div class="bdpet-warn">${warnings.map((w) => `<div>\u2022 ${escapeHtml(w)}</div>`).join('')}</div>`;
  } else {
    html += '<div class="bdpet-ok">All rules OK.</div>';
  }
  return html;
}
