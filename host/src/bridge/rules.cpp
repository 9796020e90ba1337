/*
 * Decides whether a message from a page may become an operation of the shell and, if so, turns it
 * into a typed `Call`. Text enters through check_call_text, which limits its size and parses it
 * for check_call. That function tests the message shape, the command, the caller, the target
 * window and the arguments in this order, and the first failure ends the check with a text for the
 * page. The small take_ helpers read optional fields, and parse_options joins them for a new
 * window. Nothing is kept between calls: results depend only on the arguments and the constant
 * tables. The same label and origin tests also decide about downloads and notifications.
 */
#include "bridge/rules.hpp"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orrim::bridge {

namespace {

using nlohmann::json;

// The rows of kAllowed fill these fields by position, so a new field belongs at the end with a
// default. One put between the flags would shift their meaning while every row could still
// compile, since they are all bool.
struct CommandInfo {
  std::string_view name;
  Command command;
  bool needs_target;       // acts on a window named by the "label" field
  bool main_only = false;  // granted to the window "main" alone
  // The target is a widget window: the main window's for any widget, a widget's
  // for itself only.
  bool widget_target = false;
};

// Everything the permission set grants. A command the shell knows but that is
// missing here is refused as "not allowed".
constexpr std::array kAllowed = {
    CommandInfo{"window.close", Command::close, true},
    CommandInfo{"window.minimize", Command::minimize, true},
    CommandInfo{"window.show", Command::show, true},
    CommandInfo{"window.set_focus", Command::set_focus, true},
    CommandInfo{"window.start_dragging", Command::start_dragging, true},
    CommandInfo{"window.set_always_on_top", Command::set_always_on_top, true},
    CommandInfo{"window.set_position", Command::set_position, true},
    CommandInfo{"window.set_size", Command::set_size, true},
    CommandInfo{"window.toggle_maximize", Command::toggle_maximize, true},
    CommandInfo{"webview.create_window", Command::create_window, false},
    CommandInfo{"window.list", Command::list_windows, false},
    CommandInfo{"window.inner_size", Command::inner_size, true},
    CommandInfo{"window.outer_position", Command::outer_position, true},
    CommandInfo{"window.is_visible", Command::is_visible, true},
    CommandInfo{"window.is_focused", Command::is_focused, true},
    CommandInfo{"window.is_minimized", Command::is_minimized, true},
    CommandInfo{"window.is_maximized", Command::is_maximized, true},
    CommandInfo{"window.title", Command::title, true},
    CommandInfo{"app.version", Command::app_version, false},
    CommandInfo{"app.name", Command::app_name, false},
    CommandInfo{"app.identifier", Command::app_identifier, false},
    CommandInfo{"log.choose", Command::choose_log_file, false, true},
    CommandInfo{"log.follow", Command::follow_log, false, true},
    CommandInfo{"log.unfollow", Command::unfollow_log, false, true},
    CommandInfo{"log.follow_listen", Command::follow_listen, false},
    CommandInfo{"log.follow_state", Command::follow_state, false},
    CommandInfo{"log.follow_recent", Command::follow_recent, false},
    CommandInfo{"window.set_opacity", Command::set_opacity, true, false, true},
    CommandInfo{"window.set_click_through", Command::set_click_through, true, false, true},
    CommandInfo{"app.is_composited", Command::is_composited, false},
};

// Operations the shell could carry out but that no window is granted.
constexpr std::array<std::string_view, 16> kKnownNotAllowed = {
    "window.set_title",
    "window.set_decorations",
    "window.set_fullscreen",
    "window.set_resizable",
    "window.set_min_size",
    "window.set_max_size",
    "window.set_icon",
    "window.hide",
    "window.maximize",
    "window.unmaximize",
    "window.center",
    "window.set_skip_taskbar",
    "window.set_always_on_bottom",
    "window.set_content_protected",
    "webview.navigate",
    "webview.set_zoom",
};

// In bytes. An accepted command name is echoed in the refusals that follow, so this also bounds
// those texts.
constexpr std::size_t kMaxCommandLength = 64;
constexpr std::size_t kMaxUrlLength = 2048;

// An empty `call` is what marks a refusal; the last line of check_call is the only place that
// fills it.
Checked reject(std::string why) { return Checked{std::nullopt, std::move(why)}; }

// The bytes are read as unsigned char. With a signed char the bytes of UTF-8 text above 0x7f would
// be negative and count as control characters; this way they pass.
bool has_control_or_space(std::string_view s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

// Reads an optional field of `obj` into `out`; false with `error` set on a wrong type.
bool take_string(const json& obj, const char* key, std::optional<std::string>& out, std::size_t max,
                 std::string& error) {
  auto it = obj.find(key);
  // Absent and null mean the same: success with `out` untouched. A caller that needs the field
  // must therefore test `out` itself.
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  const auto& s = it->get_ref<const std::string&>();
  // The size is that of the UTF-8 text in bytes, so a letter outside ASCII counts two or more
  // times.
  if (s.size() > max) {
    error = std::string("\"") + key + "\" is too long (at most " + std::to_string(max) + " characters)";
    return false;
  }
  out = s;
  return true;
}

// Nothing is converted: 0, 1 and "true" are refused, not read as a boolean.
bool take_bool(const json& obj, const char* key, std::optional<bool>& out, std::string& error) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_boolean()) {
    error = std::string("\"") + key + "\" must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

// Accepts fractions and rounds them to the nearest integer, halves away from zero: 1.5 gives 2 and
// -1.5 gives -2. The range applies to the value as sent, so with lo = 1 a 0.6 is refused although
// it would round to 1.
bool take_int(const json& obj, const char* key, std::optional<int>& out, int lo, int hi, std::string& error) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_number()) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  double v = it->get<double>();
  // Must come before the conversion, which is only meaningful for values an int can hold. NaN
  // needs isfinite, as it compares false with both bounds. Because the bounds are whole numbers,
  // rounding a value between them cannot leave the range.
  if (!std::isfinite(v) || v < lo || v > hi) {
    error =
        std::string("\"") + key + "\" must be between " + std::to_string(lo) + " and " + std::to_string(hi);
    return false;
  }
  out = static_cast<int>(std::lround(v));
  return true;
}

