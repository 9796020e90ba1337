// The Atlas application: header, sidebar (realm, search, zone, level, layers,
// results) and the map stage. One component; Leaflet is loaded on first use and
// driven from effects only.
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import {
  OVERVIEW_ZOOM, REALM_IDS, REALM_MAPS, paddedBounds, realmBounds, realmOverview, realmTiles,
} from '../../../data/atlas/world/index.js';
import { COLORS, conClass, conColor } from './con.js';
import { formatThousands } from './format.js';
import { fitZoom } from './view.js';
import {
  CLASS, ID, LEAFLET_GLOBAL, MAP_GLOBAL, TEXT, allZonesText, loadingText, mapImageClass, mapStageLabel, shownText,
  statusText, symbolClass,
} from './names.js';
import { layerRows, markerPosition, realmMonsters, shownMonsters, zoneNames } from './model.js';
import { buildPopup, skullIcon } from './markers.js';
import { flyToAndOpen, openMarkerPopup } from './fly.js';
import { createZoneLabels } from './zoneLabels.js';

const MAP_OPTIONS = {
  minZoom: -3,
  maxZoom: 2,
  zoomSnap: 0.25,
  zoomDelta: 0.5,
  attributionControl: false,
  maxBoundsViscosity: 0.8,
};
const BOUNDS_MARGIN = 0.18;
const FIT_PADDING = [18, 18];
const LEVELS = Array.from({ length: 50 }, (_, i) => i + 1);

// The whole realm picture is shown at every window size: where the window is too
// small for it at the map's least zoom, the least zoom goes lower, in the map's
// own zoom steps, as far as the window needs.
function leastZoom(map, info) {
  const size = map.getSize();
  const zoom = fitZoom(info, size.x, size.y, FIT_PADDING[0], MAP_OPTIONS.zoomSnap);
  return Number.isFinite(zoom) ? Math.min(MAP_OPTIONS.minZoom, zoom) : MAP_OPTIONS.minZoom;
}

// After a resize: a view below the new least zoom is brought up to it.
function allowWholeRealm(map, info) {
  const least = leastZoom(map, info);
  if (map.getMinZoom() !== least) map.setMinZoom(least);
}

// The least zoom goes in without Leaflet's own zoom to it, which would start an
// animation that the fit below then has to fight.
function showWholeRealm(map, info, options = {}) {
  const least = leastZoom(map, info);
  if (map.getMinZoom() !== least) {
    map.options.minZoom = least;
    map.fire('zoomlevelschange');
  }
  map.fitBounds(realmBounds(info), { padding: FIT_PADDING, ...options });
}

// Milestones of the window's first view, as user-timing marks that the Atlas
// benchmark reads: "atlas:map" (the map exists), "atlas:tiles" (the first realm's
// picture loaded, the overview or the tiles as the zoom shows) and
// "atlas:markers" (its skulls placed), each set once, on the frame after the one
// that drew it.
function markDrawn(name) {
  if (performance.getEntriesByName(name, 'mark').length) return;
  requestAnimationFrame(() => requestAnimationFrame(() => {
    if (!performance.getEntriesByName(name, 'mark').length) performance.mark(name);
  }));
}

// At the far zooms the realm's small overview picture is shown and the tiles are
// not drawn at all (nor decoded): each would be decoded at 1024 px to be drawn a
// few dozen pixels wide, and every repaint would scale them all down again. On a
// screen with more pixels per point the tiles take over sooner.
const FAR = 'atlas-far';
const TILE = 'realm-tile';
function showTilesForZoom(map) {
  const far = map.getZoom() <= OVERVIEW_ZOOM - Math.log2(window.devicePixelRatio || 1);
  map.getContainer().classList.toggle(FAR, far);
}

// The Leaflet namespace as a plain object, whichever way the module comes.
function namespaceOf(mod) {
  const ns = mod && mod.default && typeof mod.default.map === 'function' ? mod.default : mod;
  return Object.assign({}, ns);
}

