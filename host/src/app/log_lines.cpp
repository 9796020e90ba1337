/*
 * Bytes arrive in slices cut anywhere, and lines leave as whole UTF-8 strings. The splitter first
 * makes whole code units, then cuts at line feeds, and decodes only finished lines, so a character
 * split between two slices is joined before it is checked. Text after the last line feed is
 * carried to the next push, as are the encoding and the state of an overlong line. A reset is
 * needed before the bytes of another text.
 */
#include "app/log_lines.hpp"

#include <optional>

namespace orrim::app {

namespace {

// Takes the code point unchecked, so callers replace lone surrogates first. U+20AC, for example,
// falls in the three-byte range and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters Windows puts at 0x80-0x9F; 0 where it puts none.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

Sniffed sniff_encoding(std::string_view head) {
  // substr stops at the end of a short head, so a head of two bytes cannot match the three-byte
  // mark.
  const auto starts = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) return {TextEncoding::utf8, 3};
  if (starts("\xFF\xFE")) return {TextEncoding::utf16le, 2};
  if (starts("\xFE\xFF")) return {TextEncoding::utf16be, 2};
  return {TextEncoding::utf8, 0};
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    // The length is tested first, which keeps s[i + 1] within the bytes; a sequence cut off at the
    // end is invalid.
    if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; k++)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

std::string windows1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // 0x80 becomes U+20AC through the table, while 0x81 has no entry and keeps its number as
    // U+0081.
    if (c >= 0x80 && c < 0xA0 && kHigh1252[c - 0x80])
      append_utf8(out, kHigh1252[c - 0x80]);
    else
      append_utf8(out, c);
  }
  return out;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto at = [&](std::size_t i) -> char16_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
  };
  for (std::size_t i = 0; i < units; i++) {
    const char16_t u = at(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && at(i + 1) >= 0xDC00 && at(i + 1) <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step of i passes
      // its second half.
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (at(i + 1) - 0xDC00));
      i++;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

void LineSplitter::reset(TextEncoding encoding) {
  encoding_ = encoding;
  partial_.clear();
  skipping_ = false;
  skipped_ = 0;
  has_odd_byte_ = false;
}

// With the present cap this is 131074 bytes for UTF-16 and 196609 for the other encodings.
std::size_t LineSplitter::cap_bytes() const {
  // Only a line that is over the cap whatever its characters is dropped here; the
  // page applies the exact cap to the rest. A UTF-8 character takes at most three
  // bytes per UTF-16 code unit, and the carriage return before the line feed is not
  // part of the line.
  return wide() ? 2 * kLineCapChars + 2 : 3 * kLineCapChars + 1;
}

void LineSplitter::push(std::string_view bytes, std::vector<std::string>& out) {
  std::string joined;
  if (wide()) {
    // Whole code units only: a byte cut off at the end waits for its other half.
    if (has_odd_byte_) {
      joined.reserve(bytes.size() + 1);
      joined += odd_byte_;
      joined.append(bytes);
      // `bytes` now points into `joined`, which is therefore declared outside this block to
      // outlive it.
      bytes = joined;
      has_odd_byte_ = false;
    }
    if (bytes.size() % 2) {
      odd_byte_ = bytes.back();
      has_odd_byte_ = true;
      bytes.remove_suffix(1);
    }
  }
  const std::size_t step = unit();
  const bool be = encoding_ == TextEncoding::utf16be;
  const auto is_line_feed = [&](std::size_t i) {
    if (!wide()) return bytes[i] == '\n';
    // Both bytes of an aligned unit are compared, so the 0A in little-endian U+010A (0A 01) does
    // not end a line.
    return be ? bytes[i] == 0 && bytes[i + 1] == '\n' : bytes[i] == '\n' && bytes[i + 1] == 0;
  };

  // Raw lines of this slice, decoded together below; nullopt: a line skipped for its length.
  std::vector<std::optional<std::string>> raw;
  std::size_t start = 0;
  for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
    if (!is_line_feed(i)) continue;
    const std::string_view piece = bytes.substr(start, i - start);
    start = i + step;
    // The line is over the cap with this piece or was already in an earlier slice. Its line feed
    // ends the skipping, and the nullopt keeps its place among the lines.
    if (skipping_ || partial_.size() + piece.size() > cap_bytes()) {
      skipping_ = false;
      partial_.clear();
      skipped_++;
      raw.emplace_back(std::nullopt);
      continue;
    }
    std::string line = std::move(partial_);
    // A moved-from string has no promised content, so it is emptied before the next line is
    // gathered.
    partial_.clear();
    line.append(piece);
    raw.emplace_back(std::move(line));
  }
  const std::string_view rest = bytes.substr(start);
  if (!skipping_) {
    if (partial_.size() + rest.size() > cap_bytes()) {
      // Drops what was gathered, so a line without an end cannot grow the memory beyond the cap.
      partial_.clear();
      skipping_ = true;
    } else {
      partial_.append(rest);
    }
  }
  // Without a finished line nothing is judged yet: the carried text may end in the middle of a
  // character.
  if (raw.empty()) return;

  // One decision per slice: UTF-8 while every slice of the file so far was UTF-8.
  if (encoding_ == TextEncoding::utf8) {
    for (const auto& r : raw)
      if (r && !is_valid_utf8(*r)) {
        // Stays until the next reset. Valid lines of this same slice are decoded as Windows-1252
        // too; lines given out by earlier pushes remain as they were.
        encoding_ = TextEncoding::windows1252;
        break;
      }
  }
  for (auto& r : raw) {
    if (!r) {
      out.emplace_back();
      continue;
    }
    std::string_view line = *r;
    switch (encoding_) {
      case TextEncoding::utf8:
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        break;
      case TextEncoding::windows1252:
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(windows1252_to_utf8(line));
        break;
      case TextEncoding::utf16le:
      case TextEncoding::utf16be: {
        // The carriage return is removed after decoding, when it is one byte instead of two.
        std::string text = utf16_to_utf8(line, be);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        out.push_back(std::move(text));
        break;
      }
    }
  }
}

void RecentLines::add(const std::string& line) {
  lines_.push_back(line);
  bytes_ += line.size();
  // The newest line stays even if it alone exceeds the byte limit. With a limit of 100 bytes,
  // lines of 60 and 50 make 110, so the first goes and 50 remain.
  while (lines_.size() > max_lines_ || (bytes_ > max_bytes_ && lines_.size() > 1)) {
    bytes_ -= lines_.front().size();
    lines_.pop_front();
    dropped_++;
  }
}

void RecentLines::clear() {
  lines_.clear();
  bytes_ = 0;
  dropped_ = 0;
}

}  // namespace orrim::app
