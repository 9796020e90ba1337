// The small drawings of the points of interest, each on a 24-unit square. Fixed
// markup: nothing from the records goes into it. Icons show them as the background
// of one empty element per glyph ("poi-svg" and the kind's class, see glyphStyles):
// a map redraw builds some 150 icons, and cloning that many inline drawings costs
// several times more than the rest of the redraw.

// Each drawing carries its own dark shadow, a copy of it in black set a little
// lower, rather than a CSS filter, which an engine that paints without
// compositing works out again for every icon on every repaint.
const shadowOf = (body) => body.replace(/(fill|stroke)="#[0-9a-f]{3,6}"/gi, '$1="#000"');
const svg = (cls, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" class="poi-svg ${cls}" viewBox="0 0 24 24" stroke-linejoin="round" stroke-linecap="round">` +
  `<g transform="translate(0 1)" opacity=".5">${shadowOf(body)}</g>${body}</svg>`;

// fill / outline of each drawing
const GLYPHS = {
  // A peaked roof over a house with a notch for the door.
  town: svg('poi-town',
    '<path d="M12 2.2 22.2 11.2h-2.7V21.3h-5.2v-5.2a2.3 2.3 0 0 0-4.6 0v5.2H4.5V11.2H1.8Z" fill="#f2f2ee" stroke="#20231f" stroke-width="1.6"/>' +
    '<path d="M12 6.6 16.5 10.6H7.5Z" fill="#20231f" opacity=".28"/>'),
  // A standing stone on its ground, a rune cut into it.
  bindstone: svg('poi-bind',
    '<path d="M7.2 21 6.6 9.6C6.5 5.4 9 2.4 12 2.4s5.6 3 5.4 7.2L16.8 21Z" fill="#ece9df" stroke="#222" stroke-width="1.6"/>' +
    '<path d="M4.2 21.3h15.6" stroke="#222" stroke-width="1.8"/>' +
    '<path d="M12 7.2v9.4M12 9.6l2.4-2.1M12 12.4l-2.4-2.1" fill="none" stroke="#222" stroke-width="1.4"/>'),
  // A drawn bow with an arrow on the string.
  'arrow merchant': svg('poi-arrow',
    '<path d="M6.2 2.2C15.8 5 15.8 19 6.2 21.8l-.9-1.9C12.6 17.2 12.6 6.8 5.3 4.1Z" fill="#e9d4a1"/>' +
    '<path d="M5.4 3.4h1v17.2h-1Z" fill="#e9d4a1" opacity=".75"/>' +
    '<path d="M2.4 11.3h15.2v1.4H2.4Z" fill="#e9d4a1"/>' +
    '<path d="M22.4 12 16.4 8.2v7.6Z" fill="#e9d4a1"/>' +
    '<path d="M1.4 9.2h2.4L5.6 12l-1.8 2.8H1.4L3.2 12Z" fill="#e9d4a1"/>'),
  // A drop of poison with a glint.
  'poison merchant': svg('poi-poison',
    '<path d="M12 2.4C9.4 6.4 5.2 10.8 5.2 15a6.8 6.8 0 0 0 13.6 0c0-4.2-4.2-8.6-6.8-12.6Z" fill="#39ff14" stroke="#0f3b0b" stroke-width="1.6"/>' +
    '<path d="M8.6 14.6a3.4 3.4 0 0 0 2.2 3.6" fill="none" stroke="#eaffdf" stroke-width="1.5" opacity=".8"/>'),
  // A healer's bag with a cross.
  healer: svg('poi-healer',
    '<path d="M9 6.4V4.6c0-.9.6-1.5 1.5-1.5h3c.9 0 1.5.6 1.5 1.5v1.8" fill="none" stroke="#b63737" stroke-width="1.8"/>' +
    '<rect x="2.8" y="6.4" width="18.4" height="14.6" rx="3" fill="#f0f0ed" stroke="#b63737" stroke-width="1.6"/>' +
    '<path d="M10.4 9.2h3.2v3.1h3.1v3.2h-3.1v3.1h-3.2v-3.1H7.3v-3.2h3.1Z" fill="#b63737"/>'),
  // A running figure: outlined strokes under bright ones.
  hastener: svg('poi-hastener',
    '<g fill="none" stroke="#2d2609" stroke-width="4.6"><path d="M13.9 8.2 11.2 14M7.6 10.4l3-2.2h3.3l2.4 3.1h2.9M11.2 14l3.6 2.6-1.2 4.6M11.2 14l-2.6 3.6H4.6"/></g>' +
    '<g fill="none" stroke="#e8cb55" stroke-width="2.4"><path d="M13.9 8.2 11.2 14M7.6 10.4l3-2.2h3.3l2.4 3.1h2.9M11.2 14l3.6 2.6-1.2 4.6M11.2 14l-2.6 3.6H4.6"/></g>' +
    '<circle cx="15.6" cy="4.4" r="2.4" fill="#e8cb55" stroke="#2d2609" stroke-width="1.4"/>'),
  // An arched doorway with an arrow passing through.
  porter: svg('poi-porter',
    '<path d="M4.6 21.4V9.8a7.4 7.4 0 0 1 14.8 0v11.6Z" fill="#8ed6ff" stroke="#153952" stroke-width="1.6"/>' +
    '<path d="M7.6 21.4V10.4a4.4 4.4 0 0 1 8.8 0v11" fill="none" stroke="#153952" stroke-width="1" opacity=".55"/>' +
    '<path d="M6.6 13.6h5.2v-2.9l5.2 4.4-5.2 4.4v-2.9H6.6Z" fill="#153952"/>'),
  // A horse's head and neck with its mane.
  'stable master': svg('poi-stable',
    '<path d="M18.8 21.4H9.6c.6-3 1.6-4.9 2.6-6.2l-3.6 1.2c-1.3.4-2.1.2-2.8-.6l-1.6-1.9c-.5-.7-.4-1.6.2-2.2L10.8 6l.3-3.4 2 2 1.6-2.4 1 2.8c2.8 1.6 4.4 4.6 4.2 9.2Z" fill="#d9b47a" stroke="#352515" stroke-width="1.5"/>' +
    '<path d="M14.7 5.6c1.9 1.2 3.4 3.6 3.6 7.4M13.4 6.8c1.5 1 2.6 2.8 3 5.4" fill="none" stroke="#352515" stroke-width="1.2"/>' +
    '<circle cx="11.4" cy="8.8" r="1" fill="#352515"/><circle cx="6" cy="13.4" r=".7" fill="#352515"/>'),
  // A strongbox with iron bands and a keyhole.
  'vault keeper': svg('poi-vault',
    '<rect x="2.8" y="5.6" width="18.4" height="15.4" rx="2" fill="#d6b65f" stroke="#3b2d11" stroke-width="1.6"/>' +
    '<path d="M2.8 10.2h18.4M7.2 5.6v15.4M16.8 5.6v15.4" fill="none" stroke="#3b2d11" stroke-width="1.2" opacity=".7"/>' +
    '<circle cx="12" cy="13.8" r="1.9" fill="#3b2d11"/><path d="M11 15.2h2l.6 3.4h-3.2Z" fill="#3b2d11"/>'),
  // A rocky hill with a dark arch of a cave mouth.
  dungeon: svg('poi-dungeon',
    '<path d="M1.6 21.4 3.4 14 6.6 8.8 10.6 5.2h3.6l4 3.6 3 5.4 1.2 7.2Z" fill="#a8a8a2" stroke="#1d1e1b" stroke-width="1.6"/>' +
    '<path d="M7.4 21.4v-4.2a4.6 4.6 0 0 1 9.2 0v4.2Z" fill="#1d1e1b"/>' +
    '<path d="M5.6 12.6l2.2-1.4M15.8 9.6l1.8 1.6" fill="none" stroke="#1d1e1b" stroke-width="1.1" opacity=".6"/>'),
  // A castle: two towers, a curtain wall and a gate.
  keep: svg('poi-keep',
    '<path d="M2.4 21.4V5.4h2.2v2h1.9v-2h2.3v6.2h1.8V9.4h2.8v2.2h1.8V5.4h2.3v2h1.9v-2h2.2v16Z" fill="#f0f0ed" stroke="#1d1e1b" stroke-width="1.5"/>' +
    '<path d="M9.6 21.4v-3.8a2.4 2.4 0 0 1 4.8 0v3.8Z" fill="#1d1e1b"/>' +
    '<path d="M4.9 10.6h1.4v2.6H4.9ZM17.7 10.6h1.4v2.6h-1.4Z" fill="#1d1e1b"/>'),
  // Stacked crates on a cart with two wheels.
  'supply camp': svg('poi-supply-camp',
    '<path d="M4.6 8.8h7v7h-7ZM12.4 8.8h7v7h-7ZM8.4 2.6h7.2v6.2H8.4Z" fill="#9b6a3d" stroke="#2a1a0e" stroke-width="1.4"/>' +
    '<path d="M4.6 8.8l7 7M11.6 8.8l-7 7M12.4 8.8l7 7M19.4 8.8l-7 7" fill="none" stroke="#2a1a0e" stroke-width=".9" opacity=".55"/>' +
    '<path d="M2.4 15.8h19.2v2.6H2.4Z" fill="#9b6a3d" stroke="#2a1a0e" stroke-width="1.4"/>' +
    '<circle cx="7" cy="20" r="2.1" fill="#9b6a3d" stroke="#2a1a0e" stroke-width="1.4"/>' +
    '<circle cx="17" cy="20" r="2.1" fill="#9b6a3d" stroke="#2a1a0e" stroke-width="1.4"/>'),
  // A watchful eye: white outline and iris ring, dark iris, white pupil.
  'scouting outpost': svg('poi-scouting-outpost',
    '<path d="M1.8 12C5 6.6 8.4 4.8 12 4.8s7 1.8 10.2 7.2C19 17.4 15.6 19.2 12 19.2S5 17.4 1.8 12Z" fill="none" stroke="#fff" stroke-width="1.8"/>' +
    '<circle cx="12" cy="12" r="4.6" fill="#171a17" stroke="#fff" stroke-width="1.6"/>' +
    '<circle cx="12" cy="12" r="1.6" fill="#fff"/>'),
};

// Relic temples show the relic of the realm the map shows.
const RELIC_GLYPHS = {
  // A cup with two handles on a stem.
  albion: svg('poi-relic-albion',
    '<path d="M7 6.2C3.4 6 3.2 11.6 7.8 11.8M17 6.2c3.6-.2 3.8 5.4-.8 5.6" fill="none" stroke="#fff" stroke-width="1.6"/>' +
    '<path d="M6.4 3.4h11.2v3.8c0 3.8-2.4 6.4-5.6 6.4S6.4 11 6.4 7.2Z" fill="#d93636" stroke="#fff" stroke-width="1.5"/>' +
    '<path d="M10.8 13.6h2.4v3.6h-2.4Z" fill="#d93636" stroke="#fff" stroke-width="1.3"/>' +
    '<path d="M6.8 21.2c0-2.4 2.2-4 5.2-4s5.2 1.6 5.2 4Z" fill="#d93636" stroke="#fff" stroke-width="1.5"/>'),
  // A short-hafted war hammer with a flared head.
  midgard: svg('poi-relic-midgard',
    '<path d="M3 3.2h18l-1.6 4.3 1.6 4.3H3l1.6-4.3Z" fill="#3184d8" stroke="#fff" stroke-width="1.5"/>' +
    '<path d="M10.3 11.8h3.4v6.6h-3.4Z" fill="#3184d8" stroke="#fff" stroke-width="1.4"/>' +
    '<circle cx="12" cy="20.3" r="2" fill="#3184d8" stroke="#fff" stroke-width="1.4"/>' +
    '<path d="M7.4 7.5h9.2" fill="none" stroke="#fff" stroke-width="1.1" opacity=".65"/>'),
  // A broad tree on its trunk.
  hibernia: svg('poi-relic-hibernia',
    '<path d="M10.6 21.4c.4-2.4.4-4.6.2-6.8h2.4c-.2 2.2-.2 4.4.2 6.8Z" fill="#35a853" stroke="#fff" stroke-width="1.3"/>' +
    '<path d="M12 2.2c2.2 0 3.8 1.4 4.2 3.2 2.2.2 3.8 2 3.6 4.2.8.8 1.2 1.8 1 2.9-.3 2-2.1 3.3-4.1 3.1-.9 1-2.4 1.4-3.7 1h-2c-1.3.4-2.8 0-3.7-1-2 .2-3.8-1.1-4.1-3.1-.2-1.1.2-2.1 1-2.9-.2-2.2 1.4-4 3.6-4.2.4-1.8 2-3.2 4.2-3.2Z" fill="#35a853" stroke="#fff" stroke-width="1.5"/>'),
};

// Anything the map does not know is a plain circle.
const PLAIN = svg('poi-plain', '<circle cx="12" cy="12" r="7" fill="#cfcfc8" stroke="#1d1e1b" stroke-width="1.6"/>');

export function glyphMarkup(type, realm) {
  if (type === 'relic temple') return Object.hasOwn(RELIC_GLYPHS, realm) ? RELIC_GLYPHS[realm] : RELIC_GLYPHS.albion;
  return Object.hasOwn(GLYPHS, type) ? GLYPHS[type] : PLAIN;
}

export const GLYPH_TYPES = Object.freeze(Object.keys(GLYPHS));

const classOf = (markup) => /class="poi-svg ([a-z-]+)"/.exec(markup)[1];
// "poi-stable", "poi-relic-midgard", "poi-plain": the glyph's class for a kind.
const classes = new Map();
export function glyphClass(type, realm) {
  const key = `${type}\u0000${realm}`;
  if (!classes.has(key)) classes.set(key, classOf(glyphMarkup(type, realm)));
  return classes.get(key);
}

// One style rule per drawing: its class shows it as a background image.
export function glyphStyles() {
  const all = [...Object.values(GLYPHS), ...Object.values(RELIC_GLYPHS), PLAIN];
  return all
    .map((markup) => `.poi-svg.${classOf(markup)} { background-image: url("data:image/svg+xml,${encodeURIComponent(markup)}"); }`)
    .join('\n');
}
