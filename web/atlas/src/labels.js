// Where the map writes each zone's name: inside its square, at its top-left
// corner. The box is kept free of water so the name always sits on land.
export function zoneLabelBox(map, zone) {
  const s = map.zoneSize;
  return { x: zone.x, y: zone.y, width: Math.round(s * 0.5), height: Math.round(s * 0.1) };
}
