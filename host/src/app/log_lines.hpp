#pragma once
// Appended bytes of a followed chat log turned into complete lines of UTF-8 text,
// by the log reader's rules: UTF-16 when the file starts with its byte order mark,
// otherwise UTF-8, falling back to Windows-1252 for the rest of the file at the first
// slice that is not valid UTF-8. A line ends at a line feed (a carriage return right
// before it is dropped); the text after the last line feed waits for its line feed.
// A line that is surely longer than the page's cap is never gathered: it comes out as
// an empty line and is counted, so the page's parse sees as many lines as the file
// holds. Pure C++, no toolkit.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orrim::app {

// The page skips a line longer than this many characters (UTF-16 code units).
inline constexpr std::size_t kLineCapChars = 64 * 1024;

enum class TextEncoding { utf8, windows1252, utf16le, utf16be };

// What the first bytes of a file announce, and how many of them are the mark.
struct Sniffed {
  TextEncoding encoding = TextEncoding::utf8;
  std::size_t mark = 0;
};
Sniffed sniff_encoding(std::string_view head);

// `bytes` as UTF-8 when they are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);
// Windows-1252 as the web decodes it (the five bytes it leaves unassigned map to
// the C1 controls of the same number).
std::string windows1252_to_utf8(std::string_view bytes);
// UTF-16 code units (little or big endian) to UTF-8; an unpaired surrogate becomes
// U+FFFD. `bytes` holds whole code units.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

class LineSplitter {
 public:
  // A new text: `encoding` as sniffed from the file's start.
  void reset(TextEncoding encoding);
  // The next bytes of the text; complete lines are appended to `out`.
  void push(std::string_view bytes, std::vector<std::string>& out);
  // Lines given out empty because they were too long, since the last call.
  std::size_t take_skipped() { return std::exchange(skipped_, 0); }
  TextEncoding encoding() const { return encoding_; }
  // Bytes held for the line not yet ended.
  std::size_t pending() const { return partial_.size(); }

 private:
  void take_line(std::string_view raw, std::vector<std::string>& slice_lines);
  std::size_t unit() const { return wide() ? 2 : 1; }
  bool wide() const { return encoding_ == TextEncoding::utf16le || encoding_ == TextEncoding::utf16be; }
  std::size_t cap_bytes() const;

  TextEncoding encoding_ = TextEncoding::utf8;
  std::string partial_;    // the line not yet ended, while it stays under the cap
  bool skipping_ = false;  // the line not yet ended is over the cap
  std::size_t skipped_ = 0;
  char odd_byte_ = 0;  // UTF-16: a code unit cut in half between two pushes
  bool has_odd_byte_ = false;
};

// The latest lines of a following session, bounded by their count and their bytes,
// for a window that opens late.
class RecentLines {
 public:
  RecentLines(std::size_t max_lines, std::size_t max_bytes) : max_lines_(max_lines), max_bytes_(max_bytes) {}
  void add(const std::string& line);
  void clear();
  const std::deque<std::string>& lines() const { return lines_; }
  // Lines of the session no longer held.
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::size_t max_lines_, max_bytes_;
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace orrim::app