// take_int for a field that must be there. `out` is written only on success.
bool require_int(const json& obj, const char* key, int& out, int lo, int hi, std::string& error) {
  std::optional<int> v;
  if (!take_int(obj, key, v, lo, hi, error)) return false;
  if (!v) {
    error = std::string("missing \"") + key + "\"";
    return false;
  }
  out = *v;
  return true;
}

// On failure `o` may be partly filled; check_call then drops the whole Call, so the half-read
// options go no further.
bool parse_options(const json& obj, WindowOptions& o, std::string& error) {
  std::optional<std::string> url;
  if (!take_string(obj, "url", url, kMaxUrlLength, error)) return false;
  auto resolved = resolve_content_url(url.value_or("index.html"));
  if (!resolved) {
    error =
        "\"url\" must be a document of the app (a relative path or " + std::string(kContentOrigin) + "/...)";
    return false;
  }
  o.url = *resolved;
  // The chain stops at the first bad field, so `error` describes that one alone. Fields the page
  // left out stay empty and do not stop it. Width and height start at 1, the minimum sizes at 0.
  return take_string(obj, "title", o.title, kMaxStringLength, error) &&
         take_int(obj, "width", o.width, 1, kMaxWindowSize, error) &&
         take_int(obj, "height", o.height, 1, kMaxWindowSize, error) &&
         take_int(obj, "minWidth", o.min_width, 0, kMaxWindowSize, error) &&
         take_int(obj, "minHeight", o.min_height, 0, kMaxWindowSize, error) &&
         take_bool(obj, "resizable", o.resizable, error) &&
         take_bool(obj, "decorations", o.decorations, error) && take_bool(obj, "shadow", o.shadow, error) &&
         take_bool(obj, "transparent", o.transparent, error) && take_bool(obj, "center", o.center, error) &&
         take_bool(obj, "focus", o.focus, error) && take_bool(obj, "alwaysOnTop", o.always_on_top, error);
}

}  // namespace

// "main" and "atlas" must match exactly, case included. The prefix alone is not enough for a
// widget: "widget-a b" fails the label check because of its space.
bool label_has_permissions(std::string_view label) {
  return label == "main" || label == "atlas" || (label.starts_with("widget-") && is_valid_label(label));
}

