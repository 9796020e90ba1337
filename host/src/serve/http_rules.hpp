#pragma once
// Pure request rules of the loopback server: byte ranges and the origins it
// answers cross-origin requests for. No sockets here, so each rule is tested alone.

#include <cstdint>
#include <string_view>

namespace orrim::serve {

// What a Range header asks of a document of `length` bytes.
struct RangeReply {
  enum class Kind {
    whole,          // no usable Range: the whole document, 200
    partial,        // one satisfiable range: 206 with Content-Range
    unsatisfiable,  // one range that lies past the end: 416 with "bytes */length"
  } kind = Kind::whole;
  std::uint64_t first = 0, last = 0;  // partial: inclusive byte positions
};

// Reads a Range header value. Only one range is ever served: a list of several is
// answered with the whole document, which a server may always do, so no request
// can make a reply larger than the document. Malformed values are ignored alike.
RangeReply parse_range(std::string_view header, std::uint64_t length);

// True when `origin` (an Origin header) is one of the server's own pages:
// http://127.0.0.1:PORT or http://localhost:PORT for the port it listens on.
bool is_own_origin(std::string_view origin, int port);

}  // namespace orrim::serve
