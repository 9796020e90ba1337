// Following a chat log: appended bytes to lines (encodings, cuts, over-long lines),
// the recent-lines ring, the follower on real files (cut short, replaced, deleted and
// back, a folder in its place, unreadable) and the remembered file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/file_follower.hpp"
#include "app/followed_file.hpp"
#include "app/log_lines.hpp"

namespace orrim::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> split_all(std::string_view bytes, const std::vector<std::size_t>& cuts,
                                   std::size_t* skipped = nullptr) {
  LineSplitter s;
  s.reset(sniff_encoding(bytes).encoding);
  bytes.remove_prefix(sniff_encoding(bytes).mark);
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    cut = std::min(cut, bytes.size());
    if (cut < at) continue;
    s.push(bytes.substr(at, cut - at), out);
    at = cut;
  }
  s.push(bytes.substr(at), out);
  if (skipped) *skipped = s.take_skipped();
  return out;
}

using Lines = std::vector<std::string>;

TEST(LineSplitter, CompleteLinesWhereverTheBytesAreCut) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"line feeds, CR LF, and the last line waiting for its line feed",
       "[10:00:00] a\r\n[10:00:01] b\n\n[10:00:02] c",
       {"[10:00:00] a", "[10:00:01] b", ""}},
      {"a lone carriage return stays in its line", "x\ry\r\n", {"x\ry"}},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9 \xE2\x98\x83\n",
       {"caf\xC3\xA9 \xE2\x98\x83"}},
      {"not UTF-8: Windows-1252",
       "Ragnhild St\xE5hl \x93hi\x94\n",
       {"Ragnhild St\xC3\xA5hl \xE2\x80\x9Chi\xE2\x80\x9D"}},
      {"binary junk reads as characters, never as a line break",
       std::string("\x00\x01\x81\xFF", 4) + "\n",
       {std::string("\x00\x01\xC2\x81\xC3\xBF", 6)}},
      {"UTF-16 little endian with CR LF and a pair of surrogates",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0"
                   "\x3D\xD8\x00\xDE"
                   "\n\0",
                   14),
       {"a", "\xF0\x9F\x98\x80"}},
      {"UTF-16 big endian; an unpaired surrogate",
       std::string("\xFE\xFF\0b\xD8\x00\0\n", 8),
       {"b\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_all(c.bytes, {}), c.lines) << c.name;
    // Cut at every byte: the same lines.
    for (std::size_t cut = 1; cut < c.bytes.size(); cut++)
      EXPECT_EQ(split_all(c.bytes, {cut, cut + 1}), c.lines) << c.name << ", cut at " << cut;
  }
}

TEST(LineSplitter, TheFallbackIsDecidedPerSliceAndThenKept) {
  LineSplitter s;
  s.reset(TextEncoding::utf8);
  Lines out;
  s.push("caf\xC3\xA9\n", out);  // UTF-8 so far
  s.push("\xE9t\xE9\n", out);    // not UTF-8: this slice and the rest are Windows-1252
  s.push("caf\xC3\xA9\n", out);
  EXPECT_EQ(out, (Lines{"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9", "caf\xC3\x83\xC2\xA9"}));
  EXPECT_EQ(s.encoding(), TextEncoding::windows1252);
}

TEST(LineSplitter, AnOverLongLineIsNeverGatheredAndComesOutEmpty) {
  LineSplitter s;
  s.reset(TextEncoding::utf8);
  Lines out;
  s.push("[10:00:00] before\n", out);
  const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 16; i++) {  // a megabyte without a line feed
    s.push(chunk, out);
    EXPECT_LE(s.pending(), 3 * kLineCapChars + 1);
  }
  s.push("still the long line\n[10:00:01] after\n", out);
  EXPECT_EQ(out, (Lines{"[10:00:00] before", "", "[10:00:01] after"}));
  EXPECT_EQ(s.take_skipped(), 1u);
  // A line of three bytes per character at the cap still goes to the page, which
  // counts characters; one byte more is surely over the cap.
  std::size_t skipped = 0;
  std::string at_cap;
  for (std::size_t i = 0; i < kLineCapChars; i++) at_cap += "\xE2\x98\x83";
  EXPECT_EQ(split_all(at_cap + "\r\n", {}, &skipped), Lines{at_cap});
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(split_all(at_cap + "xy\n", {}, &skipped), Lines{""});
  EXPECT_EQ(skipped, 1u);
}

