#pragma once
// The application context: everything fixed before the first window opens.
// Built once at start-up on its own thread and read-only afterwards.

#include <span>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "store/store.hpp"

namespace orrim::app {

// How a window looks and behaves when it opens. Sizes are logical pixels.
struct WindowDefinition {
  std::string label;
  std::string url;  // absolute, of the content origin
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;  // 0: no minimum
  bool resizable = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool center = false;
  bool focus = true;
  bool visible = true;
  bool always_on_top = false;
};

struct AppConfig {
  std::string_view product_name = "Orrim Tools";
  std::string_view version = "0.3.0";
  std::string_view identifier = "io.orrim-tools.desktop";
  std::string_view package_name = "orrim-tools";
  std::string_view authors = "Veyra";
  std::string_view description = "Orrim Tools desktop app";
  WindowDefinition main_window;
};

struct Context {
  AppConfig config;
  Settings settings;
  const store::Store* store = nullptr;
  // 16 x 16 pixels, 8-bit RGBA, rows top to bottom.
  std::span<const unsigned char> window_icon;
  static constexpr int kWindowIconSize = 16;
};

// The configuration record as built into the program.
AppConfig app_config();

// Builds the context on a thread named "generated vemmo context creation" with
// an 8 MiB stack and waits for it. Ends the process with code 101 and the
// matching message when the thread cannot be started or fails.
Context create_context(Settings settings);

// Writes "`message`\n" to standard error and ends the process with code 101.
[[noreturn]] void fatal(std::string_view message);

}  // namespace orrim::app
