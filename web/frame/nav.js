// Marks the link of the current route and closes the narrow-window menu after each choice.
// Loaded deferred from the head, it sets itself up once the document is parsed, before
// the page's start-up script registers its own handler.
document.addEventListener('DOMContentLoaded', function () {
  var toggle = document.getElementById('mobileNavToggle');
  function currentRoute() {
    // A link's inputs after "?" are not part of the route.
    var hash = window.location.hash.replace(/^#/, '').split('?')[0];
    return hash || 'home';
  }
  function syncNav() {
    var route = currentRoute();
    var links = document.querySelectorAll('.nav-link');
    for (var i = 0; i < links.length; i++) {
      links[i].classList.toggle('is-active', links[i].getAttribute('data-route') === route);
    }
    var panel = document.getElementById('mobileNavPanel');
    if (panel && window.innerWidth < 1024) {
      panel.classList.add('hidden');
      if (toggle) toggle.setAttribute('aria-expanded', 'false');
    }
  }
  window.syncNav = syncNav;
  // Registered on window so that it runs after the start-up handler, which listens on document.
  window.addEventListener('DOMContentLoaded', syncNav);
  window.addEventListener('hashchange', syncNav);
  if (toggle) {
    toggle.addEventListener('click', function () {
      var panel = document.getElementById('mobileNavPanel');
      if (!panel) return;
      var open = !panel.classList.toggle('hidden');
      toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    });
    // The open narrow-window menu closes on Escape and on a click anywhere
    // outside it; focus goes back to the menu button unless the click gave it
    // to something else.
    var menuOpen = function () {
      var panel = document.getElementById('mobileNavPanel');
      return panel && window.innerWidth < 1024 && !panel.classList.contains('hidden') ? panel : null;
    };
    var closeMenu = function (panel, refocus) {
      panel.classList.add('hidden');
      toggle.setAttribute('aria-expanded', 'false');
      if (refocus) toggle.focus();
    };
    document.addEventListener('keydown', function (e) {
      var panel = menuOpen();
      if (!panel || (e.key !== 'Escape' && e.key !== 'Esc')) return;
      e.preventDefault();
      closeMenu(panel, true);
    });
    document.addEventListener('click', function (e) {
      var panel = menuOpen();
      if (!panel || panel.contains(e.target) || toggle.contains(e.target)) return;
      var focused = document.activeElement;
      closeMenu(panel, !focused || focused === document.body || panel.contains(focused));
    });
  }
});
