// Byte ranges and own origins of the loopback server, as pure rules.
#include "serve/http_rules.hpp"

#include <gtest/gtest.h>

namespace {

using orrim::serve::head_fault;
using orrim::serve::HeaderField;
using orrim::serve::is_own_host;
using orrim::serve::is_own_origin;
using orrim::serve::parse_range;
using Kind = orrim::serve::RangeReply::Kind;

// Both ends of a range are inclusive, so a partial reply carries last - first + 1 bytes. For
// "bytes=-5" and a length of 100, first is 100 - 5 = 95 and last is 99: five bytes. A range that
// cannot be met is kept apart from a header that is merely ignored, which gives the whole
// document.
TEST(HttpRules, RangeTable) {
  struct Case {
    const char* header;
    std::uint64_t length;
    Kind kind;
    // The defaults let rows of the other kinds leave the positions out; the loop compares first
    // and last for partial replies only.
    std::uint64_t first = 0, last = 0;
  } cases[] = {
      {"bytes=0-10", 100, Kind::partial, 0, 10},
      {"bytes=90-", 100, Kind::partial, 90, 99},
      {"bytes=-5", 100, Kind::partial, 95, 99},
      {"bytes=-500", 100, Kind::partial, 0, 99},      // a suffix longer than the document: all of it
      {"bytes=50-5000", 100, Kind::partial, 50, 99},  // the end is clipped to the document
      // Ending on the last byte, or one past it: never a byte beyond the document.
      {"bytes=0-99", 100, Kind::partial, 0, 99},
      {"bytes=0-100", 100, Kind::partial, 0, 99},
      {"bytes=90-100", 100, Kind::partial, 90, 99},
      {"bytes=99-100", 100, Kind::partial, 99, 99},
      {"bytes=0-1", 1, Kind::partial, 0, 0},
      {" Bytes = 3 - 4 ", 100, Kind::partial, 3, 4},
      {"bytes=100-", 100, Kind::unsatisfiable},
      {"bytes=100-200", 100, Kind::unsatisfiable},
      {"bytes=-0", 100, Kind::unsatisfiable},
      {"bytes=0-", 0, Kind::unsatisfiable},
      // Several ranges, overlapping or not, never multiply the reply: the whole document.
      {"bytes=0-,0-,0-", 100, Kind::whole},
      {"bytes=0-1,5-6", 100, Kind::whole},
      // Malformed or foreign: ignored.
      {"bytes=10-5", 100, Kind::whole},
      {"bytes=a-b", 100, Kind::whole},
      {"bytes=5", 100, Kind::whole},
      {"bytes=", 100, Kind::whole},
      {"bytes=-", 100, Kind::whole},
      {"bytes=+1-2", 100, Kind::whole},
      {"bytes=99999999999999999999-", 100, Kind::whole},  // past 64 bits
      {"items=0-1", 100, Kind::whole},
      {"0-1", 100, Kind::whole},
  };
  for (const auto& c : cases) {
    const auto r = parse_range(c.header, c.length);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    if (c.kind == Kind::partial) {
      EXPECT_EQ(r.first, c.first) << c.header;
      EXPECT_EQ(r.last, c.last) << c.header;
    }
  }
}

// Scheme, host and port must all match to the end of the text. "80800" starts with the right port
// and "808" is the start of it, so a prefix comparison in either direction would let one of them
// through.
TEST(HttpRules, OnlyTheServersOwnLoopbackOriginsAreOwn) {
  EXPECT_TRUE(is_own_origin("http://127.0.0.1:8080", 8080));
  EXPECT_TRUE(is_own_origin("http://localhost:8080", 8080));
  for (const char* other :
       {"http://127.0.0.1:8081", "http://127.0.0.1:80800", "http://localhost:808", "https://127.0.0.1:8080",
        "http://127.0.0.1", "http://evil.example:8080", "null", "", "http://localhost:8080.evil.example",
        "http://127.0.0.1:8080/", "http://user@127.0.0.1:8080"})
    EXPECT_FALSE(is_own_origin(other, 8080)) << other;
  // Port 0 has no origin of its own, even when the text and the number agree.
  EXPECT_FALSE(is_own_origin("http://127.0.0.1:0", 0));
}

TEST(HttpRules, OnlyTheServersOwnNamesAreItsHost) {
  for (const char* own : {"127.0.0.1:8080", "localhost:8080", "LocalHost:8080"})
    EXPECT_TRUE(is_own_host(own, 8080)) << own;
  // Meaning the loopback interface is not enough: "[::1]" and the short form "127.1" are refused
  // too, and so is a leading space or a trailing slash. The two accepted names must stand exactly
  // as written, apart from letter case.
  for (const char* other :
       {"", "127.0.0.1", "localhost", "127.0.0.1:8081", "127.0.0.1:80800", "127.0.0.1:808",
        "evil.example:8080", "evil.example", "127.0.0.1.evil.example:8080", "localhost:8080.evil.example",
        "[::1]:8080", "127.1:8080", " 127.0.0.1:8080", "user@127.0.0.1:8080", "127.0.0.1:8080/"})
    EXPECT_FALSE(is_own_host(other, 8080)) << other;
  // Browsers leave the port out when it is 80.
  EXPECT_TRUE(is_own_host("127.0.0.1", 80));
  // Leaving out port 80 is allowed, not required.
  EXPECT_TRUE(is_own_host("localhost:80", 80));
  EXPECT_FALSE(is_own_host("127.0.0.1", 0));
}

// head_fault returns a text that is empty when the head is acceptable. A repeated name counts as a
// fault even if both values are equal, as the two identical Content-Length fields show.
TEST(HttpRules, AmbiguousHeadsAreFaults) {
  using namespace std::string_view_literals;
  // The value with a zero byte needs the sv suffix: as a plain literal it would end at that byte,
  // leaving a harmless "a" and a row that tests nothing. The tab in the first row is the one
  // control character here that a value may hold.
  struct Case {
    std::vector<HeaderField> fields;
    bool fault;
  } cases[] = {
      {{{"Host", "127.0.0.1:8080"}, {"Accept", "*/*"}, {"User-Agent", "x\ty"}}, false},
      {{{"Host", "a"}, {"Host", "b"}}, true},
      {{{"host", "a"}, {"HOST", "a"}}, true},  // the same name in any case
      {{{"Content-Length", "0"}, {"content-length", "0"}}, true},
      {{{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}, true},
      {{{"Transfer-Encoding ", "chunked"}}, true},  // "Transfer-Encoding :"
      {{{"X Y", "1"}}, true},
      {{{"", "1"}}, true},
      {{{"X-A", "a\0b"sv}}, true},
      {{{"X-A", "a\rb"}}, true},
      {{{"X-A", "a\nb"}}, true},
      {{{"X-A", "a\x7f"}}, true},
      {{{"X-A", "caf\xc3\xa9"}}, false},  // bytes past ASCII are not control characters
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& f : c.fields) shown += std::string(f.name) + ": " + std::string(f.value) + "; ";
    // Only the presence of a fault is compared, so its wording can change without touching the
    // table.
    EXPECT_EQ(!head_fault(c.fields).empty(), c.fault) << shown;
  }
}

}  // namespace
