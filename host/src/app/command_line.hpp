#pragma once
// The program's command line.

#include <optional>
#include <string>
#include <vector>

namespace orrim::app {

struct CommandLine {
  enum class Mode { desktop, serve, help, version, error } mode = Mode::desktop;
  int port = 0;                                // --serve: 0 picks a free port
  bool keep_alive = true;                      // --serve: false with --no-keep-alive
  std::optional<std::string> stats_server;     // --stats-server URL
  std::optional<std::string> download_server;  // --download-server URL
  std::optional<std::string> test_control;     // --test-control SOCKET (desktop tests only)
  bool trace_startup = false;  // --trace-startup: report when the main page has started and loaded
  std::string error;           // Mode::error: what was wrong
};

CommandLine parse_command_line(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace orrim::app
