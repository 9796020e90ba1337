#pragma once
// The page side of the bridge: the script injected at document start into every
// document of the content origin, defining window.__VEMMO__.

#include <string>
#include <string_view>

namespace orrim::bridge {

// Name of the script message handler the bridge posts its calls to.
inline constexpr std::string_view kMessageHandler = "vemmo";
// Event a handle's listeners receive when the window could not be created.
inline constexpr std::string_view kErrorEvent = "vemmo://error";

// The bridge script for a window, with the window's label baked in so that
// windows.self() answers without asking the host.
std::string bridge_script(std::string_view window_label);

}  // namespace orrim::bridge
