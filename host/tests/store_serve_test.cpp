// The store serving a small document root, packed by the packer's own code.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pack.hpp"
#include "store/store.hpp"

namespace {

namespace fs = std::filesystem;
using orrim::store::Response;
using orrim::store::Store;

const fs::path kDocroot = fs::path(ORRIM_TEST_DATA_DIR) / "docroot";

// Reads the expected bytes straight from disk, past the packer and the store. A file that can't be
// opened fails the test but still returns an empty vector, so the caller goes on.
std::vector<unsigned char> file_bytes(const fs::path& rel) {
  std::ifstream in(kDocroot / rel, std::ios::binary);
  EXPECT_TRUE(in) << rel;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Packs the test document root once for the whole suite; the tests share the resulting store
// through a const reference.
class StoreServe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    packed_ = new orrim::pack::Packed(orrim::pack::pack(orrim::pack::read_docroot(kDocroot)));
    // The table comes out of packed_, so packed_ is made first and must stay alive as long as the
    // store does; TearDownTestSuite deletes them in the opposite order.
    store_ = new Store(packed_->table());
  }
  static void TearDownTestSuite() {
    delete store_;
    delete packed_;
  }
  static const Store& store() { return *store_; }

  // Serves `url` and checks that it answered with the file `rel` as `type`.
  static void expect_served(const std::string& url, const fs::path& rel, const std::string& type) {
    SCOPED_TRACE(url);
    const Response r = store().serve(url, "orrim://app");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, file_bytes(rel));
    EXPECT_EQ(r.content_type, type);
  }

 private:
  static inline orrim::pack::Packed* packed_ = nullptr;
  static inline Store* store_ = nullptr;
};

// A key is tried as it stands, then with ".html" added, then with "/index.html" added, and last as
// /index.html. "/guide" is answered at the second step by guide.html, "/atlas" at the third by
// atlas/index.html.
TEST_F(StoreServe, FindsDocumentsAndFallsBack) {
  const struct {
    std::string url;
    std::string file;
    std::string type;
  } cases[] = {
      {"index.html?widget=castspeed&vemmoWidget=1#castspeed", "index.html", "text/html"},
      {"/", "index.html", "text/html"},
      {"", "index.html", "text/html"},
      {"/style.css?v=5", "style.css", "text/css"},
      {"orrim://app/style.css", "style.css", "text/css"},
      {"/atlas", "atlas/index.html", "text/html"},
      {"/atlas/", "atlas/index.html", "text/html"},
      {"./atlas/index.html?vemmo=1", "atlas/index.html", "text/html"},
      {"/atlas\\index.html", "atlas/index.html", "text/html"},
      {"/guide", "guide.html", "text/html"},
      {"/docs/read%20me.txt", "docs/read me.txt", "text/plain"},
      // A missing picture gets the tool page, typed by its requested path: no ending matches.
      {"/images/missing.png", "index.html", "text/html"},
      // Keys are case-sensitive: this reaches the final fallback, not the exact entry.
      {"/Index.html", "index.html", "text/html"},
      // ".." is never resolved: the key misses and the tool page answers.
      {"/images/../style.css", "index.html", "text/html"},
      {"/%2e%2e/style.css", "index.html", "text/html"},
      {"/images/logo.svg", "images/logo.svg", "image/svg+xml"},
      {"/images/orrim-home.jpg", "images/orrim-home.jpg", "image/jpeg"},
      {"/images/photo.png", "images/photo.png", "image/jpeg"},
      {"/atlas/maps/hibernia/tile-0.png", "atlas/maps/hibernia/tile-0.png", "image/png"},
  };
  for (const auto& c : cases) expect_served(c.url, c.file, c.type);
  // find does no fallback, so null here shows that the 200 for "/Index.html" above came from the
  // last step.
  EXPECT_EQ(store().find("/Index.html"), nullptr);
}

