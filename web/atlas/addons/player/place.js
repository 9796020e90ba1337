// Where things are, in the player's words: the zone and zone coordinates of a
// map position, a typed spot ("51700 / 28300", "Campacorentin Forest 51700,
// 28300") as a map position, and the Atlas link (the URL fragment) that names a
// realm, a view and an open popup. Pure.
import { REALM_MAPS, ZONE_GRID, ZONE_NAMES, pictureToLatLng, zoneLatLng } from '../../../../data/atlas/world/index.js';
import { foldText } from '../../src/search.js';
import { formatThousands } from '../../src/format.js';

// The zone under a map position, and where in it, or null off the zones.
export function zoneAt(realm, lat, lng) {
  const info = REALM_MAPS[realm];
  if (!info) return null;
  const px = lng;
  const py = info.height - lat;
  for (const [id, corner] of Object.entries(info.zones)) {
    const dx = px - corner.x;
    const dy = py - corner.y;
    if (dx >= 0 && dy >= 0 && dx < info.zoneSize && dy < info.zoneSize) {
      return {
        zoneId: id,
        zone: ZONE_NAMES[realm][id],
        x: Math.min(ZONE_GRID, Math.round((dx / info.zoneSize) * ZONE_GRID)),
        y: Math.min(ZONE_GRID, Math.round((dy / info.zoneSize) * ZONE_GRID)),
      };
    }
  }
  return null;
}

// "Campacorentin Forest 51,700 / 28,300".
export const spotText = (spot) => `${spot.zone} ${formatThousands(spot.x)} / ${formatThousands(spot.y)}`;

// The realm's zone ids by every name the player may type: the map's names and the
// spellings of the monster records (the zone list's), compared the way the
// search compares ("hadrians walls" is Hadrian's Wall).
export function zoneIndex(realm, recordZones = []) {
  const index = new Map();
  for (const [id, name] of Object.entries(ZONE_NAMES[realm] || {})) index.set(foldText(name), id);
  for (const { zone, zoneId } of recordZones) if (zoneId && zone) index.set(foldText(zone), zoneId);
  return index;
}

export const GOTO_HINT = 'Type x / y (0 to 65,535) in the zone chosen in the zone list, or a zone name first: Campacorentin Forest 51700 28300';

// A typed spot: { zoneId, x, y } or { error }. `chosenZone` is the zone list's
// value ("all" when none is chosen).
export function parseGoto(input, realm, index, chosenZone) {
  const entry = String(input ?? '').trim();
  // Two numbers at the end, apart by "/", ",", or white space; digits may be grouped.
  const m = /^(.*?)[\s,]*?(\d{1,3}(?:,\d{3})+|\d+)\s*(?:[/,]\s*|\s+)(\d{1,3}(?:,\d{3})+|\d+)$/.exec(entry);
  if (!m) return { error: GOTO_HINT };
  const [x, y] = [m[2], m[3]].map((s) => Number(s.replace(/,/g, '')));
  if (x > ZONE_GRID || y > ZONE_GRID) return { error: `Coordinates run from 0 to 65,535. ${GOTO_HINT}` };
  const typed = m[1].trim();
  const zoneName = typed || (chosenZone && chosenZone !== 'all' ? chosenZone : '');
  if (!zoneName) return { error: `Which zone? ${GOTO_HINT}` };
  const zoneId = index.get(foldText(zoneName));
  if (!zoneId) return { error: `No zone “${zoneName}” in ${REALM_MAPS[realm].label}. ${GOTO_HINT}` };
  return { zoneId, x, y };
}

export const gotoLatLng = (realm, { zoneId, x, y }) => {
  const info = REALM_MAPS[realm];
  return zoneLatLng(info, info.zones[zoneId], x, y);
};

// ---- links ----
// "#midgard/-1/1200,3300/named:Arachneida": the realm, the zoom, the centre in
// picture pixels (x right, y down) and, when one is open, the popup: a named
// monster by name, a place by name (and its spot where names repeat), a pin by id.

const KINDS = ['named', 'place', 'pin'];

export function formatLink({ realm, zoom, x, y, open }) {
  const z = Math.round(zoom * 4) / 4;
  const parts = [realm, String(z), `${Math.round(x)},${Math.round(y)}`];
  if (open) parts.push(`${open.kind}:${encodeURIComponent(open.id)}`);
  return `#${parts.join('/')}`;
}

// A fragment to { realm, zoom, x, y, open }, or null when it is not an Atlas link.
export function parseLink(hash) {
  const parts = String(hash ?? '').replace(/^#/, '').split('/');
  if (parts.length < 3 || parts.length > 4) return null;
  const realm = parts[0].toLowerCase();
  const info = REALM_MAPS[realm];
  if (!info) return null;
  const zoom = Number(parts[1]);
  const xy = /^(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)$/.exec(parts[2]);
  if (!/^-?\d+(?:\.\d+)?$/.test(parts[1]) || !Number.isFinite(zoom) || !xy) return null;
  // A view held to the realm and its margin, the zoom to what the map offers.
  const hold = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const x = hold(Number(xy[1]), -info.width * 0.18, info.width * 1.18);
  const y = hold(Number(xy[2]), -info.height * 0.18, info.height * 1.18);
  let open = null;
  if (parts[3]) {
    const i = parts[3].indexOf(':');
    const kind = i > 0 ? parts[3].slice(0, i) : '';
    let id;
    try {
      id = decodeURIComponent(parts[3].slice(i + 1));
    } catch {
      return null;
    }
    if (!KINDS.includes(kind) || !id || id.length > 200) return null;
    open = { kind, id };
  }
  return { realm, zoom: hold(zoom, -6, 2), x, y, open };
}

export const linkCentre = (realm, x, y) => pictureToLatLng(REALM_MAPS[realm], x, y);
export const pictureOf = (realm, lat, lng) => ({ x: lng, y: REALM_MAPS[realm].height - lat });

// A place's id in a link: its name, with its spot when the realm has others of
// that name ("Bindstone@17850,49120").
export const placeId = (name, x, y, unique) => (unique ? name : `${name}@${x},${y}`);
export function splitPlaceId(id) {
  const m = /^(.*)@(\d+),(\d+)$/.exec(id);
  return m ? { name: m[1], x: Number(m[2]), y: Number(m[3]) } : { name: id, x: null, y: null };
}

// ---- respawn times ----

// "1:05:00", "45:00", "90" (minutes), "1h 30m", "2h": seconds, or null.
export function parseDuration(input) {
  const t = String(input ?? '').trim().toLowerCase();
  if (!t) return null;
  let m = /^(\d+):([0-5]\d):([0-5]\d)$/.exec(t);
  if (m) return Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]);
  m = /^(\d+):([0-5]\d)$/.exec(t);
  if (m) return Number(m[1]) * 60 + Number(m[2]);
  if (/^\d+$/.test(t)) return Number(t) * 60;
  m = /^(?:(\d+)\s*h)?\s*(?:(\d+)\s*m(?:in)?)?\s*(?:(\d+)\s*s)?$/.exec(t);
  if (m && (m[1] || m[2] || m[3])) return Number(m[1] || 0) * 3600 + Number(m[2] || 0) * 60 + Number(m[3] || 0);
  return null;
}

// Time left as "1:02:03" or "4:05"; "0:00" once it has run out.
export function clockText(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  const h = Math.floor(s / 3600);
  const mm = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(mm).padStart(2, '0')}:${ss}` : `${mm}:${ss}`;
}
