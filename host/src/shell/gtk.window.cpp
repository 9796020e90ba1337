// A native window with its web view: frame, size, icon, bridge injection and
// the pointer bookkeeping that a system drag needs.
#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/content.hpp"
#include "app/rasterizer.hpp"
#include "bridge/script.hpp"
#include "shell/gtk.desktop.hpp"
#include "shell/guard.hpp"

namespace orrim::shell {

namespace {

// The widget's own background, drawn where nothing else is yet.
void paint_ground(GtkWidget* widget, app::Colour c) {
  char rule[64];
  std::snprintf(rule, sizeof rule, "* { background-color: #%02x%02x%02x; }", c.r, c.g, c.b);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, rule, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// Reports the height of the page's content whenever it changes, from the bridge's
// world, where the page cannot post in its name.
constexpr const char* kFitScript = R"js((function () {
  var last = 0;
  function report() {
    if (!document.body) return;
    var height = Math.ceil(document.body.getBoundingClientRect().bottom + window.scrollY);
    if (height > 0 && height !== last) {
      last = height;
      window.webkit.messageHandlers.orrimFit.postMessage(height);
    }
  }
  document.addEventListener('DOMContentLoaded', function () {
    report();
    if (document.fonts) document.fonts.ready.then(report);
    if (window.ResizeObserver) new ResizeObserver(report).observe(document.body);
  });
})();)js";

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data);

guint32 server_time(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window));
  if (w && GDK_IS_X11_WINDOW(w)) return gdk_x11_get_server_time(w);
#endif
  (void)window;
  return GDK_CURRENT_TIME;
}

}  // namespace

AppWindow::AppWindow(Desktop& desktop, const app::WindowDefinition& def)
    : desktop_(desktop), label_(def.label), start_url_(def.url) {
  // Bridge: injected at document start into the top frame of documents of the
  // content origin only, with this window's label baked in. The host's message
  // handler exists only in the bridge's own script world, where the relay is the
  // only script; frames and page scripts cannot post to it.
  content_ = GPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
  const std::string world(bridge::kScriptWorld);
  const std::string pattern = std::string(bridge::kContentOrigin) + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  const auto add_script = [&](const std::string& source, const char* in_world) {
    WebKitUserScript* script =
        in_world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, in_world,
                                                    allow, nullptr)
                 : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
  };
  add_script(bridge::relay_script(), world.c_str());
  add_script(bridge::bridge_script(label_), nullptr);
  const std::string handler(bridge::kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), handler.c_str(),
                                                                         world.c_str());
  g_signal_connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_bridge_message), this);

  if (desktop.options().trace_startup && label_ == "main") {
    // Registered before the page's own scripts run, this window listener fires
    // after the document's DOMContentLoaded listeners, the page's start-up among them.
    add_script(
        "window.addEventListener('DOMContentLoaded', function () {"
        " window.webkit.messageHandlers.orrimTrace.postMessage('started'); });",
        world.c_str());
    webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), "orrimTrace",
                                                                         world.c_str());
    g_signal_connect(content_.get(), "script-message-received::orrimTrace",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer p) {
                       guarded("start-up trace",
                               [&] { static_cast<AppWindow*>(p)->desktop_.trace_main("started"); });
                     }),
                     this);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", desktop.web_context(),
                                       "user-content-manager", content_.get(), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  name_web_view(view_, label_);
  guard_navigation(view_);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, def.title.c_str());
  gtk_window_set_default_size(window_, def.width, def.height);
  gtk_window_set_decorated(window_, def.decorations);
  gtk_window_set_resizable(window_, def.resizable);
  if (def.min_width > 0 || def.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = def.min_width;
    hints.min_height = def.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (def.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (def.always_on_top) gtk_window_set_keep_above(window_, TRUE);
  if (!def.focus) gtk_window_set_focus_on_map(window_, FALSE);
  // A window shows its page's ground colour from its first frame (never the toolkit's
  // light grey or a white web view) until the page paints.
  const app::Colour ground = app::page_background(def.url);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  // See-through corners need a compositing manager to show the desktop through them,
  // and a web process that composites, or repaints would pile up on the old pixels.
  if (def.transparent && gdk_screen_is_composited(screen) && app::web_processes_composite()) {
    // A visual with alpha, a window that paints no background of its own and a web
    // view with a clear background.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  } else {
    paint_ground(GTK_WIDGET(window_), ground);
    GdkRGBA opaque{ground.r / 255.0, ground.g / 255.0, ground.b / 255.0, 1.0};
    webkit_web_view_set_background_color(view_, &opaque);
    // An opaque window would show its ground below a widget's card where a see-through
    // one shows the desktop: it takes the height of its content instead.
    if (def.transparent) fit_to_content(def);
  }
  // No shadow of our own: on X11 a frameless window's shadow is the compositor's.

  const auto& icon = desktop.context().window_icon;
  constexpr int size = app::Context::kWindowIconSize;
  if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size,
                                                   size * 4, nullptr, nullptr)) {
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }

  // The web view sits in a stack so a native notice can take its place should its
  // page keep dying.
  stack_ = GTK_STACK(gtk_stack_new());
  gtk_stack_add_named(stack_, GTK_WIDGET(view_), "page");
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(stack_));
  gtk_widget_show(GTK_WIDGET(stack_));
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(view_, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer p) -> gboolean {
                     static_cast<AppWindow*>(p)->desktop_.note_user_time(e->time);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  if (label_ == "main") accept_file_drops(*this);

  webkit_web_view_load_uri(view_, def.url.c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  if (def.visible) gtk_window_present_with_time(window_, desktop_.last_user_time());
}

AppWindow::~AppWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
}

