// The look of the player's own map, in the Atlas's dark and gold: put into the
// page head at start. Pin glyphs are fixed drawings shown as CSS backgrounds (one
// empty element per pin), so a realm's pins cost no markup parsing at all.

export const GLYPH_TITLES = Object.freeze({ pin: 'Pin', star: 'Star', flag: 'Flag', camp: 'Camp', gem: 'Gem' });

const BODY = 'M12 1.2C6.6 1.2 2.6 5.3 2.6 10.5c0 6.8 9.4 17.6 9.4 17.6s9.4-10.8 9.4-17.6C21.4 5.3 17.4 1.2 12 1.2Z';

function starPath(cx, cy, outer, inner) {
  const points = [];
  for (let i = 0; i < 10; i++) {
    const r = i % 2 === 0 ? outer : inner;
    const a = -Math.PI / 2 + (i * Math.PI) / 5;
    points.push(`${(cx + r * Math.cos(a)).toFixed(2)} ${(cy + r * Math.sin(a)).toFixed(2)}`);
  }
  return `M${points.join('L')}Z`;
}

// body colour, then the symbol drawn in white (or dark on the gold pin)
const DRAWINGS = {
  pin: ['#d6b65f', '<circle cx="12" cy="10.4" r="3.3" fill="#1b1d18"/>'],
  star: ['#e39a35', `<path d="${starPath(12, 10.8, 5.4, 2.3)}" fill="#fff"/>`],
  flag: ['#d2483f', '<path d="M9.2 5.6v10" stroke="#fff" stroke-width="1.7" stroke-linecap="round"/><path d="M9.9 5.8h6.2l-1.7 2.6 1.7 2.6H9.9Z" fill="#fff"/>'],
  camp: ['#3f9f5e', '<path d="M6.6 15 12 5.6 17.4 15Z" fill="#fff"/><path d="M12 15 10.5 11.6h3Z" fill="#3f9f5e"/>'],
  gem: ['#3f86d2', '<path d="M12 5.2 16.6 10.4 12 16 7.4 10.4Z" fill="#fff"/><path d="M7.4 10.4h9.2" stroke="#3f86d2" stroke-width="1"/>'],
};