// The result cards. After a realm switch they follow the markers: the new realm's
// markers go on the map at once and its few hundred cards come in a render of
// their own just after (only this component renders again then, so nothing else
// on the page is rewritten). Until then the list keeps the cards it has and says
// it is busy. Every other change lists its cards at once. The cards kept are
// state, brought up to date in the render that lists new ones.
const ResultCards = memo(function ResultCards({ records: latest, realm, selectedId, onOpen }) {
  const listedRealm = useDeferredValue(realm);
  const behind = listedRealm !== realm;
  const [kept, setKept] = useState(latest);
  if (!behind && kept !== latest) setKept(latest);
  const records = behind ? kept : latest;
  const cards = useMemo(
    () => (records.length === 0 ? (
      <p className={CLASS.emptyState}>{TEXT.emptyResults}</p>
    ) : (
      records.map((record) => (
        <button
          key={record.id}
          type="button"
          className={`${CLASS.resultCard}${record.id === selectedId ? ` ${CLASS.resultCardActive}` : ''}`}
          onClick={() => onOpen(record)}
        >
          <span className={`${CLASS.resultLevel}${String(record.level).length > 2 ? ' result-level-long' : ''}`}>
            {String(record.level)}
          </span>
          <span className={CLASS.resultCopy}>
            <strong>{String(record.name)}</strong>
            <span>{`${record.zone} · ${formatThousands(record.x)}, ${formatThousands(record.y)}`}</span>
          </span>
        </button>
      ))
    )),
    [records, selectedId, onOpen],
  );
  return (
    <div className={CLASS.resultsList} aria-busy={behind || undefined}>
      {cards}
    </div>
  );
});