std::string AppWindow::document_uri() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void AppWindow::show_and_focus() {
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  // A focus request stamped with the server's current time is honoured by window
  // managers that refuse focus to requests older than the user's last input.
  gtk_window_present_with_time(window_, server_time(window_));
}

void AppWindow::minimize() { gtk_window_iconify(window_); }

void AppWindow::set_opacity(double opacity) {
  opacity_ = std::clamp(opacity, bridge::kMinOpacity, 1.0);
  // On X11 GDK hands a toplevel's opacity to the compositing manager as the window's
  // _NET_WM_WINDOW_OPACITY; without one nothing changes on screen.
  gtk_widget_set_opacity(GTK_WIDGET(window_), opacity_);
  overlay_changed();
}

void AppWindow::set_click_through(bool on) {
  click_through_ = on;
  // An empty input shape lets every press and motion through to the window below;
  // none restores the whole window. Set on the widget rather than on its GdkWindow,
  // GTK keeps the shape should the window be realized again.
  if (on) {
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), none);
    cairo_region_destroy(none);
  } else {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
  }
  overlay_changed();
}

void AppWindow::overlay_changed() {
  emit("window://overlay", {{"opacity", opacity_}, {"clickThrough", click_through_}});
}

void AppWindow::fit_to_content(const app::WindowDefinition& def) {
  fit_max_height_ = def.height;
  fit_min_height_ = std::max(1, def.min_height);
  const std::string world(bridge::kScriptWorld);
  const std::string pattern = std::string(bridge::kContentOrigin) + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kFitScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      world.c_str(), allow, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  webkit_user_script_unref(script);
  // The reply variant, as the bridge's: its signal hands over the message itself.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), "orrimFit",
                                                                         world.c_str());
  g_signal_connect(content_.get(), "script-message-with-reply-received::orrimFit",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer p) {
                     guarded("fit to content", [&] {
                       if (jsc_value_is_number(value))
                         static_cast<AppWindow*>(p)->fit_height(jsc_value_to_double(value));
                     });
                     JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
                     webkit_script_message_reply_return_value(reply, none);
                     g_object_unref(none);
                     return TRUE;
                   }),
                   this);
}

