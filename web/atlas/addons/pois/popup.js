// Popups of the points of interest and the horse-route section of a stable
// master's. Built as DOM nodes with every record text set as text, so nothing
// from the records is ever read as markup.
import { ADDON_CLASS, CLASS, el, localeNumber } from '../../src/contract.js';
import { displayName, typeTitle } from './model.js';
import { travelTime } from './routes.js';

export const TEXT = Object.freeze({
  routes: 'Horse routes',
  noRoutes: 'No routes listed.',
  notMapped: 'Destination is not mapped yet',
});

// The popup of one record; `extra` (the horse routes) goes at its end.
export function buildPoiPopup(doc, record, extra = null) {
  const article = el(doc, 'article', `${CLASS.popup} ${ADDON_CLASS.poiPopup}`);
  article.append(
    el(doc, 'h3', '', displayName(record)),
    el(doc, 'p', CLASS.popupMeta, `${String(record.zone)} · ${typeTitle(record.type)}`),
    el(doc, 'p', CLASS.popupCoordinates, `Location ${localeNumber(record.x)} / ${localeNumber(record.y)}`),
  );
  if (record.note) article.append(el(doc, 'p', 'poi-note', String(record.note)));
  if (extra) article.append(extra);
  return article;
}

// The rides of a stable, one button each; `mapped(name)` tells whether a
// destination can be shown. A popup opens with no destination picked.
export function buildHorseSection(doc, rides, mapped) {
  const section = el(doc, 'section', 'horse-routes');
  if (rides.length === 0) {
    section.append(el(doc, 'h4', '', TEXT.routes), el(doc, 'p', 'horse-empty', TEXT.noRoutes));
    return section;
  }
  section.append(el(doc, 'h4', '', `${TEXT.routes} (${rides.length})`));
  const list = el(doc, 'div', 'horse-route-list');
  for (const ride of rides) {
    const button = el(doc, 'button', 'horse-route-btn');
    button.type = 'button';
    button.dataset.dest = String(ride.finish);
    if (!mapped(ride.finish)) {
      button.disabled = true;
      button.title = TEXT.notMapped;
    }
    button.append(el(doc, 'span', 'horse-route-dest', String(ride.finish)), el(doc, 'span', 'horse-route-time', travelTime(ride.seconds)));
    list.append(button);
  }
  section.append(list);
  return section;
}
