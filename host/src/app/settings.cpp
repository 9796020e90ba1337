#include "app/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#ifndef ORRIM_DEFAULT_STATS_SERVER
#define ORRIM_DEFAULT_STATS_SERVER "https://veyra.gg"
#endif
#ifndef ORRIM_DEFAULT_DOWNLOAD_SERVER
#define ORRIM_DEFAULT_DOWNLOAD_SERVER "https://download.veyra.gg"
#endif

namespace orrim::app {

namespace {
std::string strip_trailing_slashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

Settings default_settings() {
  return {strip_trailing_slashes(ORRIM_DEFAULT_STATS_SERVER),
          strip_trailing_slashes(ORRIM_DEFAULT_DOWNLOAD_SERVER)};
}

bool is_http_address(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://"))
    rest = url.substr(7);
  else if (url.starts_with("https://"))
    rest = url.substr(8);
  else
    return false;
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
  // Printable ASCII only: a host name in another script is written in its xn-- form,
  // and the value must survive being put into a script and a header unchanged.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`')
      return false;
  return url.size() <= 2048;
}

std::string printable(std::string_view text, std::size_t max) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text.substr(0, max)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

Settings apply_settings_json(Settings base, std::string_view text, std::vector<std::string>& warnings) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    warnings.push_back("settings file is not a JSON object; using the defaults");
    return base;
  }
  auto take = [&](const char* key, std::string& into) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (!it->is_string() || !is_http_address(it->get_ref<const std::string&>())) {
      warnings.push_back(std::string("\"") + key +
                         "\" must be an http:// or https:// address in ASCII; keeping " + into);
      return;
    }
    into = strip_trailing_slashes(it->get<std::string>());
  };
  take("statsServer", base.stats_server);
  take("downloadServer", base.download_server);
  return base;
}

Settings apply_settings_file(Settings base, const std::string& path, std::vector<std::string>& warnings) {
  auto warn = [&](const std::string& why) {
    warnings.push_back(path + ": " + why + "; using the defaults");
    return base;
  };
  // Non-blocking, so a FIFO in its place cannot stop the start-up; only a regular
  // file is read, and no more of it than a settings file can sensibly be.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return base;  // no settings file: defaults
    return warn(std::string("cannot be read (") + std::strerror(errno) + ")");
  }
  struct stat st {};
  std::string text;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool too_large = regular && st.st_size > static_cast<off_t>(kMaxSettingsFileSize);
  bool failed = false;
  if (regular && !too_large) {
    // Read one byte past the cap, in case the file grew since fstat.
    char buf[4096];
    for (ssize_t n; text.size() <= kMaxSettingsFileSize;) {
      n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    too_large = text.size() > kMaxSettingsFileSize;
  }
  ::close(fd);
  if (!regular) return warn("is not a regular file");
  if (too_large) return warn("is larger than " + std::to_string(kMaxSettingsFileSize / 1024) + " KiB");
  if (failed) return warn("cannot be read");
  std::vector<std::string> file_warnings;
  base = apply_settings_json(std::move(base), text, file_warnings);
  for (auto& w : file_warnings) warnings.push_back(path + ": " + w);
  return base;
}

std::string settings_file_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  if (xdg && *xdg == '/') {
    dir = xdg;
  } else {
    const char* home = std::getenv("HOME");
    dir = std::string(home ? home : "") + "/.config";
  }
  return dir + "/orrim-tools/settings.json";
}

std::string settings_script(const Settings& s) {
  nlohmann::json j = {{"statsServer", s.stats_server}, {"downloadServer", s.download_server}};
  // dump() escapes quotes and control characters; "<" is escaped too so the text
  // could even be inlined into a page without closing a script element.
  // The addresses are ASCII by the time they get here; the replacement is a last guard
  // that keeps a bad byte from turning into an exception.
  std::string json = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string safe;
  safe.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      safe += "\\u003c";
    else
      safe += c;
  }
  return "window.ORRIM_SETTINGS = Object.freeze(" + safe + ");\n";
}

}  // namespace orrim::app
