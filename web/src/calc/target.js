// A monster as the spell's target: a name search over the monster records and a
// damage type, which together give the enemy resist.
import { readMonsters, sortMonsters, searchTerm, matchesSearch, RESIST_KEYS } from '../monsterlist/model.js';

// Damage types in the records' resistance order.
export const TARGET_TYPES = [
  ['crush', 'Crush'], ['slash', 'Slash'], ['thrust', 'Thrust'], ['heat', 'Heat'], ['cold', 'Cold'],
  ['matter', 'Matter'], ['body', 'Body'], ['spirit', 'Spirit'], ['energy', 'Energy'],
].map(([value, label], i) => ({ value, label, key: RESIST_KEYS[i] }));

export const MAX_SUGGESTIONS = 8;

// The records in the list's order, each with its lower-case name to search.
export function targetRecords(data, compare = (a, b) => a.localeCompare(b)) {
  return sortMonsters(readMonsters(data), compare).map((m) => ({ ...m, name: m.n.toLowerCase() }));
}

// The first `limit` records whose name holds the typed text (the monster list's
// search rule, applied to the name alone), and how many matched in all.
export function findTargets(records, text, limit = MAX_SUGGESTIONS) {
  const q = searchTerm(text);
  const found = [];
  let count = 0;
  if (q === '') return { found, count };
  for (const m of records) {
    if (!matchesSearch(m.name, q)) continue;
    count += 1;
    if (found.length < limit) found.push(m);
  }
  return { found, count };
}

export function typeOf(value) {
  return TARGET_TYPES.find((t) => t.value === value) || TARGET_TYPES[0];
}

export function targetResist(monster, typeValue) {
  return monster.resists[TARGET_TYPES.indexOf(typeOf(typeValue))];
}

const minus = (n) => (n < 0 ? `\u2212${-n}` : String(n));

export function describeMonster(m) {
  return [m.n, m.r, m.l && `level ${m.l}`].filter(Boolean).join(' \u00b7 ');
}

// The line under the result naming the target; says so when the slider could not
// go as far as the monster's resistance.
export function targetNote(monster, typeValue, used) {
  const type = typeOf(typeValue);
  const raw = targetResist(monster, typeValue);
  const place = [monster.r, monster.l && `level ${monster.l}`].filter(Boolean).join(', ');
  let text = `Target: ${monster.n}${place ? ` (${place})` : ''}, ${type.label.toLowerCase()} resist ${minus(raw)}%`;
  if (used !== raw) text += `, used as ${minus(used)}% (the slider's limit)`;
  return text;
}

// Wires the target field, its suggestions and the damage type to the resist slider.
// `changed` runs after the slider was set from a monster. Returns { clear }.
export function initSpellTarget(resist, changed) {
  const field = document.getElementById('sdTarget');
  const typeSelect = document.getElementById('sdTargetType');
  const list = document.getElementById('sdTargetOptions');
  const note = document.getElementById('sdTargetNote');
  if (!field || !typeSelect || !list || !note) return { clear() {} };

  let records = null;
  let chosen = null;
  let shown = [];
  const all = () => {
    if (records === null) records = targetRecords(window.MONSTER_DATA);
    return records;
  };

  const panel = field.closest('.tool-panel');
  const closeList = () => {
    panel?.classList.remove('has-open-list');
    list.hidden = true;
    list.replaceChildren();
    field.setAttribute('aria-expanded', 'false');
    shown = [];
  };

  const clear = () => {
    chosen = null;
    note.hidden = true;
    note.textContent = '';
  };

  const apply = () => {
    if (!chosen) return;
    const raw = targetResist(chosen, typeSelect.value);
    resist.value = String(raw);
    // The slider pulls the value into its range; the note says what it used.
    const used = Number(resist.value);
    note.textContent = targetNote(chosen, typeSelect.value, used);
    note.hidden = false;
    changed();
  };

  const pick = (m) => {
    chosen = m;
    field.value = m.n;
    closeList();
    apply();
  };

  const suggest = () => {
    const { found, count } = findTargets(all(), field.value);
    shown = found;
    if (found.length === 0) {
      if (searchTerm(field.value) === '') {
        closeList();
        return;
      }
      const none = document.createElement('p');
      none.className = 'sd-target-none';
      none.textContent = 'No monster of that name.';
      list.replaceChildren(none);
    } else {
      const type = typeOf(typeSelect.value);
      list.replaceChildren(...found.map((m, i) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'sd-target-option';
        button.setAttribute('role', 'option');
        button.dataset.index = String(i);
        const name = document.createElement('span');
        name.className = 'sd-target-name';
        name.textContent = describeMonster(m);
        const value = document.createElement('span');
        value.className = 'sd-target-value';
        value.textContent = `${type.label} ${minus(targetResist(m, type.value))}%`;
        button.append(name, value);
        return button;
      }));
      if (count > found.length) {
        const more = document.createElement('p');
        more.className = 'sd-target-none';
        more.textContent = `${count - found.length} more; type more of the name.`;
        list.append(more);
      }
    }
    list.hidden = false;
    panel?.classList.add('has-open-list');
    field.setAttribute('aria-expanded', 'true');
  };

  field.addEventListener('input', suggest);
  field.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      if (shown.length > 0) pick(shown[0]);
    } else if (ev.key === 'ArrowDown') {
      const first = list.querySelector('.sd-target-option');
      if (first) {
        ev.preventDefault();
        first.focus();
      }
    } else if (ev.key === 'Escape') {
      closeList();
    }
  });
  list.addEventListener('click', (ev) => {
    const button = ev.target.closest('.sd-target-option');
    if (button && list.contains(button)) pick(shown[Number(button.dataset.index)]);
  });
  list.addEventListener('keydown', (ev) => {
    const button = ev.target.closest('.sd-target-option');
    if (!button) return;
    const step = { ArrowDown: 'nextElementSibling', ArrowUp: 'previousElementSibling' }[ev.key];
    if (step) {
      ev.preventDefault();
      const next = button[step];
      if (next && next.classList.contains('sd-target-option')) next.focus();
      else if (ev.key === 'ArrowUp') field.focus();
    } else if (ev.key === 'Escape') {
      closeList();
      field.focus();
    }
  });
  // Leaving the field and its list closes the list.
  const wrap = field.closest('.sd-target') || list.parentElement;
  wrap.addEventListener('focusout', (ev) => {
    if (!ev.relatedTarget || !wrap.contains(ev.relatedTarget)) closeList();
  });
  typeSelect.addEventListener('change', () => {
    apply();
    if (!list.hidden) suggest();
  });
  return { clear };
}
