/*
 * Turns the argument list into a CommandLine record and supplies the help text. Arguments are read
 * left to right, and a repeated option keeps its last value. The first fault ends parsing with
 * Mode::error and a message, while help and version also return at once. Nothing is printed and
 * the process is not ended here; the caller acts on the mode.
 */
#include "app/command_line.hpp"

#include <charconv>

#include "app/settings.hpp"

namespace orrim::app {

// Written by hand, apart from the parser: an option added below must be added here too. The parser
// also takes -h, -V and --test-control, which this text does not list.
std::string usage_text() {
  return "Usage: orrim-tools [options]\n"
         "\n"
         "Orrim Tools, the desktop companion for the Veyra server.\n"
         "\n"
         "Options:\n"
         "  --serve                 serve the tool pages over HTTP on 127.0.0.1 instead of\n"
         "                          opening windows (for any browser and for browser tests)\n"
         "  --port N                port for --serve (default: a free port)\n"
         "  --no-keep-alive         with --serve, close every connection after its reply\n"
         "                          (to compare page loads without kept connections)\n"
         "  --stats-server URL      address of the live statistics server (/api/stats)\n"
         "  --download-server URL   address of the installer download server\n"
         "  --trace-startup         print a line on standard error when the main page has\n"
         "                          started and when it has loaded (start-up benchmark)\n"
         "  --help                  show this help and exit\n"
         "  --version               show the version and exit\n"
         "\n"
         "Settings can also be kept in $XDG_CONFIG_HOME/orrim-tools/settings.json as\n"
         "{\"statsServer\": URL, \"downloadServer\": URL}; flags win over the file.\n";
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  // Returns a copy of cl, so options read before the fault stay set beside the error.
  auto fail = [&](std::string why) {
    cl.mode = CommandLine::Mode::error;
    cl.error = std::move(why);
    return cl;
  };
  // Starts at 1 because args[0] is the program's name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // "--port=80" yields "80" from the same argument; "--port 80" takes the next one and advances
    // i so the loop does not read it again. The next argument is taken even if it starts with
    // "--". False means that nothing follows, whereas "--port=" succeeds with an empty string.
    auto value = [&](std::string& out) -> bool {
      if (auto eq = a.find('='); eq != std::string::npos) {
        out = a.substr(eq + 1);
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // The "=" is part of the prefix test, so "--portal" is not mistaken for "--port".
    auto is = [&](const char* name) { return a == name || a.starts_with(std::string(name) + "="); };
    std::string v;
    // Later arguments go unchecked, but a fault before this one has already returned an error.
    if (a == "--help" || a == "-h") {
      cl.mode = CommandLine::Mode::help;
      return cl;
    } else if (a == "--version" || a == "-V") {
      cl.mode = CommandLine::Mode::version;
      return cl;
    } else if (a == "--serve") {
      cl.mode = CommandLine::Mode::serve;
    } else if (is("--port")) {
      if (!value(v)) return fail("--port needs a number");
      int port = -1;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
      // from_chars stops at the first character that does not fit, so "80x" leaves p short of the
      // end and is refused. An empty value fails through ec, and "-1" or "70000" through the
      // range.
      if (ec != std::errc() || p != v.data() + v.size() || port < 0 || port > 65535)
        return fail("--port takes a number from 0 to 65535, not \"" + printable(v) + "\"");
      cl.port = port;
    } else if (is("--stats-server") || is("--download-server")) {
      bool stats = is("--stats-server");
      if (!value(v))
        return fail(std::string(stats ? "--stats-server" : "--download-server") + " needs a URL");
      if (!is_http_address(v))
        return fail(std::string(stats ? "--stats-server" : "--download-server") +
                    " takes an http:// or https:// address in ASCII, not \"" + printable(v) + "\"");
      while (v.size() > 1 && v.back() == '/') v.pop_back();
      (stats ? cl.stats_server : cl.download_server) = v;
    } else if (a == "--no-keep-alive") {
      cl.keep_alive = false;
    } else if (a == "--trace-startup") {
      cl.trace_startup = true;
    } else if (is("--test-control")) {
      // value() accepts "--test-control=", so the empty path needs its own test.
      if (!value(v) || v.empty()) return fail("--test-control needs a socket path");
      cl.test_control = v;
    } else {
      // Options without a value are compared whole, so "--serve=1" ends up here.
      return fail("unknown option \"" + printable(a) + "\"");
    }
  }
  return cl;
}

}  // namespace orrim::app