TEST(RecentLines, KeepsTheLatestWithinItsCountAndBytes) {
  RecentLines ring(3, 10);
  for (const char* line : {"a", "b", "c", "d"}) ring.add(line);
  EXPECT_EQ(ring.lines(), (std::deque<std::string>{"b", "c", "d"}));
  EXPECT_EQ(ring.dropped(), 1u);
  ring.add("123456789");  // four lines, then 11 bytes: b and c go
  EXPECT_EQ(ring.lines(), (std::deque<std::string>{"d", "123456789"}));
  EXPECT_EQ(ring.dropped(), 3u);
}

// A folder of its own for each test, and the follower's view of one file in it.
class Follower : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orrim-follow-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    log = dir / "chat.log";
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  void write(const std::string& text, std::ios::openmode mode = std::ios::app) {
    std::ofstream(log, std::ios::binary | mode) << text;
  }
  // One look: the lines read, with a "<restart>" mark where a reading from the start begins.
  Lines look(FileFollower& f) {
    std::vector<FollowBatch> batches;
    while (f.look(1 << 20, batches)) {
    }
    Lines out;
    for (auto& b : batches) {
      if (b.restart) out.push_back("<restart>");
      for (auto& l : b.lines) out.push_back(l);
    }
    return out;
  }
  fs::path dir, log;
};

TEST_F(Follower, ReadsOnlyWhatIsWrittenFromNowOnUnlessTheWholeFileIsAskedFor) {
  write("[20:00:00] old\n");
  FileFollower f(log, false);
  EXPECT_EQ(look(f), Lines{});
  EXPECT_EQ(f.state(), FollowState::following);
  EXPECT_TRUE(f.take_status_change());
  write("[20:00:01] new\n[20:00:02] half");
  EXPECT_EQ(look(f), Lines{"[20:00:01] new"});
  write(" done\n");
  EXPECT_EQ(look(f), Lines{"[20:00:02] half done"});
  EXPECT_FALSE(f.take_status_change());

  FileFollower whole(log, true);
  EXPECT_EQ(look(whole), (Lines{"[20:00:00] old", "[20:00:01] new", "[20:00:02] half done"}));
}

TEST_F(Follower, ABurstIsReadABudgetAtATime) {
  FileFollower f(log, false);
  look(f);
  std::string burst;
  for (int i = 0; i < 40000; i++)
    burst += "[20:00:00] You hit the troll for 10 damage! " + std::to_string(i) + "\n";
  write(burst);
  std::vector<FollowBatch> batches;
  int turns = 1;
  while (f.look(256 * 1024, batches)) turns++;
  EXPECT_EQ(turns, static_cast<int>((burst.size() + 256 * 1024 - 1) / (256 * 1024)));
  std::size_t lines = 0;
  for (auto& b : batches) lines += b.lines.size();
  EXPECT_EQ(lines, 40000u);
}

TEST_F(Follower, AFileCutShortOrReplacedIsReadAgainFromItsStart) {
  write("[20:00:00] one\n");
  FileFollower f(log, true);
  EXPECT_EQ(look(f), Lines{"[20:00:00] one"});
  f.take_status_change();

  // Cut short and written past its old length between two looks: the bytes before
  // the place reached are no longer those read.
  fs::resize_file(log, 0);
  write("[21:00:00] fresh\n");
  EXPECT_EQ(look(f), (Lines{"<restart>", "[21:00:00] fresh"}));
  EXPECT_TRUE(f.take_status_change());
  EXPECT_EQ(f.message(), "chat.log got shorter \u2014 reading it again from the start");

  // The game writes a last line to the old file, then a new one takes its name.
  write("[21:00:01] last of the old\n");
  std::ofstream(dir / "new.log") << "[22:00:00] first of the new\n";
  fs::rename(dir / "new.log", log);
  EXPECT_EQ(look(f), (Lines{"[21:00:01] last of the old", "<restart>", "[22:00:00] first of the new"}));
  EXPECT_EQ(f.message(), "chat.log was replaced \u2014 reading the new file from its start");
  EXPECT_EQ(f.state(), FollowState::following);
}

