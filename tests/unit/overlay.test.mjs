// The widgets' overlay settings as remembered: one versioned entry for all widgets,
// read back safely whatever the storage holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OVERLAY_KEY, readOverlay, saveOverlay, routeOfLabel } from '../../web/src/overlay.js';

function memoryStorage(initial) {
  const data = new Map(initial === undefined ? [] : [[OVERLAY_KEY, initial]]);
  return { getItem: (k) => (data.has(k) ? data.get(k) : null), setItem: (k, v) => data.set(k, String(v)), data };
}

test('stored settings come back per widget; anything unreadable or out of range gives the defaults', () => {
  const off = { opacity: 1, clickThrough: false };
  const cases = [
    ['nothing stored', undefined, off],
    ['not JSON', '{oops', off],
    ['another version', JSON.stringify({ v: 2, widgets: { 'widget-logmeter': { opacity: 0.5, clickThrough: true } } }), off],
    ['kept', JSON.stringify({ v: 1, widgets: { 'widget-logmeter': { opacity: 0.55, clickThrough: true } } }), { opacity: 0.55, clickThrough: true }],
    ['the least', JSON.stringify({ v: 1, widgets: { 'widget-logmeter': { opacity: 0.3 } } }), { opacity: 0.3, clickThrough: false }],
    ['too faint', JSON.stringify({ v: 1, widgets: { 'widget-logmeter': { opacity: 0.1, clickThrough: 'yes' } } }), off],
    ['above 1', JSON.stringify({ v: 1, widgets: { 'widget-logmeter': { opacity: 3 } } }), off],
    ['another widget only', JSON.stringify({ v: 1, widgets: { 'widget-castspeed': { opacity: 0.5 } } }), off],
  ];
  for (const [name, stored, want] of cases) assert.deepEqual(readOverlay('widget-logmeter', memoryStorage(stored)), want, name);
  // A label that names something every object has is no stored widget.
  assert.deepEqual(readOverlay('constructor', memoryStorage(JSON.stringify({ v: 1, widgets: {} }))), off);
});

test('saving one widget keeps the others, and what is saved is what comes back', () => {
  const storage = memoryStorage(JSON.stringify({ v: 1, widgets: { 'widget-castspeed': { opacity: 0.5, clickThrough: false } } }));
  saveOverlay('widget-logmeter', { opacity: 0.65, clickThrough: true }, storage);
  assert.deepEqual(JSON.parse(storage.data.get(OVERLAY_KEY)), {
    v: 1,
    widgets: { 'widget-castspeed': { opacity: 0.5, clickThrough: false }, 'widget-logmeter': { opacity: 0.65, clickThrough: true } },
  });
  assert.deepEqual(readOverlay('widget-castspeed', storage), { opacity: 0.5, clickThrough: false });
  // A broken entry is replaced by a sound one rather than kept.
  const broken = memoryStorage('[1,2');
  saveOverlay('widget-offhand', { opacity: 0.9 }, broken);
  assert.deepEqual(JSON.parse(broken.data.get(OVERLAY_KEY)), { v: 1, widgets: { 'widget-offhand': { opacity: 0.9, clickThrough: false } } });
  assert.deepEqual(['widget-evade-chance', 'widget-logmeter', 'main'].map(routeOfLabel), ['evade', 'logmeter', null]);
});
