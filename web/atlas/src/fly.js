// Taking the user to a marker from a result card: the map flies there, never
// zooming out, and the marker's popup opens where the flight ends, so that the
// popup's own panning cannot cut the flight short.
export const FLY_MIN_ZOOM = 0.5;
export const FLY_SECONDS = 0.65;

export function flyToAndOpen(map, latLng, open) {
  map.once('moveend', open);
  map.flyTo(latLng, Math.max(map.getZoom(), FLY_MIN_ZOOM), { duration: FLY_SECONDS });
}

// Opens a marker's popup if the marker is still on the map.
export const openMarkerPopup = (marker) => () => {
  if (marker._map) marker.openPopup();
};
