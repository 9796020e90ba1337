// The loopback server on libmicrohttpd: a few event-driven threads serve every
// connection, so clients that hold connections open (idle keep-alive, slow senders,
// readers that never read) cost a slot each, not a thread each. What a slot may hold
// is capped by Limits.
#include "serve/http_server.hpp"

#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "serve/http_rules.hpp"

namespace orrim::serve {

namespace {

using Clock = std::chrono::steady_clock;

// One accepted connection, for the request-head deadline.
struct Connection {
  MHD_socket fd;
  Clock::time_point since;    // when the head now awaited began
  bool awaiting_head = true;  // between replies, or before the first request
  bool cut = false;           // already shut down by the deadline
};

// A reply body handed to libmicrohttpd; counted against the reply budget until it
// has been sent or its connection is gone.
struct Body {
  std::vector<unsigned char> bytes;
  std::atomic<std::size_t>* in_flight;
};

void free_body(void* p) {
  auto* body = static_cast<Body*>(p);
  body->in_flight->fetch_sub(body->bytes.size());
  delete body;
}

bool add_headers(MHD_Response* r, const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers)
    if (MHD_add_response_header(r, name.c_str(), value.c_str()) != MHD_YES) return false;
  return true;
}

}  // namespace

struct LoopbackServer::Impl {
  Answer answer;
  Limits limits;
  int port = 0;
  int listen_fd = -1;

  std::mutex mutex;  // guards everything below
  std::condition_variable wake;
  bool stopping = false;
  std::set<Connection*> connections;

  std::atomic<std::size_t> in_flight{0};

  // Sends a short plain-text reply.
  MHD_Result text(MHD_Connection* c, unsigned status, std::string_view message,
                  std::vector<std::pair<std::string, std::string>> headers = {}, bool close = false) {
    MHD_Response* r = MHD_create_response_from_buffer(message.size(), const_cast<char*>(message.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    // A refused request may still have bytes on their way (a body, the rest of an
    // oversized head); the connection cannot be reused after it.
    if (close) headers.emplace_back("Connection", "close");
    MHD_Result ok = add_headers(r, headers) ? MHD_queue_response(c, status, r) : MHD_NO;
    MHD_destroy_response(r);
    return ok;
  }

  static MHD_Result collect(void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
                            size_t value_size) {
    static_cast<std::vector<HeaderField>*>(cls)->push_back(
        {std::string_view(key, key_size), std::string_view(value ? value : "", value ? value_size : 0)});
    return MHD_YES;
  }

  // What the request head alone decides. A refusal is sent at once and closes the
  // connection: a refused request may still have bytes on their way (a body, the
  // rest of an oversized head), which are never read.
  std::optional<MHD_Result> refuse(MHD_Connection* c, const char* method) {
    const auto* size = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    const int count = MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr);
    if ((size && size->header_size > limits.max_head_bytes) || count < 0 ||
        static_cast<std::size_t>(count) > limits.max_header_count)
      return text(c, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "request head too large", {}, true);

    std::vector<HeaderField> fields;
    MHD_get_connection_values_n(c, MHD_HEADER_KIND, &Impl::collect, &fields);
    if (const std::string_view fault = head_fault(fields); !fault.empty())
      return text(c, MHD_HTTP_BAD_REQUEST, fault, {}, true);

    auto header = [&](const char* name) { return MHD_lookup_connection_value(c, MHD_HEADER_KIND, name); };
    const char* host = header("Host");
    if (!host || !is_own_host(host, port))
      return text(c, MHD_HTTP_MISDIRECTED_REQUEST,
                  "this server answers only 127.0.0.1:" + std::to_string(port) +
                      " and localhost:" + std::to_string(port),
                  {}, true);

    // libmicrohttpd leaves the body out of a HEAD reply itself.
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
      return text(c, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD are served", {{"Allow", "GET, HEAD"}},
                  true);

    const char* length = header("Content-Length");
    if (header("Transfer-Encoding") || (length && std::strcmp(length, "0") != 0))
      return text(c, MHD_HTTP_CONTENT_TOO_LARGE, "requests with a body are not served", {}, true);
    return std::nullopt;
  }

  MHD_Result respond(MHD_Connection* c, const char* url) {
    auto header = [&](const char* name) { return MHD_lookup_connection_value(c, MHD_HEADER_KIND, name); };
    if (in_flight.load() >= limits.reply_budget) return busy(c);

    const char* origin_header = header("Origin");
    const std::string_view origin =
        origin_header && is_own_origin(origin_header, port) ? std::string_view(origin_header) : "";
    store::Response r = answer(url, origin);
    r.headers.emplace_back("Vary", "Origin");
    if (r.status != 200) return text(c, static_cast<unsigned>(r.status), r.error, std::move(r.headers));

    const std::uint64_t total = r.body.size();
    RangeReply range;
    if (const char* value = header("Range"); value && !header("If-Range")) range = parse_range(value, total);
    r.headers.emplace_back("Accept-Ranges", "bytes");
    if (range.kind == RangeReply::Kind::unsatisfiable) {
      r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
      return text(c, MHD_HTTP_RANGE_NOT_SATISFIABLE, "", std::move(r.headers));
    }

    unsigned status = MHD_HTTP_OK;
    std::uint64_t first = 0, span = total;
    if (range.kind == RangeReply::Kind::partial) {
      status = MHD_HTTP_PARTIAL_CONTENT;
      first = range.first;
      span = range.last - range.first + 1;
      r.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                  std::to_string(range.last) + "/" + std::to_string(total));
    }
    r.headers.emplace_back("Content-Type", r.content_type);

    // The body stays one buffer, counted against the budget until it is gone; a
    // range is a window on it. Nothing below can throw.
    auto* body = new Body{std::move(r.body), &in_flight};
    const std::size_t before = in_flight.fetch_add(body->bytes.size());
    if (before > 0 && before + body->bytes.size() > limits.reply_budget) {
      free_body(body);
      return busy(c);
    }
    MHD_Response* reply = MHD_create_response_from_buffer_with_free_callback_cls(
        static_cast<std::size_t>(span), body->bytes.data() + first, free_body, body);
    if (!reply) {
      free_body(body);
      return MHD_NO;
    }
    MHD_Result ok = add_headers(reply, r.headers) ? MHD_queue_response(c, status, reply) : MHD_NO;
    MHD_destroy_response(reply);
    return ok;
  }

