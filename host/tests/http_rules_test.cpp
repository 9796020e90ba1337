// Byte ranges and own origins of the loopback server, as pure rules.
#include "serve/http_rules.hpp"

#include <gtest/gtest.h>

namespace {

using orrim::serve::is_own_origin;
using orrim::serve::parse_range;
using Kind = orrim::serve::RangeReply::Kind;

TEST(HttpRules, RangeTable) {
  struct Case {
    const char* header;
    std::uint64_t length;
    Kind kind;
    std::uint64_t first = 0, last = 0;
  } cases[] = {
      {"bytes=0-10", 100, Kind::partial, 0, 10},
      {"bytes=90-", 100, Kind::partial, 90, 99},
      {"bytes=-5", 100, Kind::partial, 95, 99},
      {"bytes=-500", 100, Kind::partial, 0, 99},      // a suffix longer than the document: all of it
      {"bytes=50-5000", 100, Kind::partial, 50, 99},  // the end is clipped to the document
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

TEST(HttpRules, OnlyTheServersOwnLoopbackOriginsAreOwn) {
  EXPECT_TRUE(is_own_origin("http://127.0.0.1:8080", 8080));
  EXPECT_TRUE(is_own_origin("http://localhost:8080", 8080));
  for (const char* other :
       {"http://127.0.0.1:8081", "http://127.0.0.1:80800", "http://localhost:808", "https://127.0.0.1:8080",
        "http://127.0.0.1", "http://evil.example:8080", "null", "", "http://localhost:8080.evil.example",
        "http://127.0.0.1:8080/", "http://user@127.0.0.1:8080"})
    EXPECT_FALSE(is_own_origin(other, 8080)) << other;
  EXPECT_FALSE(is_own_origin("http://127.0.0.1:0", 0));
}

}  // namespace
