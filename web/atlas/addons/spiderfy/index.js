// Marker spiderfy: skulls that stand on the very same screen pixel get a count
// badge and a ring in their cons' colours; the first click on such a skull
// spreads the stack into a circle, and a click on a spread skull then acts as a
// normal marker click. Works on the marker elements alone; the map is read only
// for its zoom.
import { ADDON_CLASS, CLASS, mapGlobals } from '../../src/contract.js';
import { conOfClasses, findStacks, spreadOffsets, stackPaint } from './stack.js';

const STYLE_ID = 'veyra-spiderfy-style';
const SPREAD = 'veyra-spiderfied';
const COUNT = 'data-stack-count';
const RING = '--stack-ring';
const TOWN = ADDON_CLASS.poiTownPriority;
const SKULL_SHELL = CLASS.markerShell;
const MARKERS = `.leaflet-marker-pane .${SKULL_SHELL}, .leaflet-marker-pane .${ADDON_CLASS.poiMarkerShell}`;
const REFRESH_MS = 80;

const STYLE = `
.leaflet-marker-pane .${SKULL_SHELL} { transition: translate 160ms ease, filter 160ms ease; }
.leaflet-zoom-anim .leaflet-marker-pane .${SKULL_SHELL}.leaflet-zoom-animated {
  transition: transform .25s cubic-bezier(0, 0, .25, 1), translate 160ms ease, filter 160ms ease;
}
.${SKULL_SHELL}[${COUNT}]:not(.${SPREAD})::before {
  content: ""; position: absolute; left: -3px; top: -3px; width: 22px; height: 22px; border-radius: 50%; z-index: -1;
  background: var(${RING}, transparent); pointer-events: none;
  -webkit-mask: radial-gradient(circle, transparent 7px, #000 7.5px); mask: radial-gradient(circle, transparent 7px, #000 7.5px);
  filter: drop-shadow(0 1px 1.5px #000b);
}
.${SKULL_SHELL}[${COUNT}]:not(.${SPREAD})::after {
  content: attr(${COUNT}); position: absolute; left: 12px; top: -9px; min-width: 13px; height: 16px; padding: 0 3px;
  box-sizing: border-box; border-radius: 8px; background: #d6b65f; color: #171914; border: 1px solid #e8deb2a6;
  font: bold 10px/14px Arial, sans-serif; text-align: center; box-shadow: 0 1px 3px #000c; pointer-events: none;
}
.${SKULL_SHELL}.${SPREAD} { filter: drop-shadow(0 5px 5px rgba(0, 0, 0, .55)); }
.${SKULL_SHELL}.${SPREAD} .${CLASS.markerSkull} { transform: scale(1.28); }
.${SKULL_SHELL}.${SPREAD}:hover .${CLASS.markerSkull} { transform: scale(1.42); }
`;

function installStyle(doc) {
  if (doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = STYLE;
  (doc.head || doc.documentElement).appendChild(style);
}

const keyOf = (el) => el.style.transform || '';
const isTown = (el) => el.classList.contains(TOWN);
const conOf = (el) => {
  const skull = el.querySelector(`.${CLASS.markerSkull}`);
  return skull ? conOfClasses(skull.classList) : null;
};

// Marker elements that take up room on screen, in document order.
function visibleMarkers(doc) {
  const out = [];
  for (const el of doc.querySelectorAll(MARKERS)) {
    if (el.offsetWidth > 0 && el.offsetHeight > 0) out.push(el);
  }
  return out;
}

function clearBadge(el) {
  if (el.hasAttribute(COUNT)) el.removeAttribute(COUNT);
  if (el.style.getPropertyValue(RING)) el.style.removeProperty(RING);
}

function start(doc) {
  const win = doc.defaultView;
  installStyle(doc);
  let spread = [];
  let timer = null;
  let observer = null;

  function refresh() {
    timer = null;
    if (spread.length) return;
    const markers = visibleMarkers(doc);
    const holders = new Map();
    for (const stack of findStacks(markers, keyOf, isTown)) {
      holders.set(stack.holder, { count: String(stack.members.length), paint: stackPaint(stack.members.map(conOf)) });
    }
    // Badges go only where they change, so that the refresh's own writes leave
    // nothing for the watcher to report.
    for (const el of doc.querySelectorAll(`[${COUNT}]`)) if (!holders.has(el)) clearBadge(el);
    for (const [el, { count, paint }] of holders) {
      if (el.getAttribute(COUNT) !== count) el.setAttribute(COUNT, count);
      if (el.style.getPropertyValue(RING) !== paint) el.style.setProperty(RING, paint);
    }
    if (observer) observer.takeRecords();
  }

  function schedule() {
    if (timer !== null) win.clearTimeout(timer);
    timer = win.setTimeout(refresh, REFRESH_MS);
  }

  function collapse() {
    if (!spread.length) return;
    for (const el of spread) {
      el.classList.remove(SPREAD);
      el.style.removeProperty('translate');
      el.style.removeProperty('z-index');
    }
    spread = [];
    schedule();
  }

  function zoom() {
    const { map } = mapGlobals(win);
    try {
      const z = map ? map.getZoom() : 0;
      return Number.isFinite(z) ? z : 0;
    } catch {
      return 0;
    }
  }

  function spreadGroup(group) {
    collapse();
    const offsets = spreadOffsets(group.length, zoom());
    group.forEach((el, i) => {
      const { dx, dy } = offsets[i];
      clearBadge(el);
      el.classList.add(SPREAD);
      el.style.setProperty('translate', `${dx}px ${dy}px`);
      el.style.setProperty('z-index', String(10000 + i), 'important');
    });
    spread = group;
    if (timer !== null) win.clearTimeout(timer);
    timer = null;
  }

  function onClick(event) {
    const target = event.target instanceof win.Element ? event.target : null;
    const skull = target && target.closest(`.${SKULL_SHELL}`);
    if (!skull || !skull.closest('.leaflet-marker-pane')) {
      collapse();
      return;
    }
    if (skull.classList.contains(SPREAD)) return;
    const key = keyOf(skull);
    const group = key ? visibleMarkers(doc).filter((el) => keyOf(el) === key) : [skull];
    if (group.length < 2) {
      collapse();
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    spreadGroup(group);
  }

  // Window capture: ahead of the map library and of every page listener.
  win.addEventListener('click', onClick, true);
  win.addEventListener('wheel', collapse, { capture: true, passive: true });
  win.addEventListener('resize', collapse);

  observer = new win.MutationObserver(schedule);
  observer.observe(doc.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ['style', 'class'] });
  schedule();
}

if (typeof document !== 'undefined') start(document);