  MHD_Result busy(MHD_Connection* c) {
    return text(c, MHD_HTTP_SERVICE_UNAVAILABLE, "busy; try again", {{"Retry-After", "1"}});
  }

  // --- libmicrohttpd callbacks: nothing may be thrown through them ---

  // The state of a request between libmicrohttpd's calls of on_request.
  static inline char kAwaitingBody, kRefused;

  static MHD_Result on_request(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                               const char*, size_t* upload_size, void** request) noexcept {
    auto* self = static_cast<Impl*>(cls);
    try {
      if (!*request) {  // the head has arrived
        self->head_arrived(c);
        if (auto refused = self->refuse(c, method)) {
          *request = &kRefused;
          return *refused;
        }
        *request = &kAwaitingBody;
        // A reply queued now, before the (empty) body is in, counts as an early reply
        // and ends the connection; the next call queues it and keeps the connection.
        if (self->limits.keep_alive) return MHD_YES;
      }
      if (*request == &kRefused || *upload_size != 0) {  // a refused request's body: dropped unread
        *upload_size = 0;
        return MHD_YES;
      }
      return self->respond(c, url);
    } catch (...) {
      try {
        return self->text(c, MHD_HTTP_INTERNAL_SERVER_ERROR, "internal error", {}, true);
      } catch (...) {
        return MHD_NO;
      }
    }
  }

  static void on_connection(void* cls, MHD_Connection* c, void** socket_context,
                            MHD_ConnectionNotificationCode code) noexcept {
    auto* self = static_cast<Impl*>(cls);
    std::lock_guard lock(self->mutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
      auto* conn = new (std::nothrow) Connection{info ? info->connect_fd : MHD_INVALID_SOCKET, Clock::now()};
      try {
        if (conn) self->connections.insert(conn);
      } catch (...) {  // out of memory: this connection goes without a head deadline
        delete conn;
        conn = nullptr;
      }
      *socket_context = conn;
    } else if (auto* conn = static_cast<Connection*>(*socket_context)) {
      // Called before the socket is closed, so the deadline never shuts down a
      // descriptor that has been reused by then.
      self->connections.erase(conn);
      delete conn;
      *socket_context = nullptr;
    }
  }

