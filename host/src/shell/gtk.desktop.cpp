// The GTK shell: start-up, the window list, lifecycle and the bridge's window
// operations.
#include "shell/gtk.desktop.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "app/process_clock.hpp"

namespace orrim::shell {

namespace {

using nlohmann::json;

// Explains a failed gtk_init_check. A variable set to an empty string counts as unset: with
// DISPLAY="" and WAYLAND_DISPLAY="wayland-0" the message names wayland-0.
std::string display_error() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland))
    return "cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  // The test above has returned if both are missing or empty, so `wayland` is not null when it is
  // used here.
  std::string which = x && *x ? x : wayland;
  return "cannot open display: " + which;
}

// Turns the options of a create_window call into a definition for open_window, which does the
// checks on label, count and address.
app::WindowDefinition definition_from(const bridge::Call& call, const app::Context& ctx) {
  const bridge::WindowOptions& o = call.options;
  app::WindowDefinition d;  // the shell's defaults for whatever is not given
  d.label = call.new_label;
  d.url = o.url;
  d.title = o.title.value_or(std::string(ctx.config.product_name));
  d.width = o.width.value_or(d.width);
  d.height = o.height.value_or(d.height);
  // A minimum size that is not given becomes 0, not the default of the definition as with the
  // fields around it.
  d.min_width = o.min_width.value_or(0);
  d.min_height = o.min_height.value_or(0);
  d.resizable = o.resizable.value_or(d.resizable);
  d.decorations = o.decorations.value_or(d.decorations);
  d.shadow = o.shadow.value_or(d.shadow);
  d.transparent = o.transparent.value_or(d.transparent);
  d.center = o.center.value_or(d.center);
  d.focus = o.focus.value_or(d.focus);
  d.always_on_top = o.always_on_top.value_or(d.always_on_top);
  return d;
}

}  // namespace

// Members are built in the order of their declaration, so make_web_context gets a Desktop whose
// window list does not exist yet and may only keep the reference. LogFollow is declared last and
// finds the other members ready.
Desktop::Desktop(const app::Context& context, const Options& options)
    : context_(context),
      options_(options),
      web_context_(make_web_context(context, *this)),
      log_follow_(std::make_unique<LogFollow>(*this)) {}

// The order matters. The follower goes first, because its timers and file monitor send to the
// windows; delivery callbacks that run later find their weak reference expired. The windows go
// before the web context, which is released only after this body, with the other members.
Desktop::~Desktop() {
  log_follow_.reset();
  test_control_.reset();
  windows_.clear();
}

std::string Desktop::open_window(const app::WindowDefinition& def) {
  if (find(def.label)) return "a window with the label \"" + def.label + "\" already exists";
  // The count is taken before the new window is added, so the list can reach kMaxWindows but not
  // pass it.
  if (windows_.size() >= bridge::kMaxWindows)
    return "too many windows: at most " + std::to_string(bridge::kMaxWindows) +
           " may be open at once; close one first";
  if (!bridge::is_content_origin(def.url)) return "a window may only show documents of the app";
  windows_.push_back(std::make_unique<AppWindow>(*this, def));
  return {};
}

