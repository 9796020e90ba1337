// The tools a link can carry and a pin can compare: their link parameters, how a
// link's values go into the tool, their stored keys, and the figures of their result.
import { byId, resetToDefaults, restoreEntries, capQuickness } from '../calc/common.js';
import { refreshRankLabels } from '../calc/ranks.js';
import * as castspeed from '../calc/castspeed.js';
import * as weaponspeed from '../calc/weaponspeed.js';
import * as evade from '../calc/evade.js';
import * as offhand from '../calc/offhand.js';
import * as bowspeed from '../calc/bowspeed.js';
import {
  SPELL_DAMAGE_KEY, SPELL_DAMAGE_FIELDS, applySpellDamage, reloadSpellDamage, recalculateSpellDamage,
} from '../calc/spelldamage.js';
import { applyPlanner, reloadPlanner, plannerState, plannerFigures } from '../bdpet/planner.js';
import { LEVEL_OPTIONS, LINES, LINE_KEYS, SUBPETS } from '../bdpet/rules.js';
import { onEntriesReplaced } from '../reload.js';

const QUICKNESS = new Set(['totalQuicknessSpeed', 'totalQuicknessEvade', 'totalQuicknessBowpeed']);

// A number field's text as a link may carry it: empty (the tool reads 0) or a
// finite number written plainly.
const NUMBER_TEXT = /^[+-]?(\d{1,20}(\.\d{0,12})?|\.\d{1,12})([eE][+-]?\d{1,3})?$/;
export function linkNumber(text) {
  if (text === '') return '';
  if (!NUMBER_TEXT.test(text) || !Number.isFinite(Number(text))) return undefined;
  return text;
}

// ---- The five calculators that keep their fields' texts -----------------------

function calculator(mod, def) {
  const ids = [...def.params.map(([, id]) => id)];
  const keys = [...mod.FIELDS, ...mod.SNAPSHOTS].map(([, k]) => k);
  const finish = () => {
    def.prepare?.();
    def.calculate();
    def.after?.();
    refreshRankLabels();
  };
  return {
    ...def,
    names: def.params.map(([name]) => name),
    keys,
    commit: finish,
    // Values of a link's parameters (texts), or undefined where one is not usable.
    read(params) {
      const out = {};
      for (const [name, id] of def.params) {
        if (!params.has(name)) continue;
        const text = params.get(name);
        if (id === 'dualwieldCheck') {
          if (text !== '0' && text !== '1') return undefined;
          out[name] = text;
        } else {
          const n = linkNumber(text);
          if (n === undefined) return undefined;
          out[name] = n;
        }
      }
      return out;
    },
    // The current inputs as link parameters.
    current() {
      const out = [];
      for (const [name, id] of def.params) {
        const el = byId(id);
        if (!el) continue;
        out.push([name, el.type === 'checkbox' ? (el.checked ? '1' : '0') : el.value]);
      }
      return out;
    },
    // Shows the values the way the tool itself would take them if typed.
    apply(values) {
      resetToDefaults(ids);
      for (const [name, id] of def.params) {
        const el = byId(id);
        if (!el || !(name in values)) continue;
        if (el.type === 'checkbox') el.checked = values[name] === '1';
        else el.value = values[name];
        if (QUICKNESS.has(id)) capQuickness(el);
      }
      finish();
    },
    reload() {
      resetToDefaults(ids);
      restoreEntries(mod.FIELDS);
      finish();
    },
    inputs: () => fieldInputs(def.params.map(([, id]) => id)),
    figures: () => lineFigures(def.figures),
  };
}

function labelText(el) {
  const label = el.closest('label') || document.querySelector(`label[for="${el.id}"]`);
  if (!label) return el.id;
  // A wrapping label names the field in its first span; a label beside the field
  // (the sliders') is all name.
  const span = label.contains(el) ? label.querySelector(':scope > span') : null;
  return (span || label).textContent.trim();
}

