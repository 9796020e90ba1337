/*
 * Decides from header text alone how a request is treated, keeping no state between calls. The
 * server runs head_fault over the collected fields first, then is_own_host, and both refuse the
 * request. is_own_origin and parse_range come later and only shape the reply: an origin that fails
 * is passed on as empty, and a range that cannot be used yields the whole document.
 */
#include "serve/http_rules.hpp"

#include <charconv>
#include <string>

namespace orrim::serve {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A run of decimal digits that fits 64 bits; nothing else.
bool parse_number(std::string_view s, std::uint64_t& out) {
  // Nineteen digits stay below 2^64, so the conversion cannot overflow; twenty are refused even
  // where the value would fit.
  if (s.empty() || s.size() > 19) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

RangeReply parse_range(std::string_view header, std::uint64_t length) {
  RangeReply whole;
  header = trim(header);
  const auto eq = header.find('=');
  if (eq == std::string_view::npos || !iequals(trim(header.substr(0, eq)), "bytes")) return whole;
  std::string_view spec = trim(header.substr(eq + 1));
  if (spec.empty() || spec.find(',') != std::string_view::npos) return whole;

  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
  std::uint64_t first = 0, last = 0;
  if (a.empty()) {
    // "-N": the last N bytes.
    std::uint64_t suffix = 0;
    if (!parse_number(b, suffix)) return whole;
    // "-0" names no bytes and an empty document has no last one; leaving here also keeps length -
    // 1 from wrapping.
    if (suffix == 0 || length == 0) return {RangeReply::Kind::unsatisfiable};
    // With length 100, "-30" gives 70 to 99 and "-500" gives 0 to 99.
    first = suffix >= length ? 0 : length - suffix;
    last = length - 1;
  } else {
    if (!parse_number(a, first)) return whole;
    if (b.empty()) {
      last = length == 0 ? 0 : length - 1;
    } else {
      if (!parse_number(b, last) || last < first) return whole;
      // Clamped only after the order check: with length 100, "90-500" becomes 90 to 99, while
      // "500-600" passes on to the unsatisfiable test below.
      if (length > 0 && last >= length) last = length - 1;
    }
    // Also catches length 0, so a partial reply has first <= last < length.
    if (first >= length) return {RangeReply::Kind::unsatisfiable};
  }
  return {RangeReply::Kind::partial, first, last};
}

bool is_own_host(std::string_view host, int port) {
  if (port <= 0) return false;
  const std::string p = std::to_string(port);
  for (std::string_view name : {"127.0.0.1", "localhost"}) {
    if (host.size() >= name.size() && iequals(host.substr(0, name.size()), name)) {
      const std::string_view rest = host.substr(name.size());
      // The port is compared as text, so "localhost:08080" does not match 8080.
      if (rest.size() == p.size() + 1 && rest.front() == ':' && rest.substr(1) == p) return true;
      if (rest.empty() && port == 80) return true;
    }
  }
  return false;
}

std::string_view head_fault(const std::vector<HeaderField>& fields) {
  // RFC 9110 token characters.
  const auto is_tchar = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  };
  int hosts = 0, lengths = 0, encodings = 0;
  for (const auto& f : fields) {
    if (f.name.empty()) return "malformed header name";
    for (unsigned char c : f.name)
      if (!is_tchar(c)) return "malformed header name";
    // Unsigned, so bytes from 0x80 up are not taken for negative values below 0x20.
    for (unsigned char c : f.value)
      if ((c < 0x20 && c != '\t') || c == 0x7f) return "control character in a header value";
    hosts += iequals(f.name, "Host");
    lengths += iequals(f.name, "Content-Length");
    encodings += iequals(f.name, "Transfer-Encoding");
  }
  if (hosts > 1) return "more than one Host header";
  if (lengths > 1) return "more than one Content-Length header";
  if (encodings > 1) return "more than one Transfer-Encoding header";
  return {};
}

bool is_own_origin(std::string_view origin, int port) {
  if (port <= 0) return false;
  const std::string suffix = ":" + std::to_string(port);
  // Equal length makes prefix and suffix together an exact, case-sensitive match.
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"})
    if (origin.size() == host.size() + suffix.size() && origin.starts_with(host) && origin.ends_with(suffix))
      return true;
  return false;
}

}  // namespace orrim::serve
