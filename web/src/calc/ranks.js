// Rank labels of the realm-ability fields: "… (Trained 3/9)" after the label text.
import { readNumber } from './common.js';

export const REALM_ABILITY_FIELDS = ['motaValue', 'moaValue', 'dodgerValue', 'cddwDualistReflexes', 'moarValue'];
const MAX_RANK = 9;
const SUFFIX = /\s*\(Trained \d+\/9\)\s*$/;

export function baseLabel(text) {
  return text.replace(SUFFIX, '').trim();
}

// value: the field's number; step: its step attribute (absent or 0 means 1).
export function abilityRank(value, step) {
  const s = Number(step) || 1;
  const rank = Math.round(value / s);
  return Math.min(MAX_RANK, Math.max(0, rank));
}

export function rankLabel(text, value, step) {
  return `${baseLabel(text)} (Trained ${abilityRank(value, step)}/${MAX_RANK})`;
}

// The labels' update steps, so that fields filled without an event (another
// character's entries, a link) can show their rank too.
const updates = [];

export function refreshRankLabels() {
  for (const update of updates) update();
}

export function initRealmAbilityRankLabels() {
  for (const id of REALM_ABILITY_FIELDS) {
    const input = document.getElementById(id);
    const span = input && input.closest('.field') && input.closest('.field').querySelector('span');
    if (!span) continue;
    const update = () => {
      span.textContent = rankLabel(span.textContent, readNumber(input), input.getAttribute('step'));
    };
    input.addEventListener('input', update);
    input.addEventListener('change', update);
    updates.push(update);
    update();
  }
}
