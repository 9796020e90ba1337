// Desktop window integration: only active when the host's script bridge is present.
// Frameless main-window controls and drag, calculator widget windows, the Atlas window,
// and choice lists that open in the page's colours.
import { initChoiceLists } from './choice-list.js';
import {
  CLICK_THROUGH_HINT, NOT_COMPOSITED_NOTE, applyOverlay, isComposited, overlayControls, overlayFrom, readOverlay, routeOfLabel, saveOverlay,
} from './overlay.js';

export const WIDGET_SIZES = {
  castspeed: [480, 690],
  spelldamage: [500, 820],
  weaponspeed: [500, 760],
  evade: [500, 720],
  offhand: [470, 570],
  bowspeed: [500, 760],
  logmeter: [260, 180],
};
const DEFAULT_WIDGET_SIZE = [500, 720];
// The meter is glanced at over the game: small, and above every other window.
const SMALL_WIDGETS = { logmeter: { minWidth: 220, minHeight: 150, alwaysOnTop: true } };

export function widgetLabel(route) {
  return route === 'evade' ? 'widget-evade-chance' : 'widget-' + route;
}

export function widgetUrl(route) {
  return 'index.html?widget=' + encodeURIComponent(route) + '&vemmoWidget=1#' + route;
}

export function widgetOptions(route, title) {
  const [width, height] = WIDGET_SIZES[route] || DEFAULT_WIDGET_SIZE;
  return {
    url: widgetUrl(route),
    title,
    width,
    height,
    minWidth: 360,
    minHeight: 260,
    resizable: true,
    decorations: false,
    shadow: false,
    transparent: true,
    center: true,
    focus: true,
    ...SMALL_WIDGETS[route],
  };
}

export const ATLAS_LABEL = 'atlas';
export const ATLAS_OPTIONS = Object.freeze({
  url: 'atlas/index.html?vemmo=1',
  title: 'Veyra Atlas',
  width: 1450,
  height: 900,
  minWidth: 900,
  minHeight: 650,
  resizable: true,
  decorations: false,
  shadow: true,
  center: true,
  focus: true,
});

const NO_DRAG = 'input,select,textarea,button,a,label,[role="button"],.slider,.help-icon';
const WIDGET_NO_DRAG = NO_DRAG + ',.vemmo-overlay-panel';
const MAIN_NO_DRAG = NO_DRAG + ',.vemmo-main-controls,.vemmo-widgets-panel';
const TOP_STRIP_PX = 42;

export function getBridge() {
  const bridge = typeof window !== 'undefined' ? window.__VEMMO__ : undefined;
  const w = bridge && bridge.windows;
  if (w && typeof w.open === 'function' && typeof w.self === 'function') return bridge;
  return null;
}

// The title a widget window gets: the section's tool title, else the product name.
export function widgetTitle(route) {
  const section = route ? document.getElementById(route) : null;
  const titleEl = section && section.querySelector('.tool-title');
  const text = titleEl ? titleEl.textContent.trim() : '';
  return (text || 'Orrim Tools') + ' Widget';
}

function quietly(fn) {
  try {
    const result = fn();
    if (result && typeof result.catch === 'function') result.catch(() => {});
  } catch (_) {
    // A refused window operation changes nothing on the page.
  }
}

// Brings an existing window with this label to the front; false when there is none
// or the look-up fails, so the caller goes on to create it.
async function showExisting(windows, label) {
  if (typeof windows.find !== 'function') return false;
  try {
    const existing = await windows.find(label);
    if (!existing) return false;
    await existing.show();
    await existing.focus();
    return true;
  } catch (_) {
    return false;
  }
}

async function openWindow(bridge, label, options, failureMessage) {
  const { windows } = bridge;
  if (await showExisting(windows, label)) return;
  try {
    const handle = windows.open(label, options);
    if (handle && typeof handle.once === 'function') {
      handle.once('vemmo://error', (err) => console.error(failureMessage, err));
    }
  } catch (err) {
    console.error(failureMessage, err);
  }
}

export function openWidget(bridge, route) {
  return openWindow(bridge, widgetLabel(route), widgetOptions(route, widgetTitle(route)), 'Could not create widget window');
}

export function openAtlas(bridge) {
  return openWindow(bridge, ATLAS_LABEL, { ...ATLAS_OPTIONS }, 'Could not create Atlas window');
}

function applyStyles(el, styles) {
  for (const [prop, value] of Object.entries(styles)) el.style.setProperty(prop, value);
}

