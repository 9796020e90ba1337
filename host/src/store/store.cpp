/*
 * Answers a request URL with a document from the packed table. serve() has request_key() turn the
 * URL into a key, then tries that key and its fallbacks through find(), which costs one hash and
 * one comparison per key. get() checks the entry's range in the blob and decompresses it, and
 * content_type() judges the result by its leading bytes before its ending. The table is only read,
 * and decoder and buffer belong to the single call, so calls share no changing state.
 */
#include "store/store.hpp"

#include <brotli/decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/hash.hpp"

namespace orrim::store {

namespace {

// Read at each miss (misses are rare) so the setting can change while running.
bool debug_enabled() { return std::getenv("ORRIM_DEBUG") != nullptr; }

// The line is put together first and handed over in one fwrite, with its length given, so neither
// view needs a terminating zero.
void debug_fallback(std::string_view missed, std::string_view next) {
  if (!debug_enabled()) return;
  std::string line = "Asset `";
  line.append(missed).append("` not found; fallback to ").append(next).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Returns 0 to 15, or -1 for a character that is no hex digit; percent_decode tests for the -1
// before it combines two digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" → 'A'; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the string: "%4" at the very end fails the length test and is
    // copied unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      // "%2F" gives 2 * 16 + 15 = 47, a slash. The result is not scanned again, so "%2541" becomes
      // "%41" and not "A".
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Replaces every maximal ill-formed subsequence with U+FFFD, as browsers do.
std::string utf8_lossy(std::string_view s) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  // Plain char may be signed, and then 0xC3 would compare as a negative number; every range test
  // below needs 0 to 255.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      // The narrowed second byte shuts out what the general pattern would let through: after E0
      // and F0 overlong forms, after ED the surrogates from U+D800, after F4 values above
      // U+10FFFF.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // A stray continuation byte, C0, C1 or F5 to FF can't begin a sequence. It is replaced
      // alone, and stepping over it keeps the loop moving.
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      const unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
      // Input that ends early counts as a bad byte. With E2 82 41 the third byte fails, so E2 82
      // becomes one U+FFFD and 41 is then read as "A".
      if (j >= s.size() || byte(j) < l || byte(j) > h) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(s.substr(i, j - i));
    } else {
      out.append(kReplacement);
    }
    i = j;  // a failing byte starts the next sequence
  }
  return out;
}