// The variable changes while the process runs, and the same store must follow it. It is unset
// first in case the environment of the test run already has it.
TEST_F(StoreServe, EachMissIsLoggedOnlyWhenDebugging) {
  ::unsetenv("ORRIM_DEBUG");
  testing::internal::CaptureStderr();
  store().serve("/atlas", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ::setenv("ORRIM_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  store().serve("/atlas", "");
  store().serve("/images/missing.png?x", "");
  const std::string log = testing::internal::GetCapturedStderr();
  ::unsetenv("ORRIM_DEBUG");
  // One line per miss, none for the key that hits: /atlas misses twice and is found at its third
  // key, the picture misses three times. The query is already gone from the logged key.
  EXPECT_EQ(log,
            "Asset `/atlas` not found; fallback to /atlas.html\n"
            "Asset `/atlas.html` not found; fallback to /atlas/index.html\n"
            "Asset `/images/missing.png` not found; fallback to /images/missing.png.html\n"
            "Asset `/images/missing.png.html` not found; fallback to /images/missing.png/index.html\n"
            "Asset `/images/missing.png/index.html` not found; fallback to /index.html\n");
}

// get takes a finished key, not a URL: a missing leading slash, an extra trailing one or another
// case is a miss, and no fallback follows.
TEST_F(StoreServe, GetAnswersExactKeysOnly) {
  EXPECT_EQ(store().get("/style.css"), file_bytes("style.css"));
  EXPECT_EQ(store().get("/atlas/index.html"), file_bytes("atlas/index.html"));
  for (const char* miss : {"/atlas", "/style.css/", "style.css", "/STYLE.CSS", "/guide", ""})
    EXPECT_FALSE(store().get(miss).has_value()) << miss;
}

TEST_F(StoreServe, HeadersNameTheAskingOriginAndNoPolicy) {
  const Response r = store().serve("/style.css", "http://127.0.0.1:5173");
  // ASSERT, because the next lines index the first header and would read past an empty vector.
  ASSERT_EQ(r.headers.size(), 1u);
  EXPECT_EQ(r.headers[0].first, "Access-Control-Allow-Origin");
  EXPECT_EQ(r.headers[0].second, "http://127.0.0.1:5173");
  for (const auto& [name, value] : store().serve("/", "orrim://app").headers)
    EXPECT_NE(name, "Content-Security-Policy");
  // Without an asking origin there is nothing to allow.
  EXPECT_TRUE(store().serve("/style.css", "").headers.empty());
}

// "?#?#" is cut to nothing and so asks for /index.html itself, while the key with a zero byte must
// miss instead of matching /style.css. All the cases end with status 200 and the tool page.
TEST_F(StoreServe, MalformedRequestsGetTheToolPage) {
  std::string nul = "/style.css";
  nul.push_back('\0');
  const std::string cases[] = {
      nul,
      "/\xFF\xFE\xC3",
      "/%C0%AF%ZZ%",
      "/\x01\x02\x1b[31m",
      std::string(1 << 20, 'a'),
      [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "/..";
        return s;
      }(),
      "?#?#",
      "http://",
      "://",
  };
  const auto index = file_bytes("index.html");
  for (const auto& url : cases) {
    const Response r = store().serve(url, "orrim://app");
    EXPECT_EQ(r.status, 200) << url.substr(0, 40);
    EXPECT_EQ(r.body, index) << url.substr(0, 40);
  }
}

TEST_F(StoreServe, ConcurrentReadersGetTheirOwnBuffers) {
  const auto style = file_bytes("style.css");
  const auto jpeg = file_bytes("images/orrim-home.jpg");
  std::vector<std::thread> threads;
  // One counter per thread: no two threads write the same element, so no lock is needed, and the
  // counts are read after the joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is taken by value because the loop goes on changing it while the threads run; the rest is
    // taken by reference and outlives them through the joins.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // With t in the sum, neighbouring threads ask for different files at the same i, so a
        // buffer shared between calls could show up as wrong bytes.
        const bool even = (i + t) % 2 == 0;
        const Response r = store().serve(even ? "/style.css" : "/images/orrim-home.jpg", "");
        if (r.body != (even ? style : jpeg)) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(StoreWithoutToolPage, FailsWithTheNamedError) {
  std::vector<orrim::pack::InputFile> files;
  files.push_back({"/style.css", {'a'}});
  const auto packed = orrim::pack::pack(std::move(files));
  const Store store(packed.table());
  const Response r = store.serve("/nope?x=1", "orrim://app");
  EXPECT_EQ(r.status, 404);
  // The error names the key asked for, without its query, and not the last fallback tried.
  EXPECT_EQ(r.error, "asset not found: /nope");
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(store.serve("/style.css", "").status, 200);

  const Store empty(orrim::store::Table{});
  EXPECT_EQ(empty.find("/index.html"), nullptr);
  EXPECT_EQ(empty.serve("/", "").error, "asset not found: /index.html");
}

TEST(StoreDamage, TruncatedEntryIsAnErrorNotAShortDocument) {
  std::vector<orrim::pack::InputFile> files;
  files.push_back({"/index.html", std::vector<unsigned char>(5000, 'x')});
  auto packed = orrim::pack::pack(std::move(files));
  packed.slots[0].size -= 1;  // cut the last compressed byte
  const Store store(packed.table());
  EXPECT_FALSE(store.get("/index.html").has_value());
  // The damaged entry is also the last fallback, so nothing is left to serve and the answer is
  // 404, not 200 with a short body.
  EXPECT_EQ(store.serve("/", "").status, 404);
}

// The store linked into the executable, built from the real document root.
TEST(EmbeddedStore, HoldsTheToolPageAndEveryEntryDecodes) {
  const Store& s = Store::embedded();
  ASSERT_NE(s.find("/index.html"), nullptr);
  ASSERT_NE(s.find("/atlas/index.html"), nullptr);
  ASSERT_NE(s.find("/images/orrim-home.jpg"), nullptr);
  for (const auto& e : s.table().slots) {
    const auto body = s.get(e.key);
    // ASSERT, since the next line dereferences body; an entry that does not decode ends the test
    // here and is named by its key.
    ASSERT_TRUE(body.has_value()) << e.key;
    EXPECT_EQ(body->size(), e.original_size) << e.key;
  }
  const Response home = s.serve("/images/orrim-home.jpg", "orrim://app");
  EXPECT_EQ(home.content_type, "image/jpeg");
  EXPECT_EQ(s.serve("/atlas", "").body, *s.get("/atlas/index.html"));
}

}  // namespace