const CONTROL_BUTTON_STYLES = {
  width: '36px',
  height: '30px',
  border: 'none',
  'border-radius': '7px',
  background: 'rgba(7,11,20,.88)',
  color: '#e5e7eb',
  font: '600 18px/1 system-ui,sans-serif',
  display: 'grid',
  'place-items': 'center',
  cursor: 'pointer',
  padding: '0',
  margin: '0',
  'pointer-events': 'auto',
};

function controlButton(action, label, text, extraClass) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'vemmo-main-control' + (extraClass ? ' ' + extraClass : '');
  button.dataset.action = action;
  button.title = label;
  button.setAttribute('aria-label', label);
  button.textContent = text;
  applyStyles(button, CONTROL_BUTTON_STYLES);
  return button;
}

// A panel that a button opens and closes; a press elsewhere or Escape closes it.
// `onOpen` runs each time it opens.
function popover(button, panel, onOpen) {
  const set = (open) => {
    panel.hidden = !open;
    button.setAttribute('aria-expanded', String(open));
    if (open) onOpen?.();
  };
  set(false);
  button.addEventListener('click', () => set(panel.hidden));
  document.addEventListener('pointerdown', (event) => {
    if (!panel.hidden && !panel.contains(event.target) && !button.contains(event.target)) set(false);
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !panel.hidden) set(false);
  });
  return set;
}

function iconButton(className, icon, text, title) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = className;
  button.title = title;
  button.setAttribute('aria-label', title);
  const i = document.createElement('i');
  i.className = icon;
  i.setAttribute('aria-hidden', 'true');
  button.appendChild(i);
  if (text) {
    const span = document.createElement('span');
    span.textContent = text;
    button.appendChild(span);
  }
  return button;
}

// A button and the dialog panel it opens, named as the button is.
function buttonWithPanel(button, panelClass) {
  button.setAttribute('aria-haspopup', 'dialog');
  const panel = document.createElement('div');
  panel.className = panelClass;
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', button.title);
  return { button, panel };
}

// The main window's Widgets list: every open widget with its opacity and
// click-through. A click-through widget takes no clicks, so this is where it is
// turned off again.
const WIDGETS_POLL_MS = 1500;

function widgetsList(bridge) {
  const { button, panel } = buttonWithPanel(iconButton('vemmo-widgets-btn', 'fa-solid fa-layer-group', 'Widgets', 'Widgets'), 'vemmo-widgets-panel');
  panel.innerHTML =
    '<h2 class="vemmo-widgets-title">Widgets</h2>' +
    '<p class="vemmo-overlay-note vemmo-widgets-note" hidden></p>' +
    '<p class="vemmo-widgets-empty">No widget is open. The Widget buttons of the calculators and the log reader open one.</p>' +
    '<div class="vemmo-widgets-rows"></div>';
  const empty = panel.querySelector('.vemmo-widgets-empty');
  const note = panel.querySelector('.vemmo-widgets-note');
  note.textContent = NOT_COMPOSITED_NOTE;
  const rowsEl = panel.querySelector('.vemmo-widgets-rows');
  const rows = new Map(); // label -> controls
  let composited = true;
  let timer = null;

  const listWidgets = async () => {
    try {
      const labels = await bridge.invoke('window.list');
      return Array.isArray(labels) ? labels.filter((l) => typeof l === 'string' && l.startsWith('widget-')) : [];
    } catch (_) {
      return [];
    }
  };
  const refresh = async (fresh) => {
    const labels = await listWidgets();
    for (const [label, controls] of rows) {
      if (fresh || !labels.includes(label)) {
        controls.root.remove();
        rows.delete(label);
      }
    }
    for (const label of labels) {
      if (rows.has(label)) continue;
      const route = routeOfLabel(label);
      const controls = overlayControls({
        name: widgetTitle(route).replace(/ Widget$/, ''),
        note: false,
        change: (next) => {
          saveOverlay(label, next);
          applyOverlay(bridge, label, next);
        },
      });
      controls.root.dataset.label = label;
      controls.update(readOverlay(label));
      controls.setComposited(composited);
      rows.set(label, controls);
      rowsEl.appendChild(controls.root);
    }
    empty.hidden = rows.size > 0;
  };
  const poll = () => {
    clearTimeout(timer);
    if (panel.hidden) return;
    timer = setTimeout(() => refresh(false).then(poll), WIDGETS_POLL_MS);
  };
  popover(button, panel, async () => {
    composited = await isComposited(bridge);
    note.hidden = composited || rows.size === 0;
    await refresh(true);
    note.hidden = composited || rows.size === 0;
    poll();
  });
  document.body.append(button, panel);
}

