// pois.js: the points of interest of the three realms and the stable masters'
// horse routes, drawn on the Atlas map once it exists.
import DATA from '../../../../data/atlas/pois.jsonl';
import HORSE_ROUTES from '../../../../data/atlas/horse-routes.json';
import { startPois } from './app.js';

startPois({ data: DATA, routes: HORSE_ROUTES });
