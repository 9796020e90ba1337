// Start-up: the command line picks the mode; the desktop mode builds the
// application context on its own thread, then runs the shell on this one.
#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/content.hpp"
#include "app/context.hpp"
#include "app/rasterizer.hpp"
#include "app/settings.hpp"
#include "serve/http_server.hpp"
#include "shell/shell.hpp"

namespace orrim::app {

namespace {
// Builds the settings in layers: the defaults, then the settings file, then the servers named on
// the command line, which win. Warnings about the file go to stderr and do not stop the start.
Settings effective_settings(const CommandLine& cl) {
  std::vector<std::string> warnings;
  Settings s = apply_settings_file(default_settings(), settings_file_path(), warnings);
  for (const auto& w : warnings) std::cerr << "orrim-tools: " << w << '\n';
  if (cl.stats_server) s.stats_server = *cl.stats_server;
  if (cl.download_server) s.download_server = *cl.download_server;
  return s;
}
}  // namespace

// The modes other than desktop end inside the switch through std::exit, so their cases need no
// break; only desktop leaves it and goes on below.
void run(int argc, char** argv) {
  CommandLine cl = parse_command_line(std::vector<std::string>(argv, argv + argc));
  switch (cl.mode) {
    case CommandLine::Mode::help:
      std::cout << usage_text();
      std::exit(0);
    case CommandLine::Mode::version:
      std::cout << "Orrim Tools 0.3.0\n";
      std::exit(0);
    case CommandLine::Mode::error:
      std::cerr << "orrim-tools: " << cl.error << "\n\n" << usage_text();
      // A bad command line exits with 2 and prints the usage to stderr, while asking for help
      // exits with 0 and prints it to stdout.
      std::exit(2);
    case CommandLine::Mode::serve: {
      const Settings settings = effective_settings(cl);
      const store::Store& store = store::Store::embedded();
      serve::Limits limits;
      limits.keep_alive = cl.keep_alive;
      // The handler holds `settings` by reference, which stays valid because the server runs
      // within this block.
      std::exit(serve::serve_forever(
          [&](std::string_view url, std::string_view origin) { return answer(store, settings, url, origin); },
          cl.port, limits));
    }
    case CommandLine::Mode::desktop:
      break;
  }
  choose_cpu_rasterizer();  // before the context thread and the web processes start
  const Context context = create_context(effective_settings(cl));
  shell::Options options;
  options.test_control = cl.test_control;
  options.trace_startup = cl.trace_startup;
  shell::Outcome outcome = shell::run(context, options);
  if (!outcome.error.empty()) fatal("error while running Orrim Tools: " + outcome.error);
  // std::exit does not unwind the stack, so the destructors of `context` and the other locals do
  // not run.
  std::exit(outcome.exit_code);
}

}  // namespace orrim::app
