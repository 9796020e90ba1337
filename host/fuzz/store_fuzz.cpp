// libFuzzer target: any request URL must get the tool page or the named error, and its
// key must be well formed. Run through scripts/fuzz under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pack.hpp"
#include "store/store.hpp"

namespace {

const orrim::store::Store& fixture_store() {
  static const orrim::pack::Packed packed = orrim::pack::pack(orrim::pack::read_docroot(ORRIM_FUZZ_DOCROOT));
  static const orrim::store::Store store(packed.table());
  return store;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Megabyte URLs are left to the unit tests: any marker that asked for them here would
  // be learnt by the fuzzer and slow every run down to a crawl.
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string key = orrim::store::request_key(url);
  check(!key.empty() && key[0] == '/');
  check(valid_utf8(key));
  check(key.find("//") == std::string::npos || key == "/");
  check(key.find("/./") == std::string::npos && key.find('\\') == std::string::npos);
  check(key.size() < 2 || key.back() != '.' || key.compare(key.size() - 2, 2, "/.") != 0);

  const orrim::store::Response r = fixture_store().serve(url, "orrim://app");
  check(r.status == 200 && !r.body.empty() && !r.content_type.empty());

  (void)orrim::store::content_type(url, {data, size});
  return 0;
}
