// libFuzzer target for what the loopback server and the settings read from outside:
// Range, Origin and Host headers, request heads and settings files. Nothing may throw, a range must
// lie inside the document, and settings must come out as ASCII http(s) addresses
// that cannot break out of the settings script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "serve/http_rules.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first eight bytes choose the document's length (and the port), the rest is
  // the header or file text.
  std::uint64_t length = 0;
  if (size >= 8) {
    std::memcpy(&length, data, 8);
    data += 8;
    size -= 8;
  }
  length %= std::uint64_t{1} << 40;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  using orrim::serve::RangeReply;
  const RangeReply r = orrim::serve::parse_range(text, length);
  if (r.kind == RangeReply::Kind::partial) check(r.first <= r.last && r.last < length);

  const int port = static_cast<int>(length % 65536);
  if (orrim::serve::is_own_origin(text, port))
    check(text == "http://127.0.0.1:" + std::to_string(port) ||
          text == "http://localhost:" + std::to_string(port));

  if (orrim::serve::is_own_host(text, port)) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string p = std::to_string(port);
    check(lower == "127.0.0.1:" + p || lower == "localhost:" + p ||
          (port == 80 && (lower == "127.0.0.1" || lower == "localhost")));
  }

  // The text as header lines "name:value"; a head found sound holds no control
  // characters in its values.
  std::vector<orrim::serve::HeaderField> fields;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) fields.push_back({line.substr(0, colon), line.substr(colon + 1)});
    at = end + 1;
  }
  if (orrim::serve::head_fault(fields).empty())
    for (const auto& f : fields)
      for (unsigned char c : f.value) check(c >= 0x20 ? c != 0x7f : c == '\t');

  using namespace orrim::app;
  std::vector<std::string> warnings;
  const Settings s = apply_settings_json(default_settings(), text, warnings);
  check(is_http_address(s.stats_server) && is_http_address(s.download_server));
  const std::string script = settings_script(s);
  check(script.find('<') == std::string::npos && script.find('\n') == script.size() - 1);
  (void)printable(text);
  return 0;
}
