#pragma once
// The desktop shell: native windows with web views on the content origin, the
// script bridge and the event loop. This header is all the rest of the program
// sees of it; the GTK + WebKitGTK backend lives in the gtk.* and webkit.* files,
// and another backend would sit beside it behind the same function.

#include <optional>
#include <string>

#include "app/context.hpp"

namespace orrim::shell {

struct Options {
  // Path of a Unix socket for the desktop tests' control channel; the channel
  // exists only when this is set.
  std::optional<std::string> test_control;
  // Print a line on standard error when the main page's start-up handlers have
  // run and when its load has finished.
  bool trace_startup = false;
};

struct Outcome {
  int exit_code = 0;
  std::string error;  // set when the shell could not start or run
};

// Opens the main window and runs the event loop until the last window closes.
Outcome run(const app::Context& context, const Options& options);

}  // namespace orrim::shell
