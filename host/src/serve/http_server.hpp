#pragma once
// `orrim-tools --serve`: the content origin over HTTP on 127.0.0.1 only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "store/store.hpp"

namespace orrim::serve {

// Answers one request: the URL as requested (its path, still percent-encoded) and the
// asking origin: the request's Origin header when it is one of the server's own
// origins (http://127.0.0.1:PORT, http://localhost:PORT), "" otherwise, so no other
// site is ever named in Access-Control-Allow-Origin.
using Answer = std::function<store::Response(std::string_view url, std::string_view origin)>;

// What a client may take of the server. A connection that is not making progress, or
// that takes too long over a request's head, is closed; past the caps the server
// refuses instead of growing.
struct Limits {
  unsigned max_connections = 256;
  // No byte either way for this long: the connection is closed (keep-alive included).
  std::chrono::seconds idle_timeout{5};
  // From connecting (or from the end of the previous reply) to the end of a request's
  // head; a client that trickles header lines is closed when it runs out.
  std::chrono::milliseconds head_deadline{10000};
  // Request line and headers together, and their count.
  std::size_t max_head_bytes = 16 * 1024;
  std::size_t max_header_count = 64;
  // Bodies of replies not yet sent, over all connections; past it the server answers
  // 503 until clients have taken their replies.
  std::size_t reply_budget = 64u << 20;
  unsigned threads = 2;
  // HTTP/1.1 connections stay open for further requests (within the idle and head
  // deadlines); off, every reply closes its connection (for comparison only).
  bool keep_alive = true;
};

// Listens on 127.0.0.1:port (0 picks a free port), prints
// "Serving Orrim Tools at http://127.0.0.1:PORT/" on standard output (flushed) once
// listening, and serves until the process is stopped. Returns a process exit code
// (non-zero when the port cannot be bound, with a message on standard error).
int serve_forever(const Answer& answer, int port, Limits limits = {});

// The server behind serve_forever, for callers that need to stop it (tests). Only GET
// and HEAD are served; requests with a body are refused.
class LoopbackServer {
 public:
  explicit LoopbackServer(Answer answer, Limits limits = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and listens; the bound port, or -1.
  int bind(int port);
  // Serves until stop(); false if the server failed to start.
  bool run();
  // Safe from any thread, before or during run(); run() returns soon after.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orrim::serve
