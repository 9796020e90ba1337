// Where the map writes each zone's name: inside its square, at its top-left
// corner. The box is kept free of water so the name always sits on land. The
// tile painter letters the name in capitals of `fontSize` picture pixels from
// (`textX`, `baseline`); the label layer of the page writes it over the same spot
// when that lettering is too small on screen to read.
export function zoneLabelBox(map, zone) {
  const s = map.zoneSize;
  const k = s / 1024;
  return {
    x: zone.x, y: zone.y, width: Math.round(s * 0.5), height: Math.round(s * 0.1),
    fontSize: 29 * k, textX: zone.x + 30 * k, baseline: zone.y + 58 * k,
  };
}
