#pragma once
// Pure request rules of the loopback server: byte ranges and the origins it
// answers cross-origin requests for. No sockets here, so each rule is tested alone.

#include <cstdint>
#include <string_view>
#include <vector>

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

// True when `host` (a Host header) names this server: 127.0.0.1:PORT or
// localhost:PORT ("localhost" in any case; the port may be left out only when it
// is 80, as browsers do). A page served under any other name, such as one that
// DNS rebinding points at 127.0.0.1, is not answered.
bool is_own_host(std::string_view host, int port);

// One header line of a request as it arrived: name and value, exactly as long
// as sent (a value may hold a NUL).
struct HeaderField {
  std::string_view name, value;
};

// Why a request head must be refused with 400, or "" when it may be served: a
// name that is not a token ("Transfer-Encoding :"), control characters in a value
// (a NUL, a bare CR), or a second Host, Content-Length or Transfer-Encoding.
// Proxies and servers that read such heads differently can be played against each
// other; a local server has no reason to guess.
std::string_view head_fault(const std::vector<HeaderField>& fields);

}  // namespace orrim::serve
