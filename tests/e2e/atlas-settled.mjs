// Waiting for the Atlas map to stand still, for the add-on tests.
// Resolves once no zoom or pan is animating, the result cards have followed a
// realm switch, and the icons and the "Locations" rows have stopped changing for
// a while (the add-on follows a realm click with rebuilds up to 180 ms later).
export const settled = (page) => page.evaluate(() => new Promise((resolve) => {
  const map = window.__veyraMap;
  let last = performance.now();
  const watch = new MutationObserver(() => (last = performance.now()));
  watch.observe(document.querySelector('.leaflet-marker-pane'), { childList: true });
  watch.observe(document.querySelector('.filter-list'), { childList: true });
  const check = () => {
    const moving = map._animatingZoom || (map._panAnim && map._panAnim._inProgress) || map._flyToFrame
      || document.querySelector('.results-list[aria-busy]');
    if (moving) last = performance.now();
    if (performance.now() - last >= 300) {
      watch.disconnect();
      resolve();
    } else requestAnimationFrame(check);
  };
  check();
}));
