#pragma once
// The page side of the bridge. Two scripts are injected at document start into the
// top frame of documents of the content origin:
//  - the relay, in a script world of its own (kScriptWorld), is the only code that
//    can reach the host's message handler: the handler is registered in that world
//    alone, so neither page scripts nor any frame can post to it;
//  - the page script, in the page's world, defines window.__VEMMO__ and talks to the
//    relay over a private message channel that the two set up before any page
//    script runs.
// The host delivers events to a window's page through the relay (emit_script).

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace orrim::bridge {

// Name of the script message handler the relay posts calls to.
inline constexpr std::string_view kMessageHandler = "vemmo";
// The script world the relay (and the host's message handler) live in.
inline constexpr std::string_view kScriptWorld = "orrim-bridge";
// Event a handle's listeners receive when the window could not be created.
inline constexpr std::string_view kErrorEvent = "vemmo://error";

// The page script for a window, with the window's label baked in so that
// windows.self() answers without asking the host.
std::string bridge_script(std::string_view window_label);
// The relay, run in kScriptWorld.
std::string relay_script();
// Script to evaluate in kScriptWorld that delivers `event` with `payload` to the
// listeners of the page's own window handle.
std::string emit_script(std::string_view event, const nlohmann::json& payload);

}  // namespace orrim::bridge
