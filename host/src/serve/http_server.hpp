#pragma once
// `orrim-tools --serve`: the content origin over HTTP on 127.0.0.1 only.

#include <functional>
#include <memory>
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

// The server behind serve_forever, for callers that need to stop it (tests).
class LoopbackServer {
 public:
  explicit LoopbackServer(Answer answer);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port); the bound port, or -1.
  int bind(int port);
  // Serves until stop(); false if the server failed.
  bool run();
  // Safe from any thread; run() returns soon after.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orrim::serve