const svgData = (body, symbol) => {
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="30" viewBox="0 0 24 30">' +
    `<path d="${BODY}" transform="translate(0 1.3)" fill="#000" opacity=".45"/>` +
    `<path d="${BODY}" fill="${body}" stroke="#15170f" stroke-width="1.4"/>${symbol}</svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
};

const glyphRules = Object.entries(DRAWINGS).map(([name, [body, symbol]]) => `.player-pin-${name} { background-image: url("${svgData(body, symbol)}"); }`).join('\n');

// The drawings as bitmaps at the screen's pixel density, for the map's pin layer
// (which copies a bitmap for each pin rather than drawing the vector drawing
// again each time). `ready` is called as each one is made; `glyph(name)` gives the
// bitmap, or null until it is made.
export function pinGlyphs(doc, ready) {
  const win = doc.defaultView;
  const scale = Math.max(1, Math.ceil(win.devicePixelRatio || 1));
  const made = new Map();
  for (const [name, [body, symbol]] of Object.entries(DRAWINGS)) {
    const img = new win.Image();
    img.onload = () => {
      const canvas = doc.createElement('canvas');
      canvas.width = 24 * scale;
      canvas.height = 30 * scale;
      canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
      made.set(name, canvas);
      ready();
    };
    img.src = svgData(body, symbol);
  }
  return (name) => made.get(name) || null;
}

const CSS = `
/* ---- pins ---- */
.player-more:empty { display: none; }
.player-pin { background: center / contain no-repeat; border: 0; }
.leaflet-container.player-pin-hover, .leaflet-grab.player-pin-hover { cursor: pointer; }
${glyphRules}
.player-glyph-swatch { display: inline-block; width: 16px; height: 20px; flex: 0 0 auto; }

/* ---- the pointer readout over the map, "Go to" in the sidebar ---- */
.player-pointer {
  position: absolute; z-index: 500; left: 14px; bottom: 14px; margin: 0; padding: 7px 12px; border-radius: 999px;
  background: #0e110fe6; border: 1px solid var(--line); color: var(--text); font-size: 12px; font-variant-numeric: tabular-nums;
  pointer-events: none; white-space: nowrap; visibility: hidden;
}
.player-pointer.player-pointer-on { visibility: visible; }
.player-goto { display: grid; grid-template-columns: minmax(0, 1fr) auto; gap: 6px; margin: 0; }
.sidebar .player-goto-label { grid-column: 1 / -1; margin: 0; }
.player-goto-input {
  width: 100%; height: 40px; padding: 0 12px; border-radius: 8px; border: 1px solid #dde1bf2e; background: #111410; outline: none;
  transition: border-color .15s, box-shadow .15s;
}
.player-goto-input::placeholder { color: #7d8272; }
.player-goto-input:focus { border-color: #d6b65fa0; box-shadow: 0 0 0 3px #d6b65f22; }
.player-goto-bad .player-goto-input { border-color: #e0675f; }
.player-goto-button {
  height: 40px; padding: 0 16px; border-radius: 8px; border: 1px solid #d6b65f80; background: #d6b65f1f; color: var(--gold-bright);
  font-weight: 600; cursor: pointer;
}
.player-goto-button:hover { background: #d6b65f33; }
.player-goto-error { grid-column: 1 / -1; font-size: 12px; line-height: 1.4; color: #ff9b93; }
.player-goto-error:empty { display: none; }
.sidebar.named-browser-mode > .player-goto { display: none; }
.player-goto-mark { border-radius: 50%; border: 3px solid #f3d77c; box-shadow: 0 0 0 3px #0009, 0 0 18px #f3d77c; animation: player-ring 1.4s ease-out infinite; }
@keyframes player-ring { 0% { transform-origin: center; opacity: 1; } 70% { opacity: .35; } 100% { opacity: 1; } }

/* ---- header ---- */
.player-header-button {
  padding: 7px 14px; border-radius: 8px; border: 1px solid #d6b65f66; background: #d6b65f14; color: var(--gold-bright);
  font-weight: 600; font-size: 13px; cursor: pointer; white-space: nowrap;
}
.player-header-button:hover { background: #d6b65f2b; }

/* ---- the sidebar section ---- */
.player-section { display: flex; flex-direction: column; gap: 12px; padding-top: 14px; border-top: 1px solid var(--line); }
.player-section h2 { font-size: 11px; font-weight: 700; letter-spacing: .14em; text-transform: uppercase; color: var(--muted); }
.sidebar.named-browser-mode > .player-section { display: none; }
.player-block { display: flex; flex-direction: column; gap: 8px; padding: 10px; border-radius: 9px; border: 1px solid var(--line); background: var(--panel-raised); }
.player-row { display: flex; align-items: center; gap: 6px; }
.player-row[hidden] { display: none; }
.sidebar .player-label { margin: 0; flex: 0 0 auto; }
.player-subtitle { display: flex; align-items: baseline; justify-content: space-between; font-size: 12.5px; font-weight: 700; color: var(--text); }
.player-count { font-size: 12px; color: var(--muted); font-weight: 500; font-variant-numeric: tabular-nums; }
.player-count-row { justify-content: space-between; }
.player-select, .player-field {
  min-width: 0; height: 32px; padding: 0 9px; border-radius: 7px; border: 1px solid #dde1bf2e; background: #111410; outline: none;
}
.player-select { flex: 1 1 auto; }
.player-field { flex: 1 1 auto; width: 100%; }
textarea.player-field { height: auto; padding: 7px 9px; resize: vertical; font: inherit; line-height: 1.4; }
.player-select:focus, .player-field:focus { border-color: #d6b65fa0; box-shadow: 0 0 0 3px #d6b65f22; }
.player-select option { background: #151815; }
.player-button {
  display: inline-flex; align-items: center; justify-content: center; height: 32px; padding: 0 12px; border-radius: 7px;
  border: 1px solid #d6b65f66; background: #d6b65f12; color: var(--gold-bright); font-weight: 600; font-size: 12.5px;
  cursor: pointer; white-space: nowrap; transition: background .15s, border-color .15s;
}
.player-button:hover { background: #d6b65f26; }
.player-button:focus-visible, .player-icon-button:focus-visible, .player-pin-go:focus-visible { outline: 2px solid #d6b65f88; outline-offset: 1px; }
.player-small { height: 30px; padding: 0 9px; font-size: 12px; }
.player-primary { background: #d6b65f33; border-color: #d6b65fb0; }
.player-danger { border-color: #e0675f66; background: #e0675f12; color: #ff9b93; }
.player-danger:hover { background: #e0675f26; }
.player-on { background: #35d46a1f; border-color: #35d46a88; color: #8ff0ad; }
.sidebar label.player-check {
  display: inline-flex; align-items: center; gap: 7px; margin: 0; font-size: 12.5px; font-weight: 500; letter-spacing: 0;
  text-transform: none; color: var(--text); cursor: pointer;
}
.player-check input { accent-color: var(--gold); margin: 0; }
.player-zone-chosen { font-size: 12px; color: var(--gold-bright); }
.player-zone-chosen:empty { display: none; }
.player-zones summary { cursor: pointer; font-size: 12px; color: var(--muted); }
.player-zones summary:hover { color: var(--text); }
.player-zone-list { list-style: none; margin: 6px 0 0; padding: 0; display: flex; flex-direction: column; gap: 2px; }
.player-zone-list li { display: flex; justify-content: space-between; gap: 8px; font-size: 12px; padding: 2px 0; }
.player-zone-name { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.player-zone-count { color: var(--muted); font-variant-numeric: tabular-nums; white-space: nowrap; }
.player-zone-done .player-zone-count { color: #8ff0ad; }
.player-empty { font-size: 12px; color: var(--muted); }
.player-empty[hidden] { display: none; }
.player-pin-list, .player-timer-list { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 4px; max-height: 240px; overflow-y: auto; scrollbar-width: thin; scrollbar-color: #d6b65f44 transparent; }
.player-pin-item { display: flex; align-items: center; gap: 4px; }
.player-pin-go {
  flex: 1 1 auto; min-width: 0; display: grid; grid-template-columns: 16px minmax(0, 1fr); column-gap: 8px; align-items: center;
  padding: 5px 6px; border-radius: 7px; border: 1px solid transparent; background: transparent; text-align: left; cursor: pointer;
}
.player-pin-go:hover { border-color: #d6b65f44; background: #ffffff06; }
.player-pin-go .player-glyph-swatch { grid-row: span 2; }
.player-pin-go strong { font-weight: 600; font-size: 13px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.player-pin-item-note { grid-column: 2; font-size: 11.5px; color: var(--muted); overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.player-icon-button {
  flex: 0 0 auto; min-width: 28px; height: 28px; padding: 0 7px; border-radius: 6px; border: 1px solid var(--line);
  background: transparent; color: var(--muted); font-size: 12px; cursor: pointer;
}
.player-icon-button:hover { color: var(--gold-bright); border-color: #d6b65f55; }
.player-icon-button.player-danger { color: #ff9b93; border-color: #e0675f44; }
.player-timer-list li { display: grid; grid-template-columns: minmax(0, 1fr) auto auto 28px; align-items: center; gap: 6px; font-size: 12.5px; }
.player-link-button { min-width: 0; padding: 0; border: 0; background: none; color: var(--text); font-weight: 600; text-align: left; cursor: pointer; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.player-link-button:hover { color: var(--gold-bright); text-decoration: underline; }
.player-timer-realm { font-size: 11px; color: var(--muted); }
.player-timer-clock { font-variant-numeric: tabular-nums; color: var(--gold-bright); font-weight: 600; }
.player-timer-due .player-timer-clock { color: #8ff0ad; }
.player-transfer { flex-direction: row; flex-wrap: wrap; align-items: center; }
.player-transfer .player-select { flex: 1 1 120px; }
.sidebar label.player-file {
  position: relative; display: inline-flex; margin: 0; font-size: 12.5px; font-weight: 600; letter-spacing: 0; text-transform: none;
  color: var(--gold-bright); overflow: hidden;
}
.player-file input { position: absolute; inset: 0; opacity: 0; cursor: pointer; font-size: 0; }
.player-file:focus-within { outline: 2px solid #d6b65f88; outline-offset: 1px; }
.player-message { font-size: 12.5px; line-height: 1.4; color: #a9e7b9; overflow-wrap: anywhere; }
.player-message:empty { display: none; }
.player-message.player-error { color: #ff9b93; }
.player-offer { display: flex; flex-direction: column; gap: 6px; }
.player-offer[hidden] { display: none; }
.player-offer .player-button { align-self: flex-end; }
.player-confirm-text { flex: 1 1 auto; font-size: 12px; color: var(--text); }

/* ---- hunted ---- */
.result-card { position: relative; }
.player-hunt-mark {
  flex: 0 0 auto; margin-left: auto; width: 20px; height: 20px; border-radius: 5px; border: 1px solid #d6b65f55;
  display: grid; place-items: center; color: transparent; font-size: 13px; line-height: 1; cursor: pointer;
}
.player-hunt-mark::after { content: "✓"; }
.player-hunt-mark:hover { border-color: #d6b65fb0; color: #d6b65f66; }
.player-hunt-mark.is-hunted { background: #35d46a22; border-color: #35d46a88; color: #8ff0ad; }
.result-card:has(.player-hunt-mark.is-hunted) > :not(.player-hunt-mark) { opacity: .5; }
.player-hide-hunted .result-card:has(.player-hunt-mark.is-hunted) { display: none; }

/* ---- popups ---- */
.player-popup-actions { display: flex; flex-wrap: wrap; align-items: center; gap: 6px; margin-top: 12px; padding-top: 10px; border-top: 1px solid #d6b65f33; }
.player-respawn { display: flex; align-items: center; gap: 6px; flex: 1 0 100%; }
.player-respawn label { font-size: 11px; font-weight: 700; letter-spacing: .12em; text-transform: uppercase; color: var(--muted); }
.player-respawn .player-field { width: 72px; flex: 1 1 72px; }
.player-respawn-status { flex: 1 0 100%; font-size: 12px; color: var(--gold-bright); font-variant-numeric: tabular-nums; }
.player-respawn-status:empty { display: none; }
.player-pin-note { margin-top: 8px; white-space: pre-wrap; overflow-wrap: anywhere; font-size: 13px; }
.player-pin-form { display: flex; flex-direction: column; gap: 8px; }
.player-pin-form h3 { font: 600 16px/1.25 var(--serif); color: var(--gold-bright); }
.player-glyphs { display: flex; gap: 6px; border: 0; margin: 0; padding: 0; }
.player-glyphs legend { float: left; margin-right: 6px; font-size: 11px; font-weight: 700; letter-spacing: .12em; text-transform: uppercase; color: var(--muted); line-height: 30px; }
.player-glyph-choice { display: grid; place-items: center; width: 32px; height: 32px; border-radius: 7px; border: 1px solid var(--line); cursor: pointer; }
.player-glyph-choice input { position: absolute; opacity: 0; pointer-events: none; }
.player-glyph-choice:has(input:checked) { border-color: #d6b65fb0; background: #d6b65f1f; }
.player-glyph-choice:has(input:focus-visible) { outline: 2px solid #d6b65f88; }
.player-form-error { font-size: 12px; color: #ff9b93; }
.player-form-error:empty { display: none; }
.player-pin-form .player-popup-actions { margin-top: 2px; }
.player-menu-popup .leaflet-popup-content { margin: 6px; }
.player-menu { display: flex; flex-direction: column; }
.player-menu-item { padding: 8px 12px; border: 0; border-radius: 7px; background: transparent; color: var(--text); font-weight: 600; text-align: left; cursor: pointer; }
.player-menu-item:hover, .player-menu-item:focus-visible { background: #d6b65f1f; color: var(--gold-bright); outline: none; }

/* ---- timers on the skulls ---- */
.player-timer-tag {
  position: absolute; left: 50%; top: 17px; transform: translateX(-50%); padding: 0 4px; border-radius: 4px;
  background: #0e110fe6; border: 1px solid #d6b65f66; color: var(--gold-bright); font: 600 10px/14px var(--sans);
  font-variant-numeric: tabular-nums; white-space: nowrap; pointer-events: none;
}
.player-due .player-timer-tag { border-color: #35d46a; color: #8ff0ad; }
.player-due .monster-skull { animation: player-pulse 1s ease-in-out infinite; }
@keyframes player-pulse { 50% { transform: scale(1.6); } }

@media (max-width: 800px) {
  .player-header-button { padding: 6px 10px; }
}
`;

export function installStyle(doc) {
  const style = doc.createElement('style');
  style.id = 'player-style';
  style.textContent = CSS;
  doc.head.append(style);
}