void AppWindow::fit_height(double content_height) {
  if (!window_ || !std::isfinite(content_height)) return;
  // Never taller than the page asked for: a longer page is cut there, as in a
  // see-through window.
  const int height = std::clamp(static_cast<int>(std::ceil(content_height)), fit_min_height_,
                                std::max(fit_min_height_, fit_max_height_));
  int width = 0, now = 0;
  gtk_window_get_size(window_, &width, &now);
  if (height != now) gtk_window_resize(window_, width, height);
}

void AppWindow::emit(std::string_view event, const nlohmann::json& payload, std::function<void()> done) {
  if (!view_) {
    if (done) done();
    return;
  }
  const std::string js = bridge::emit_script(event, payload);
  const std::string world(bridge::kScriptWorld);
  if (!done) {
    webkit_web_view_evaluate_javascript(view_, js.c_str(), static_cast<gssize>(js.size()), world.c_str(),
                                        nullptr, nullptr, nullptr, nullptr);
    return;
  }
  auto* callback = new std::function<void()>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, js.c_str(), static_cast<gssize>(js.size()), world.c_str(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error))
          g_object_unref(value);
        g_clear_error(&error);
        (*done)();
      },
      callback);
}

bool AppWindow::begin_drag() {
  // A move follows the primary button only; other buttons keep their meaning.
  if (!press_.held || press_.button != 1) return false;
  // The release of an earlier drag goes to the window manager, not to us, so ask
  // the pointer itself whether the button is still down.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkModifierType mask{};
  gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &mask);
  press_.held = false;
  if (!(mask & GDK_BUTTON1_MASK)) return false;
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), static_cast<gint>(press_.x_root),
                             static_cast<gint>(press_.y_root), press_.time);
  // The window manager now owns the pointer and the release will never reach the
  // web view, which would then take the next press for the second half of a
  // click. Tell it the button is up.
  GdkWindow* view_window = gtk_widget_get_window(GTK_WIDGET(view_));
  GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
  release->button.window = GDK_WINDOW(g_object_ref(view_window));
  release->button.send_event = TRUE;
  release->button.time = press_.time;
  release->button.button = press_.button;
  release->button.x_root = press_.x_root;
  release->button.y_root = press_.y_root;
  gdk_window_get_device_position_double(view_window, pointer, &release->button.x, &release->button.y,
                                        nullptr);
  release->button.state = static_cast<GdkModifierType>(mask);
  gdk_event_set_device(release, pointer);
  gtk_widget_event(GTK_WIDGET(view_), release);
  gdk_event_free(release);
  return true;
}

void AppWindow::close_soon() {
  g_idle_add(
      [](gpointer p) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(p));
        g_object_unref(p);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window_));
}

unsigned long AppWindow::x_window_id() const {
#ifdef GDK_WINDOWING_X11
  GdkWindow* w = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  if (w && GDK_IS_X11_WINDOW(w)) return gdk_x11_window_get_xid(w);
#endif
  return 0;
}

