// The look of the points of interest, their "Locations" rows, their popups and
// the horse-route section; put into the page head when the script starts.
import { glyphStyles } from './glyphs.js';

export const STYLE_ID = 'poi-style';

export const CSS = `
.poi-marker-shell { background: none; border: 0; display: flex; align-items: center; justify-content: center; cursor: pointer; }
.poi-svg { display: block; flex: none; background: center / contain no-repeat; }
.poi-marker-shell .poi-svg { width: 18px; height: 18px; transition: transform .12s ease; }
.poi-marker-shell.poi-large .poi-svg { width: 24px; height: 24px; }
.poi-marker-shell.poi-map-scaled .poi-svg { width: 100%; height: 100%; }
.poi-marker-shell:hover .poi-svg { transform: scale(1.14); }
.leaflet-marker-icon.poi-town-priority { z-index: 1000000 !important; }
.poi-count {
  position: absolute; left: 12px; top: -8px; min-width: 15px; height: 15px; padding: 0 4px; border-radius: 8px;
  background: #d6b65f; color: #171914; font: 700 9px/15px Inter, system-ui, sans-serif; text-align: center;
  font-variant-numeric: tabular-nums; box-shadow: 0 1px 3px #000b, 0 0 0 1px #171914aa; pointer-events: none;
}

.filter-symbol.poi-filter-symbol { width: 16px; height: 16px; border-radius: 0; background: none; display: inline-flex; }
.poi-filter-symbol .poi-svg { width: 16px; height: 16px; }

.result-card.place-result-card .result-kind {
  flex: 0 0 auto; width: 32px; height: 32px; border-radius: 16px; display: grid; place-items: center;
  background: #0b0d0b; box-shadow: inset 0 0 0 1px #d6b65f59;
}
.result-kind .poi-svg { width: 18px; height: 18px; }

.poi-popup .poi-note {
  margin-top: 8px; padding: 7px 9px; border-radius: 7px; background: #ffffff08; border: 1px solid #dde1bf21;
  color: #d9dccb; font-size: 12.5px; line-height: 1.4;
}
.horse-routes { margin-top: 12px; padding-top: 10px; border-top: 1px solid #d6b65f59; }
.horse-routes h4 { margin: 0 0 8px; font-size: 12px; font-weight: 700; letter-spacing: .12em; text-transform: uppercase; color: #e5d49c; }
.horse-route-list { display: flex; flex-direction: column; gap: 5px; }
.horse-route-btn {
  display: flex; align-items: center; justify-content: space-between; gap: 12px; width: 100%; min-height: 32px;
  padding: 6px 10px; border-radius: 7px; border: 1px solid #d6b65f47; background: #0b0d0b99; color: #e8e7df;
  font: 500 12.5px/1.3 Inter, system-ui, sans-serif; text-align: left; cursor: pointer;
  transition: border-color .12s, background .12s;
}
.horse-route-btn:hover, .horse-route-btn.is-selected { border-color: #f3d77cc7; background: #d6b65f1f; }
.horse-route-dest { min-width: 0; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.horse-route-time { flex: none; color: #e8cb55; font-weight: 700; font-variant-numeric: tabular-nums; }
.horse-route-btn:disabled { opacity: .48; cursor: not-allowed; }
.horse-route-btn:disabled:hover { border-color: #d6b65f47; background: #0b0d0b99; }
.horse-empty { color: #a8ad99; font-size: 12.5px; }
`;

export function installStyle(doc) {
  if (doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = `${CSS}\n${glyphStyles()}\n`;
  (doc.head || doc.documentElement).append(style);
}
