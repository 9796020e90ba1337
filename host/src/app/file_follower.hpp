#pragma once
// Following one chat log as the game writes it: the bytes appended since the last
// look become complete lines (log_lines.hpp). The follower is told when to look (a
// file monitor's event, a poll) and never looks by itself; it holds at most the one
// file open and reads no other. A file that gets shorter, or is replaced by another
// file under its name, is read again from its start; one that disappears is waited
// for; one that cannot be read, or has become a folder, stops the following. Pure
// C++ on POSIX calls, no toolkit.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/log_lines.hpp"

namespace orrim::app {

enum class FollowState { following, waiting, stopped };
std::string_view follow_state_name(FollowState s);

// Lines read in one look, in order. `restart`: they begin a new reading of the file
// from its start (it was cut short, replaced, or came back).
struct FollowBatch {
  std::vector<std::string> lines;
  std::size_t skipped = 0;  // of them, lines given out empty for their length
  bool restart = false;
};

class FileFollower {
 public:
  // `whole`: the lines the file holds already count too; otherwise only what is
  // written from now on.
  FileFollower(std::string path, bool whole);
  ~FileFollower();
  FileFollower(const FileFollower&) = delete;
  FileFollower& operator=(const FileFollower&) = delete;

  // One look at the file: reads at most `budget` bytes of what was appended. Returns
  // true when more is waiting to be read (the budget ran out).
  bool look(std::size_t budget, std::vector<FollowBatch>& out);
  // Ends the following and lets go of the file; a look does nothing after it.
  void stop(std::string message = {});

  FollowState state() const { return state_; }
  // What changed, in plain words ("" when there is nothing to say); a status change
  // since the last call of take_status_change.
  const std::string& message() const { return message_; }
  bool take_status_change() { return std::exchange(status_changed_, false); }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // The size of the file at its last look; the descriptor held (-1: none).
  std::uint64_t size() const { return size_; }
  int fd() const { return fd_; }

 private:
  void set_status(FollowState state, std::string message);
  // Opens the file at the path; false (and stopped, with why) when it cannot be read.
  bool open_file(bool from_start);
  void close_file();
  bool still_holds_tail() const;
  // Reads what the held descriptor has up to its end (at most `budget`), into `out`.
  bool read_appended(std::size_t budget, std::vector<FollowBatch>& out, bool restart);

  std::string path_;
  std::string name_;
  bool whole_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::uint64_t offset_ = 0;
  // The last bytes read (up to kTailBytes): a file rewritten under its name since
  // the last look no longer holds them where they were.
  std::string tail_;
  std::uint64_t size_ = 0;
  bool started_ = false;
  bool restart_pending_ = false;
  LineSplitter splitter_;
  FollowState state_ = FollowState::following;
  std::string message_;
  bool status_changed_ = true;
};

}  // namespace orrim::app