void AppWindow::page_died(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // asked for, not a failure
  g_printerr("orrim-tools: the page of window \"%s\" stopped (%s)\n", label_.c_str(),
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed");
  // Once may be bad luck; a page that dies again would only die in a loop.
  if (++deaths_ == 1)
    reload_page();
  else
    show_notice();
}

void AppWindow::reload_page() {
  std::string uri = document_uri();
  if (!bridge::is_content_origin(uri)) uri = start_url_;
  if (notice_) gtk_widget_hide(notice_);
  gtk_stack_set_visible_child(stack_, GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, uri.c_str());
}

void AppWindow::show_notice() {
  if (!notice_) {
    // A short native message with its own way out: the window may have no title
    // bar, and the page's own buttons are gone with the page. Dragging it moves
    // the window.
    GtkWidget* area = gtk_event_box_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(box, 24);
    gtk_widget_set_margin_end(box, 24);
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(title), "<b>This window stopped working</b>");
    GtkWidget* text = gtk_label_new("Its page closed unexpectedly twice.");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
    GtkWidget* reload = gtk_button_new_with_mnemonic("_Reload");
    GtkWidget* close = gtk_button_new_with_mnemonic("_Close Window");
    gtk_box_pack_start(GTK_BOX(buttons), reload, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), close, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 6);
    gtk_container_add(GTK_CONTAINER(area), box);
    g_signal_connect(reload, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) {
                       guarded("reload", [&] { static_cast<AppWindow*>(p)->reload_page(); });
                     }),
                     this);
    g_signal_connect(close, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) {
                       guarded("close", [&] { static_cast<AppWindow*>(p)->close_soon(); });
                     }),
                     this);
    g_signal_connect(
        area, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer p) -> gboolean {
          auto* self = static_cast<AppWindow*>(p);
          if (e->type != GDK_BUTTON_PRESS || e->button != 1) return FALSE;
          gtk_window_begin_move_drag(self->window_, static_cast<gint>(e->button),
                                     static_cast<gint>(e->x_root), static_cast<gint>(e->y_root), e->time);
          return TRUE;
        }),
        this);
    gtk_widget_show_all(area);
    gtk_stack_add_named(stack_, area, "notice");
    notice_ = area;
    gtk_widget_set_can_default(close, TRUE);
    gtk_window_set_default(window_, close);
    gtk_widget_grab_focus(close);
  }
  gtk_widget_show(notice_);
  gtk_stack_set_visible_child(stack_, notice_);
}

gboolean AppWindow::on_button_press(GtkWidget*, GdkEventButton* e, gpointer p) {
  return guarded("button press", [&]() -> gboolean {
    auto* self = static_cast<AppWindow*>(p);
    if (e->type == GDK_BUTTON_PRESS && e->button >= 1 && e->button <= 5) {
      self->press_ = {e->button, e->x_root, e->y_root, e->time, true};
      self->desktop_.note_user_time(e->time);
    }
    return FALSE;  // the page gets the press as usual
  });
}

gboolean AppWindow::on_button_release(GtkWidget*, GdkEventButton* e, gpointer p) {
  auto* self = static_cast<AppWindow*>(p);
  if (e->button == self->press_.button) self->press_.held = false;
  return FALSE;
}

void AppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer p) {
  guarded("load changed", [&] {
    auto* self = static_cast<AppWindow*>(p);
    // Only main-frame loads are reported here. A frameless window on a blank
    // document would have no controls and no way to close it.
    // A new document hears the followed log only once it asks to.
    if (event == WEBKIT_LOAD_COMMITTED) self->hears_log = false;
    if (event == WEBKIT_LOAD_COMMITTED && !bridge::is_content_origin(self->document_uri()))
      leave_foreign_document(self->view_, self->start_url_);
    if (self->label_ != "main") return;
    if (event == WEBKIT_LOAD_STARTED) self->desktop_.trace_main("requested");
    if (event == WEBKIT_LOAD_COMMITTED) self->desktop_.trace_main("committed");
    if (event == WEBKIT_LOAD_FINISHED) self->desktop_.trace_main("loaded");
  });
}

void AppWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer p) {
  guarded("web process end", [&] { static_cast<AppWindow*>(p)->page_died(reason); });
}

void AppWindow::on_destroy(GtkWidget*, gpointer p) {
  guarded("window close", [&] {
    auto* self = static_cast<AppWindow*>(p);
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->notice_ = nullptr;
    self->desktop_.forget(self);  // deletes self
  });
}

namespace {
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* window = static_cast<AppWindow*>(data);
  const bool answered = guarded("bridge call", [&] {
    window->desktop().handle_bridge_call(*window, value, reply);
    return true;
  });
  // Every call is answered exactly once, a failed one with an error.
  if (!answered) webkit_script_message_reply_return_error_message(reply, "internal error");
  return TRUE;
}
}  // namespace

}  // namespace orrim::shell
