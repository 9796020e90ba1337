#include "bridge/script.hpp"

#include <nlohmann/json.hpp>

namespace orrim::bridge {

namespace {

// Kept as one raw string so it reads as the JavaScript it is. "__LABEL__" is
// replaced by the label as a JSON string.
constexpr std::string_view kTemplate = R"js((function () {
  'use strict';
  if (window.__VEMMO__) return;
  var SELF = __LABEL__;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vemmo;
  var post = handler ? handler.postMessage.bind(handler) : null;

  function call(cmd, label, args) {
    if (!post) return Promise.reject(new Error('the bridge is not available'));
    var msg = { cmd: cmd };
    if (label !== undefined) msg.label = label;
    if (args !== undefined) msg.args = args;
    try {
      return Promise.resolve(post(msg)).catch(function (e) {
        throw new Error(e && e.message !== undefined ? e.message : String(e));
      });
    } catch (e) {
      return Promise.reject(e);
    }
  }

  function WindowHandle(label) {
    Object.defineProperty(this, 'label', { value: label, enumerable: true });
    Object.defineProperty(this, '_listeners', { value: Object.create(null) });
  }
  var op = function (cmd) { return function () { return call(cmd, this.label); }; };
  WindowHandle.prototype.minimize = op('window.minimize');
  WindowHandle.prototype.close = op('window.close');
  WindowHandle.prototype.show = op('window.show');
  WindowHandle.prototype.focus = op('window.set_focus');
  WindowHandle.prototype.setFocus = WindowHandle.prototype.focus;
  WindowHandle.prototype.beginDrag = op('window.start_dragging');
  WindowHandle.prototype.startDragging = WindowHandle.prototype.beginDrag;
  WindowHandle.prototype.toggleMaximize = op('window.toggle_maximize');
  WindowHandle.prototype.isVisible = op('window.is_visible');
  WindowHandle.prototype.isFocused = op('window.is_focused');
  WindowHandle.prototype.isMinimized = op('window.is_minimized');
  WindowHandle.prototype.isMaximized = op('window.is_maximized');
  WindowHandle.prototype.title = op('window.title');
  WindowHandle.prototype.innerSize = op('window.inner_size');
  WindowHandle.prototype.outerPosition = op('window.outer_position');
  WindowHandle.prototype.setAlwaysOnTop = function (on) {
    return call('window.set_always_on_top', this.label, { alwaysOnTop: on });
  };
  WindowHandle.prototype.setPosition = function (x, y) {
    return call('window.set_position', this.label, { x: x, y: y });
  };
  WindowHandle.prototype.setSize = function (width, height) {
    return call('window.set_size', this.label, { width: width, height: height });
  };
  WindowHandle.prototype._add = function (event, handler, once) {
    var list = this._listeners[event] || (this._listeners[event] = []);
    var entry = { handler: handler, once: once };
    list.push(entry);
    var self = this;
    return Promise.resolve(function unlisten() {
      var l = self._listeners[event] || [];
      var i = l.indexOf(entry);
      if (i >= 0) l.splice(i, 1);
    });
  };
  WindowHandle.prototype.once = function (event, handler) { return this._add(String(event), handler, true); };
  WindowHandle.prototype.listen = function (event, handler) { return this._add(String(event), handler, false); };
  WindowHandle.prototype._emit = function (event, payload) {
    var list = (this._listeners[event] || []).slice();
    this._listeners[event] = list.filter(function (e) { return !e.once; });
    list.forEach(function (e) {
      try { e.handler({ event: event, windowLabel: this.label, payload: payload }); } catch (err) { console.error(err); }
    }, this);
  };

  var selfHandle = new WindowHandle(SELF);
  var windows = Object.freeze({
    self: function () { return selfHandle; },
    find: function (label) {
      return call('window.list').then(function (labels) {
        if (label === SELF) return selfHandle;
        return labels.indexOf(label) >= 0 ? new WindowHandle(label) : null;
      });
    },
    all: function () {
      return call('window.list').then(function (labels) {
        return labels.map(function (l) { return l === SELF ? selfHandle : new WindowHandle(l); });
      });
    },
    open: function (label, options) {
      var handle = new WindowHandle(String(label));
      // Listeners are attached by the caller right after open() returns; the
      // reply always arrives later, so none of them misses the outcome.
      call('webview.create_window', undefined, { label: label, options: options || {} }).then(
        function () { handle._emit('vemmo://created', null); },
        function (e) { handle._emit('vemmo://error', e.message); });
      return handle;
    },
  });
  var app = Object.freeze({
    getVersion: function () { return call('app.version'); },
    getName: function () { return call('app.name'); },
    getIdentifier: function () { return call('app.identifier'); },
  });
  Object.defineProperty(window, '__VEMMO__', {
    value: Object.freeze({ windows: windows, app: app, invoke: call }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)js";

}  // namespace

std::string bridge_script(std::string_view window_label) {
  std::string label = nlohmann::json(std::string(window_label)).dump();
  std::string out(kTemplate);
  static constexpr std::string_view kMarker = "__LABEL__";
  out.replace(out.find(kMarker), kMarker.size(), label);
  return out;
}

}  // namespace orrim::bridge