function mainFrame(self, bridge) {
  document.body.classList.add('vemmo-main-frameless');
  const strip = document.createElement('div');
  strip.className = 'vemmo-main-controls';
  applyStyles(strip, {
    position: 'fixed',
    top: '8px',
    right: '10px',
    'z-index': '2147483647',
    display: 'flex',
    gap: '4px',
    'pointer-events': 'auto',
  });
  if (typeof bridge.invoke === 'function') widgetsList(bridge);
  strip.append(
    controlButton('minimize', 'Minimize', '\u2212'),
    controlButton('close', 'Close', '\u00d7', 'vemmo-main-close'),
  );
  strip.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    if (!target || !self) return;
    if (target.dataset.action === 'minimize') quietly(() => self.minimize());
    else if (target.dataset.action === 'close') quietly(() => self.close());
  });
  document.body.appendChild(strip);

  document.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || !self) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || target.closest(MAIN_NO_DRAG)) return;
    const emptySurface =
      target === document.body || target.id === 'view' || target.matches('.relative, main, aside');
    if (event.clientY <= TOP_STRIP_PX || emptySurface) quietly(() => self.beginDrag());
  });
}

// The gear of a widget window: its own opacity and click-through, applied at start
// as remembered, and the thin outline it shows while clicks go through it.
function widgetOverlay(bridge, self) {
  const label = self.label;
  const body = document.body;
  body.classList.add('widget-overlay');
  const { button: gear, panel } = buttonWithPanel(iconButton('vemmo-widget-gear', 'fa-solid fa-gear', '', 'Overlay settings'), 'vemmo-overlay-panel');
  const controls = overlayControls({
    change: (next) => {
      saveOverlay(label, next);
      applyOverlay(bridge, label, next);
    },
    clickThroughHint: CLICK_THROUGH_HINT,
  });
  panel.appendChild(controls.root);
  const outline = document.createElement('div');
  outline.className = 'vemmo-widget-outline';
  outline.setAttribute('aria-hidden', 'true');
  body.append(gear, panel, outline);

  const show = (settings) => {
    controls.update(settings);
    body.classList.toggle('widget-click-through', settings.clickThrough);
  };
  const settings = readOverlay(label);
  show(settings);
  if (typeof self.listen === 'function') {
    quietly(() => self.listen('window://overlay', (event) => show(overlayFrom(event.payload))));
  }
  popover(gear, panel, () => isComposited(bridge).then((on) => controls.setComposited(on)));
  isComposited(bridge).then((on) => controls.setComposited(on));
  applyOverlay(bridge, label, settings);
}

function widgetFrame(self, bridge) {
  const close = document.createElement('button');
  close.type = 'button';
  close.className = 'vemmo-widget-close';
  close.title = 'Close widget';
  close.setAttribute('aria-label', 'Close widget');
  close.textContent = '\u00d7';
  close.addEventListener('click', () => {
    if (self) quietly(() => self.close());
  });
  document.body.appendChild(close);

  document.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || !self) return;
    const target = event.target instanceof Element ? event.target : null;
    if (!target || target.closest(WIDGET_NO_DRAG)) return;
    quietly(() => self.beginDrag());
  });
  if (self && typeof self.label === 'string' && typeof bridge.invoke === 'function') widgetOverlay(bridge, self);
}

export function initVemmoDesktop() {
  const widget = new URLSearchParams(window.location.search).get('widget');
  const bridge = getBridge();
  if (!bridge) return;
  const body = document.body;
  body.classList.add('is-vemmo-app', 'is-installed-app');
  initChoiceLists();

  if (widget !== null) {
    body.classList.add('widget-mode');
    if (window.location.hash !== '#' + widget) {
      const url = window.location.pathname + '?widget=' + encodeURIComponent(widget) + '#' + widget;
      try {
        history.replaceState(history.state, '', url);
      } catch (_) {
        // A fragment that cannot be set leaves the router on the home page.
      }
    }
    document.title = widgetTitle(widget);
  }

  document.querySelectorAll('[data-widget]').forEach((button) => {
    button.addEventListener('click', (event) => {
      event.preventDefault();
      openWidget(bridge, button.getAttribute('data-widget'));
    });
  });

  document.querySelectorAll('[data-atlas-link]').forEach((link) => {
    link.addEventListener('click', (event) => {
      event.preventDefault();
      openAtlas(bridge);
    });
  });

  let self;
  try {
    self = bridge.windows.self();
  } catch (_) {
    self = null;
  }

  if (widget === null) mainFrame(self, bridge);
  else widgetFrame(self, bridge);
}