AppWindow* Desktop::find(std::string_view label) const {
  for (const auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

AppWindow* Desktop::find(WebKitWebView* view) const {
  for (const auto& w : windows_)
    if (w->view() == view) return w.get();
  return nullptr;
}

// The vector is a copy, so a loop over it survives a change to the list, but its pointers do not
// keep a window alive.
std::vector<AppWindow*> Desktop::windows() const {
  std::vector<AppWindow*> out;
  for (const auto& w : windows_) out.push_back(w.get());
  return out;
}

void Desktop::forget(AppWindow* window) {
  // Read before the erase, which destroys the AppWindow that `window` points to; nothing after it
  // may use the pointer.
  const bool main_closed = window->label() == "main";
  std::erase_if(windows_, [&](const auto& w) { return w.get() == window; });
  // A click-through widget takes no click: its own controls cannot reach it, only the
  // main window's list. With that window gone, every widget takes the pointer again
  // (what each remembers stays, for the next start).
  if (main_closed)
    for (const auto& w : windows_)
      if (w->click_through()) w->set_click_through(false);
  // Every window counts alike: the program ends with the last of them.
  if (windows_.empty()) gtk_main_quit();
}

std::string Desktop::start_test_control(const std::string& socket_path) {
  // The object is kept even when it could not listen, so that its error can be read.
  test_control_ = std::make_unique<TestControl>(*this, socket_path);
  return test_control_->error();
}

void Desktop::trace_main(std::string_view what) {
  // Without the trace option nothing is recorded. Otherwise `traced_` holds the words already
  // printed, so a reload of the main page does not print them again.
  if (!options_.trace_startup || std::ranges::find(traced_, what) != traced_.end()) return;
  traced_.emplace_back(what);
  std::fprintf(stderr, "orrim-tools: main page %.*s (%.0f ms after process start)\n",
               static_cast<int>(what.size()), what.data(), app::ms_since_process_start());
  std::fflush(stderr);
}

// Checks the call, passes the two chat log commands that answer for themselves to their own
// methods, finds the target window and carries out the rest in the switch. A call that reaches the
// switch is answered once, after it. The caller's label and address come from the window, not from
// the message.
void Desktop::handle_bridge_call(AppWindow& caller, JSCValue* message, WebKitScriptMessageReply* reply) {
  std::string uri = caller.document_uri();
  bridge::Caller who{caller.label(), uri};
  // A missing message, or one that has no JSON form, gives null here and is checked as a JSON
  // null. g_free accepts the null.
  char* text = message ? jsc_value_to_json(message, 0) : nullptr;
  bridge::Checked checked = text ? bridge::check_call_text(who, text) : bridge::check_call(who, json());
  g_free(text);
  if (!checked.call) {
    g_debug("bridge call from \"%s\" refused: %s", caller.label().c_str(), checked.error.c_str());
    webkit_script_message_reply_return_error_message(reply, checked.error.c_str());
    return;
  }
  const bridge::Call& call = *checked.call;
  if (call.command == bridge::Command::choose_log_file) {
    choose_log_file(caller, jsc_value_get_context(message), reply);  // answers when the user has chosen
    return;
  }
  if (call.command == bridge::Command::follow_log) {
    follow_log(caller, call.again, call.whole, jsc_value_get_context(message), reply);
    return;
  }

  // Stays null when the call names no target. The window commands below use `target` and `w`
  // without a test, so they rely on the checked call having named one.
  AppWindow* target = nullptr;
  if (!call.target.empty()) {
    target = find(call.target);
    if (!target) {
      std::string error = call.name + ": there is no window labelled \"" + call.target + "\"";
      webkit_script_message_reply_return_error_message(reply, error.c_str());
      return;
    }
  }

  // Commands that have nothing to report leave this null, and the page gets null as its answer.
  // Text in `error` takes precedence over any result.
  json result = nullptr;
  std::string error;
  GtkWindow* w = target ? target->window() : nullptr;
  using bridge::Command;
  switch (call.command) {
    case Command::close:
      // The target may be the calling window itself, and its reply is still to be sent below, so
      // it must not be destroyed here.
      target->close_soon();
      break;
    case Command::minimize:
      target->minimize();
      break;
    case Command::show:
      gtk_window_deiconify(w);
      gtk_widget_show(GTK_WIDGET(w));
      break;
    case Command::set_focus:
      target->show_and_focus();
      break;
    case Command::start_dragging:
      if (!target->begin_drag()) error = "no mouse button is held on the window";
      break;
    case Command::set_always_on_top:
      gtk_window_set_keep_above(w, call.flag);
      break;
    case Command::set_position:
      gtk_window_move(w, call.x, call.y);
      break;
    case Command::set_size:
      // For this command x and y carry the width and height.
      gtk_window_resize(w, call.x, call.y);
      break;
    case Command::toggle_maximize:
      if (gtk_window_is_maximized(w))
        gtk_window_unmaximize(w);
      else
        gtk_window_maximize(w);
      break;
    case Command::create_window:
      // The list may reallocate when the window is added, but `caller` stays valid because the
      // list holds pointers to windows, not the windows themselves.
      error = open_window(definition_from(call, context_));
      break;
    case Command::list_windows: {
      // Starts as an array so that the answer is a list whatever the number of windows.
      result = json::array();
      for (const auto& win : windows_) result.push_back(win->label());
      break;
    }
    case Command::inner_size: {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      result = {{"width", width}, {"height", height}};
      break;
    }
    case Command::outer_position: {
      int x = 0, y = 0;
      gtk_window_get_position(w, &x, &y);
      result = {{"x", x}, {"y", y}};
      break;
    }
    case Command::is_visible:
      // A gboolean is an int; without the cast the page would get 1 or 0 instead of true or false.
      result = static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w)));
      break;
    case Command::is_focused:
      result = static_cast<bool>(gtk_window_is_active(w));
      break;
    case Command::is_minimized: {
      GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
      // There is no GdkWindow until the widget is realized; such a window counts as not minimized.
      result = gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED);
      break;
    }
    case Command::is_maximized:
      result = static_cast<bool>(gtk_window_is_maximized(w));
      break;
    case Command::title: {
      const char* t = gtk_window_get_title(w);
      result = t ? t : "";
      break;
    }
    case Command::app_version:
      result = context_.config.version;
      break;
    case Command::app_name:
      result = context_.config.product_name;
      break;
    case Command::app_identifier:
      result = context_.config.identifier;
      break;
    case Command::choose_log_file:
    case Command::follow_log:
      break;  // handled above
    case Command::unfollow_log:
      log_follow_->stop();
      break;
    case Command::follow_listen:
      // Set on the caller, not on a target: a page can turn the log events on or off only for its
      // own window.
      caller.hears_log = call.flag;
      break;
    case Command::follow_state:
      result = log_follow_->state();
      break;
    case Command::follow_recent:
      // The answer's `seq` is that of the last lines event already included. If it is 12, a page
      // that listens adds events from 13 on and can drop earlier ones as duplicates.
      result = log_follow_->recent();
      break;
    case Command::set_opacity:
      target->set_opacity(call.opacity);
      break;
    case Command::set_click_through:
      target->set_click_through(call.flag);
      break;
    case Command::is_composited:
      result =
          static_cast<bool>(gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(caller.window()))));
      break;
  }

  if (!error.empty()) {
    webkit_script_message_reply_return_error_message(reply, error.c_str());
    return;
  }
  // Window titles and file names can end up in the result, so bad UTF-8 is replaced here instead
  // of throwing.
  const std::string reply_text = result.dump(-1, ' ', false, json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), reply_text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Returns the exit code and a message: 101 with a reason when start-up fails, 0 with no text after
