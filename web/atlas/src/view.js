// The map's view of a realm: the zoom that shows the whole realm picture in a
// window. Pure.

// The zoom at which a w × h pixel view shows the whole realm picture with
// `padding` pixels to spare on every side, taken down to the zoom step the map
// snaps to (one map unit is one pixel at zoom 0, 2^z pixels at zoom z).
export function fitZoom(map, viewWidth, viewHeight, padding, snap) {
  const scale = Math.min((viewWidth - 2 * padding) / map.width, (viewHeight - 2 * padding) / map.height);
  const zoom = Math.log2(scale);
  return snap ? Math.floor(Math.round(zoom / (snap / 100)) * (snap / 100) / snap) * snap : zoom;
}
