/*
 * Checks how server addresses get into the settings, from a JSON file or the command line, and how
 * they are written out again as script. The file tests apply a text or a file on top of the
 * defaults, so a refused value shows as an unchanged field together with a warning. The fixture
 * gives tests that need real files a scratch folder, made before each test and removed after it. A
 * command line that cannot be accepted shows as the error mode, not as an exception.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/command_line.hpp"

using namespace orrim::app;
namespace fs = std::filesystem;

TEST(Settings, FileOverridesDefaultsAndIgnoresOtherKeys) {
  std::vector<std::string> warnings;
  Settings s = apply_settings_json(
      default_settings(),
      R"({"statsServer":"http://127.0.0.1:8080/","downloadServer":"https://dl.example.org","other":1})",
      warnings);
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
      {"{\"statsServer\": \"http://a\xff\"}", true},   // not UTF-8: not JSON
      {R"({"statsServer": "http://a\u00ff"})", true},  // UTF-8, but not ASCII
      {R"({"statsServer": "http://caf\u00e9.example"})", true},
      {R"({"statsServer": "http://a\u0000b"})", true},
      {R"({"statsServer": "http://?x"})", true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    Settings s = apply_settings_json(d, c.text, warnings);
    EXPECT_EQ(s.stats_server, d.stats_server) << c.text;
    // A bad value for one server must leave the other one alone too.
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

// A scratch folder with a settings file of each troublesome kind.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orrim-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Reads `path`; the stats server it gave and the warnings.
  std::pair<std::string, std::vector<std::string>> read(const fs::path& path) {
    std::vector<std::string> warnings;
    Settings s = apply_settings_file(default_settings(), path.string(), warnings);
    // None of the files written here names a download server, so every read must leave that field
    // at its default.
    EXPECT_EQ(s.download_server, default_settings().download_server);
    return {s.stats_server, warnings};
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it. Binary mode keeps the size exact, which the test at the cap depends on.
  void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  fs::path dir_;
};

TEST_F(SettingsFile, OnlyARegularFileOfSensibleSizeIsRead) {
  // Spaces after the closing brace are still valid JSON, so padding changes the size of the file
  // and nothing else.
  const std::string good = R"({"statsServer": "http://127.0.0.1:9"})";
  // Exactly at the cap, padded with spaces: read.
  write(dir_ / "full.json", good + std::string(kMaxSettingsFileSize - good.size(), ' '));
  auto [stats, warnings] = read(dir_ / "full.json");
  EXPECT_EQ(stats, "http://127.0.0.1:9");
  EXPECT_TRUE(warnings.empty());
  // A link to a regular file is that file.
  fs::create_symlink(dir_ / "full.json", dir_ / "link.json");
  EXPECT_EQ(read(dir_ / "link.json").first, "http://127.0.0.1:9");

  // The same valid text, one byte over the cap, so only its size can be the reason for refusing
  // it.
  write(dir_ / "big.json", good + std::string(kMaxSettingsFileSize - good.size() + 1, ' '));
  // A plain blocking open of a FIFO for reading waits for a writer, so a reader that did not look
  // at the kind of file without blocking would hang here.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);  // nobody ever writes it
  // Links are followed, as above, so what counts is the kind of the target; reading this one would
  // never come to an end.
  fs::create_symlink("/dev/zero", dir_ / "zero.json");
  fs::create_directories(dir_ / "dir.json");
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"big.json", "is larger than 64 KiB; using the defaults"},
      {"fifo.json", "is not a regular file; using the defaults"},
      {"zero.json", "is not a regular file; using the defaults"},
      {"dir.json", "is not a regular file; using the defaults"},
  };
  for (const auto& c : cases) {
    auto [stats, warnings] = read(dir_ / c.name);
    EXPECT_EQ(stats, default_settings().stats_server) << c.name;
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    EXPECT_EQ(warnings[0], (dir_ / c.name).string() + ": " + c.why);
  }
}

// These settings are built directly and so skip the checks made on files and arguments; the script
// writer has to cope with any bytes. In an HTML page "</script>" ends the element even inside a
// string literal, so it must not appear in the output as such.
TEST(Settings, ScriptNeverThrowsAndCannotBeBrokenOutOf) {
  EXPECT_NO_THROW(settings_script(Settings{"http://a\xff", "http://b\xc3"}));

  Settings s{"http://a</script><script>alert(1)//", "http://b"};
  std::string js = settings_script(s);
  EXPECT_EQ(js.find("</script>"), std::string::npos);
  EXPECT_NE(js.find("window.ORRIM_SETTINGS"), std::string::npos);
}

// A value may follow its option as the next argument or after "=", and the slash at the end is
// dropped as it is for the file.
TEST(CommandLine, ServeWithPortAndServers) {
  auto cl =
      parse_command_line({"orrim-tools", "--serve", "--port", "8123", "--stats-server=http://127.0.0.1:9/"});
  ASSERT_EQ(cl.mode, CommandLine::Mode::serve);
  EXPECT_EQ(cl.port, 8123);
  EXPECT_EQ(cl.stats_server.value(), "http://127.0.0.1:9");
}

// The first element stands for the program name. 99999 is above 65535, the highest port; "12a"
// starts with digits but is not a number; a last "--port" has no value to take.
TEST(CommandLine, RejectsBadInput) {
  for (auto args : std::vector<std::vector<std::string>>{{"x", "--port", "99999"},
                                                         {"x", "--port", "12a"},
                                                         {"x", "--port"},
                                                         {"x", "--bogus"},
                                                         {"x", "--stats-server", "ftp://a"},
                                                         {"x", "--download-server", "http://a\xff"},
                                                         {"x", "--stats-server=http://caf\xc3\xa9.example"},
                                                         {"x", "--test-control"}}) {
    EXPECT_EQ(parse_command_line(args).mode, CommandLine::Mode::error) << args[1];
  }
  EXPECT_EQ(parse_command_line({"x", "--version"}).mode, CommandLine::Mode::version);
  EXPECT_EQ(parse_command_line({"x", "--help"}).mode, CommandLine::Mode::help);
}

// The message shows the one byte 0xff as the four characters \xff, so the error text itself stays
// plain ASCII.
TEST(CommandLine, BadBytesAreShownEscapedInTheMessage) {
  const auto cl = parse_command_line({"x", "--stats-server", "http://a\xff"});
  ASSERT_EQ(cl.mode, CommandLine::Mode::error);
  EXPECT_EQ(cl.error, "--stats-server takes an http:// or https:// address in ASCII, not \"http://a\\xff\"");
}
