/*
 * Keeps one path as a JSON object in a state file. Saving writes a complete temporary file and
 * renames it over the old one; loading checks the file's kind and size, then the JSON and the
 * path, and gives nothing if a check fails. Errors are returned as values, with errno turned into
 * text where saving fails.
 */
#include "app/followed_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/log_lines.hpp"
#include "app/settings.hpp"

namespace orrim::app {

namespace {
constexpr std::size_t kMaxStateFile = 16 * 1024;

std::string dir_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}
}  // namespace

std::string followed_file_path() {
  const std::string settings = settings_file_path();
  return dir_of(settings) + "/followed.json";
}

std::optional<std::string> load_followed(const std::string& state_file) {
  // O_NONBLOCK keeps the open from hanging on a pipe, and O_NOFOLLOW refuses a symbolic link as
  // the last part of the path.
  const int fd = ::open(state_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(kMaxStateFile)) {
    char buf[4096];
    // Tested on each pass because the file may grow after fstat; the text ends at most one buffer
    // over the limit.
    for (ssize_t n; text.size() <= kMaxStateFile;) {
      n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // A file refused above leaves the text empty, which does not parse to an object and so ends as
  // nullopt.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("path");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  const std::string& path = it->get_ref<const std::string&>();
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string save_followed(const std::string& state_file, const std::string& path) {
  // dump() throws on a string that is not UTF-8, so such a path is turned away first.
  if (!is_valid_utf8(path)) return "the path is not UTF-8";
  const std::string dir = dir_of(state_file);
  // The folder is the settings' folder; made for the user alone if it is missing.
  for (std::size_t at = 1; at != std::string::npos;) {
    // For /home/a/b this makes /home, /home/a and /home/a/b in turn; the last pass has no further
    // slash and takes the whole path.
    at = dir.find('/', at + 1);
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return part + ": " + std::strerror(errno);
  }
  const std::string text = nlohmann::json{{"path", path}}.dump() + "\n";
  const std::string temp = state_file + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return temp + ": " + std::strerror(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Taken before close and unlink, which may change errno.
      const std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return temp + ": " + why;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (::rename(temp.c_str(), state_file.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    return state_file + ": " + why;
  }
  return {};
}

}  // namespace orrim::app