// Each field's label and its value as shown.
export function fieldInputs(ids) {
  const out = [];
  for (const id of ids) {
    const el = byId(id);
    if (!el) continue;
    let text;
    if (el.type === 'checkbox') text = el.checked ? 'on' : 'off';
    else if (el.disabled) text = 'off';
    else text = el.value === '' ? '(empty)' : el.value;
    out.push({ label: labelText(el), text });
  }
  return out;
}

// A result value as shown ("1.43", "71.50%", "298"): its number and decimals.
export function readFigure(text) {
  const m = /^(-?\d+)(?:\.(\d+))?/.exec(text);
  if (!m) return { value: null, decimals: 0 };
  return { value: Number(m[0]), decimals: m[2] ? m[2].length : 0 };
}

function lineFigures(defs) {
  const out = [];
  for (const [id, label, unit = ''] of defs) {
    const el = byId(id);
    if (!el) continue;
    const span = el.classList.contains('resultLeft') ? el : el.querySelector('.resultLeft');
    const shown = (span ? span.textContent : '').trim();
    const figure = { label, ...readFigure(shown), text: shown + (readFigure(shown).value === null ? '' : unit) };
    // Where the figure stands in its line, for a difference written beside it.
    Object.defineProperty(figure, 'span', { value: span, enumerable: false });
    out.push(figure);
  }
  return out;
}

const bowspeedAfter = () => {
  const range = byId('bowspecTrained');
  bowspeed.setBubble(range, byId('bowspeedVal'));
  bowspeed.showCritLevel(range);
};

// ---- Spell damage: one stored object -------------------------------------------

const SPELL_PARAMS = [['delve', 'delve'], ['acuity', 'acuity'], ['skill', 'skillBonus'], ['mom', 'mom'], ['resist', 'resist']];

const spellDamage = {
  route: 'spelldamage',
  card: 'spellDamageResult',
  keys: [SPELL_DAMAGE_KEY],
  names: SPELL_PARAMS.map(([name]) => name),
  commit: () => recalculateSpellDamage(),
  read(params) {
    const out = {};
    for (const [name, member] of SPELL_PARAMS) {
      if (!params.has(name)) continue;
      const text = linkNumber(params.get(name));
      if (text === undefined || text === '') return undefined;
      out[member] = Number(text);
    }
    return out;
  },
  current: () => SPELL_PARAMS.map(([name, member]) => [name, byId(SPELL_DAMAGE_FIELDS[member])?.value ?? '']),
  apply: (values) => applySpellDamage(values),
  reload: () => reloadSpellDamage(),
  inputs: () => fieldInputs(Object.values(SPELL_DAMAGE_FIELDS)),
  figures: () => lineFigures([['spellDamageFinalResult', 'Damage', ' damage']]),
};

// ---- The pet planner ------------------------------------------------------------

// A selection in a link: "bone.15x2,supp.18x1" (line, unlock level, count).
export function readPets(text) {
  const selection = { bone: {}, dark: {}, supp: {} };
  if (text === '') return selection;
  for (const part of text.split(',')) {
    const m = /^(bone|dark|supp)\.(\d{1,2})x(\d)$/.exec(part);
    if (!m || !SUBPETS[m[1]].some((p) => String(p.req) === m[2]) || m[2] in selection[m[1]]) return undefined;
    selection[m[1]][m[2]] = Number(m[3]);
  }
  return selection;
}

export function writePets(selection) {
  const parts = [];
  for (const line of LINE_KEYS) {
    for (const [req, count] of Object.entries(selection[line] || {})) if (count > 0) parts.push(`${line}.${req}x${count}`);
  }
  return parts.join(',');
}

