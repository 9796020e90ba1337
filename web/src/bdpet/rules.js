// Bonedancer pet planner: levels, specialisation points, commanders and sub-pets.
// Pure functions and tables only; the page wiring is in planner.js.

// The player level choices: 1 … 40 in whole levels, then half levels up to 49.5, then 50.
export const LEVEL_OPTIONS = (() => {
  const out = [];
  for (let l = 1; l <= 40; l++) out.push(String(l));
  for (let l = 40; l < 50; l++) {
    if (l > 40) out.push(String(l));
    out.push(String(l + 0.5));
  }
  out.push('50');
  return out;
})();

export const MAX_CUMULATED_LEVELS = 75;
export const SUBPET_LEVEL = 15; // player level from which sub-pets can be raised

// Points granted at each level option, keyed by the option's text. A whole level L
// adds L to the previous option; a half level L + 0.5 adds ⌊L / 2⌋ to level L.
const SPEC_POINTS = (() => {
  const table = new Map();
  let points = 0;
  let prevWhole = 0;
  for (const text of LEVEL_OPTIONS) {
    const level = Number(text);
    if (Number.isInteger(level)) {
      if (level > 1) points += level;
      prevWhole = points;
    } else {
      points = prevWhole + Math.floor((level - 0.5) / 2);
    }
    table.set(text, points);
  }
  return table;
})();

// Points available at a level: looked up by the option text, then by its numeric
// value, then by that value rounded down; 0 when none of them is a level.
export function getSpecPoints(level) {
  const text = String(level);
  if (SPEC_POINTS.has(text)) return SPEC_POINTS.get(text);
  const value = Number(level);
  if (text.trim() === '' || !Number.isFinite(value)) return 0;
  const byValue = SPEC_POINTS.get(String(value));
  if (byValue !== undefined) return byValue;
  return SPEC_POINTS.get(String(Math.floor(value))) ?? 0;
}

// Points a line at specialisation level n has cost: the first level is free and
// raising it from n − 1 to n costs n.
export function specCost(n) {
  const level = toNumber(n);
  if (level === null || level <= 1) return 0;
  return (level * (level + 1)) / 2 - 1;
}

export function getCommander(level) {
  if (level >= 45) return { name: 'Bone Master', unlock: 45 };
  if (level >= 30) return { name: 'Bone Commander', unlock: 30 };
  if (level >= 15) return { name: 'Bone Chieftain', unlock: 15 };
  return { name: 'Bone Boss', unlock: 1 };
}

export function getMaxSubpets(level) {
  if (level >= 45) return 3;
  if (level >= 30) return 2;
  if (level >= 15) return 1;
  return 0;
}

// The three pet lines with their page elements and storage keys.
export const LINES = [
  { key: 'bone', label: 'Bone Army', selectId: 'bdSpecBone', gridId: 'bdPetsBone', storageKey: 'bd_bone' },
  { key: 'dark', label: 'Darkness', selectId: 'bdSpecDark', gridId: 'bdPetsDark', storageKey: 'bd_dark' },
  { key: 'supp', label: 'Suppression', selectId: 'bdSpecSupp', gridId: 'bdPetsSupp', storageKey: 'bd_supp' },
];
export const LINE_KEYS = LINES.map((l) => l.key);

const pets = (rows) => rows.map(([name, type], i) => ({ req: 15 + 3 * i, name, type }));

// Twelve sub-pets per line, unlocked every third specialisation level from 15 on.
export const SUBPETS = {
  bone: pets([
    ['Bone Dart', 'Archer'], ['Bonesmasher', 'Melee'], ['Bone Arrow', 'Archer'], ['Bonecrusher', 'Melee'],
    ['Bone Archer', 'Archer'], ['Bonecracker', 'Melee'], ['Bone Bolt', 'Archer'], ['Boneslammer', 'Melee'],
    ['Bone Hunter', 'Archer'], ['Boneburster', 'Melee'], ['Bone Deadeye', 'Archer'], ['Bonerazer', 'Melee'],
  ]),
  dark: pets([
    ['Bonemage', 'DD'], ['Bonebreaker', 'Disease'], ['Bonecaster', 'DD'], ['Bonejinxer', 'Disease'],
    ['Bone Shaman', 'DD'], ['Bonecurser', 'Disease'], ['Bone Warlock', 'DD'], ['Bonebeguiler', 'Disease'],
    ['Bone Diviner', 'DD'], ['Bonebewitcher', 'Disease'], ['Bone Warmage', 'DD'], ['Bonehexer', 'Disease'],
  ]),
  supp: pets([
    ['Bone Patroller', 'DS/Haste/Melee'], ['Bonepatcher', 'Heal'], ['Bone Sentry', 'DS/Haste/Melee'],
    ['Bonefixer', 'Heal'], ['Bone Bouncer', 'DS/Haste/Melee'], ['Bonebuilder', 'Heal'],
    ['Bone Defender', 'DS/Haste/Melee'], ['Bonehealer', 'Heal'], ['Bone Watchman', 'DS/Haste/Melee'],
    ['Boneknitter', 'Heal'], ['Bone Guard', 'DS/Haste/Melee'], ['Bonemender', 'Heal'],
  ]),
};

export function findPet(line, req) {
  const list = SUBPETS[line];
  if (!list) return undefined;
  return list.find((p) => String(p.req) === String(req));
}

