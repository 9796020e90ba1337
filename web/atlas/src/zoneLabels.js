// The zone names as a layer of text over the realm picture. The tiles carry the
// names too, lettered into the picture, but at the overview zooms that lettering
// is a few pixels high; this layer writes each name at a readable size over the
// same spot, and leaves out the names that would run into one already written
// when the zones are small on screen. From the zoom at which the tiles' lettering
// reads well on its own, the layer stands aside.
import { REALM_MAPS, ZONE_NAMES, pictureToLatLng, zoneLabelBox } from '../../../data/atlas/world/index.js';
import { TILE_LETTERING_READABLE, keepApart } from './labels.js';

export const ZONE_LABEL_PANE = 'zone-label-pane';
const SHELL = 'zone-label-shell';
const LABEL = 'zone-label';
const THINNED = 'zone-label-thinned';
// A name may wrap onto a second line when its zone is narrow on screen, but no
// line is squeezed below this width.
const LEAST_LINE = 96;

export function createZoneLabels(L, map, doc = document) {
  const pane = map.createPane(ZONE_LABEL_PANE);
  // Above the markers, so that a name is never hidden under skulls, and below
  // the popups; the names never take a click, which goes on to what is below.
  pane.style.zIndex = '640';
  pane.style.pointerEvents = 'none';
  const group = L.layerGroup().addTo(map);
  let labels = [];
  let realm = null;

  function show(realmId) {
    realm = realmId;
    group.clearLayers();
    labels = [];
    const info = REALM_MAPS[realmId];
    for (const [zoneId, zone] of Object.entries(info.zones)) {
      const box = zoneLabelBox(info, zone);
      const text = doc.createElement('span');
      text.className = LABEL;
      text.textContent = ZONE_NAMES[realmId][zoneId];
      const marker = L.marker(pictureToLatLng(info, box.textX, box.baseline - box.fontSize), {
        icon: L.divIcon({ className: SHELL, html: text, iconSize: null, iconAnchor: [0, 0] }),
        pane: ZONE_LABEL_PANE,
        interactive: false,
        keyboard: false,
      });
      group.addLayer(marker);
      labels.push({ text, marker, box });
    }
    arrange();
  }

  function arrange() {
    if (!realm) return;
    const info = REALM_MAPS[realm];
    const scale = 2 ** map.getZoom();
    const tilesReadable = zoneLabelBox(info, { x: 0, y: 0 }).fontSize * scale >= TILE_LETTERING_READABLE;
    pane.hidden = tilesReadable;
    if (tilesReadable) return;
    const line = `${Math.max(LEAST_LINE, Math.floor(info.zoneSize * scale) - 8)}px`;
    for (const { text } of labels) {
      if (text.style.maxWidth !== line) text.style.maxWidth = line;
    }
    const boxes = labels.map(({ text }) => text.getBoundingClientRect());
    const kept = new Set(keepApart(boxes));
    // Left out, a name keeps its place in the layout, so that it is measured the same next time.
    labels.forEach(({ text }, i) => text.classList.toggle(THINNED, !kept.has(i)));
  }

  map.on('zoomend viewreset', arrange);
  // Names are measured in the page's own face; once it has come, measure again.
  doc.fonts?.ready.then(arrange);
  return { show, arrange };
}
