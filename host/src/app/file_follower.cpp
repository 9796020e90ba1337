/*
 * Each look compares what the path names now with the device and inode of the held descriptor,
 * then reads from offset_ up to the size just measured and gives the bytes to the line splitter.
 * Opening a file sets its identity, offset and splitter together, so a reading starts with nothing
 * left from the file before. A reading that begins again is flagged in restart_pending_ and passed
 * on with the next batch. Once stopped, the follower answers further looks without touching the
 * file.
 */
#include "app/file_follower.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/chosen_file.hpp"

namespace orrim::app {

namespace {
constexpr std::size_t kTailBytes = 64;

// The encoding a file's first bytes announce.
Sniffed sniff_file(int fd) {
  // Three bytes hold the longest mark sniffed for. A failed or empty read gives an empty head,
  // which counts as UTF-8 without a mark.
  char head[3];
  ssize_t n;
  do n = ::pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  return sniff_encoding(std::string_view(head, n > 0 ? static_cast<std::size_t>(n) : 0));
}
}  // namespace

std::string_view follow_state_name(FollowState s) {
  switch (s) {
    case FollowState::following:
      return "following";
    case FollowState::waiting:
      return "waiting";
    case FollowState::stopped:
      return "stopped";
  }
  return "stopped";
}

FileFollower::FileFollower(std::string path, bool whole)
    : path_(std::move(path)), name_(file_name_of(path_)), whole_(whole) {}

FileFollower::~FileFollower() { close_file(); }

void FileFollower::set_status(FollowState state, std::string message) {
  // An unchanged status raises no flag, so repeated looks at a missing file announce the waiting
  // once.
  if (state == state_ && message == message_) return;
  state_ = state;
  message_ = std::move(message);
  status_changed_ = true;
}

void FileFollower::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FileFollower::stop(std::string message) {
  close_file();
  set_status(FollowState::stopped, std::move(message));
}

bool FileFollower::open_file(bool from_start) {
  const OpenedFile f = open_regular_file(path_);
  if (f.fd < 0) {
    // Copied before the stat below can overwrite errno; that second call only tells a folder from
    // the other causes.
    const int why = errno;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      stop(name_ + " has become a folder \u2014 following stopped");
    else if (why == EINVAL)
      stop(name_ + " is no longer a regular file \u2014 following stopped");
    else
      stop(name_ + " cannot be read (" + std::strerror(why) + ") \u2014 following stopped");
    return false;
  }
  struct stat st {};
  ::fstat(f.fd, &st);
  fd_ = f.fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  size_ = f.size;
  // A 500-byte file not read from its start begins at offset 500, so only bytes added later become
  // lines.
  offset_ = from_start ? 0 : f.size;
  tail_.clear();
  // The encoding is told by the file's first bytes, wherever the reading starts.
  const Sniffed sniffed = sniff_file(fd_);
  splitter_.reset(sniffed.encoding);
  // A mark that is only partly written yet is read as text; the game writes none.
  if (offset_ < sniffed.mark) offset_ = sniffed.mark;
  return true;
}

bool FileFollower::still_holds_tail() const {
  if (tail_.empty()) return true;
  std::string now(tail_.size(), '\0');
  ssize_t n;
  // tail_ holds only bytes read before offset_, so this cannot go below zero: with offset 1000 and
  // a tail of 64 bytes, bytes 936 to 999 are compared.
  do n = ::pread(fd_, now.data(), now.size(), static_cast<off_t>(offset_ - tail_.size()));
  while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(now.size()) && now == tail_;
}

bool FileFollower::read_appended(std::size_t budget, std::vector<FollowBatch>& out, bool restart) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  size_ = static_cast<std::uint64_t>(st.st_size);
  // A size below the offset proves a cut; the tail catches a file that was cut and has already
  // grown past the offset again.
  if (size_ < offset_ || !still_holds_tail()) {
    // Cut short (and perhaps written again): whatever it holds now is new.
    const Sniffed now = sniff_file(fd_);
    splitter_.reset(now.encoding);
    offset_ = std::min<std::uint64_t>(now.mark, size_);
    tail_.clear();
    restart = true;
    set_status(FollowState::following, name_ + " got shorter \u2014 reading it again from the start");
  }
  std::string buffer;
  FollowBatch batch;
  batch.restart = restart;
  bool more = false;
  while (offset_ < size_) {
    if (budget == 0) {
      more = true;
      break;
    }
    // Reads go in pieces of at most 1 MiB, which bounds the buffer even when the budget is
    // SIZE_MAX.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>({size_ - offset_, budget, 1u << 20}));
    buffer.resize(want);
    const ssize_t n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // cut short under the read: the next look sees the new size
    offset_ += static_cast<std::uint64_t>(n);
    budget -= static_cast<std::size_t>(n);
    const std::string_view got(buffer.data(), static_cast<std::size_t>(n));
    if (got.size() >= kTailBytes) {
      tail_.assign(got.substr(got.size() - kTailBytes));
    } else {
      tail_.append(got);
      // A tail of 60 bytes plus 10 new ones makes 70, so the oldest 6 go.
      if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
    }
    splitter_.push(std::string_view(buffer.data(), static_cast<std::size_t>(n)), batch.lines);
  }
  batch.skipped = splitter_.take_skipped();
  // A restart goes out even without lines, so the receiver learns that the earlier text is void;
  // half a line alone makes no batch.
  if (!batch.lines.empty() || batch.restart) out.push_back(std::move(batch));
  return more;
}

bool FileFollower::look(std::size_t budget, std::vector<FollowBatch>& out) {
  if (state_ == FollowState::stopped) return false;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    const int why = errno;
    if (why == ENOENT || why == ENOTDIR) {
      // Gone. What the game wrote before it went still counts.
      if (fd_ >= 0) read_appended(SIZE_MAX, out, std::exchange(restart_pending_, false));
      close_file();
      set_status(FollowState::waiting, "Waiting for " + name_ + " to come back");
      // Counts as started even if the file was missing from the first look: when it appears, it is
      // read from its start although `whole` is false.
      started_ = true;
      return false;
    }
    stop(name_ + " cannot be read (" + std::strerror(why) + ") \u2014 following stopped");
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // No budget applies here, because the descriptor is closed next and a later look could not
    // fetch the rest.
    if (fd_ >= 0) read_appended(SIZE_MAX, out, std::exchange(restart_pending_, false));
    stop(name_ + " has become a folder \u2014 following stopped");
    return false;
  }
  // Both numbers are needed, since an inode number is unique only within its device.
  if (fd_ >= 0 && (st.st_dev != device_ || st.st_ino != inode_)) {
    // Another file under the name: the rest of the old one, then the new one from its start.
    read_appended(SIZE_MAX, out, std::exchange(restart_pending_, false));
    close_file();
    if (!open_file(true)) return false;
    restart_pending_ = true;
    set_status(FollowState::following, name_ + " was replaced \u2014 reading the new file from its start");
  } else if (fd_ < 0) {
    const bool back = started_;
    if (!open_file(back || whole_)) return false;
    if (back) {
      restart_pending_ = true;
      set_status(FollowState::following, name_ + " is back \u2014 reading it from the start");
    } else {
      set_status(FollowState::following, "");
    }
    started_ = true;
  }
  return read_appended(budget, out, std::exchange(restart_pending_, false));
}

}  // namespace orrim::app
