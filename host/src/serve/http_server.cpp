#include "serve/http_server.hpp"

#include <httplib.h>

#include <iostream>
#include <string>

namespace orrim::serve {

struct LoopbackServer::Impl {
  Answer answer;
  httplib::Server server;
};

LoopbackServer::LoopbackServer(Answer answer) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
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

bool LoopbackServer::run() { return impl_->server.listen_after_bind(); }

void LoopbackServer::stop() { impl_->server.stop(); }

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