const planner = {
  route: 'bdpet',
  card: null,
  keys: ['bd_lvl', ...LINES.map((l) => l.storageKey), 'bd_selected'],
  names: ['level', ...LINE_KEYS, 'pets'],
  commit() {
    const state = plannerState();
    if (state) applyPlanner(state);
  },
  read(params) {
    const out = { level: '50', lines: { bone: 1, dark: 1, supp: 1 }, selection: readPets('') };
    if (params.has('level')) {
      if (!LEVEL_OPTIONS.includes(params.get('level'))) return undefined;
      out.level = params.get('level');
    }
    for (const line of LINE_KEYS) {
      if (!params.has(line)) continue;
      const text = params.get(line);
      if (!/^\d{1,2}$/.test(text)) return undefined;
      out.lines[line] = Number(text);
    }
    if (params.has('pets')) {
      out.selection = readPets(params.get('pets'));
      if (out.selection === undefined) return undefined;
    }
    return out;
  },
  current() {
    const state = plannerState();
    if (!state) return [];
    return [
      ['level', state.level],
      ...LINE_KEYS.map((line) => [line, String(state.lines[line])]),
      ['pets', writePets(state.selection)],
    ];
  },
  apply: (values) => applyPlanner(values),
  reload: () => reloadPlanner(),
  inputs() {
    const state = plannerState();
    if (!state) return [];
    const pets = LINES.flatMap((l) => Object.entries(state.selection[l.key])
      .filter(([, n]) => n > 0)
      .sort(([a], [b]) => Number(a) - Number(b))
      .map(([req, n]) => `${l.label} ${req}${n > 1 ? ` \u00d7${n}` : ''}`));
    return [
      { label: 'Player level', text: state.level },
      ...LINES.map((l) => ({ label: l.label, text: String(state.lines[l.key]) })),
      { label: 'Subpets', text: pets.join(', ') || 'none' },
    ];
  },
  figures: () => plannerFigures().map((f) => ({ ...f, decimals: 0 })),
};

export const TOOLS = [
  calculator(castspeed, {
    route: 'castspeed',
    card: 'castspeedResult',
    calculate: castspeed.calculateCastspeed,
    params: [['spellSpeed', 'spellSpeed'], ['dex', 'totalDexterityCastspeed'], ['mota', 'motaValue']],
    figures: [['castspeedSpellResult', 'Cast time', ' sec'], ['castspeedDelveResult', 'Share of the listed time']],
  }),
  spellDamage,
  calculator(weaponspeed, {
    route: 'weaponspeed',
    card: 'weaponspeedResult',
    calculate: weaponspeed.calculateWeaponspeed,
    prepare: weaponspeed.dualwieldCheck,
    params: [
      ['dual', 'dualwieldCheck'], ['mh', 'mhSpeed'], ['oh', 'ohSpeed'], ['qui', 'totalQuicknessSpeed'],
      ['haste', 'hasteBuffValue'], ['cele', 'celerityBuffValue'], ['moa', 'moaValue'],
    ],
    figures: [['weaponspeedCalcResult', 'Swing time', ' sec']],
  }),
  calculator(evade, {
    route: 'evade',
    card: 'evadeResult',
    calculate: evade.calculateEvade,
    params: [['dex', 'totalDexterityEvade'], ['qui', 'totalQuicknessEvade'], ['level', 'evadeLevel'], ['dodger', 'dodgerValue']],
    figures: [['evadeCalcResult', 'Base evade chance']],
  }),
  calculator(offhand, {
    route: 'offhand',
    card: 'offhandResult',
    calculate: offhand.calculateOffhand,
    params: [['points', 'cddwSkillpoints'], ['reflexes', 'cddwDualistReflexes']],
    figures: [['offhandCalcResult', 'Offhand chance']],
  }),
  calculator(bowspeed, {
    route: 'bowspeed',
    card: 'bowspeedResult',
    calculate: bowspeed.calculateBowspeed,
    after: bowspeedAfter,
    params: [['speed', 'bowSpeed'], ['points', 'bowspecTrained'], ['qui', 'totalQuicknessBowpeed'], ['moar', 'moarValue']],
    figures: [
      ['normalShotResult', 'Normal shot', ' sec'], ['critShotResult', 'Critical shot', ' sec'],
      ['rapidFireResult', 'Rapid fire', ' sec'],
    ],
  }),
  planner,
];

export const toolFor = (route) => TOOLS.find((t) => t.route === route) || null;

// The five calculators above reload through here; spell damage and the planner
// register themselves when they start.
export function registerCalculatorReloads() {
  for (const tool of TOOLS) {
    if (tool === spellDamage || tool === planner) continue;
    if (tool.params.every(([, id]) => byId(id))) onEntriesReplaced(() => tool.reload());
  }
}