// Spelled out as ranges because std::isalnum depends on the locale. Bytes of non-ASCII letters
// fail, and the length must be 1 to 128 bytes.
bool is_valid_label(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelLength) return false;
  for (unsigned char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '/' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// The prefix match is case-sensitive and needs the second test, since a longer host name can begin
// with the same characters. The bare origin with nothing after it counts as a match.
bool is_content_origin(std::string_view uri) {
  if (!uri.starts_with(kContentOrigin)) return false;
  std::string_view rest = uri.substr(kContentOrigin.size());
  // "orrim://app.evil/", "orrim://app:1/" and "orrim://app@x/" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// The window, the document it shows and the address to be saved are tested separately, and all
// three must pass.
bool may_save_download(std::string_view label, std::string_view document_uri, std::string_view download_uri) {
  constexpr std::string_view blob = "blob:";
  if (!label_has_permissions(label) || !is_content_origin(document_uri)) return false;
  if (download_uri.size() > kMaxUrlLength || has_control_or_space(download_uri) ||
      !download_uri.starts_with(blob))
    return false;
  // A blob: address names the origin that made it: "blob:orrim://app/<id>".
  std::string_view origin = download_uri.substr(blob.size());
  return origin.starts_with(kContentOrigin) && origin.size() > kContentOrigin.size() &&
         origin[kContentOrigin.size()] == '/';
}

// The same two tests check_call makes of a caller, for a request that does not arrive as a bridge
// message.
bool may_notify(std::string_view label, std::string_view document_uri) {
  return label_has_permissions(label) && is_content_origin(document_uri);
}

std::optional<std::string> resolve_content_url(std::string_view url) {
  if (url.size() > kMaxUrlLength || has_control_or_space(url)) return std::nullopt;
  if (is_content_origin(url)) {
    std::string_view rest = url.substr(kContentOrigin.size());
    return std::string(kContentOrigin) + (rest.starts_with('/') ? "" : "/") + std::string(rest);
  }
  // A scheme ("https:", "javascript:", "data:") makes it absolute, and so does
  // a leading "//" or "\": none of those may become an app window.
  std::size_t colon = url.find(':');
  std::size_t end_of_path_start = url.find_first_of("/?#");
  if (colon != std::string_view::npos &&
      (end_of_path_start == std::string_view::npos || colon < end_of_path_start))
    return std::nullopt;
  // Has to run before the slashes are stripped, or "//host/x" would turn into the app path
  // "host/x". After it the loop below removes one slash at most.
  if (url.starts_with("//") || url.find('\\') != std::string_view::npos) return std::nullopt;
  while (url.starts_with('/')) url.remove_prefix(1);
  return std::string(kContentOrigin) + "/" + std::string(url);
}

// The reverse of the lookup in check_call. A command without a row in kAllowed gives an empty
// view; the others point into string literals and stay valid for the whole run.
std::string_view command_name(Command c) {
  for (const auto& info : kAllowed)
    if (info.command == c) return info.name;
  return {};
}

// The command is looked up before the caller is judged, so an unknown name gives "not found"
// whichever window asks. The command's flags and arguments are looked at only once the caller has
// passed.
Checked check_call(const Caller& caller, const json& message) {
  if (!message.is_object()) return reject("bridge call must be an object");
  auto cmd_it = message.find("cmd");
  if (cmd_it == message.end()) return reject("bridge call has no \"cmd\"");
  if (!cmd_it->is_string()) return reject("\"cmd\" must be a string");
  const std::string& name = cmd_it->get_ref<const std::string&>();
  // Comes before the name is put into any refusal, so those texts hold no control characters or
  // overlong names.
  if (name.empty() || name.size() > kMaxCommandLength || has_control_or_space(name))
    return reject("\"cmd\" is not a command name");

  const CommandInfo* info = nullptr;
  // The loop does not stop at a match, so names must be unique in the table: of two equal rows the
  // later would win.
  for (const auto& i : kAllowed)
    if (i.name == name) info = &i;
  if (!info) {
    // This table changes only the wording. "window.hide" is answered with "not allowed", a name in
    // neither table with "not found", and both are refused.
    for (auto known : kKnownNotAllowed)
      if (known == name) return reject(name + " not allowed");
    return reject("command " + name + " not found");
  }

  // The host decides on its own facts: the window the web view belongs to and
  // the document it shows, never on anything the page says about itself.
  if (!label_has_permissions(caller.label))
    return reject(name + " not allowed: window \"" + std::string(caller.label.substr(0, kMaxLabelLength)) +
                  "\" has no bridge permissions");
  // The label only tells which window is calling, not what it shows, so the document's address is
  // tested as well.
  if (!is_content_origin(caller.document_uri))
    return reject(name + " not allowed: the calling document is not of the app");
  if (info->main_only && caller.label != "main")
    return reject(name + " not allowed: only the main window may do this");

  Call call;
  call.command = info->command;
  call.name = name;
  std::string error;

  if (info->needs_target) {
    std::optional<std::string> target;
    if (!take_string(message, "label", target, kMaxLabelLength, error)) return reject(name + ": " + error);
    // The caller's own window is not taken as a default; even a window acting on itself must name
    // itself. Whether a window with that label is open is not tested here.
    if (!target) return reject(name + ": missing \"label\"");
    if (!is_valid_label(*target)) return reject(name + ": \"label\" is not a window label");
    call.target = *target;
    // From "widget-a" the target "widget-a" passes and "widget-b" is refused. "main" may name
    // either, while "atlas" as a target is refused for every caller.
    if (info->widget_target) {
      if (!call.target.starts_with("widget-"))
        return reject(name + " not allowed: only widget windows can be changed this way");
      if (caller.label != "main" && caller.label != call.target)
        return reject(name + " not allowed: a widget may change only its own window");
    }
  }

  // Stands in for missing or null "args", so the cases below can search `args` without a null
  // test. It is declared at this level because `args` points to it until the end of the switch.
  json no_args = json::object();
  const json* args = &no_args;
  if (auto it = message.find("args"); it != message.end() && !it->is_null()) {
    if (!it->is_object()) return reject(name + ": \"args\" must be an object");
    args = &*it;
  }

  switch (call.command) {
    case Command::create_window: {
      // The new window's label is read from "args"; a "label" beside "cmd" names an existing
      // target and is ignored for this command.
      std::optional<std::string> label;
      if (!take_string(*args, "label", label, kMaxLabelLength, error)) return reject(name + ": " + error);
      if (!label) return reject(name + ": missing \"label\"");
      // A valid label need not carry permissions: "tools" is accepted here, but
      // label_has_permissions would refuse the bridge calls of that window.
      if (!is_valid_label(*label))
        return reject(name + ": window labels may only hold letters, digits and - _ / :");
      call.new_label = *label;
      json no_options = json::object();
      const json* options = &no_options;
      if (auto it = args->find("options"); it != args->end() && !it->is_null()) {
        if (!it->is_object()) return reject(name + ": \"options\" must be an object");
        options = &*it;
      }
      if (!parse_options(*options, call.options, error)) return reject(name + ": " + error);
      break;
    }
    case Command::set_position:
      if (!require_int(*args, "x", call.x, -kMaxWindowPosition, kMaxWindowPosition, error) ||
          !require_int(*args, "y", call.y, -kMaxWindowPosition, kMaxWindowPosition, error))
        return reject(name + ": " + error);
      break;
    // Call has no separate size fields: x carries the width and y the height.
    case Command::set_size:
      if (!require_int(*args, "width", call.x, 1, kMaxWindowSize, error) ||
          !require_int(*args, "height", call.y, 1, kMaxWindowSize, error))
        return reject(name + ": " + error);
      break;
    case Command::set_always_on_top: {
      std::optional<bool> on;
      if (!take_bool(*args, "alwaysOnTop", on, error)) return reject(name + ": " + error);
      // A missing value is refused because the default of `flag`, false, would otherwise be
      // carried out as "off". The other on/off commands below follow the same rule.
      if (!on) return reject(name + ": missing \"alwaysOnTop\"");
      call.flag = *on;
      break;
    }
    case Command::set_opacity: {
      // Read by hand because take_int rounds: 0.5 would become 1.
      auto it = args->find("opacity");
      if (it == args->end() || it->is_null()) return reject(name + ": missing \"opacity\"");
      // Compared as given: 0.3 is the least, anything below, above 1 or not a
      // number is refused rather than pulled into range.
      if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < kMinOpacity ||
          it->get<double>() > 1.0)
        return reject(name + ": \"opacity\" must be a number from 0.3 to 1");
      call.opacity = it->get<double>();
      break;
    }
    case Command::set_click_through: {
      std::optional<bool> on;
      if (!take_bool(*args, "clickThrough", on, error)) return reject(name + ": " + error);
      if (!on) return reject(name + ": missing \"clickThrough\"");
      call.flag = *on;
      break;
    }
    case Command::follow_log: {
      // Both fields are optional here, unlike the flags above, and a missing one counts as false.
      std::optional<bool> again, whole;
      if (!take_bool(*args, "again", again, error) || !take_bool(*args, "whole", whole, error))
        return reject(name + ": " + error);
      call.again = again.value_or(false);
      call.whole = whole.value_or(false);
      break;
    }
    case Command::follow_listen: {
      std::optional<bool> on;
      if (!take_bool(*args, "on", on, error)) return reject(name + ": " + error);
      if (!on) return reject(name + ": missing \"on\"");
      call.flag = *on;
      break;
    }
    // For these commands the contents of "args" are ignored. A new command that takes arguments
    // needs its own case, or they are dropped without an error.
    default:
      break;
  }
  return Checked{std::move(call), {}};
}

Checked check_call_text(const Caller& caller, std::string_view json_text) {
  // Checked before parsing, so the work spent on one message is bounded. Exactly 65536 bytes still
  // pass.
  if (json_text.size() > 64 * 1024) return reject("bridge call is too large");
  // With exceptions off, a syntax error gives a discarded value, which has to be tested before
  // check_call looks at the message.
  json message = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return reject("bridge call is not valid JSON");
  return check_call(caller, message);
}

}  // namespace orrim::bridge
