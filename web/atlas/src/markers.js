// Skull markers and their popups. Popups are built as DOM nodes with text set as
// text, so nothing from the records is ever read as markup.
import { conClass, conLabel, conTextClass } from './con.js';
import { formatThousands, resist } from './format.js';
import { CLASS } from './names.js';
import { el } from './dom.js';

// A horned skull on a 24-unit square; the glyph takes its colour from the con class.
const SKULL_PATH =
  'M12 2.2c-4.9 0-8.6 3.4-8.6 8 0 2.6 1.1 4.6 2.9 5.9v2.6c0 .9.7 1.6 1.6 1.6h1v1.5h1.9v-1.5h2.4v1.5h1.9v-1.5h1' +
  'c.9 0 1.6-.7 1.6-1.6v-2.6c1.8-1.3 2.9-3.3 2.9-5.9 0-4.6-3.7-8-8.6-8Z' +
  'M8.3 14.6a2.2 2.2 0 1 1 0-4.4 2.2 2.2 0 0 1 0 4.4Zm7.4 0a2.2 2.2 0 1 1 0-4.4 2.2 2.2 0 0 1 0 4.4Z' +
  'M12 15.2l1.3 2.3h-2.6Z';

// The icon content for a con: fixed markup, nothing from the record in it. Its
// dark shadow is drawn in the glyph (a dark copy, edged and set a little lower)
// rather than with a CSS filter: a page repaints hundreds of skulls at a time,
// and an engine that paints without compositing works out every filter again on
// every repaint.
export const skullMarkup = (con) =>
  `<svg class="${CLASS.markerSkull} ${conClass(con)}" viewBox="0 0 24 24" aria-hidden="true" focusable="false">` +
  `<path class="monster-skull-shadow" fill-rule="evenodd" d="${SKULL_PATH}" transform="translate(0 1)"/>` +
  `<path fill-rule="evenodd" d="${SKULL_PATH}"/></svg>`;

// The div icon of a skull marker: 16 × 16, anchored at its centre; `className`
// is the shell's class list. Its glyph is parsed once per con and cloned into
// each marker, which is cheaper than parsing the markup again for every one of a
// few hundred markers.
export function skullIcon(L, con, className = CLASS.markerShell) {
  const template = document.createElement('template');
  template.innerHTML = skullMarkup(con);
  const glyph = template.content.firstElementChild;
  const SkullIcon = L.DivIcon.extend({
    createIcon(oldIcon) {
      const div = oldIcon && oldIcon.tagName === 'DIV' ? oldIcon : document.createElement('div');
      div.replaceChildren(glyph.cloneNode(true));
      this._setIconStyles(div, 'icon');
      return div;
    },
  });
  return new SkullIcon({ className, iconSize: [16, 16], iconAnchor: [8, 8], popupAnchor: [0, -7] });
}

const hasResists = (r) => r && typeof r === 'object' && ['crush', 'slash', 'thrust'].some((k) => r[k] !== undefined && r[k] !== null);

// The popup of a named monster for the current con and player level. `group`
// writes its coordinates: the overworld's popups group digits the same way in
// every locale, the dungeons' the way the user's locale does.
export function buildPopup(doc, record, con, playerLevel, { group = formatThousands } = {}) {
  const article = el(doc, 'article', CLASS.popup);
  article.append(el(doc, 'h3', '', String(record.name)));
  article.append(el(doc, 'p', CLASS.popupMeta, `${record.zone} · Level ${record.level}`));
  article.append(el(doc, 'p', `${CLASS.popupCon} ${conTextClass(con)}`, conLabel(con, playerLevel)));
  article.append(el(doc, 'p', CLASS.popupCoordinates, `Location ${group(record.x)} / ${group(record.y)}`));
  if (hasResists(record.resists)) {
    const list = el(doc, 'dl', CLASS.popupResists);
    for (const [key, label] of [['crush', 'Crush'], ['slash', 'Slash'], ['thrust', 'Thrust']]) {
      const cell = el(doc, 'div');
      cell.append(el(doc, 'dt', '', label), el(doc, 'dd', '', resist(record.resists[key] ?? 'x')));
      list.append(cell);
    }
    article.append(list);
  }
  return article;
}
