// Fragment router: one page section per route, the fragment alone decides which is shown.

// "#castspeed" → "castspeed"; an empty fragment is the home page. What follows a
// "?" is a link's inputs for that page ("#castspeed?dex=230"), not part of the route.
export function routeFromHash(hash) {
  const route = String(hash || '').replace(/^#/, '').split('?')[0];
  return route || 'home';
}

export function isHomeHash(hash) {
  return hash === '' || hash === '#' || hash === '#home';
}

// Pages that want to know when they are shown: page id → callbacks.
const shownListeners = new Map();

// Whether `section` is the page shown; no section (an element outside the routed
// pages) counts as shown.
export function isPageShown(section) {
  return section === null || section.classList.contains('active');
}

// Calls `fn` each time the page with this id is shown by the router.
export function onPageShown(id, fn) {
  if (!shownListeners.has(id)) shownListeners.set(id, []);
  shownListeners.get(id).push(fn);
}

// The page a widget window was opened for (its address's "widget" parameter), or null.
export function widgetParam() {
  return new URLSearchParams(window.location.search).get('widget');
}

export function showPageFromHash() {
  const pages = document.querySelectorAll('.page');
  pages.forEach((page) => page.classList.remove('active'));
  const route = routeFromHash(window.location.hash);
  let target = document.getElementById(route);
  // Only a routed section counts; an id elsewhere in the page must not hijack the router.
  // A page that lives only in its own widget window is shown only there.
  if (!target || !target.classList.contains('page') || (target.hasAttribute('data-widget-only') && widgetParam() !== route)) {
    target = document.getElementById('home');
  }
  if (!target && pages.length) target = pages[0];
  if (target) target.classList.add('active');
  scrollToTop();
  for (const fn of (target && shownListeners.get(target.id)) || []) {
    try {
      fn();
    } catch (err) {
      console.error(err);
    }
  }
}

// The browser also scrolls to the element a fragment names, once that section
// has been laid out (after this handler); scroll again past that point so the
// new page always starts at its top.
function scrollToTop() {
  const toTop = () => window.scrollTo({ top: 0, left: 0, behavior: 'auto' });
  toTop();
  if (typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(() => requestAnimationFrame(toTop));
  }
}

// The class follows the fragment, not the page shown: "#nothing" shows home without it.
export function syncOrrimHomeClass() {
  if (!document.body) return;
  document.body.classList.toggle('is-home-route', isHomeHash(window.location.hash));
}
