/*
 * Chooses the reply for a content URL in a fixed order: host routes get 404, the settings script
 * is written from the current settings, and everything else goes to the store.
 */
#include "app/content.hpp"

#include "app/chosen_file.hpp"

namespace orrim::app {

Colour page_background(std::string_view url) {
  // As web/atlas/src/atlas.css (--bg) and web/styles/10-theme.css (html) paint them.
  const std::string key = store::request_key(url);
  // Two tests, so that "/atlas" matches but "/atlases" does not.
  if (key == "/atlas" || key.starts_with("/atlas/")) return {0x0e, 0x11, 0x0f};
  return {0x07, 0x05, 0x04};
}

store::Response answer(const store::Store& store, const Settings& settings, std::string_view url,
                       std::string_view origin) {
  if (is_host_route(url)) {
    // Answered by the desktop shell where it has something there; never by a
    // fallback document.
    store::Response r;
    r.status = 404;
    r.error = "not found";
    r.content_type = "text/plain";
    return r;
  }
  // Comes before the store, which would otherwise answer this key itself.
  if (store::request_key(url) == kSettingsScriptKey) {
    store::Response r;
    r.content_type = "text/javascript";
    std::string js = settings_script(settings);
    r.body.assign(js.begin(), js.end());
    if (!origin.empty()) r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    // The body depends on this run's settings, so a cached copy could carry old addresses.
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
    return r;
  }
  store::Response r = store.serve(url, origin);
  if (r.status == 200) r.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
  return r;
}

}  // namespace orrim::app
