#pragma once
// The bridge's permission set and call checking. Pure C++: the shell hands every
// message a page posts to `check_call` and carries out only what comes back as a
// `Call`; anything else goes back to the page as the rejection text.
//
// The main window's page also reads a chat log the user hands over, never a path
// of its own choosing:
//   log.choose (no arguments) shows the host's own file chooser ("Open chat.log",
//     *.log / *.txt or all files) and answers {token, name, size} for the chosen
//     file, or null when the user cancels. Allowed to the window "main" only.
//   Dropping one local regular file on the main window chooses it the same way and
//     sends the main window's page the event "log://dropped" with {token, name,
//     size}; any other drop (several files, a folder, a file elsewhere, an
//     unreadable one) sends {error: "<plain words>"}. Pages listen with
//     window.__VEMMO__.windows.self().listen('log://dropped', handler).
//   GET /__host/log-file/<token> on the content origin streams the chosen file's
//     current bytes from offset 0, Content-Length its size when the request starts
//     (application/octet-stream, Cache-Control: no-store); a file that shrinks
//     meanwhile ends short. "Range: bytes=a-b" gets that slice (206, Content-Range
//     bytes a-b/size): WebKit does not hold back a custom scheme's reply for a page
//     that reads it slowly, so a file of hundreds of megabytes is best read a slice
//     at a time. Only the main window's web view is answered; any other window, and
//     an unknown or superseded token, get 404.
// A new choice or drop replaces the previous file and its token.
//
// Following a chat log while the game writes it:
//   log.follow {again?: bool, whole?: bool} (main window only): with `again`, follows
//     the file followed last time, which the host remembers itself; otherwise shows
//     the host's chooser ("Follow chat.log"). `whole`: the lines the file already
//     holds count too. Answers {name, size}, or null when the user cancels. Starts a
//     new session; the one before ends.
//   log.unfollow (main window only): ends the session.
//   log.follow_listen {on: bool} (any app window): the window's page hears the events
//     below from now on (until it loads another document), or no longer.
//   log.follow_state (any app window): {following, state, name, message, lines,
//     session, seq, again}: `state` "following", "waiting" (the file is gone, its
//     return is waited for) or "stopped"; `message` says what happened in plain words;
//     `again` names the remembered file (or null) for "Follow chat.log again".
//   log.follow_recent (any app window): {session, seq, lines, skipped, dropped}: the
//     latest lines of the session (at most 20,000 lines or 4 MiB), for a window that
//     opens late; `dropped` lines of the session came before them.
//   Event "log://lines" {session, seq, count, text, skipped, restart}: `count`
//     complete lines in order, joined by line feeds in `text` (seq counts the batches
//     of a session from 1; `restart`: the file is read again from its start; lines
//     too long to read come as "" and are counted in `skipped`). Event
//     "log://follow" {session, state, name, message} at every change of state or
//     message. Pages listen with windows.self().listen(event, handler).
//
// Widget windows as overlays over a game:
//   window.set_opacity {opacity} (label: a "widget-*" window): the window's opacity,
//     0.3 to 1 (a compositing manager shows it; the window's _NET_WM_WINDOW_OPACITY).
//   window.set_click_through {clickThrough: bool} (label: a "widget-*" window): the
//     mouse goes through the window to the one below (an empty input shape), or no
//     longer.
//   Both are allowed to the main window for any widget and to a widget for itself;
//   never to the Atlas or for another window. The target window hears the event
//   "window://overlay" {opacity, clickThrough} after each change.
//   app.is_composited (any app window): whether the screen has a compositing
//     manager, without which opacity shows nothing.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orrim::bridge {

// The private origin every document of the app windows comes from.
inline constexpr std::string_view kScheme = "orrim";
inline constexpr std::string_view kContentOrigin = "orrim://app";

