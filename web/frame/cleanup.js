// An earlier release installed itself as an offline web app; drop its service
// workers and caches so they can never serve stale pages over this one.
window.addEventListener('load', function () {
  try {
    if ('serviceWorker' in navigator && navigator.serviceWorker.getRegistrations) {
      navigator.serviceWorker.getRegistrations().then(function (regs) {
        regs.forEach(function (reg) { reg.unregister().catch(function () {}); });
      }).catch(function () {});
    }
  } catch {
    // An engine without service workers has none to drop.
  }
  try {
    if (window.caches && caches.keys) {
      caches.keys().then(function (names) {
        names.forEach(function (name) {
          if (name.indexOf('orrim-tools-pwa-') === 0) caches.delete(name).catch(function () {});
        });
      }).catch(function () {});
    }
  } catch {
    // Nor caches, when storage is not available to the page.
  }
});
