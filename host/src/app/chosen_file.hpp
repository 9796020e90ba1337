#pragma once
// The one local file the user has handed the app, by choosing it in the host's
// file chooser or dropping it on the main window, and the host route through which
// the main window's page reads it. A new choice replaces the old one (and its
// token); no other file is ever read, and none is written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orrim::app {

// The host's own routes on the content origin, never documents of the store.
inline constexpr std::string_view kHostRoutes = "/__host/";
// GET /__host/log-file/<token>: the chosen file's current bytes.
inline constexpr std::string_view kLogFileRoute = "/__host/log-file/";

// True when the request URL's path lies under kHostRoutes.
bool is_host_route(std::string_view url);
// The token of a log-file route URL ("/__host/log-file/<token>", query and fragment
// ignored), or nullopt when `url` is not that route.
std::optional<std::string> log_file_token(std::string_view url);

struct ChosenFileEntry {
  std::string path;   // as the user handed it over
  std::string token;  // unguessable; names this choice in the route
  std::string name;   // the file's name, for the page to show
};

class ChosenFile {
 public:
  // Makes `path` the chosen file under a new token; the previous token stops working.
  const ChosenFileEntry& choose(std::string path);
  // The entry that `token` names, or nullptr when it is unknown or superseded.
  const ChosenFileEntry* find(std::string_view token) const;
  const std::optional<ChosenFileEntry>& current() const { return current_; }

 private:
  std::optional<ChosenFileEntry> current_;
};

// What a path the user handed over is: a regular file this process can read, with
// its size, or why not in plain words.
struct FileCheck {
  bool ok = false;
  std::uint64_t size = 0;
  std::string error;
};
FileCheck check_local_file(const std::string& path);

// The file at `path` opened for reading, if it is (still) a regular file: its
// descriptor (owned by the caller) and its size at the moment it was opened.
struct OpenedFile {
  int fd = -1;  // -1 when it could not be opened
  std::uint64_t size = 0;
};
OpenedFile open_regular_file(const std::string& path);

// The last part of a path.
std::string file_name_of(std::string_view path);

}  // namespace orrim::app