// The length test comes before the memcmp, so a document shorter than the signature simply doesn't
// match.
bool starts_with_bytes(std::span<const unsigned char> b, std::size_t at, std::string_view sig) {
  if (b.size() < at + sig.size()) return false;
  return std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

// Only the document's byte is lowered, so `word` must be given in lower case or it can never
// match.
bool starts_with_nocase(std::span<const unsigned char> b, std::size_t at, std::string_view word) {
  if (b.size() < at + word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    unsigned char c = b[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

// Markup recognised from its first tag, after an optional byte-order mark and blanks.
const char* sniff_markup(std::span<const unsigned char> b) {
  std::size_t i = starts_with_bytes(b, 0, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r' || b[i] == '\f')) ++i;
  if (starts_with_bytes(b, i, "<?xml")) return "application/xml";
  static constexpr std::string_view kHtmlTags[] = {"<!doctype html", "<html", "<head", "<body"};
  for (std::string_view tag : kHtmlTags) {
    if (!starts_with_nocase(b, i, tag)) continue;
    // The tag name has to end here: "<header>" begins with "<head", but the "r" that follows rules
    // it out. Comparing `end` with the size first keeps b[end] inside the document.
    const std::size_t end = i + tag.size();
    if (end == b.size() || b[end] == '>' || b[end] == ' ' || b[end] == '\t' || b[end] == '\n' ||
        b[end] == '\r')
      return "text/html";
  }
  return nullptr;
}

// Tests signatures in order and leaves markup for last; nullptr means nothing was recognised. The
// sv suffix matters where a signature holds zero bytes: a view made from a plain literal would
// stop at the first one, and an empty signature matches everything.
const char* sniff(std::span<const unsigned char> b) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(b, 0, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts_with_bytes(b, 0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  // RIFF is a container shared by WebP and WAVE, so the name at byte 8, behind the four length
  // bytes, must decide as well.
  if (starts_with_bytes(b, 0, "RIFF"sv) && starts_with_bytes(b, 8, "WEBP"sv)) return "image/webp";
  if (starts_with_bytes(b, 0, "GIF87a"sv) || starts_with_bytes(b, 0, "GIF89a"sv)) return "image/gif";
  // Four bytes this plain could start other data too, so the image count in bytes 4 and 5 must
  // also be present and not zero.
  if (starts_with_bytes(b, 0, "\x00\x00\x01\x00"sv) && b.size() >= 6 && (b[4] | b[5]) != 0)
    return "image/vnd.microsoft.icon";
  if (starts_with_bytes(b, 0, "wOFF"sv)) return "font/woff";
  if (starts_with_bytes(b, 0, "wOF2"sv)) return "font/woff2";
  if (starts_with_bytes(b, 0, "OTTO"sv)) return "font/otf";
  if (starts_with_bytes(b, 0, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  if (starts_with_bytes(b, 0, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with_bytes(b, 0, "\x1F\x8B\x08"sv)) return "application/gzip";
  if (starts_with_bytes(b, 0, "7z\xBC\xAF\x27\x1C"sv)) return "application/x-7z-compressed";
  if (starts_with_bytes(b, 0, "%PDF-"sv)) return "application/pdf";
  if (starts_with_bytes(b, 4, "ftyp"sv)) return "video/mp4";
  if (starts_with_bytes(b, 0, "\x1A\x45\xDF\xA3"sv)) return "video/webm";
  if (starts_with_bytes(b, 0, "OggS"sv)) return "audio/ogg";
  if (starts_with_bytes(b, 0, "ID3"sv)) return "audio/mpeg";
  if (starts_with_bytes(b, 0, "RIFF"sv) && starts_with_bytes(b, 8, "WAVE"sv)) return "audio/wav";
  return sniff_markup(b);
}

// Takes what follows the last dot, compared with case: "/app.min.js" gives "js". No dot, an
// unknown ending, or a dot in a folder name ("/a.b/c" gives "b/c") ends as text/html.
const char* type_for_ending(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string_view ext = path.substr(dot + 1);
  struct Row {
    std::string_view ext;
    const char* type;
  };
  static constexpr Row kTable[] = {
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"html", "text/html"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"bin", "application/octet-stream"},
  };
  for (const Row& r : kTable)
    if (r.ext == ext) return r.type;
  return "text/html";
}

// Drops "scheme://authority" so absolute URLs and paths key alike.
std::string_view strip_origin(std::string_view url) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return url;
  for (std::size_t i = 0; i < sep; ++i) {
    const char c = url[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool ok = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return url;
  }
  const std::string_view rest = url.substr(sep + 3);
  const auto path = rest.find_first_of("/\\");
  return path == std::string_view::npos ? std::string_view{} : rest.substr(path);
}

}  // namespace

// The order matters. Query and fragment are cut before decoding, so an encoded "%3F" stays part of
// the name; splitting comes after decoding, so "%2F" separates segments like a plain slash.
std::string request_key(std::string_view url) {
  const auto cut = url.find_first_of("?#");
  std::string_view path = strip_origin(url.substr(0, cut));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "/index.html";

  std::string key;
  key.reserve(decoded.size() + 1);
  std::size_t start = 0;
  // Empty and "." segments vanish: "/a//./b" gives "/a/b", while ".." is kept as an ordinary
  // segment. After the last segment `start` is size + 1, which ends the loop.
  while (start <= decoded.size()) {
    std::size_t end = decoded.find_first_of("/\\", start);
    if (end == std::string::npos) end = decoded.size();
    const std::string_view seg = std::string_view(decoded).substr(start, end - start);
    if (!seg.empty() && seg != ".") key.append("/").append(seg);
    start = end + 1;
  }
  if (key.empty()) key = "/";
  return key;
}

std::string content_type(std::string_view path, std::span<const unsigned char> bytes) {
  // An SVG often opens with "<?xml", which sniffing would report as application/xml, so this
  // ending is settled by the table alone.
  const bool svg = path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
  if (!svg) {
    if (const char* t = sniff(bytes)) return t;
  }
  return type_for_ending(path);
}

const Entry* Store::find(std::string_view key) const noexcept {
  const std::uint64_t n = table_.slots.size();
  const std::uint64_t nbuckets = table_.displacements.size() / 2;
  // hash_parts and slot_of take remainders by these two counts, so an empty table has to leave
  // before them.
  if (n == 0 || nbuckets == 0) return nullptr;
  const HashParts p = hash_parts(key_hash(key, table_.seed), nbuckets, n);
  const Entry& e =
      table_.slots[slot_of(p, table_.displacements[2 * p.bucket], table_.displacements[2 * p.bucket + 1], n)];
  // The hash sends any string to some slot, also one that was never packed; only comparing the key
  // tells a hit from a miss.
  return e.key == key ? &e : nullptr;
}

std::optional<std::vector<unsigned char>> Store::get(std::string_view key) const {
  const Entry* e = find(key);
  if (!e) return std::nullopt;
  // Testing the offset first keeps the subtraction from wrapping below zero, and no sum is formed
  // that could overflow.
  if (e->offset > table_.blob.size() || e->size > table_.blob.size() - e->offset) return std::nullopt;

  // Decoding straight into vector(original_size) would zero-fill the buffer first, which
  // costs as much as decoding an incompressible picture. Instead the buffer is reserved
  // once and the decoder's output appended as it comes, never past original_size.
  std::vector<unsigned char> out;
  out.reserve(e->original_size);
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  const std::uint8_t* next_in = table_.blob.data() + e->offset;
  std::size_t avail_in = e->size;
  bool ok = false;
  for (;;) {
    // With no output space offered, the decoder keeps what it produced in its own buffer, and
    // BrotliDecoderTakeOutput lends it out. That memory holds only until the next decoder call, so
    // it is copied at once.
    std::size_t avail_out = 0;
    const auto rc = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, nullptr, nullptr);
    std::size_t n = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(state, &n);
    // Measured against the capacity, so the insert never reallocates; the exact length is compared
    // after the loop.
    if (n > out.capacity() - out.size()) break;  // longer than recorded: damaged
    out.insert(out.end(), chunk, chunk + n);
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
      // Success also requires that the compressed range is used up, so bytes left over after the
      // stream make the entry invalid.
      ok = !BrotliDecoderHasMoreOutput(state) && avail_in == 0;
      break;
    }
    if (rc != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;  // error, or input ended early
  }
  BrotliDecoderDestroyInstance(state);
  if (!ok || out.size() != e->original_size) return std::nullopt;
  return out;
}

// For "/atlas" the keys tried are "/atlas", "/atlas.html", "/atlas/index.html" and "/index.html".
// An unknown path therefore gets the start page with status 200, and 404 remains for a missing
// start page or an entry that fails to decode.
Response Store::serve(std::string_view url, std::string_view origin) const {
  const std::string path = request_key(url);
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "/index.html"};
  Response r;
  for (std::size_t i = 0; i < std::size(candidates); ++i) {
    if (find(candidates[i])) {
      auto body = get(candidates[i]);
      if (!body) break;  // damaged entry: report it like a missing one
      r.body = std::move(*body);
      // Uses the requested path, not the candidate that matched; it only counts for ".svg" or when
      // the bytes aren't recognised.
      r.content_type = content_type(path, r.body);
      if (!origin.empty()) r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
      return r;
    }
    if (i + 1 < std::size(candidates)) debug_fallback(candidates[i], candidates[i + 1]);
  }
  r.status = 404;
  r.error = "asset not found: " + path;
  r.content_type = "text/plain";
  return r;
}

}  // namespace orrim::store
