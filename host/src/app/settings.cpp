#include "app/settings.hpp"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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
  if (rest.empty() || rest.front() == '/') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\') return false;
  return url.size() <= 2048;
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
      warnings.push_back(std::string("settings file: \"") + key +
                         "\" must be an http:// or https:// address; keeping " + into);
      return;
    }
    into = strip_trailing_slashes(it->get<std::string>());
  };
  take("statsServer", base.stats_server);
  take("downloadServer", base.download_server);
  return base;
}

Settings apply_settings_file(Settings base, const std::string& path, std::vector<std::string>& warnings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base;  // no settings file: defaults
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> file_warnings;
  base = apply_settings_json(std::move(base), text.str(), file_warnings);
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
  std::string json = j.dump();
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
