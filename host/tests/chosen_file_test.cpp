// The chosen chat log: its route, its tokens, and which paths count as a file to read.
#include "app/chosen_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/content.hpp"
#include "store/store.hpp"

namespace orrim::app {
namespace {

namespace fs = std::filesystem;

// log_file_token gives back the token alone: the scheme and host in front and the query and
// fragment behind are dropped, so "/__host/log-file/ff00?x=1#y" yields "ff00".
TEST(ChosenFile, TheRouteNamesATokenAndNothingElse) {
  struct Case {
    const char* url;
    const char* token;  // nullptr: not the route
  } cases[] = {
      {"orrim://app/__host/log-file/0123abcd", "0123abcd"},
      {"/__host/log-file/ff00?x=1#y", "ff00"},
      {"/__host/log-file/", nullptr},
      {"/__host/log-file/ABCD", nullptr},      // tokens are lower-case hex
      {"/__host/log-file/ab/cd", nullptr},     // no path below a token
      {"/__host/log-file/..%2Fetc", nullptr},  // never a path
      {"/__host/log-files/ab", nullptr},
      {"/index.html", nullptr},
  };
  for (const auto& c : cases) {
    const auto token = log_file_token(c.url);
    if (c.token) {
      ASSERT_TRUE(token) << c.url;
      EXPECT_EQ(*token, c.token);
    } else {
      EXPECT_FALSE(token) << c.url << " → " << token.value_or("");
    }
  }
}

// The odd spellings reach the same route by a doubled slash, a dot segment or %5F, the escape for
// an underscore, so comparing the raw text with a prefix would miss them. The predicate and
// answer() are checked side by side because they must agree.
TEST(ChosenFile, HostRoutesAreNeverAnsweredWithADocument) {
  for (const char* url : {"/__host/log-file/ab", "/__host", "//__host/x", "/%5F%5Fhost/x", "/./__host/x"}) {
    EXPECT_TRUE(is_host_route(url)) << url;
    const store::Response r = answer(store::Store::embedded(), Settings{}, url, "");
    EXPECT_EQ(r.status, 404) << url;
    EXPECT_TRUE(r.body.empty()) << url;
  }
  // Begins with the same seven characters as "/__host", so the match has to end at a segment
  // boundary.
  EXPECT_FALSE(is_host_route("/__hostile.html"));
  // A page from the same store still answers 200, which shows that the 404s above come from the
  // route and not from an empty store.
  EXPECT_EQ(answer(store::Store::embedded(), Settings{}, "/index.html", "").status, 200);
}

TEST(ChosenFile, ANewChoiceSupersedesTheOldToken) {
  ChosenFile chosen;
  EXPECT_EQ(chosen.find("00"), nullptr);
  const std::string first = chosen.choose("/home/me/Documents/chat.log").token;
  EXPECT_EQ(first.size(), 32u);
  ASSERT_NE(chosen.find(first), nullptr);
  EXPECT_EQ(chosen.find(first)->name, "chat.log");
  EXPECT_EQ(chosen.find(first)->path, "/home/me/Documents/chat.log");

  const std::string second = chosen.choose("/tmp/other.txt").token;
  EXPECT_NE(second, first);
  EXPECT_EQ(chosen.find(first), nullptr);
  ASSERT_NE(chosen.find(second), nullptr);
  EXPECT_EQ(chosen.find(second)->name, "other.txt");
  EXPECT_EQ(chosen.find(""), nullptr);
}

TEST(ChosenFile, OnlyARegularReadableFileCounts) {
  const fs::path dir = fs::temp_directory_path() / ("orrim-chosen-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so all twelve bytes are on
  // disk before the size is checked below.
  std::ofstream(dir / "chat.log") << "twelve bytes";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  const FileCheck ok = check_local_file(dir / "chat.log");
  EXPECT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.size, 12u);
  const OpenedFile opened = open_regular_file(dir / "chat.log");
  ASSERT_GE(opened.fd, 0);
  EXPECT_EQ(opened.size, 12u);
  ::close(opened.fd);

  EXPECT_EQ(check_local_file(dir).error, "\"" + dir.filename().string() + "\" is a folder, not a file.");
  // A pipe would block the reader forever.
  EXPECT_EQ(check_local_file(dir / "pipe").error, "\"pipe\" is not a regular file.");
  // Opening has to refuse the pipe by itself, without relying on an earlier check. Nothing writes
  // to this pipe, so a plain blocking open for reading would hang the test here.
  EXPECT_EQ(open_regular_file(dir / "pipe").fd, -1);
  EXPECT_EQ(check_local_file(dir / "gone.log").error,
            "\"gone.log\" cannot be read (No such file or directory).");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orrim::app
