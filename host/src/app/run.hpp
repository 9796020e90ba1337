#pragma once

namespace orrim::app {

// Runs the program; ends the process itself and never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace orrim::app
