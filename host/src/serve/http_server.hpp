#pragma once
// `orrim-tools --serve`: the content origin over HTTP on 127.0.0.1 only.

#include <functional>
#include <string_view>

#include "store/store.hpp"

namespace orrim::serve {

// Answers one request: the URL as requested (path and query) and the asking origin
// (the request's Origin header, or "" when absent).
using Answer = std::function<store::Response(std::string_view url, std::string_view origin)>;

// Listens on 127.0.0.1:port (0 picks a free port), prints
// "Serving Orrim Tools at http://127.0.0.1:PORT/" on standard output (flushed) once
// listening, and serves until the process is stopped. Returns a process exit code
// (non-zero when the port cannot be bound, with a message on standard error).
int serve_forever(const Answer& answer, int port);

}  // namespace orrim::serve
