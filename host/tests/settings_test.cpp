#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "app/settings.hpp"

using namespace orrim::app;

TEST(Settings, FileOverridesDefaultsAndIgnoresOtherKeys) {
  std::vector<std::string> warnings;
  Settings s = apply_settings_json(
      default_settings(),
      R"({"statsServer":"http://127.0.0.1:8080/","downloadServer":"https://dl.example.org","other":1})", warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(s.stats_server, "http://127.0.0.1:8080");
  EXPECT_EQ(s.download_server, "https://dl.example.org");
}

TEST(Settings, MalformedFileKeepsDefaultsWithAMessage) {
  const Settings d = default_settings();
  struct Case {
    const char* text;
    bool stats_kept;
  } cases[] = {
      {"{not json", true},
      {"[1,2]", true},
      {R"({"statsServer": 42})", true},
      {R"x({"statsServer": "javascript:alert(1)"})x", true},
      {R"({"statsServer": "file:///etc/passwd"})", true},
      {R"({"statsServer": "http://x\"onload=1"})", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    Settings s = apply_settings_json(d, c.text, warnings);
    EXPECT_EQ(s.stats_server, d.stats_server) << c.text;
    EXPECT_EQ(s.download_server, d.download_server) << c.text;
    EXPECT_FALSE(warnings.empty()) << c.text;
  }
}

TEST(Settings, MissingFileIsNotAnError) {
  std::vector<std::string> warnings;
  Settings s = apply_settings_file(default_settings(), "/nonexistent/orrim/settings.json", warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(s.stats_server, default_settings().stats_server);
}

TEST(Settings, ScriptCannotBeBrokenOutOf) {
  Settings s{"http://a</script><script>alert(1)//", "http://b"};
  std::string js = settings_script(s);
  EXPECT_EQ(js.find("</script>"), std::string::npos);
  EXPECT_NE(js.find("window.ORRIM_SETTINGS"), std::string::npos);
}

TEST(CommandLine, ServeWithPortAndServers) {
  auto cl = parse_command_line({"orrim-tools", "--serve", "--port", "8123", "--stats-server=http://127.0.0.1:9/"});
  ASSERT_EQ(cl.mode, CommandLine::Mode::serve);
  EXPECT_EQ(cl.port, 8123);
  EXPECT_EQ(cl.stats_server.value(), "http://127.0.0.1:9");
}

TEST(CommandLine, RejectsBadInput) {
  for (auto args : std::vector<std::vector<std::string>>{
           {"x", "--port", "99999"}, {"x", "--port", "12a"}, {"x", "--port"}, {"x", "--bogus"},
           {"x", "--stats-server", "ftp://a"}, {"x", "--test-control"}}) {
    EXPECT_EQ(parse_command_line(args).mode, CommandLine::Mode::error) << args[1];
  }
  EXPECT_EQ(parse_command_line({"x", "--version"}).mode, CommandLine::Mode::version);
  EXPECT_EQ(parse_command_line({"x", "--help"}).mode, CommandLine::Mode::help);
}
