// Widget windows as overlays over a game: each widget's opacity (30-100 %) and
// click-through (the mouse goes through it to the window below), set from the gear in
// the widget or from the main window's Widgets list, and remembered per widget.
// The host does the work (window.set_opacity, window.set_click_through) and tells the
// widget's page of each change ("window://overlay"); the pages only ask and remember.

// One entry for every widget: { v: 1, widgets: { "widget-logmeter": { opacity,
// clickThrough } } }.
export const OVERLAY_KEY = 'widget_overlay';
const VERSION = 1;
export const MIN_OPACITY = 0.3;
export const DEFAULT_OVERLAY = Object.freeze({ opacity: 1, clickThrough: false });
export const NOT_COMPOSITED_NOTE = 'Opacity needs a compositing window manager.';
export const CLICK_THROUGH_HINT = "Clicks go to the window below; turn it off in the main window's Widgets list.";

// A stored entry as the settings it gives: an unknown or broken one gives the
// defaults, a value out of range the default for that value.
export function overlayFrom(entry) {
  const opacity = Number(entry?.opacity);
  return {
    opacity: Number.isFinite(opacity) && opacity >= MIN_OPACITY && opacity <= 1 ? Math.round(opacity * 100) / 100 : 1,
    clickThrough: entry?.clickThrough === true,
  };
}

function readAll(storage) {
  try {
    const data = JSON.parse(storage.getItem(OVERLAY_KEY));
    if (data?.v === VERSION && data.widgets && typeof data.widgets === 'object') return data.widgets;
  } catch (_) {
    // Unreadable settings: every widget starts as it would the first time.
  }
  return {};
}

export function readOverlay(label, storage = globalThis.localStorage) {
  const widgets = readAll(storage);
  return overlayFrom(Object.hasOwn(widgets, label) ? widgets[label] : null);
}

export function saveOverlay(label, settings, storage = globalThis.localStorage) {
  const widgets = readAll(storage);
  widgets[label] = overlayFrom(settings);
  try {
    storage.setItem(OVERLAY_KEY, JSON.stringify({ v: VERSION, widgets }));
  } catch (_) {
    // Storage full: the setting holds until the widget closes.
  }
}

// The route a widget's label was made from ("widget-evade-chance" is the evade
// calculator's).
export function routeOfLabel(label) {
  if (label === 'widget-evade-chance') return 'evade';
  return label.startsWith('widget-') ? label.slice('widget-'.length) : null;
}

export const percentText = (opacity) => `${Math.round(opacity * 100)}%`;

// Asks the host for both settings of a widget window; true when it took them.
export async function applyOverlay(bridge, label, settings) {
  try {
    await bridge.invoke('window.set_opacity', label, { opacity: settings.opacity });
    await bridge.invoke('window.set_click_through', label, { clickThrough: settings.clickThrough });
    return true;
  } catch (err) {
    console.error('Could not change the widget window:', err);
    return false;
  }
}

export async function isComposited(bridge) {
  try {
    return (await bridge.invoke('app.is_composited')) !== false;
  } catch (_) {
    return true; // an older host: say nothing rather than something wrong
  }
}

// The two controls, for one widget: { root, update(settings), setComposited(on) }.
// `change(settings)` is called with the new settings when the user changes one.
// `note`: the controls say themselves when opacity cannot show (a list says it once).
export function overlayControls({ name, change, clickThroughHint = '', note: ownNote = true }) {
  const root = document.createElement('div');
  root.className = 'vemmo-overlay-controls';
  const id = `ov-${Math.random().toString(36).slice(2, 8)}`;
  root.innerHTML =
    (name ? '<p class="vemmo-overlay-name"></p>' : '') +
    `<label class="vemmo-overlay-opacity" for="${id}-o"><span>Opacity</span>` +
    `<input id="${id}-o" type="range" min="30" max="100" step="5"><output></output></label>` +
    '<p class="vemmo-overlay-note" hidden></p>' +
    `<label class="vemmo-overlay-click" for="${id}-c"><input id="${id}-c" type="checkbox"><span>Click-through</span></label>` +
    (clickThroughHint ? '<p class="vemmo-overlay-hint"></p>' : '');
  if (name) root.querySelector('.vemmo-overlay-name').textContent = name;
  if (clickThroughHint) root.querySelector('.vemmo-overlay-hint').textContent = clickThroughHint;
  const range = root.querySelector('input[type="range"]');
  const output = root.querySelector('output');
  const check = root.querySelector('input[type="checkbox"]');
  const note = root.querySelector('.vemmo-overlay-note');
  note.textContent = NOT_COMPOSITED_NOTE;
  let settings = { ...DEFAULT_OVERLAY };
  const show = () => {
    range.value = String(Math.round(settings.opacity * 100));
    output.textContent = percentText(settings.opacity);
    check.checked = settings.clickThrough;
    root.classList.toggle('is-click-through', settings.clickThrough);
  };
  range.addEventListener('input', () => {
    settings = { ...settings, opacity: Number(range.value) / 100 };
    output.textContent = percentText(settings.opacity);
    change(settings);
  });
  check.addEventListener('change', () => {
    settings = { ...settings, clickThrough: check.checked };
    root.classList.toggle('is-click-through', settings.clickThrough);
    change(settings);
  });
  show();
  return {
    root,
    update(next) {
      settings = overlayFrom(next);
      show();
    },
    setComposited(on) {
      note.hidden = on || !ownNote;
      range.disabled = !on;
    },
  };
}
