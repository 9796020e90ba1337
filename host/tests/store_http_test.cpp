// The loopback server in front of a real packed store, spoken to over a raw socket so
// request targets reach it exactly as written.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "pack.hpp"
#include "serve/http_server.hpp"
#include "store/store.hpp"

namespace {

namespace fs = std::filesystem;

struct Reply {
  std::string head, body;
  bool has(const std::string& line) const { return head.find("\r\n" + line + "\r\n") != std::string::npos; }
};

Reply request(int port, const std::string& request_text) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  for (std::size_t sent = 0; sent < request_text.size();) {
    const ssize_t n = ::send(fd, request_text.data() + sent, request_text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may hang up on an oversized request
    sent += static_cast<std::size_t>(n);
  }
  // Read one response: the head, then Content-Length bytes (none after HEAD). Waiting
  // for the close instead would sit out the server's keep-alive timeout.
  const bool head_only = request_text.starts_with("HEAD ");
  std::string all;
  std::size_t split = std::string::npos, want = 0;
  char buf[65536];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
    all.append(buf, static_cast<std::size_t>(n));
    if (split == std::string::npos && (split = all.find("\r\n\r\n")) != std::string::npos) {
      const auto at = all.find("\r\nContent-Length: ");
      if (!head_only && at != std::string::npos && at < split) want = std::stoul(all.substr(at + 18));
    }
    if (split != std::string::npos && all.size() >= split + 4 + want) break;
  }
  ::close(fd);
  if (split == std::string::npos) return {all, ""};
  return {all.substr(0, split + 2), all.substr(split + 4)};
}

std::string get(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

class StoreHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    packed_ = orrim::pack::pack(orrim::pack::read_docroot(fs::path(ORRIM_TEST_DATA_DIR) / "docroot"));
    store_ = std::make_unique<orrim::store::Store>(packed_.table());
    server_ = std::make_unique<orrim::serve::LoopbackServer>(
        [this](std::string_view url, std::string_view origin) { return store_->serve(url, origin); });
    port_ = server_->bind(0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->run(); });
  }
  void TearDown() override {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string file(const char* key) {
    const auto b = store_->get(key);
    return b ? std::string(b->begin(), b->end()) : std::string("<missing>");
  }

  orrim::pack::Packed packed_;
  std::unique_ptr<orrim::store::Store> store_;
  std::unique_ptr<orrim::serve::LoopbackServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(StoreHttp, ServesDocumentsWithTypeAndOrigin) {
  const Reply widget =
      request(port_, get("/index.html?widget=castspeed&vemmoWidget=1", "Origin: http://127.0.0.1:9\r\n"));
  EXPECT_TRUE(widget.head.starts_with("HTTP/1.1 200")) << widget.head;
  EXPECT_TRUE(widget.has("Content-Type: text/html")) << widget.head;
  EXPECT_TRUE(widget.has("Access-Control-Allow-Origin: http://127.0.0.1:9")) << widget.head;
  EXPECT_EQ(widget.head.find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(widget.body, file("/index.html"));

  const Reply atlas = request(port_, get("/atlas/"));
  EXPECT_EQ(atlas.body, file("/atlas/index.html"));
  EXPECT_EQ(atlas.head.find("Access-Control-Allow-Origin"), std::string::npos);

  const Reply jpeg = request(port_, get("/images/photo.png"));
  EXPECT_TRUE(jpeg.has("Content-Type: image/jpeg")) << jpeg.head;
  EXPECT_EQ(jpeg.body, file("/images/photo.png"));
}

TEST_F(StoreHttp, PassesTheRawTargetToTheStore) {
  // Decoded once, by the store: a space, and "%2525" stays a literal "%25" that misses.
  EXPECT_EQ(request(port_, get("/docs/read%20me.txt")).body, file("/docs/read me.txt"));
  EXPECT_EQ(request(port_, get("/style.css%2525")).body, file("/index.html"));
  EXPECT_EQ(request(port_, get("/atlas\\index.html")).body, file("/atlas/index.html"));
  EXPECT_EQ(request(port_, get("/images/%2e%2e/style.css")).body, file("/index.html"));
}

TEST_F(StoreHttp, HeadHasNoBodyAndHostileRequestsDoNotStopTheServer) {
  const Reply head = request(port_, get("/style.css", "", "HEAD"));
  EXPECT_TRUE(head.head.starts_with("HTTP/1.1 200")) << head.head;
  EXPECT_TRUE(head.has("Content-Type: text/css")) << head.head;
  EXPECT_TRUE(head.body.empty());

  const Reply huge = request(port_, get("/" + std::string(2 << 20, 'a')));
  EXPECT_TRUE(huge.head.starts_with("HTTP/1.1 414")) << huge.head.substr(0, 40);
  static constexpr char kBinary[] = "GET /\xFF\x01\0x HTTP/1.1\r\n\r\n";
  request(port_, std::string(kBinary, sizeof kBinary - 1));
  request(port_, "garbage\r\n\r\n");

  EXPECT_EQ(request(port_, get("/style.css")).body, file("/style.css"));
}

TEST_F(StoreHttp, TakenPortIsAnErrorNotShared) {
  orrim::serve::LoopbackServer second(
      [](std::string_view, std::string_view) { return orrim::store::Response{}; });
  EXPECT_EQ(second.bind(port_), -1);
}

TEST(StoreHttpError, StoreErrorsAnswer404WithTheText) {
  orrim::serve::LoopbackServer server([](std::string_view url, std::string_view) {
    orrim::store::Response r;
    r.status = 404;
    r.error = "asset not found: " + orrim::store::request_key(url);
    return r;
  });
  const int port = server.bind(0);
  ASSERT_GT(port, 0);
  std::thread t([&] { server.run(); });
  const Reply r = request(port, get("/nope?x"));
  server.stop();
  t.join();
  EXPECT_TRUE(r.head.starts_with("HTTP/1.1 404")) << r.head;
  EXPECT_TRUE(r.has("Content-Type: text/plain; charset=utf-8")) << r.head;
  EXPECT_EQ(r.body, "asset not found: /nope");
}

}  // namespace