export default function App({ dataset, loadLeaflet }) {
  const [mapReady, setMapReady] = useState(false);
  const [realm, setRealm] = useState('albion');
  const [namedVisible, setNamedVisible] = useState(true);
  const [search, setSearch] = useState('');
  const [zone, setZone] = useState('all');
  const [playerLevel, setPlayerLevel] = useState(50);
  const [selectedId, setSelectedId] = useState(null);
  const [panelOpen, setPanelOpen] = useState(false);

  const containerRef = useRef(null);
  const mapRef = useRef(null);
  const leafletRef = useRef(null);
  const tileLayerRef = useRef(null);
  const realmPicturesRef = useRef(new Map());
  const markerLayerRef = useRef(null);
  const zoneLabelsRef = useRef(null);
  // Record id → { marker, con, level, realm } of the markers on the map.
  const markersRef = useRef(new Map());
  const iconsRef = useRef(new Map());
  // The realm for Leaflet's own callbacks (the map's first view, a resize).
  const realmRef = useRef(realm);
  useEffect(() => {
    realmRef.current = realm;
  }, [realm]);

  const info = REALM_MAPS[realm];
  const monsters = dataset.monsters;
  const realmList = useMemo(() => realmMonsters(monsters, realm), [monsters, realm]);
  const zones = useMemo(() => zoneNames(realmList), [realmList]);
  const shown = useMemo(
    () => shownMonsters(realmList, { namedVisible, zone, search }),
    [realmList, namedVisible, zone, search],
  );
  const layers = useMemo(() => layerRows(realmList.length), [realmList]);

  // Start-up: load Leaflet, create the map and publish it to the add-ons.
  useEffect(() => {
    let cancelled = false;
    const pictures = realmPicturesRef.current;
    const markers = markersRef.current;
    Promise.resolve()
      .then(loadLeaflet)
      .then((mod) => {
        if (cancelled || !containerRef.current) return;
        const L = namespaceOf(mod);
        const map = L.map(containerRef.current, { crs: L.CRS.Simple, ...MAP_OPTIONS });
        // A view from the start, so that add-ons finding the map can read its zoom.
        showWholeRealm(map, REALM_MAPS[realmRef.current], { animate: false });
        map.on('resize', () => allowWholeRealm(map, REALM_MAPS[realmRef.current]));
        mapRef.current = map;
        leafletRef.current = L;
        window[MAP_GLOBAL] = map;
        window[LEAFLET_GLOBAL] = L;
        showTilesForZoom(map);
        map.on('zoomend', () => showTilesForZoom(map));
        tileLayerRef.current = L.layerGroup().addTo(map);
        zoneLabelsRef.current = createZoneLabels(L, map);
        markerLayerRef.current = L.layerGroup().addTo(map);
        setMapReady(true);
        markDrawn('atlas:map');
      })
      .catch(() => {
        // Without the map library the sidebar keeps working; the cover stays.
      });
    return () => {
      cancelled = true;
      if (mapRef.current) mapRef.current.remove();
      mapRef.current = null;
      tileLayerRef.current = null;
      pictures.clear();
      markerLayerRef.current = null;
      zoneLabelsRef.current = null;
      markers.clear();
    };
  }, [loadLeaflet]);

  // Tile rebuild: the realm's picture, its bounds and a view of all of it.
  useEffect(() => {
    if (!mapReady || !mapRef.current) return;
    const L = leafletRef.current;
    const map = mapRef.current;
    const layer = tileLayerRef.current;
    // Each realm's overlays are made once and kept: coming back to a realm puts its
    // pictures back instead of making and decoding them again.
    const pictures = realmPicturesRef.current;
    if (!pictures.has(realm)) {
      const group = L.layerGroup();
      const overview = realmOverview(info);
      // The first view's picture is drawn once what it shows has come: the overview
      // at the far zooms, every tile closer in.
      const far = () => map.getContainer().classList.contains(FAR);
      const small = L.imageOverlay(overview.path, overview.bounds, { interactive: false, className: `${realm}-map-overview` });
      small.once('load', () => {
        if (far()) markDrawn('atlas:tiles');
      });
      group.addLayer(small);
      const tiles = realmTiles(info);
      let loading = tiles.length;
      for (const tile of tiles) {
        const overlay = L.imageOverlay(tile.path, tile.bounds, { interactive: false, className: `${mapImageClass(realm)} ${TILE}` });
        overlay.once('load', () => {
          if (--loading === 0 && !far()) markDrawn('atlas:tiles');
        });
        group.addLayer(overlay);
      }
      pictures.set(realm, group);
    }
    layer.clearLayers();
    layer.addLayer(pictures.get(realm));
    // The new realm's bounds go in without Leaflet's immediate pan inside them:
    // that pan starts from the old realm's view and can run on through the fit
    // below, leaving the realm off centre. The fit lands inside the bounds, and
    // every later move is kept inside them as usual.
    const bounds = L.latLngBounds(paddedBounds(info, BOUNDS_MARGIN));
    if (map.options.maxBounds) map.options.maxBounds = bounds;
    else map.setMaxBounds(bounds);
    zoneLabelsRef.current.show(realm);
    showWholeRealm(map, info);
  }, [mapReady, realm, info]);

  // Marker rebuild: one skull per shown monster, in the con colour of the level.
  // Markers of monsters still shown are kept and recoloured in place rather than
  // made anew, which keeps a keystroke or a level change cheap; an open popup
  // closes all the same, as its content may be out of date.
  useEffect(() => {
    if (!mapReady || !markerLayerRef.current) return;
    const L = leafletRef.current;
    const map = mapRef.current;
    const layer = markerLayerRef.current;
    const markers = markersRef.current;
    map.closePopup();
    const keep = new Set(shown.map((m) => m.id));
    for (const [id, entry] of markers) {
      if (!keep.has(id) || entry.realm !== realm) {
        layer.removeLayer(entry.marker);
        markers.delete(id);
      }
    }
    const icons = iconsRef.current;
    const iconFor = (con) => {
      if (!icons.has(con)) icons.set(con, skullIcon(L, con));
      return icons.get(con);
    };
    for (const record of shown) {
      const con = conColor(playerLevel, record.level);
      const entry = markers.get(record.id);
      if (entry) {
        if (entry.con !== con) {
          entry.con = con;
          entry.marker.options.icon = iconFor(con);
          const glyph = entry.marker.getElement()?.firstElementChild;
          if (glyph) glyph.setAttribute('class', `${CLASS.markerSkull} ${conClass(con)}`);
          else entry.marker.setIcon(iconFor(con));
        }
        entry.level = playerLevel;
        continue;
      }
      const position = markerPosition(record);
      if (!position) continue;
      const created = { marker: null, con, level: playerLevel, realm };
      // Out of the Tab order: the result cards are the keyboard's way to the markers.
      const marker = L.marker(position, { icon: iconFor(con), title: String(record.name), keyboard: false });
      marker.bindPopup(() => buildPopup(document, record, created.con, created.level), { maxWidth: 300, minWidth: 230 });
      marker.on('click', () => setSelectedId(record.id));
      created.marker = marker;
      layer.addLayer(marker);
      markers.set(record.id, created);
    }
    if (markers.size > 0) markDrawn('atlas:markers');
  }, [mapReady, realm, shown, playerLevel]);

  const switchRealm = useCallback((id) => {
    setRealm(id);
    setZone('all');
    setSearch('');
    setSelectedId(null);
  }, []);

  const openRecord = useCallback((record) => {
    const map = mapRef.current;
    const marker = markersRef.current.get(record.id)?.marker;
    if (!map || !marker) return;
    setSelectedId(record.id);
    flyToAndOpen(map, marker.getLatLng(), openMarkerPopup(marker));
    setPanelOpen(false);
  }, []);

  const reset = useCallback(() => {
    if (mapRef.current) showWholeRealm(mapRef.current, info);
    setSearch('');
    setZone('all');
    setSelectedId(null);
  }, [info]);

  const shellClass = `${CLASS.sidebar}${panelOpen ? ` ${CLASS.sidebarOpen}` : ''}`;

  return (
    <main className={CLASS.shell}>
      <header className={CLASS.topbar}>
        <img className={`${CLASS.brandMark} ${CLASS.brandLogo}`} src="./veyraHome.png" alt="" aria-hidden="true" />
        <div className={CLASS.brandCopy}>
          <p className={CLASS.kicker}>{TEXT.kicker}</p>
          <h1>{TEXT.title}</h1>
        </div>
        <div className={CLASS.topbarActions}>
          <p className={CLASS.databaseStatus}>
            <span className={CLASS.statusDot} aria-hidden="true" />
            {statusText(realmList.length, info.label)}
          </p>
          <button type="button" className={CLASS.filtersButton} aria-expanded={panelOpen} onClick={() => setPanelOpen((o) => !o)}>
            {TEXT.filters}
          </button>
        </div>
      </header>

      <div className={CLASS.workspace}>
        <aside className={shellClass}>
          <div className={CLASS.sidebarHeading}>
            <p className={CLASS.eyebrow}>{`${TEXT.explore}${info.label}`}</p>
            <button type="button" className={CLASS.closePanel} aria-label={TEXT.closeFilters} onClick={() => setPanelOpen(false)}>
              ×
            </button>
          </div>

          <fieldset className={CLASS.realmSwitch}>
            <legend>{TEXT.realmLegend}</legend>
            {REALM_IDS.map((id) => (
              <button
                key={id}
                type="button"
                className={id === realm ? CLASS.realmActive : undefined}
                aria-pressed={id === realm}
                onClick={() => switchRealm(id)}
              >
                {REALM_MAPS[id].label}
              </button>
            ))}
          </fieldset>

          <div className={CLASS.searchField}>
            <label htmlFor="atlas-search">{TEXT.search}</label>
            <input
              id="atlas-search"
              type="search"
              autoComplete="off"
              spellCheck={false}
              placeholder={TEXT.searchPlaceholder}
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>

          <div className={CLASS.zoneField}>
            <label htmlFor="atlas-zone">{TEXT.zone}</label>
            <select id="atlas-zone" value={zone} onChange={(e) => setZone(e.target.value)}>
              <option value="all">{allZonesText(info.label)}</option>
              {zones.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </div>

          <div className={CLASS.levelSection}>
            <label id={ID.playerLevelLabel} htmlFor="atlas-level">
              {TEXT.playerLevel}
            </label>
            <select
              id="atlas-level"
              className={CLASS.levelField}
              value={playerLevel}
              onChange={(e) => setPlayerLevel(Number(e.target.value))}
            >
              {LEVELS.map((n) => (
                <option key={n} value={n}>{`Level ${n}`}</option>
              ))}
            </select>
            <ul className={CLASS.conLegend} aria-label={TEXT.conLegend}>
              {COLORS.map((c) => (
                <li key={c}>
                  <span className={`${CLASS.legendDot} ${conClass(c)}`} aria-hidden="true" />
                  {c}
                </li>
              ))}
            </ul>
          </div>

          <section className={CLASS.filterSection} aria-labelledby={ID.locationTypes}>
            <h2 id={ID.locationTypes}>{TEXT.locations}</h2>
            <div className={CLASS.filterList}>
              {layers.map((row) => (
                <label key={row.id} className={`${CLASS.filterRow}${row.ready ? '' : ` ${CLASS.filterRowDisabled}`}`}>
                  <input
                    type="checkbox"
                    checked={row.id === 'named' ? namedVisible : false}
                    disabled={!row.ready}
                    onChange={row.id === 'named' ? (e) => setNamedVisible(e.target.checked) : undefined}
                  />
                  <span className={`${CLASS.filterSymbol} ${symbolClass(row.id)}`} aria-hidden="true" />
                  <span className={CLASS.filterLabel}>{row.label}</span>
                  <span className={CLASS.filterCount}>{row.ready ? String(row.count) : ''}</span>
                </label>
              ))}
            </div>
          </section>

          <section className={CLASS.resultsSection} aria-labelledby={ID.resultsTitle}>
            <div className={CLASS.sectionTitleRow}>
              <h2 id={ID.resultsTitle}>{TEXT.namedMonsters}</h2>
              <span className={CLASS.resultsCount}>{shownText(shown.length)}</span>
            </div>
            <ResultCards records={shown} realm={realm} selectedId={selectedId} onOpen={openRecord} />
          </section>

          <button type="button" className={CLASS.resetButton} onClick={reset}>
            {TEXT.reset}
          </button>
        </aside>

        <section className={CLASS.mapStage} aria-label={mapStageLabel(info.label)}>
          <p className={CLASS.mapHint}>
            <span className="hint-dot" aria-hidden="true" />
            {TEXT.mapHint}
          </p>
          <div className={CLASS.leafletMap} ref={containerRef} />
          {mapReady ? null : (
            <div className={CLASS.mapLoading}>
              <p>{loadingText(info.label)}</p>
            </div>
          )}
          <p className={CLASS.coordinateNote}>{TEXT.coordinateNote}</p>
        </section>
      </div>
    </main>
  );
}
