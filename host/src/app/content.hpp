#pragma once
// What the content origin answers: a few documents the host writes at run time
// (the settings script), then the content store. The host's own routes
// (/__host/...) are not documents: they get 404 here.

#include <string_view>

#include "app/settings.hpp"
#include "store/store.hpp"

namespace orrim::app {

inline constexpr std::string_view kSettingsScriptKey = "/runtime-settings.js";

// Sent with every document: scripts run only from the app's own files (no inline
// script, no inline event handler, no javascript: address, no eval), no plugins, and
// no <base> to move the documents' relative addresses elsewhere. Markup that reaches
// a page some other way (stored, pasted, dropped) cannot run with the page's rights.
inline constexpr std::string_view kContentSecurityPolicy =
    "script-src 'self'; object-src 'none'; base-uri 'none'";

// The ground colour of the document at `url` (the colour its page paints first), for
// a window to show before the page has painted anything: the Atlas's #0e110f, the
// tool page's #070504 for everything else.
struct Colour {
  unsigned char r = 0, g = 0, b = 0;
};
Colour page_background(std::string_view url);

store::Response answer(const store::Store& store, const Settings& settings, std::string_view url,
                       std::string_view origin);

}  // namespace orrim::app
