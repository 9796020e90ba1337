/*
 * Keeps track of the single file the user has chosen, recognises the host URLs that refer to it,
 * and opens it for reading. choose() pairs the path with a fresh random token; a request then goes
 * through log_file_token() to get the token out of the URL and find() to turn it back into the
 * entry. The path is not opened at choice time, so open_regular_file() checks the file's type at
 * each opening. check_local_file() uses that same opening and turns a failure into words for the
 * user.
 */
#include "app/chosen_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "store/store.hpp"

namespace orrim::app {

namespace {

// 128 random bits as hex.
std::string new_token() {
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has until all 16 are filled.
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      std::random_device device;  // getrandom is missing only on very old kernels
      // Overwrites the whole array, including bytes already received.
      for (auto& b : bytes) b = static_cast<unsigned char>(device());
      got = sizeof bytes;
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first: 0xa7 becomes "a7", so 16 bytes give 32 characters.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string_view path_of(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    const auto slash = url.find('/');
    url = slash == std::string_view::npos ? std::string_view{} : url.substr(slash);
  }
  return url;
}

}  // namespace

bool is_host_route(std::string_view url) {
  // Keyed the way the store keys documents, so "//__host/" or "%5F_host" cannot
  // slip past to a fallback document.
  const std::string key = store::request_key(url);
  // The prefix without its final slash, so that "/__host" itself counts as a host route while
  // "/__hostile" does not.
  const std::string_view prefix = kHostRoutes.substr(0, kHostRoutes.size() - 1);
  return key == prefix || key.starts_with(kHostRoutes);
}

std::optional<std::string> log_file_token(std::string_view url) {
  // Matched as written, with no percent-decoding: an escaped spelling of the route gives nullopt
  // here even where is_host_route() is true.
  const std::string_view path = path_of(url);
  if (!path.starts_with(kLogFileRoute)) return std::nullopt;
  const std::string_view token = path.substr(kLogFileRoute.size());
  if (token.empty() || token.size() > 64) return std::nullopt;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return std::string(token);
}

const ChosenFileEntry& ChosenFile::choose(std::string path) {
  // Must come before the path is moved from on the next line.
  std::string name = file_name_of(path);
  current_ = ChosenFileEntry{std::move(path), new_token(), std::move(name)};
  return *current_;
}

const ChosenFileEntry* ChosenFile::find(std::string_view token) const {
  // The returned pointer refers into current_, so the next choose() changes what it points at.
  if (!current_ || token.empty() || token != current_->token) return nullptr;
  return &*current_;
}

// "/var/log/" gives "log", and "/" alone gives an empty name.
std::string file_name_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

FileCheck check_local_file(const std::string& path) {
  const std::string name = file_name_of(path);
  OpenedFile f = open_regular_file(path);
  if (f.fd >= 0) {
    ::close(f.fd);
    return {true, f.size, {}};
  }
  // Saved at once, because the stat call below can overwrite errno.
  const int why = errno;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return {false, 0,
            (S_ISDIR(st.st_mode) ? "\"" + name + "\" is a folder, not a file."
                                 : "\"" + name + "\" is not a regular file.")};
  return {false, 0, "\"" + name + "\" cannot be read (" + std::strerror(why) + ")."};
}

OpenedFile open_regular_file(const std::string& path) {
  // Non-blocking, so a FIFO put where the file was cannot hang the open; the
  // descriptor is made blocking again for the reads of a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  struct stat st {};
  // Asks the open descriptor and not the path, so the type and size belong to the file that will
  // be read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int saved = errno;
    ::close(fd);
    errno = S_ISREG(st.st_mode) ? saved : EINVAL;
    return {};
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace orrim::app