// Longest string the bridge accepts in any field; a page never needs more.
inline constexpr std::size_t kMaxStringLength = 4096;
inline constexpr std::size_t kMaxLabelLength = 128;
// Largest window width or height (minimum sizes included) a page may ask for. X11
// allows 32767, but a web view that large needs gigabytes for its surfaces and its
// web process dies; no screen needs more than this.
inline constexpr int kMaxWindowSize = 16384;
// Window positions stay inside X11's signed 16-bit coordinates.
inline constexpr int kMaxWindowPosition = 32767;
// Windows open at once, the main window included. Each has a web process of its
// own (about 100 MB); the product needs the main window, six calculator widgets,
// the Atlas and a meter widget, so this leaves room without letting a page fill
// the memory with windows.
inline constexpr std::size_t kMaxWindows = 16;

enum class Command {
  // window operations
  close,
  minimize,
  show,
  set_focus,
  start_dragging,
  set_always_on_top,
  set_position,
  set_size,
  toggle_maximize,
  // web views
  create_window,
  // read-only queries
  list_windows,
  inner_size,
  outer_position,
  is_visible,
  is_focused,
  is_minimized,
  is_maximized,
  title,
  app_version,
  app_name,
  app_identifier,
  // the chat log the user hands over (main window only)
  choose_log_file,
  // following a chat log
  follow_log,
  unfollow_log,
  follow_listen,
  follow_state,
  follow_recent,
  // widget windows as overlays
  set_opacity,
  set_click_through,
  is_composited,
};

// Opacity a widget window may be given: below this it is too faint to find again.
inline constexpr double kMinOpacity = 0.3;

// Settings of a window the page asks to create. Missing options keep the
// shell's defaults.
struct WindowOptions {
  std::string url;  // absolute, of the content origin
  std::optional<std::string> title;
  std::optional<int> width, height, min_width, min_height;
  std::optional<bool> resizable, decorations, shadow, transparent, center, focus, always_on_top;
};

struct Call {
  Command command{};
  std::string name;    // as the page sent it, "window.minimize"
  std::string target;  // label of the window the operation acts on
  // create_window: the new window's label and settings
  std::string new_label;
  WindowOptions options;
  // set_position / set_size
  int x = 0, y = 0;
  // set_always_on_top; follow_listen: on; set_click_through
  bool flag = false;
  // set_opacity
  double opacity = 1.0;
  // follow_log
  bool again = false, whole = false;
};

struct Checked {
  std::optional<Call> call;  // set when the call may run
  std::string error;         // otherwise: the text the page's promise is rejected with
};

// Who is calling: the label of the calling web view's window and the address of
// the document it currently shows.
struct Caller {
  std::string_view label;
  std::string_view document_uri;
};

// "main", "atlas" and "widget-*" carry the permission set; any other label none.
bool label_has_permissions(std::string_view label);
// Labels a window may be created under: letters, digits, '-', '_', '/', ':'.
bool is_valid_label(std::string_view label);
// True when `uri` is a document of the content origin (scheme and host match).
bool is_content_origin(std::string_view uri);
// Saving a file a page made itself (the Atlas's Export): the download must be a
// blob: address of the content origin, asked for by an app window with permissions
// whose document is of the content origin. The user picks where it is saved.
bool may_save_download(std::string_view label, std::string_view document_uri, std::string_view download_uri);
// Desktop notifications (a respawn timer that ran out): app windows with
// permissions showing a document of the content origin. Nothing else is granted.
bool may_notify(std::string_view label, std::string_view document_uri);
// Resolves a window's url option against the content origin. Relative paths and
// absolute content-origin URLs are accepted; anything else gives nullopt.
std::optional<std::string> resolve_content_url(std::string_view url);

// The command name the page uses for a command ("window.minimize").
std::string_view command_name(Command c);

// Checks one message a page posted: its shape, the command, the caller's right
// to it and the arguments.
Checked check_call(const Caller& caller, const nlohmann::json& message);
// Same, from the message's JSON text (malformed text is rejected, never thrown).
Checked check_call_text(const Caller& caller, std::string_view json_text);

}  // namespace orrim::bridge
