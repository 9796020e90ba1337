#include "serve/http_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace orrim::serve {

struct LoopbackServer::Impl {
  Answer answer;
  httplib::Server server;
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};
};

LoopbackServer::LoopbackServer(Answer answer) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  // cpp-httplib's default sets SO_REUSEPORT, which lets a second server bind a port that
  // is already taken and silently share its connections. SO_REUSEADDR alone only allows
  // rebinding over connections left in TIME_WAIT.
  impl_->server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // GET handlers answer HEAD too; cpp-httplib drops the body itself.
  impl_->server.Get(".*", [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    // The raw target, not req.path: the store does its own percent decoding, and a
    // second decode here would turn "%2525" into "%" instead of "%25".
    const std::string origin = req.get_header_value("Origin");
    store::Response r = impl->answer(req.target, origin);
    res.status = r.status;
    for (auto& [name, value] : r.headers) res.set_header(name, value);
    if (r.status != 200) {
      res.set_content(r.error, "text/plain; charset=utf-8");
      return;
    }
    res.set_content(reinterpret_cast<const char*>(r.body.data()), r.body.size(), r.content_type);
  });
}

LoopbackServer::~LoopbackServer() = default;

int LoopbackServer::bind(int port) {
  if (port == 0) {
    const int bound = impl_->server.bind_to_any_port("127.0.0.1");
    return bound > 0 ? bound : -1;
  }
  return impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool LoopbackServer::run() {
  impl_->running = true;
  if (impl_->stopping) {
    impl_->running = false;
    return true;
  }
  const bool ok = impl_->server.listen_after_bind();
  impl_->running = false;
  return ok;
}

// cpp-httplib ignores stop() until its accept loop has started, so a stop that races
// with the start is repeated until run() has returned.
void LoopbackServer::stop() {
  impl_->stopping = true;
  while (impl_->running) {
    impl_->server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int serve_forever(const Answer& answer, int port) {
  LoopbackServer server(answer);
  const int bound = server.bind(port);
  if (bound < 0) {
    std::cerr << "orrim-tools: cannot listen on 127.0.0.1:" << port << '\n';
    return 1;
  }
  std::cout << "Serving Orrim Tools at http://127.0.0.1:" << bound << "/" << std::endl;
  return server.run() ? 0 : 1;
}

}  // namespace orrim::serve