// the main loop ends. `desktop` is local, so its windows are closed on every way out once it
// exists.
Outcome run(const app::Context& context, const Options& options) {
  g_set_prgname(std::string(context.config.package_name).c_str());
  g_set_application_name(std::string(context.config.product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr)) return {101, display_error()};

  Desktop desktop(context, options);
  if (options.test_control) {
    if (std::string error = desktop.start_test_control(*options.test_control); !error.empty())
      return {101, "test control socket " + *options.test_control + ": " + error};
  }
  if (std::string error = desktop.open_window(context.config.main_window); !error.empty())
    return {101, error};
  // A polite stop (logout, kill) closes the windows properly, so the web
  // processes finish their writes and go away with us.
  auto quit = +[](gpointer) noexcept -> gboolean {
    // GLib calls this from the main loop and not inside the signal handler, so calling GTK is
    // allowed.
    gtk_main_quit();
    // Keeps the source in place; removing it here would leave g_source_remove below with an id
    // that no longer exists.
    return G_SOURCE_CONTINUE;
  };
  guint term = g_unix_signal_add(SIGTERM, quit, nullptr);
  guint intr = g_unix_signal_add(SIGINT, quit, nullptr);
  gtk_main();
  g_source_remove(term);
  g_source_remove(intr);
  return {0, {}};
}

}  // namespace orrim::shell
