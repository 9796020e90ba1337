#pragma once
// The chat log the user last chose to follow, remembered by the host in a small file
// of its own beside the settings ($XDG_CONFIG_HOME/orrim-tools/followed.json), so
// the page can offer "Follow chat.log again" without ever learning the path.

#include <optional>
#include <string>

namespace orrim::app {

// $XDG_CONFIG_HOME/orrim-tools/followed.json, or ~/.config/orrim-tools/followed.json.
std::string followed_file_path();

// The remembered path, or nullopt when there is none (a missing, oversized,
// malformed or foreign file reads as none).
std::optional<std::string> load_followed(const std::string& state_file);

// Remembers `path` (a UTF-8 path; others are not remembered): written to a new file
// that then replaces the old one, readable by the user alone. "" or why it failed.
std::string save_followed(const std::string& state_file, const std::string& path);

}  // namespace orrim::app
