// The realms of the Atlas world: their pictures, the tile grid, the zones and
// where they lie, and the transforms from picture pixels and zone-local
// positions to map positions. Pure data and arithmetic, imported by the pages,
// the content generators, the painters' input and the tests.

export const TILE_SIZE = 1024;
// Zone-local positions run from 0 to this value across one zone square.
export const ZONE_GRID = 65535;

const realm = (label, width, height, tileColumns, tileRows, zoneSize, zones) => ({
  label,
  width,
  height,
  tileColumns,
  tileRows,
  tilePath: `maps/${label.toLowerCase()}/tiles`,
  zoneSize,
  zones,
});

// Realm pictures keyed by realm id, in the order of the realm buttons. A zone is
// the top-left corner of its square in picture pixels (y downward).
export const REALM_MAPS = Object.freeze({
  albion: realm('Albion', 6080, 7548, 6, 8, 1024, {
    z000: { x: 4192, y: 3164 },
    z001: { x: 4192, y: 4188 },
    z002: { x: 3168, y: 2396 },
    z003: { x: 3168, y: 1372 },
    z004: { x: 1048, y: 6428 },
    z006: { x: 1120, y: 5468 },
    z007: { x: 2136, y: 1372 },
    z008: { x: 3168, y: 4700 },
    z009: { x: 2144, y: 5212 },
    z010: { x: 96, y: 5468 },
    z011: { x: 4448, y: 2144 },
    z012: { x: 3424, y: 352 },
    z014: { x: 4448, y: 1120 },
    z015: { x: 4960, y: 96 },
  }),
  hibernia: realm('Hibernia', 4608, 7680, 5, 8, 1024, {
    z214: { x: 3086, y: 0 },
    z211: { x: 1550, y: 1024 },
    z212: { x: 2574, y: 1024 },
    z210: { x: 2574, y: 2048 },
    z203: { x: 0, y: 2048 },
    z207: { x: 1024, y: 2048 },
    z200: { x: 1536, y: 3072 },
    z201: { x: 1536, y: 4096 },
    z202: { x: 1024, y: 5120 },
    z204: { x: 1024, y: 6144 },
    z216: { x: 2048, y: 5632 },
    z205: { x: 2048, y: 6656 },
    z206: { x: 2560, y: 3072 },
    z208: { x: 3584, y: 3072 },
  }),
  midgard: realm('Midgard', 2304, 3582, 3, 4, 512, {
    z100: { x: 1280, y: 766 },
    z101: { x: 1024, y: 1278 },
    z102: { x: 512, y: 1278 },
    z103: { x: 1024, y: 1790 },
    z104: { x: 1792, y: 510 },
    z105: { x: 1280, y: 2302 },
    z106: { x: 768, y: 2558 },
    z107: { x: 256, y: 2302 },
    z108: { x: 0, y: 1278 },
    z111: { x: 1018, y: 250 },
    z112: { x: 512, y: 766 },
    z113: { x: 514, y: 254 },
    z115: { x: 2, y: 0 },
    z116: { x: 768, y: 3070 },
  }),
});

export const REALM_IDS = Object.freeze(Object.keys(REALM_MAPS));

// The zones' names as the map writes them. The named-monster records spell
// z015 "Hadrians Walls"; everything else matches.
export const ZONE_NAMES = Object.freeze({
  albion: {
    z000: 'Camelot Hills', z001: 'Salisbury Plains', z002: 'Black Mountains South', z003: 'Black Mountains North',
    z004: 'Dartmoor', z006: 'Cornwall', z007: 'Llyn Barfog', z008: 'Campacorentin Forest', z009: 'Avalon Marsh',
    z010: 'Lyonesse', z011: 'Forest Sauvage', z012: 'Snowdonia', z014: 'Pennine Mountains', z015: "Hadrian's Wall",
  },
  hibernia: {
    z214: 'Emain Macha', z211: 'Cruachan Gorge', z212: 'Breifine', z210: 'Mount Collory', z203: 'Cliffs of Moher',
    z207: 'Connacht', z200: 'Lough Derg', z201: 'Silvermine Mountains', z202: 'Shannon Estuary', z204: 'Lough Gur',
    z216: 'Sheeroe Hills', z205: 'Bog of Cullen', z206: 'Valley of Bri Leith', z208: 'Cursed Forest',
  },
  midgard: {
    z100: 'Vale of Mularn', z101: 'East Svealand', z102: 'West Svealand', z103: 'Gotar', z104: 'Muspelheim',
    z105: 'Myrkwood Forest', z106: 'Skona Ravine', z107: 'Vanern Swamp', z108: 'Raumarik', z111: 'Uppland',
    z112: 'Yggdra Forest', z113: 'Jamtland Mountains', z115: "Odin's Gate", z116: 'Malmohus',
  },
});

// "tile-07.png": the index in decimal, at least two digits.
export const tileFileName = (index) => `tile-${String(index).padStart(2, '0')}.png`;

// Every tile of a realm picture in row-major order. Tiles of the last column and
// row are partial and their images have exactly that size. `bounds` is the map
// rectangle [[south, west], [north, east]] the tile covers.
export function realmTiles(map) {
  const tiles = [];
  for (let row = 0; row < map.tileRows; row++) {
    for (let column = 0; column < map.tileColumns; column++) {
      const index = row * map.tileColumns + column;
      const left = column * TILE_SIZE;
      const top = row * TILE_SIZE;
      const width = Math.min(TILE_SIZE, map.width - left);
      const height = Math.min(TILE_SIZE, map.height - top);
      const file = tileFileName(index);
      tiles.push({
        index, row, column, left, top, width, height, file,
        path: `./${map.tilePath}/${file}`,
        bounds: [[map.height - (top + height), left], [map.height - top, left + width]],
      });
    }
  }
  return tiles;
}

// The realm picture drawn small (1/OVERVIEW_SCALE of its size): at the far zooms
// it stands in for the tiles, which would each be decoded at full size to be shown
// a few dozen pixels wide, and it lies under them while they load. From the zoom
// at which it would be shown larger than it is drawn, the tiles take over.
export const OVERVIEW_SCALE = 8;
export const OVERVIEW_ZOOM = -Math.log2(OVERVIEW_SCALE);
export function realmOverview(map) {
  const file = `${map.tilePath.replace(/\/tiles$/, '')}/overview.png`;
  return {
    file,
    path: `./${file}`,
    width: Math.ceil(map.width / OVERVIEW_SCALE),
    height: Math.ceil(map.height / OVERVIEW_SCALE),
    bounds: realmBounds(map),
  };
}

// The whole realm picture as a map rectangle [[0, 0], [height, width]].
export const realmBounds = (map) => [[0, 0], [map.height, map.width]];

// The realm rectangle grown on every side by `share` of its height and width.
export function paddedBounds(map, share) {
  const dy = map.height * share;
  const dx = map.width * share;
  return [[-dy, -dx], [map.height + dy, map.width + dx]];
}

// Picture pixel (y downward) to map position [lat, lng].
export const pictureToLatLng = (map, px, py) => [map.height - py, px];

// A zone-local position (0..65535 per zone, y growing south) in picture pixels.
// Not clamped: values beyond the grid lie outside the zone square.
export function zonePixel(map, zone, x, y) {
  return [zone.x + (x / ZONE_GRID) * map.zoneSize, zone.y + (y / ZONE_GRID) * map.zoneSize];
}

export function zoneLatLng(map, zone, x, y) {
  const [px, py] = zonePixel(map, zone, x, y);
  return pictureToLatLng(map, px, py);
}
