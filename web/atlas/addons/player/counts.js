// Hunted counts of a realm and of each of its zones (dungeons count as zones of
// their own), for the monsters of the realm and the active checklist. Pure.
import { monsterKey } from './doc.js';

export function huntCounts(monsters, hunted) {
  const zones = new Map();
  let done = 0;
  for (const m of monsters) {
    const on = hunted.has(monsterKey(m.realm, m.name));
    if (on) done++;
    const z = zones.get(m.zone) || { zone: m.zone, hunted: 0, total: 0 };
    z.total++;
    if (on) z.hunted++;
    zones.set(m.zone, z);
  }
  const list = [...zones.values()].sort((a, b) => (a.zone < b.zone ? -1 : a.zone > b.zone ? 1 : 0));
  return { realm: { hunted: done, total: monsters.length }, zones: list };
}
