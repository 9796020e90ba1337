#include "serve/http_server.hpp"

#include <httplib.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace orrim::serve {

int serve_forever(const Answer& answer, int port) {
  httplib::Server server;
  // GET handlers answer HEAD too; cpp-httplib drops the body itself.
  server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    // The raw target, not req.path: the store does its own percent decoding, and a
    // second decode here would turn "%2525" into "%" instead of "%25".
    const std::string origin = req.get_header_value("Origin");
    store::Response r = answer(req.target, origin);
    res.status = r.status;
    for (auto& [name, value] : r.headers) res.set_header(name, value);
    if (r.status != 200) {
      res.set_content(r.error, "text/plain; charset=utf-8");
      return;
    }
    res.set_content(reinterpret_cast<const char*>(r.body.data()), r.body.size(), r.content_type);
  });

  int bound = 0;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  } else {
    bound = -1;
  }
  if (bound <= 0) {
    std::cerr << "orrim-tools: cannot listen on 127.0.0.1:" << port << '\n';
    return 1;
  }
  std::cout << "Serving Orrim Tools at http://127.0.0.1:" << bound << "/" << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace orrim::serve
