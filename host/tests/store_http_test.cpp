// The loopback server in front of a real packed store, spoken to over raw sockets so
// requests reach it exactly as written, and so clients can misbehave the way careless
// browsers and hostile local programs do.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/content.hpp"
#include "pack.hpp"
#include "serve/http_server.hpp"
#include "store/store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orrim::serve::Limits;
using orrim::serve::LoopbackServer;

// A connected client socket. Every blocking call gives up after `guard`, so a server
// that hangs fails the test instead of stalling it. "{host}" in what it sends
// becomes the server's own name, 127.0.0.1:PORT.
class Client {
 public:
  // A failed connect does not throw; connected() tells. A successful one only means that the
  // kernel completed the handshake, which it does for connections in the listen queue before the
  // server accepts them.
  explicit Client(int port, std::chrono::milliseconds guard = 5000ms)
      : host_("127.0.0.1:" + std::to_string(port)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The guard is split into whole seconds and the rest in microseconds: 1500 ms gives 1 s and
    // 500 * 1000 = 500000 us.
    timeval tv{static_cast<time_t>(guard.count() / 1000),
               static_cast<suseconds_t>(guard.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void set_guard(std::chrono::milliseconds guard) {
    timeval tv{static_cast<time_t>(guard.count() / 1000),
               static_cast<suseconds_t>(guard.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  // The first bytes of a reply, leaving the rest unread.
  std::string peek(std::size_t n) {
    std::string out(n, '\0');
    // MSG_WAITALL waits for all n bytes unless the connection ends or the guard runs out. The
    // bytes are taken off the socket and not put into pending_, so a later read_reply() on this
    // client would not see the start of the reply.
    const ssize_t got = ::recv(fd_, out.data(), n, MSG_WAITALL);
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
  }
  // Sends all of `text`; the bytes the server took before it hung up or stalled.
  std::size_t send(std::string_view raw) {
    std::string text(raw);
    // Each search starts over from the front, which ends because the name put in contains no
    // "{host}". The count returned is that of the expanded text, so callers compare it with the
    // length of what they passed only when that has no placeholder.
    for (std::size_t at; (at = text.find("{host}")) != std::string::npos;) text.replace(at, 6, host_);
    std::size_t sent = 0;
    while (sent < text.size()) {
      // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
      // and end the whole test program.
      const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    return sent;
  }
  // One reply: its head (status line and headers, ending in "\r\n") and body.
  struct Reply {
    std::string head, body;
    // Looks for a whole header line, spelled exactly so, between two line ends. The head keeps its
    // final "\r\n" so that the last header can match too; the status line, with nothing before it,
    // cannot.
    bool has(const std::string& line) const { return head.find("\r\n" + line + "\r\n") != std::string::npos; }
    // In "HTTP/1.1 200" the code is the three characters from index 9, so a usable head has at
    // least 12. "none" stands for no reply at all, which several tests expect.
    std::string status() const { return head.size() >= 12 ? head.substr(9, 3) : "none"; }
  };
  // Reads until the blank line after the head and then as many body bytes as Content-Length gives,
  // so it can return while the connection stays open. Pass head_only for a HEAD request: its
  // Content-Length describes a body that is never sent, and waiting for it would use up the guard.
  Reply read_reply(bool head_only = false) {
    std::size_t split = std::string::npos, want = 0;
    char buf[65536];
    for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) {
      pending_.append(buf, static_cast<std::size_t>(n));
      if (split == std::string::npos && (split = pending_.find("\r\n\r\n")) != std::string::npos) {
        const auto at = pending_.find("\r\nContent-Length: ");
        // The length starts 18 characters on, the size of "\r\nContent-Length: ", and stoul stops
        // at the line end. A match after the split belongs to the body and is ignored.
        if (!head_only && at != std::string::npos && at < split) want = std::stoul(pending_.substr(at + 18));
      }
      if (split != std::string::npos && pending_.size() >= split + 4 + want) break;
    }
    // The connection ended or the guard ran out before the head was complete. What did arrive is
    // returned as the head, and an empty one has the status "none".
    if (split == std::string::npos) return {std::exchange(pending_, {}), ""};
    Reply r{pending_.substr(0, split + 2), pending_.substr(split + 4, want)};
    // Bytes beyond this reply stay in pending_ for the next call on the same connection.
    pending_.erase(0, split + 4 + want);
    return r;
  }
  // True once the server has closed the connection (waits up to the guard).
  bool closed_by_server() {
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    // An error such as a reset counts as closed as well; only a timeout means that the connection
    // is still open. A byte that arrives gives false, so replies have to be read before this is
    // called.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string host_;
  std::string pending_;
};

// Client::send() fills in "{host}", since the port is not known here. Each header line in `extra`
// must bring its own "\r\n", because the blank line that ends the head follows it directly.
std::string get(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n" + extra + "\r\n";
}

// Uses a new connection for each request, so a reply says nothing about what an earlier client
// left behind, only about the state of the server.
Client::Reply request(int port, const std::string& text) {
  Client c(port);
  c.send(text);
  return c.read_reply(text.starts_with("HEAD "));
}

// A server on a free port, run on its own thread for the life of the object.
class Running {
 public:
  // Port 0 lets the system pick a free port. The members are initialised in the order of their
  // declaration, so server_ exists before bind() is called on it, and the thread starts only after
  // a successful bind.
  explicit Running(orrim::serve::Answer answer, Limits limits = {})
      : server_(std::move(answer), limits), port_(server_.bind(0)) {
    if (port_ > 0) thread_ = std::thread([this] { server_.run(); });
  }
  // The thread uses server_, so it has to be joined before the members are destroyed; stop() is
  // what makes run() return. After a failed bind there is no thread to join.
  ~Running() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }

 private:
  LoopbackServer server_;
  int port_;
  std::thread thread_;
};

class StoreHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    packed_ = orrim::pack::pack(orrim::pack::read_docroot(fs::path(ORRIM_TEST_DATA_DIR) / "docroot"));
    store_ = std::make_unique<orrim::store::Store>(packed_.table());
  }
  // Starts a server of the test store with these limits.
  std::unique_ptr<Running> start(Limits limits = {}) {
    // The answer reaches the store through the fixture, so a server must not outlive its test. The
    // tests keep it in a local variable, which is destroyed before the fixture.
    auto s = std::make_unique<Running>(
        [this](std::string_view url, std::string_view origin) { return store_->serve(url, origin); }, limits);
    EXPECT_GT(s->port(), 0);
    return s;
  }
  // Expected bodies come from the store itself, so the tests compare what went over the wire with
  // what the store holds. A wrong key gives "<missing>" and a readable failure, not a crash.
  std::string file(const char* key) {
    const auto b = store_->get(key);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
  }

  // Declared before store_, so the store made from its table is destroyed first.
  orrim::pack::Packed packed_;
  std::unique_ptr<orrim::store::Store> store_;
};

TEST_F(StoreHttp, ServesDocumentsWithTypeAndNamesOnlyItsOwnOrigins) {
  auto s = start();
  const int port = s->port();
  const std::string p = std::to_string(port);
  // An origin must match in full, port included. The last case begins with an allowed origin and
  // would get past a comparison of prefixes.
  struct Case {
    std::string origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:" + p, true},
      {"http://localhost:" + p, true},
      {"http://127.0.0.1:9", false},  // another local server's pages
      {"null", false},                // sandboxed frames, file: pages
      {"https://evil.example", false},
      {"http://localhost:" + p + ".evil.example", false},
  };
  for (const auto& c : cases) {
    const auto r =
        request(port, get("/index.html?widget=castspeed&vemmoWidget=1", "Origin: " + c.origin + "\r\n"));
    // A foreign origin still gets the document with status 200; only the header that would let its
    // pages read the reply is held back. As the reply depends on Origin, Vary has to be there in
    // both cases so that a cache does not mix them up.
    EXPECT_EQ(r.status(), "200") << r.head;
    EXPECT_TRUE(r.has("Content-Type: text/html")) << r.head;
    EXPECT_TRUE(r.has("Vary: Origin")) << r.head;
    EXPECT_EQ(r.has("Access-Control-Allow-Origin: " + c.origin), c.allowed) << c.origin;
    if (!c.allowed) {
      EXPECT_EQ(r.head.find("Access-Control-Allow-Origin"), std::string::npos) << c.origin;
    }
    EXPECT_EQ(r.head.find("Content-Security-Policy"), std::string::npos);
    EXPECT_EQ(r.body, file("/index.html"));
  }

  const auto atlas = request(port, get("/atlas/"));
  EXPECT_EQ(atlas.body, file("/atlas/index.html"));
  EXPECT_EQ(atlas.head.find("Access-Control-Allow-Origin"), std::string::npos);

  // The name ends in .png but the type is image/jpeg, so the type does not simply follow the
  // extension.
  const auto jpeg = request(port, get("/images/photo.png"));
  EXPECT_TRUE(jpeg.has("Content-Type: image/jpeg")) << jpeg.head;
  EXPECT_EQ(jpeg.body, file("/images/photo.png"));
}

TEST_F(StoreHttp, PassesTheRawTargetToTheStore) {
  auto s = start();
  // Decoded once, by the store: a space, and "%2525" stays a literal "%25" that misses.
  EXPECT_EQ(request(s->port(), get("/docs/read%20me.txt")).body, file("/docs/read me.txt"));
  // "%2525" decodes once to "%25", giving the unknown name "/style.css%25", which is answered with
  // the start page. Decoding twice would give "/style.css%", and a server that decoded before the
  // store did would go unnoticed without such a case.
  EXPECT_EQ(request(s->port(), get("/style.css%2525")).body, file("/index.html"));
  // The C++ literal holds a single backslash, which works as a slash in a request.
  EXPECT_EQ(request(s->port(), get("/atlas\\index.html")).body, file("/atlas/index.html"));
  // "%2e%2e" decodes to "..", but it is not resolved to /style.css; the start page shows that the
  // lookup missed.
  EXPECT_EQ(request(s->port(), get("/images/%2e%2e/style.css")).body, file("/index.html"));
}

TEST_F(StoreHttp, HeadHasNoBodyAndMalformedRequestsDoNotStopTheServer) {
  auto s = start();
  const int port = s->port();
  const auto head = request(port, get("/style.css", "", "HEAD"));
  EXPECT_EQ(head.status(), "200") << head.head;
  EXPECT_TRUE(head.has("Content-Type: text/css")) << head.head;
  EXPECT_TRUE(head.has("Content-Length: " + std::to_string(file("/style.css").size()))) << head.head;
  EXPECT_TRUE(head.body.empty());

  // A target of 2 MiB is over the limits. Either status is fine, as it may be refused as a long
  // target or as a large head.
  const auto huge = request(port, get("/" + std::string(2 << 20, 'a')));
  EXPECT_TRUE(huge.status() == "414" || huge.status() == "431") << huge.head.substr(0, 40);
  // The request has a NUL in its middle, so the length comes from the array, less its terminator.
  // Building the string from a plain pointer would stop at that NUL.
  static constexpr char kBinary[] = "GET /\xFF\x01\0x HTTP/1.1\r\n\r\n";
  // The replies to this and the next request are not looked at; what matters is that the server
  // still answers the one after them.
  request(port, std::string(kBinary, sizeof kBinary - 1));
  request(port, "garbage\r\n\r\n");

  EXPECT_EQ(request(port, get("/style.css")).body, file("/style.css"));
}

TEST_F(StoreHttp, RangesGiveOnePartOrTheWholeDocument) {
  auto s = start();
  const std::string doc = file("/index.html");
  const std::string len = std::to_string(doc.size());
  std::string many = "bytes=";
  // 2700 times 3 characters, less the last comma, plus "bytes=" makes 8105 bytes.
  for (int i = 0; i < 2700; ++i) many += "0-,";
  many.pop_back();  // an 8 KB header asking for the document 2700 times

  // Both ends of a range count, so 0-10 is 11 bytes, and -5 means the last five. A range starting
  // at the length is one past the last byte and gives 416. Several ranges, an unknown unit or an
  // If-Range that does not match give the whole document with 200, so a small request cannot
  // multiply the size of its reply.
  struct Case {
    std::string extra;
    std::string status, content_range, body;
  } cases[] = {
      {"Range: bytes=0-10\r\n", "206", "bytes 0-10/" + len, doc.substr(0, 11)},
      {"Range: bytes=-5\r\n", "206",
       "bytes " + std::to_string(doc.size() - 5) + "-" + std::to_string(doc.size() - 1) + "/" + len,
       doc.substr(doc.size() - 5)},
      {"Range: " + many + "\r\n", "200", "", doc},
      {"Range: bytes=0-1,4-5\r\n", "200", "", doc},
      {"Range: bytes=" + len + "-\r\n", "416", "bytes */" + len, ""},
      {"Range: bytes=0-10\r\nIf-Range: \"other\"\r\n", "200", "", doc},
      {"Range: lines=1-2\r\n", "200", "", doc},
  };
  for (const auto& c : cases) {
    const auto r = request(s->port(), get("/index.html", c.extra));
    EXPECT_EQ(r.status(), c.status) << c.extra.substr(0, 60);
    if (c.content_range.empty()) {
      EXPECT_EQ(r.head.find("Content-Range"), std::string::npos) << c.extra.substr(0, 60);
    } else {
      EXPECT_TRUE(r.has("Content-Range: " + c.content_range)) << r.head;
    }
    EXPECT_EQ(r.body, c.body) << c.extra.substr(0, 60);
  }
}

TEST_F(StoreHttp, ConnectionsStayOpenForFurtherRequests) {
  auto s = start();
  Client c(s->port());
  // All three requests use one socket. That works because read_reply() stops at the end of each
  // body and does not wait for a close.
  for (int i = 0; i < 3; ++i) {
    c.send("GET /style.css HTTP/1.1\r\nHost: {host}\r\n\r\n");
    const auto r = c.read_reply();
    EXPECT_EQ(r.status(), "200") << r.head;
    EXPECT_FALSE(r.has("Connection: close")) << r.head;
    EXPECT_EQ(r.body, file("/style.css"));
  }
  // The client may still say that it is done, and HTTP/1.0 closes unless asked.
  c.send(get("/style.css"));
  EXPECT_EQ(c.read_reply().body, file("/style.css"));
  EXPECT_TRUE(c.closed_by_server());
  Client old(s->port());
  old.send("GET /style.css HTTP/1.0\r\nHost: {host}\r\n\r\n");
  EXPECT_EQ(old.read_reply().body, file("/style.css"));
  EXPECT_TRUE(old.closed_by_server());

  // With keep_alive off the server closes after one reply and says so, even though this HTTP/1.1
  // request did not ask for it.
  Limits each;
  each.keep_alive = false;
  auto closing = start(each);
  Client once(closing->port());
  once.send("GET /style.css HTTP/1.1\r\nHost: {host}\r\n\r\n");
  const auto r = once.read_reply();
  EXPECT_TRUE(r.has("Connection: close")) << r.head;
  EXPECT_TRUE(once.closed_by_server());
}

TEST_F(StoreHttp, AnswersOnlyUnderItsOwnNames) {
  auto s = start();
  const std::string p = std::to_string(s->port());
  struct Case {
    std::string head;
    std::string status;
  } cases[] = {
      {"Host: 127.0.0.1:" + p + "\r\n", "200"},
      {"Host: localhost:" + p + "\r\n", "200"},
      // A rebinding page's own name, resolved to 127.0.0.1.
      {"Host: evil.example:" + p + "\r\n", "421"},
      {"Host: evil.example\r\n", "421"},
      {"Host: 127.0.0.1\r\n", "421"},
      {"Host: 127.0.0.1:1\r\n", "421"},
  };
  for (const auto& c : cases) {
    // Written out by hand because get() would add a Host line of its own.
    const auto r = request(s->port(), "GET /style.css HTTP/1.1\r\n" + c.head + "Connection: close\r\n\r\n");
    EXPECT_EQ(r.status(), c.status) << c.head;
    if (c.status == "200") {
      EXPECT_EQ(r.body, file("/style.css")) << c.head;
    } else {
      // The status alone would not show that the document was kept back.
      EXPECT_NE(r.body, file("/style.css")) << c.head;
    }
  }
  // HTTP/1.0 may leave the Host out; then nothing names this server either.
  EXPECT_EQ(request(s->port(), "GET /style.css HTTP/1.0\r\n\r\n").status(), "421");
}

TEST_F(StoreHttp, AmbiguousRequestHeadsAreRefused) {
  auto s = start();
  // A NUL never gets this far: libmicrohttpd ends the value at it and drops the
  // rest of the line, so the head it hands over holds none.
  const std::string cases[] = {
      "Content-Length: 0\r\nContent-Length: 0\r\n",
      "Transfer-Encoding : chunked\r\n",
      "Host: {host}\r\n",  // a second one
      "X-Note: a\rb\r\n",
      "X-Note: a\x01b\r\n",
  };
  for (const auto& extra : cases) {
    // get() already sends a Host line, which is why one more is a duplicate. The two equal
    // Content-Length lines are refused as well, although they agree, and so are a space before the
    // colon, a bare CR and a control byte in a value.
    const auto r = request(s->port(), get("/style.css", extra));
    EXPECT_EQ(r.status(), "400") << extra;
    EXPECT_NE(r.body, file("/style.css"));
  }
  EXPECT_EQ(request(s->port(), get("/style.css")).body, file("/style.css"));
}

TEST_F(StoreHttp, RequestsWithABodyOrAnotherMethodAreRefusedUnread) {
  auto s = start();
  const int port = s->port();
  // The empty body keeps this about the method: 405 here, against 413 for the GET requests with a
  // body below.
  const auto post = request(port, get("/index.html", "Content-Length: 0\r\n", "POST"));
  EXPECT_EQ(post.status(), "405") << post.head;
  EXPECT_TRUE(post.has("Allow: GET, HEAD")) << post.head;

  // 300 MB offered on a GET: refused at once, the connection closed long before the
  // body could fill the server.
  {
    Client c(port, 2000ms);
    std::size_t taken = c.send("GET / HTTP/1.1\r\nHost: {host}\r\nContent-Length: 300000000\r\n\r\n");
    const std::string chunk(1 << 20, 'a');
    // 300 chunks of 1 MiB come to more than the 300000000 bytes announced, so only the server can
    // end this loop early. A short send means that it hung up or stopped reading.
    for (int i = 0; i < 300; ++i) {
      const std::size_t n = c.send(chunk);
      taken += n;
      if (n < chunk.size()) break;
    }
    // The count is what the kernel accepted, which includes bytes sitting in socket buffers that
    // the server never read; hence a bound as wide as 32 MiB.
    EXPECT_LT(taken, 32u << 20) << "the server kept reading the body";
    EXPECT_EQ(c.read_reply().status(), "413");
  }
  // A chunked body announces no length, so it has to be refused on its header alone.
  const auto chunked = request(port, get("/", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.status(), "413") << chunked.head;
  EXPECT_EQ(request(port, get("/style.css")).body, file("/style.css"));
}

TEST_F(StoreHttp, HeadersAreCappedInSizeAndCount) {
  auto s = start();
  const int port = s->port();
  {
    // 100 MB of header lines: refused and cut off after the cap.
    Client c(port, 2000ms);
    std::size_t taken = c.send("GET / HTTP/1.1\r\nHost: {host}\r\n");
    std::string lines;
    // A line is 9 + 90 + 2 = 101 bytes, so one send is about 1 MB and a hundred of them about 101
    // MB.
    for (int i = 0; i < 10000; ++i) lines += "X-Flood: " + std::string(90, 'a') + "\r\n";
    for (int i = 0; i < 100; ++i) {
      const std::size_t n = c.send(lines);
      taken += n;
      if (n < lines.size()) break;
    }
    EXPECT_LT(taken, 32u << 20) << "the server kept reading the head";
    const auto r = c.read_reply();
    // "none" is accepted because closing a connection with unread input can reset it, and the
    // reply may be lost on the way.
    EXPECT_TRUE(r.status() == "431" || r.status() == "none") << r.head.substr(0, 60);
  }
  std::string many;
  // These lines add up to 1890 bytes, far too few for the cap on size, so it is their number that
  // is refused.
  for (int i = 0; i < 200; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";  // under 2 KB
  EXPECT_EQ(request(port, get("/", many)).status(), "431");
  EXPECT_EQ(request(port, get("/style.css")).body, file("/style.css"));
}

TEST_F(StoreHttp, SlowSendersAreCutOffAndDoNotDelayOthers) {
  Limits l;
  // With one thread, a single sender that blocked it would hold up everyone else.
  l.threads = 1;
  l.idle_timeout = 2s;
  // Shorter than the idle timeout and counted over the whole head. The header lines below keep
  // arriving in time for the idle timeout, so only this limit can end these connections.
  l.head_deadline = 1500ms;
  auto s = start(l);
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < 16; ++i) {
    slow.push_back(std::make_unique<Client>(s->port(), 500ms));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET / HTTP/1.1\r\nHost: {host}\r\n");
  }
  // Each sends a header line every 300 ms, well inside the idle timeout, for 3 s.
  for (int tick = 0; tick < 10; ++tick) {
    std::this_thread::sleep_for(300ms);
    for (auto& c : slow) c->send("X-Slow-" + std::to_string(tick) + ": 1\r\n");
    // About 600 ms in, all 16 slow heads are still within their deadline, so this request is
    // served while they are open.
    if (tick == 1) {
      EXPECT_EQ(request(s->port(), get("/style.css")).body, file("/style.css"));
    }
  }
  // The sending took 3 s, twice the deadline, so the short guard of 500 ms is enough. Sends to
  // connections closed earlier just came back short.
  for (auto& c : slow) EXPECT_TRUE(c->closed_by_server()) << "a slow sender outlived the head deadline";
}

TEST_F(StoreHttp, IdleConnectionsDoNotDelayOthersAndAreClosed) {
  Limits l;
  l.idle_timeout = 1s;
  auto s = start(l);
  std::vector<std::unique_ptr<Client>> idle;
  // These clients connect and never send a byte, so no request exists that a limit on heads could
  // apply to.
  for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<Client>(s->port(), 5000ms));
  EXPECT_EQ(request(s->port(), get("/style.css")).body, file("/style.css"));

  // An idle keep-alive connection after a reply goes the same way.
  Client kept(s->port(), 5000ms);
  kept.send("GET /style.css HTTP/1.1\r\nHost: {host}\r\n\r\n");
  EXPECT_EQ(kept.read_reply().body, file("/style.css"));
  // The guard of 5 s leaves ample room for the 1 s timeout, so a failure here means that the
  // connection was really kept.
  EXPECT_TRUE(kept.closed_by_server());
  for (auto& c : idle) EXPECT_TRUE(c->closed_by_server());
}

TEST_F(StoreHttp, ConnectionsBeyondTheCapWaitForAFreeSlot) {
  Limits l;
  l.threads = 1;
  l.max_connections = 4;
  l.idle_timeout = 1s;
  auto s = start(l);
  std::vector<std::unique_ptr<Client>> held;
  // The held clients stay silent, so each takes a slot until the idle timeout frees it.
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Client>(s->port()));
  std::this_thread::sleep_for(200ms);  // accepted by now
  // A fifth stays in the listen queue, unserved, until the idle four are closed.
  Client extra(s->port(), 300ms);
  extra.send(get("/style.css"));
  // The connect and the send succeed because the kernel takes them on behalf of the server; it is
  // the reply that does not come within 300 ms.
  EXPECT_EQ(extra.read_reply().status(), "none");
  for (auto& c : held) EXPECT_TRUE(c->closed_by_server());
  extra.set_guard(5000ms);
  // The request is not sent again: it waited in the socket buffer and is answered once a slot is
  // free.
  EXPECT_EQ(extra.read_reply().body, file("/style.css"));
}

TEST(StoreHttpBudget, ReadersThatDoNotReadCannotFillMemory) {
  // "/big" is 32 MB, far more than the sockets buffer; the budget holds one of them.
  const std::size_t big = 32u << 20;
  Limits l;
  l.threads = 1;
  // 40 MiB has room for one reply of 32 MiB but not for two, which would need 64.
  l.reply_budget = 40u << 20;
  Running s(
      [&](std::string_view url, std::string_view) {
        orrim::store::Response r;
        r.content_type = "application/octet-stream";
        r.body.assign(url == "/big" ? big : 10, 'x');
        return r;
      },
      l);
  auto greedy = std::make_unique<Client>(s.port());
  greedy->send("GET /big HTTP/1.1\r\nHost: {host}\r\n\r\n");
  // Seeing the status line proves that the first reply was accepted and holds its share of the
  // budget before the second is asked for. The client then reads no more, so the rest cannot be
  // delivered.
  ASSERT_EQ(greedy->peek(12), "HTTP/1.1 200");  // its reply is on its way, and stays there

  const auto refused = request(s.port(), get("/big"));
  EXPECT_EQ(refused.status(), "503");
  EXPECT_TRUE(refused.has("Retry-After: 1")) << refused.head;
  EXPECT_EQ(request(s.port(), get("/small")).body, std::string(10, 'x'));  // small replies still fit

  greedy.reset();  // its reply is dropped with the connection
  std::string status;
  // The server notices the closed connection in its own time, so the test asks again for up to 50
  // * 100 ms = 5 s and stops at the first 200.
  for (int i = 0; i < 50 && status != "200"; ++i) {
    std::this_thread::sleep_for(100ms);
    Client c(s.port());
    // HEAD gives the status without moving 32 MB each time.
    c.send(get("/big", "", "HEAD"));
    status = c.read_reply(true).status();
  }
  EXPECT_EQ(status, "200");
}

TEST(StoreHttpEmbedded, ARangeEndingAtTheDocumentsEndStopsAtItsLastByte) {
  // The program's own store, as orrim-tools --serve answers it.
  Running s([](std::string_view url, std::string_view origin) {
    return orrim::app::answer(orrim::store::Store::embedded(), orrim::app::Settings{}, url, origin);
  });
  ASSERT_GT(s.port(), 0);
  const std::string doc = request(s.port(), get("/index.html")).body;
  // Also keeps the subtraction of 10 below from wrapping around, as sizes are unsigned.
  ASSERT_GT(doc.size(), 100u);
  const std::string n = std::to_string(doc.size());
  // For a document of 1000 bytes this asks for 990-999 and 990-1000. Both must give "bytes
  // 990-999/1000" and ten bytes: an end past the last byte is cut back to it and is not an error.
  for (const std::size_t last : {doc.size() - 1, doc.size()}) {
    const auto r = request(s.port(), get("/index.html", "Range: bytes=" + std::to_string(doc.size() - 10) +
                                                            "-" + std::to_string(last) + "\r\n"));
    EXPECT_EQ(r.status(), "206");
    EXPECT_TRUE(r.has("Content-Range: bytes " + std::to_string(doc.size() - 10) + "-" +
                      std::to_string(doc.size() - 1) + "/" + n))
        << r.head;
    EXPECT_TRUE(r.has("Content-Length: 10")) << r.head;
    EXPECT_EQ(r.body, doc.substr(doc.size() - 10));
  }
}

TEST(StoreHttpErrors, StoreErrorsAnswerWithTheirTextAndFailuresWithout) {
  Running s([](std::string_view url, std::string_view) -> orrim::store::Response {
    // The text of an exception must not reach the client. It is answered with a fixed message,
    // unlike an error the store reports itself, whose text is sent as the body.
    if (url == "/boom") throw std::runtime_error("secret detail of the failure");
    orrim::store::Response r;
    r.status = 404;
    // The key leaves out the query, so "/nope?x" is reported as "/nope".
    r.error = "asset not found: " + orrim::store::request_key(url);
    return r;
  });
  ASSERT_GT(s.port(), 0);
  const auto r = request(s.port(), get("/nope?x"));
  EXPECT_EQ(r.status(), "404") << r.head;
  EXPECT_TRUE(r.has("Content-Type: text/plain; charset=utf-8")) << r.head;
  EXPECT_EQ(r.body, "asset not found: /nope");

  const auto boom = request(s.port(), get("/boom"));
  EXPECT_EQ(boom.status(), "500");
  EXPECT_EQ(boom.body, "internal error");
  EXPECT_EQ(boom.head.find("secret"), std::string::npos);
  // The exception ended one request, not the server.
  EXPECT_EQ(request(s.port(), get("/nope")).status(), "404");
}

TEST(StoreHttpPort, TakenPortIsAnErrorNotSharedAndStopBeforeRunReturns) {
  LoopbackServer first([](std::string_view, std::string_view) { return orrim::store::Response{}; });
  const int port = first.bind(0);
  ASSERT_GT(port, 0);
  LoopbackServer second([](std::string_view, std::string_view) { return orrim::store::Response{}; });
  // The first server only has the port bound and is not running yet; that is enough to make the
  // second bind fail.
  EXPECT_EQ(second.bind(port), -1);
  // The stop has to be remembered until run() is called. If it were lost, run() would serve on
  // this thread and the test would never end.
  first.stop();
  EXPECT_TRUE(first.run());
}

}  // namespace