  static void on_completed(void* cls, MHD_Connection* c, void**, MHD_RequestTerminationCode) noexcept {
    auto* self = static_cast<Impl*>(cls);
    const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!info || !info->socket_context) return;
    std::lock_guard lock(self->mutex);
    auto* conn = static_cast<Connection*>(info->socket_context);
    conn->awaiting_head = true;
    conn->since = Clock::now();
  }

  // Keeps the target exactly as sent: the store decodes percent escapes itself, once.
  static size_t keep_escapes(void*, MHD_Connection*, char* s) noexcept { return std::strlen(s); }

  void head_arrived(MHD_Connection* c) {
    const auto* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!info || !info->socket_context) return;
    std::lock_guard lock(mutex);
    static_cast<Connection*>(info->socket_context)->awaiting_head = false;
  }

  // Shuts down connections whose request head is overdue; libmicrohttpd then sees
  // the end of the stream and closes them itself.
  void enforce_head_deadline() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      wake.wait_for(lock, std::chrono::milliseconds(100));
      const auto now = Clock::now();
      for (Connection* conn : connections) {
        if (conn->awaiting_head && !conn->cut && conn->fd != MHD_INVALID_SOCKET &&
            now - conn->since > limits.head_deadline) {
          ::shutdown(conn->fd, SHUT_RDWR);
          conn->cut = true;
        }
      }
    }
  }
};

LoopbackServer::LoopbackServer(Answer answer, Limits limits) : impl_(std::make_unique<Impl>()) {
  impl_->answer = std::move(answer);
  impl_->limits = limits;
}

LoopbackServer::~LoopbackServer() {
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
}

int LoopbackServer::bind(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // SO_REUSEADDR only rebinds over connections left in TIME_WAIT; without
  // SO_REUSEPORT a port that another server holds stays an error.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  impl_->listen_fd = fd;
  impl_->port = ntohs(addr.sin_port);
  return impl_->port;
}

bool LoopbackServer::run() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.mutex);
    if (s.stopping) return true;
  }
  if (s.listen_fd < 0) return false;
  const Limits& l = s.limits;
  const auto timeout = static_cast<unsigned>(std::max<std::chrono::seconds::rep>(1, l.idle_timeout.count()));
  // The per-connection pool holds the request head and the reply's head; a head
  // beyond it is refused by libmicrohttpd before it reaches us.
  const std::size_t pool = 2 * l.max_head_bytes + 8 * 1024;
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC, 0, nullptr, nullptr, &Impl::on_request,
      &s, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(s.listen_fd), MHD_OPTION_THREAD_POOL_SIZE,
      std::max(1u, l.threads), MHD_OPTION_CONNECTION_LIMIT, std::max(l.threads, l.max_connections),
      MHD_OPTION_CONNECTION_TIMEOUT, timeout, MHD_OPTION_CONNECTION_MEMORY_LIMIT, pool,
      MHD_OPTION_NOTIFY_CONNECTION, &Impl::on_connection, &s, MHD_OPTION_NOTIFY_COMPLETED,
      &Impl::on_completed, &s, MHD_OPTION_UNESCAPE_CALLBACK, &Impl::keep_escapes, &s,
      MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
  if (!daemon) return false;
  s.listen_fd = -1;           // the daemon closes it when it stops
  s.enforce_head_deadline();  // until stop()
  MHD_stop_daemon(daemon);
  return true;
}

void LoopbackServer::stop() {
  std::lock_guard lock(impl_->mutex);
  impl_->stopping = true;
  impl_->wake.notify_all();
}

int serve_forever(const Answer& answer, int port, Limits limits) {
  LoopbackServer server(answer, limits);
  const int bound = server.bind(port);
  if (bound < 0) {
    std::cerr << "orrim-tools: cannot listen on 127.0.0.1:" << port << '\n';
    return 1;
  }
  std::cout << "Serving Orrim Tools at http://127.0.0.1:" << bound << "/" << std::endl;
  return server.run() ? 0 : 1;
}

}  // namespace orrim::serve