TEST_F(Follower, ADeletedFileIsWaitedForAndReadFromItsStartWhenItComesBack) {
  FileFollower f(log, false);
  EXPECT_EQ(look(f), Lines{});
  EXPECT_EQ(f.state(), FollowState::waiting);  // not there yet: waited for as well
  write("[20:00:00] here\n");
  EXPECT_EQ(look(f), (Lines{"<restart>", "[20:00:00] here"}));
  EXPECT_EQ(f.message(), "chat.log is back \u2014 reading it from the start");

  write("[20:00:01] written before it went\n");
  fs::remove(log);
  EXPECT_EQ(look(f), Lines{"[20:00:01] written before it went"});
  EXPECT_EQ(f.state(), FollowState::waiting);
  EXPECT_EQ(f.message(), "Waiting for chat.log to come back");
  EXPECT_EQ(f.fd(), -1);
  EXPECT_EQ(look(f), Lines{});

  write("[20:05:00] back again\n");
  EXPECT_EQ(look(f), (Lines{"<restart>", "[20:05:00] back again"}));
  EXPECT_EQ(f.state(), FollowState::following);
}

TEST_F(Follower, AFolderInItsPlaceStopsTheFollowing) {
  write("[20:00:00] a\n");
  FileFollower f(log, false);
  look(f);
  write("[20:00:01] b\n");
  fs::remove(log);
  fs::create_directory(log);
  EXPECT_EQ(look(f), Lines{"[20:00:01] b"});  // what was written still counts
  EXPECT_EQ(f.state(), FollowState::stopped);
  EXPECT_EQ(f.message(), "chat.log has become a folder \u2014 following stopped");
  EXPECT_EQ(f.fd(), -1);
  EXPECT_EQ(look(f), Lines{});
}

// Runs `body` in a child process without the capabilities that let root read any
// file, so a file without read permission is as unreadable as it is for a user.
// The child's exit code is what `body` returns.
int without_override(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    ::syscall(SYS_capget, &header, data);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      data[cap / 32].effective &= ~(1u << (cap % 32));
      data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    if (::syscall(SYS_capset, &header, data) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Follower, AFileThatCannotBeReadStopsTheFollowingAndSaysWhy) {
  write("[20:00:00] a\n");
  fs::permissions(log, fs::perms::none);
  const int code = without_override([&] {
    FileFollower f(log, true);
    std::vector<FollowBatch> batches;
    f.look(1 << 20, batches);
    const bool ok = f.state() == FollowState::stopped && batches.empty() && f.fd() == -1 &&
                    f.message() == "chat.log cannot be read (Permission denied) \u2014 following stopped";
    return ok ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(FollowedFile, RemembersOnePathForTheUserAlone) {
  const fs::path dir = fs::temp_directory_path() / ("orrim-followed-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string state = (dir / "orrim-tools" / "followed.json").string();
  EXPECT_EQ(load_followed(state), std::nullopt);
  EXPECT_EQ(save_followed(state, "/home/me/Documents/chat \"log\".log"), "");
  EXPECT_EQ(load_followed(state), "/home/me/Documents/chat \"log\".log");
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(dir / "orrim-tools").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(save_followed(state, "/tmp/second.log"), "");
  EXPECT_EQ(load_followed(state), "/tmp/second.log");
  EXPECT_NE(save_followed(state, "/tmp/\xFF.log"), "");
  EXPECT_EQ(load_followed(state), "/tmp/second.log");
  for (const char* text : {"{\"path\": 3}", "not json", "{\"path\": \"relative.log\"}"}) {
    std::ofstream(state, std::ios::trunc) << text;
    EXPECT_EQ(load_followed(state), std::nullopt) << text;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orrim::app
