// Frameless Atlas window: minimise and close buttons and a drag strip along the top edge.
(function () {
  var bridge = window.__VEMMO__;
  var windows = bridge && bridge.windows;
  if (!windows || typeof windows.self !== 'function') return;
  var self;
  try {
    self = windows.self();
  } catch {
    return;
  }
  if (!self) return;

  function quietly(fn) {
    try {
      var r = fn();
      if (r && typeof r.catch === 'function') r.catch(function () {});
    } catch {
      // The host may refuse or be gone; the window just stays as it is.
    }
  }

  function button(action, label, text) {
    var b = document.createElement('button');
    b.type = 'button';
    b.setAttribute('data-a', action);
    b.title = label;
    b.setAttribute('aria-label', label);
    b.textContent = text;
    return b;
  }

  var bar = document.createElement('div');
  bar.id = 'vemmoAtlasControls';
  var drag = document.createElement('div');
  drag.className = 'vemmo-atlas-drag';
  drag.title = 'Drag window';
  bar.appendChild(drag);
  bar.appendChild(button('min', 'Minimize', '\u2212'));
  bar.appendChild(button('close', 'Close', '\u00d7'));

  bar.addEventListener('click', function (event) {
    var target = event.target instanceof Element ? event.target.closest('[data-a]') : null;
    if (!target) return;
    var action = target.getAttribute('data-a');
    if (action === 'min') quietly(function () { return self.minimize(); });
    else if (action === 'close') quietly(function () { return self.close(); });
  });
  drag.addEventListener('pointerdown', function (event) {
    if (event.button !== 0) return;
    quietly(function () { return self.beginDrag(); });
  });

  document.body.appendChild(bar);
})();
