#pragma once
// Run-time settings: the two server addresses the pages use. Build defaults,
// overridden by $XDG_CONFIG_HOME/orrim-tools/settings.json, overridden by flags.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orrim::app {

struct Settings {
  std::string stats_server;     // origin of the statistics endpoint ("/api/stats")
  std::string download_server;  // where the installer is downloaded from
};

Settings default_settings();

// Largest settings file that is read.
inline constexpr std::size_t kMaxSettingsFileSize = 64 * 1024;

// Reads the settings file. A missing file leaves `base` unchanged; anything but a
// regular file of at most kMaxSettingsFileSize bytes, and a malformed one (bad JSON,
// wrong types, an address that is not an ASCII http(s) address) adds a message to
// `warnings` and leaves the affected values unchanged.
Settings apply_settings_file(Settings base, const std::string& path, std::vector<std::string>& warnings);
// Same, from the file's text (for tests and for the loader above).
Settings apply_settings_json(Settings base, std::string_view text, std::vector<std::string>& warnings);

// $XDG_CONFIG_HOME/orrim-tools/settings.json, or ~/.config/orrim-tools/settings.json.
std::string settings_file_path();

// True for an absolute http:// or https:// address of printable ASCII without spaces
// or quotes.
bool is_http_address(std::string_view url);

// `text` for a message: bytes outside printable ASCII as \xHH, cut after `max` bytes.
std::string printable(std::string_view text, std::size_t max = 200);

// The script the pages load as "runtime-settings.js": publishes the settings as
// window.ORRIM_SETTINGS, JSON-encoded so no value can break out of the string.
std::string settings_script(const Settings& s);

}  // namespace orrim::app