// Highest level a sub-pet reaches, by its unlock level (the same in every line).
export const SUBPET_CAPS = {
  15: 15, 18: 18, 21: 20, 24: 22, 27: 24, 30: 27, 33: 29, 36: 31, 39: 33, 42: 36, 45: 37, 48: 37,
};

// A sub-pet's level: three quarters of the player level, rounded down, up to its cap.
export function computeEffectiveSubpetLevel(level, unlock) {
  if (!(level >= SUBPET_LEVEL) || Number(unlock) === 0) return 0;
  const cap = Object.hasOwn(SUBPET_CAPS, String(unlock)) ? SUBPET_CAPS[String(unlock)] : 0;
  return Math.min(Math.floor(0.75 * level), cap);
}

export function isPetEnabled(level, unlock, lineLevel) {
  return level >= SUBPET_LEVEL && Number(unlock) <= lineLevel;
}

// A value as a number, or null when it is none: numbers and numeric texts count.
export function toNumber(v) {
  if (typeof v === 'number') return Number.isNaN(v) ? null : v;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isNaN(n) ? null : n;
  }
  return null;
}

// A line's value held to the choices 1 … max: not a number reads as 1, and a
// fraction (only from edited storage) is taken down to its whole level.
export function clampSpec(value, max) {
  const n = toNumber(value);
  if (n === null) return 1;
  return Math.min(Math.max(Math.floor(n), 1), Math.max(Math.floor(max), 1));
}

// The choices of one line and the value it settles on, given what the other two
// lines cost and the points available. A choice the points cannot pay for is
// locked; a wanted value that is locked falls to the highest open one below it, and
// stays when there is none.
export function specChoices(max, wanted, otherCost, points) {
  const top = Math.max(Math.floor(max), 1);
  const options = [];
  for (let v = 1; v <= top; v++) options.push({ value: v, disabled: specCost(v) + otherCost > points });
  let value = clampSpec(wanted, top);
  if (options[value - 1].disabled) {
    for (let v = value - 1; v >= 1; v--) {
      if (!options[v - 1].disabled) {
        value = v;
        break;
      }
    }
  }
  return { options, value };
}

// Settles the three lines together: three rounds, each choosing Bone Army, then
// Darkness, then Suppression against the other two lines' latest values, so that a
// lock found late in one round can still move the lines before it. Returns each
// line's choices and value, in the order of `wanted`.
export function settleLines(max, wanted, points) {
  const values = [...wanted];
  let choices = [];
  for (let round = 0; round < 3; round++) {
    choices = values.map(() => null);
    for (let i = 0; i < values.length; i++) {
      const otherCost = values.reduce((sum, v, j) => (j === i ? sum : sum + specCost(v)), 0);
      choices[i] = specChoices(max, values[i], otherCost, points);
      values[i] = choices[i].value;
    }
  }
  return choices;
}

export const emptySelection = () => ({ bone: {}, dark: {}, supp: {} });

export function selectionTotal(selection) {
  let total = 0;
  for (const line of LINE_KEYS) for (const count of Object.values(selection[line])) total += count;
  return total;
}

// The stored selection, read leniently: anything that is not an object is an empty
// selection, a line that is not an object is empty, counts are taken down to whole
// numbers, and entries of 0, of no known pet or with a count that is not a finite
// number are left out.
export function parseSelection(stored) {
  const selection = emptySelection();
  if (!isPlainObject(stored)) return selection;
  for (const line of LINE_KEYS) {
    const entries = stored[line];
    if (!isPlainObject(entries)) continue;
    for (const pet of SUBPETS[line]) {
      const key = String(pet.req);
      if (!Object.hasOwn(entries, key)) continue;
      const n = toNumber(entries[key]);
      const count = n === null || !Number.isFinite(n) ? 0 : Math.max(Math.floor(n), 0);
      if (count > 0) selection[line][key] = count;
    }
  }
  return selection;
}

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// Drops every entry whose pet the level and line values do not allow.
export function normalizeSelection(selection, level, lineLevels) {
  const out = emptySelection();
  for (const line of LINE_KEYS) {
    for (const [key, count] of Object.entries(selection[line])) {
      if (count > 0 && findPet(line, key) && isPetEnabled(level, key, lineLevels[line])) out[line][key] = count;
    }
  }
  return out;
}

// Takes pets away until no more are chosen than `max`: from Suppression first, then
// Darkness, then Bone Army, always from the highest unlock level of that line.
export function enforceMaxSubpets(selection, max) {
  const out = { bone: { ...selection.bone }, dark: { ...selection.dark }, supp: { ...selection.supp } };
  let excess = selectionTotal(out) - Math.max(max, 0);
  for (const line of ['supp', 'dark', 'bone']) {
    const keys = Object.keys(out[line]).sort((a, b) => Number(b) - Number(a));
    for (const key of keys) {
      if (excess <= 0) return out;
      const take = Math.min(excess, out[line][key]);
      out[line][key] -= take;
      excess -= take;
      if (out[line][key] <= 0) delete out[line][key];
    }
  }
  return out;
}

// Count × effective level over every chosen pet.
export function cumulatedLevels(selection, level) {
  let sum = 0;
  for (const line of LINE_KEYS) {
    for (const [key, count] of Object.entries(selection[line])) sum += count * computeEffectiveSubpetLevel(level, key);
  }
  return sum;
}
