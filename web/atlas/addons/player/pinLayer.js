// A realm's pins as one map layer drawn on a canvas: a player may keep hundreds of
// pins in a realm, and as page elements every one of them would be styled, laid
// out and painted again on each change of the map, which made a realm switch half
// as slow again. The canvas covers the map's view; it is drawn again when the map
// stops moving (it pans with the map meanwhile) and hidden while a zoom animates.
// Clicks and hovers find their pin by position; the pin's name shows as the map's
// hover title, set as text.

const SIZE = [24, 30];
const ANCHOR = [12, 29];
// Pins drawn beyond the view's edges, so that a short pan shows no gap.
const MARGIN = 0.1;

export function createPinLayerClass(L, doc) {
  return L.Layer.extend({
    initialize(pane, { className, glyphs, onOpen }) {
      this._paneName = pane;
      this._className = className;
      this._glyphs = glyphs;
      this._onOpen = onOpen;
      // pin id → { pin, latLng }, in drawing order (later ones on top)
      this._pins = new Map();
      this._canvas = doc.createElement('canvas');
      this._canvas.className = `${className} leaflet-zoom-hide`;
      this._canvas.style.position = 'absolute';
      this._canvas.style.pointerEvents = 'none';
      this._hover = null;
    },

    // Puts the layer in line with `pins` (this realm's pins).
    setPins(pins, latLngOf) {
      const next = new Map();
      for (const pin of pins) {
        const old = this._pins.get(pin.id);
        next.set(pin.id, old && old.pin === pin ? old : { pin, latLng: L.latLng(latLngOf(pin)) });
      }
      this._pins = next;
      this._canvas.dataset.pins = String(next.size);
      if (this._map) this._draw();
    },

    redraw() {
      if (this._map) this._draw();
    },

    latLngOf(id) {
      return this._pins.get(id)?.latLng ?? null;
    },

    // The pin under a container point, the topmost one, or null.
    pinAt(point) {
      if (!this._map) return null;
      const entries = [...this._pins.values()];
      for (let i = entries.length - 1; i >= 0; i--) {
        const p = this._map.latLngToContainerPoint(entries[i].latLng);
        if (point.x >= p.x - ANCHOR[0] && point.x <= p.x - ANCHOR[0] + SIZE[0] && point.y >= p.y - ANCHOR[1] && point.y <= p.y - ANCHOR[1] + SIZE[1]) {
          return entries[i].pin;
        }
      }
      return null;
    },

    onAdd(map) {
      map.getPane(this._paneName).append(this._canvas);
      // A zoom under way (a realm switch's fit) hides the canvas and draws it when it ends.
      if (!map._animatingZoom) this._draw();
    },

    onRemove(map) {
      this._canvas.remove();
      this._setHover(map, null);
    },

    getEvents() {
      return { moveend: this._draw, zoomend: this._draw, viewreset: this._draw, resize: this._draw, click: this._click, mousemove: this._move };
    },

    _click(e) {
      const pin = this.pinAt(e.containerPoint);
      if (pin) this._onOpen(pin.id);
    },

    _move(e) {
      this._setHover(this._map, this.pinAt(e.containerPoint));
    },

    _setHover(map, pin) {
      if (this._hover === pin) return;
      this._hover = pin;
      const container = map.getContainer();
      container.classList.toggle('player-pin-hover', !!pin);
      if (pin) container.title = pin.name;
      else container.removeAttribute('title');
    },

    _draw() {
      const map = this._map;
      if (!map) return;
      const size = map.getSize();
      const pad = size.multiplyBy(MARGIN).round();
      const topLeft = map.containerPointToLayerPoint([0, 0]).subtract(pad).round();
      const full = size.add(pad.multiplyBy(2));
      const ratio = Math.max(1, doc.defaultView.devicePixelRatio || 1);
      const canvas = this._canvas;
      L.DomUtil.setPosition(canvas, topLeft);
      if (canvas.width !== Math.round(full.x * ratio) || canvas.height !== Math.round(full.y * ratio)) {
        canvas.width = Math.round(full.x * ratio);
        canvas.height = Math.round(full.y * ratio);
        canvas.style.width = `${full.x}px`;
        canvas.style.height = `${full.y}px`;
      }
      const ctx = canvas.getContext('2d');
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, full.x, full.y);
      for (const { pin, latLng } of this._pins.values()) {
        const p = map.latLngToLayerPoint(latLng).subtract(topLeft);
        const x = Math.round(p.x - ANCHOR[0]);
        const y = Math.round(p.y - ANCHOR[1]);
        if (x > full.x || y > full.y || x + SIZE[0] < 0 || y + SIZE[1] < 0) continue;
        const glyph = this._glyphs(pin.glyph);
        if (glyph) ctx.drawImage(glyph, x, y, SIZE[0], SIZE[1]);
      }
    },
  });
}
