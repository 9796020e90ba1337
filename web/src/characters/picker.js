// The character picker in the navigation column: choose, create, rename, duplicate
// and delete characters. A choice here reaches every tool of this window at once,
// and every other open window of the application through the storage event.
import {
  DOCUMENT_KEY, UNREADABLE_KEY, CharacterError, readDocument, writeDocument, switchTo, create,
  duplicate, rename, remove, uniqueName,
} from './store.js';
import { reloadAllTools } from '../reload.js';

const byId = (id) => document.getElementById(id);

let doc = null;
let els = null;
let lastSwitchMs = null;
// Called before the tools reload for another character (a shown link ends).
const beforeSwitch = [];

export function onCharacterSwitch(fn) {
  beforeSwitch.push(fn);
}

// How long the last switch in this window took to bring every tool up to date.
export function lastCharacterSwitchMs() {
  return lastSwitchMs;
}

function reloadTools() {
  const t0 = performance.now();
  for (const fn of beforeSwitch) {
    try {
      fn();
    } catch (err) {
      console.error(err);
    }
  }
  reloadAllTools();
  lastSwitchMs = performance.now() - t0;
}

function say(text, warning = false) {
  if (!els) return;
  els.message.textContent = text;
  els.message.classList.toggle('is-warning', warning);
}

function render() {
  const { select } = els;
  // The options are made again only when the list changed: a switch alone leaves
  // them, and the navigation column needs no new layout.
  const same = select.options.length === doc.list.length
    && doc.list.every((c, i) => select.options[i].value === c.id && select.options[i].textContent === c.name);
  if (!same) {
    select.replaceChildren(...doc.list.map((c) => {
      const option = document.createElement('option');
      option.value = c.id;
      option.textContent = c.name;
      return option;
    }));
  }
  if (select.value !== doc.active) select.value = doc.active;
  const single = doc.list.length <= 1;
  if (els.deleteBtn.disabled !== single) els.deleteBtn.disabled = single;
}

function activeName() {
  return doc.list.find((c) => c.id === doc.active)?.name ?? '';
}

// Opens the small form under the picker: `kind` is new, rename, duplicate or delete.
function openForm(kind) {
  const { form, formText, name, ok } = els;
  form.dataset.kind = kind;
  form.hidden = false;
  ok.classList.toggle('is-danger', kind === 'delete');
  ok.classList.toggle('is-primary', kind !== 'delete');
  name.hidden = kind === 'delete';
  const current = activeName();
  if (kind === 'new') {
    formText.textContent = 'Name of the new character:';
    name.value = uniqueName(doc, `Character ${doc.list.length + 1}`);
    ok.textContent = 'Create';
  } else if (kind === 'rename') {
    formText.textContent = `New name for “${current}”:`;
    name.value = current;
    ok.textContent = 'Rename';
  } else if (kind === 'duplicate') {
    formText.textContent = `Name of the copy of “${current}”:`;
    name.value = uniqueName(doc, `${current} copy`);
    ok.textContent = 'Duplicate';
  } else {
    formText.textContent = `Delete “${current}” and all its entries? This cannot be undone.`;
    ok.textContent = 'Delete';
  }
  say('');
  if (kind === 'delete') ok.focus();
  else {
    name.focus();
    name.select();
  }
}

function closeForm() {
  els.form.hidden = true;
  delete els.form.dataset.kind;
}

// Runs a change of the document; a refused one says why and changes nothing.
function act(change) {
  const before = doc.active;
  try {
    // Another window may have changed the characters since this one last heard.
    const stored = readDocument(localStorage);
    if (!stored.unreadable) doc = stored.doc;
    change();
  } catch (err) {
    if (!(err instanceof CharacterError)) console.error(err);
    // Whatever went wrong, show what is stored now.
    doc = readDocument(localStorage).doc;
    render();
    say(err instanceof CharacterError ? err.message : 'That did not work; nothing was changed.', true);
    return false;
  }
  render();
  if (doc.active !== before) reloadTools();
  return true;
}

function submitForm() {
  const kind = els.form.dataset.kind;
  const text = els.name.value;
  const ok = act(() => {
    if (kind === 'new') create(localStorage, doc, text);
    else if (kind === 'rename') rename(localStorage, doc, doc.active, text);
    else if (kind === 'duplicate') duplicate(localStorage, doc, doc.active, text);
    else if (kind === 'delete') remove(localStorage, doc, doc.active);
  });
  if (ok) {
    closeForm();
    els.select.focus();
  }
}

// Another window changed the characters: take its document, and reload the tools
// when it chose another character.
function onStorage(ev) {
  if (ev.key !== DOCUMENT_KEY && ev.key !== null) return;
  const before = doc.active;
  doc = readDocument(localStorage).doc;
  if (els) {
    render();
    if (els.form.dataset.kind && !doc.list.some((c) => c.id === before)) closeForm();
  }
  if (doc.active !== before) reloadTools();
}

export function initCharacters() {
  let storage;
  try {
    storage = window.localStorage;
  } catch (_) {
    return;
  }
  const read = readDocument(storage);
  doc = read.doc;
  try {
    if (read.unreadable !== undefined) storage.setItem(UNREADABLE_KEY, read.unreadable);
    if (read.rewrite) writeDocument(storage, doc);
  } catch (_) {
    // Storage full or closed: the picker works on this window's copy.
  }
  window.addEventListener('storage', onStorage);

  const select = byId('characterPicker');
  const box = select?.closest('.character-box');
  els = box && {
    select,
    message: byId('characterMessage'),
    form: byId('characterForm'),
    formText: byId('characterFormText'),
    name: byId('characterName'),
    ok: byId('characterFormOk'),
    cancel: byId('characterFormCancel'),
    deleteBtn: box.querySelector('[data-char-action="delete"]'),
  };
  if (!els || Object.values(els).some((el) => !el)) {
    els = null;
    return;
  }
  render();
  if (read.notes.length > 0) say(read.notes.join(' '), true);

  select.addEventListener('change', () => {
    closeForm();
    say('');
    act(() => switchTo(localStorage, doc, select.value));
  });
  box.querySelector('.character-actions').addEventListener('click', (ev) => {
    const button = ev.target.closest('[data-char-action]');
    if (button && !button.disabled) openForm(button.dataset.charAction);
  });
  els.form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    submitForm();
  });
  els.cancel.addEventListener('click', () => {
    closeForm();
    select.focus();
  });
  els.form.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') {
      ev.preventDefault();
      closeForm();
      select.focus();
    }
  });
}
