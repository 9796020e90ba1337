/*
 * Supplies the JavaScript that connects a page to the host. The page script defines
 * window.__VEMMO__, numbers each call and keeps its promise in `pending`; the relay hands the
 * message to the WebKit handler and sends the outcome back under the same number. Events go one
 * way: the host runs the text from emit_script, the relay posts it over the channel, and the page
 * script calls the listeners of its own window's handle. Both scripts have to run in a document
 * before calls or events can pass, in either order.
 */
#include "bridge/script.hpp"

#include <nlohmann/json.hpp>

namespace orrim::bridge {

namespace {

// The two scripts meet through two events on the window, dispatched synchronously
// while the document starts, so no page script can take part. Whichever runs first
// waits for the other: the page script asks with HELLO, the relay answers with a
// MessageEvent carrying one end of a fresh channel, which the page script takes by
// cancelling the event. Both stop listening once the channel is made.
#define ORRIM_HELLO "'orrim-bridge:hello'"
// A macro and not a constant, because only literals can be joined with the raw strings around it
// at compile time. The single quotes are part of the text, so it lands in the script as a
// JavaScript string, as in addEventListener('orrim-bridge:port', onPort, true).
#define ORRIM_PORT "'orrim-bridge:port'"

// Kept as raw strings so they read as the JavaScript they are. "__LABEL__" is
// replaced by the label as a JSON string.
constexpr std::string_view kPageTemplate = R"js((function () {
  'use strict';
  if (window.__VEMMO__) return;
  var SELF = __LABEL__;
  var port = null;
  var nextId = 1;
  var pending = Object.create(null);

  function onPort(e) {
    if (port || !e.ports || !e.ports[0]) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    window.removeEventListener()js" ORRIM_PORT R"js(, onPort, true);
    port = e.ports[0];
    port.onmessage = onMessage;
  }
  window.addEventListener()js" ORRIM_PORT R"js(, onPort, true);
  window.dispatchEvent(new Event()js" ORRIM_HELLO R"js());

  function onMessage(e) {
    var m = e.data;
    if (!m || typeof m !== 'object') return;
    if (typeof m.event === 'string') {
      selfHandle._emit(m.event, m.payload);
      return;
    }
    var p = pending[m.id];
    if (!p) return;
    delete pending[m.id];
    if (m.ok) p.resolve(m.value);
    else p.reject(new Error(m.error));
  }

  function call(cmd, label, args) {
    if (!port) return Promise.reject(new Error('the bridge is not available'));
    var msg = { cmd: cmd };
    if (label !== undefined) msg.label = label;
    if (args !== undefined) msg.args = args;
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending[id] = { resolve: resolve, reject: reject };
      try {
        port.postMessage({ id: id, msg: msg });
      } catch (e) {
        delete pending[id];
        reject(e);
      }
    });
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

// If the relay runs first, its closing offer() finds no listener, dispatchEvent returns true and
// that channel is dropped; the page script's hello later calls offer() again. If the page script
// runs first, its hello goes unheard, but its port listener is already in place and takes the
// first offer. Cancelling the event makes dispatchEvent return false, which is the relay's sign to
// serve the other end. A second run in the same document stops at the __orrimEmit test. Events
// emitted before a port exists are dropped, not queued.
constexpr std::string_view kRelay = R"js((function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vemmo;
  if (!handler || window.__orrimEmit) return;
  var post = handler.postMessage.bind(handler);
  var port = null;

  function serve(p) {
    port = p;
    p.onmessage = function (e) {
      var m = e.data;
      if (!m || typeof m !== 'object') return;
      var id = m.id;
      var reply;
      try {
        reply = Promise.resolve(post(m.msg));
      } catch (err) {
        reply = Promise.reject(err);
      }
      reply.then(
        function (value) { p.postMessage({ id: id, ok: true, value: value === undefined ? null : value }); },
        function (err) {
          p.postMessage({ id: id, ok: false, error: err && err.message !== undefined ? String(err.message) : String(err) });
        });
    };
  }
  function offer() {
    if (port) return;
    var channel = new MessageChannel();
    var ev = new MessageEvent()js" ORRIM_PORT R"js(, { ports: [channel.port2], cancelable: true });
    if (window.dispatchEvent(ev)) return;  // nobody took it yet: wait for the hello
    window.removeEventListener()js" ORRIM_HELLO R"js(, offer, true);
    serve(channel.port1);
  }
  window.addEventListener()js" ORRIM_HELLO R"js(, offer, true);
  offer();

  window.__orrimEmit = function (event, payload) {
    if (port) port.postMessage({ event: event, payload: payload });
  };
})();
)js";

#undef ORRIM_HELLO
#undef ORRIM_PORT

}  // namespace

// The label "main" turns the marker into var SELF = "main"; with quotes and backslashes escaped,
// so a label cannot end the string early. The label must be valid UTF-8: this dump() throws on bad
// bytes, unlike the one in emit_script.
std::string bridge_script(std::string_view window_label) {
  std::string label = nlohmann::json(std::string(window_label)).dump();
  std::string out(kPageTemplate);
  static constexpr std::string_view kMarker = "__LABEL__";
  // Replaces the first marker only, so the template may hold just one. If it were missing, find
  // would return npos and replace would throw std::out_of_range.
  out.replace(out.find(kMarker), kMarker.size(), label);
  return out;
}

// The same text for every window; only the page script knows a label.
std::string relay_script() { return std::string(kRelay); }

std::string emit_script(std::string_view event, const nlohmann::json& payload) {
  using nlohmann::json;
  // Bytes that are not valid UTF-8 become the replacement character instead of an exception.
  // Payloads can carry lines of a log file, whose encoding is not under the host's control. The -1
  // keeps the output on one line.
  const auto dump = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
  return "window.__orrimEmit && window.__orrimEmit(" + dump(json(std::string(event))) + ", " + dump(payload) +
         ");";
}

}  // namespace orrim::bridge
