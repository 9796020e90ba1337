// Request → key and content type: pure functions, checked on tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store.hpp"

namespace {

using orrim::store::content_type;
using orrim::store::request_key;

TEST(RequestKey, CutsQueryFragmentAndOrigin) {
  const struct {
    std::string url, key;
  } cases[] = {
      {"index.html?widget=castspeed&vemmoWidget=1#castspeed", "/index.html"},
      {"/index.html?widget=evade-chance&vemmoWidget=1#evade", "/index.html"},
      {"/atlas/index.html?vemmo=1", "/atlas/index.html"},
      {"style.css?v=5", "/style.css"},
      {"/main.js#top?not-a-query", "/main.js"},
      {"orrim://app/index.html?x", "/index.html"},
      {"http://127.0.0.1:8080/style.css?v=5", "/style.css"},
      {"http://127.0.0.1:8080", "/index.html"},
      {"http://127.0.0.1:8080/?q=1", "/index.html"},
      // A "://" inside the query is not an origin.
      {"/index.html?next=http://example.com/x", "/index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_key(c.url), c.key) << c.url;
}

// A key is the list of non-empty segments, each behind one slash, with "." dropped and a backslash
// read as a slash. "//atlas///maps/./albion//tile-00.png" thus leaves atlas, maps, albion and
// tile-00.png. A directory such as /atlas keeps its plain key; finding its index.html is left to
// the store's fallbacks.
TEST(RequestKey, NormalisesSegments) {
  const struct {
    std::string url, key;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/atlas", "/atlas"},
      {"/atlas/", "/atlas"},
      {"/index.html/", "/index.html"},
      {"//atlas///maps/./albion//tile-00.png", "/atlas/maps/albion/tile-00.png"},
      {"/atlas\\maps\\albion\\tile-00.png", "/atlas/maps/albion/tile-00.png"},
      {"\\images\\favicon.ico", "/images/favicon.ico"},
      // ".." is kept as it is, so it can only ever miss.
      {"/images/../index.html", "/images/../index.html"},
      {"/..", "/.."},
      {"/%2e%2e/%2E%2E/etc/passwd", "/../../etc/passwd"},
      {"/a/.../b", "/a/.../b"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_key(c.url), c.key) << c.url;
}

// Decoding is one pass from left to right: in "/%%41" the first "%" is followed by "%4", not two
// hex digits, so it stays, and "%41" then gives "A". For bad UTF-8 the number of U+FFFD depends on
// how far a sequence could still have become valid: E2 82 is a good start cut short and gives one,
// while C0 can start nothing, so C0 AF gives two.
TEST(RequestKey, DecodesPercentEscapesAsUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string url, key;
  } cases[] = {
      {"/docs/read%20me.txt", "/docs/read me.txt"},
      {"/caf%C3%A9.html", "/caf\xC3\xA9.html"},
      {"/%e2%82%ac", "/\xE2\x82\xAC"},
      // Escapes that are not two hex digits stay literal.
      {"/100%.html", "/100%.html"},
      {"/%zz%4", "/%zz%4"},
      {"/%%41", "/%A"},
      // Invalid UTF-8, escaped or raw, becomes U+FFFD per maximal bad sequence.
      {"/%FF", "/" + fffd},
      {"/a%E2%82", "/a" + fffd},
      {"/%E2%82b", "/" + fffd + "b"},
      {"/%C0%AF", "/" + fffd + fffd},
      {"/%ED%A0%80", "/" + fffd + fffd + fffd},
      {"/%F4%90%80%80", "/" + fffd + fffd + fffd + fffd},
      {"/raw\xC3", "/raw" + fffd},
      {"/%F0%9F%9B%A1", "/\xF0\x9F\x9B\xA1"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_key(c.url), c.key) << c.url;
}

TEST(RequestKey, SurvivesHostileInput) {
  std::string nul = "/index.html";
  nul.push_back('\0');
  nul += "x";
  // The zero byte and the "x" behind it must stay in the key; a key cut there would equal
  // /index.html and match a real document.
  EXPECT_EQ(request_key(nul), nul);
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold just "/".
  EXPECT_EQ(request_key("/%00"), std::string("/\0", 2));
  EXPECT_EQ(request_key("/\x01\x7f"), "/\x01\x7f");

  std::string many;
  for (int i = 0; i < 100000; ++i) many += "/a";
  EXPECT_EQ(request_key(many), many);
  const std::string slashes(1 << 20, '/');
  // Unlike the single "/" of the table above, which maps to /index.html, a run of 1,048,576
  // slashes is expected to collapse to "/" itself.
  EXPECT_EQ(request_key(slashes), "/");
}

std::vector<unsigned char> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ContentType, SignatureBeforeEnding) {
  using namespace std::string_view_literals;
  // Bodies are "sv" literals so that their zero bytes count. The mp4 one is split in two because
  // the "f" of "ftyp" would otherwise be read as another hex digit of \x18.
  const struct {
    std::string path;
    std::string_view data;
    std::string type;
  } cases[] = {
      {"/images/photo.png", "\xFF\xD8\xFF\xE0\0\x10JFIF"sv, "image/jpeg"},
      {"/images/orrim-home.jpg", "\xFF\xD8\xFF\xDB"sv, "image/jpeg"},
      {"/tile.bin", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv, "image/png"},
      {"/images/discord.webp", "RIFF\x10\0\0\0WEBPVP8 "sv, "image/webp"},
      {"/favicon", "\0\0\1\0\3\0"sv, "image/vnd.microsoft.icon"},
      {"/vendor/fonts/inter.woff2", "wOF2\0\1\0\0"sv, "font/woff2"},
      {"/data.txt", "PK\x03\x04"sv, "application/zip"},
      {"/clip",
       "\0\0\0\x18"
       "ftypmp42"sv,
       "video/mp4"},
      // Markup is recognised from its first tag, after blanks.
      {"/notes.txt", "\n  <!DOCTYPE html><html>"sv, "text/html"},
      {"/page.js", "<HTML lang=en>"sv, "text/html"},
      {"/feed", "<?xml version=\"1.0\"?><rss/>"sv, "application/xml"},
      // Only a whole tag name counts; JavaScript mentioning markup stays JavaScript.
      {"/a.js", "<htmlish>"sv, "text/javascript"},
      {"/a.js", "const t = '<html>';"sv, "text/javascript"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type(c.path, bytes(c.data)), c.type) << c.path;
}

// The .svg ending outranks the signatures: a PNG header or an HTML doctype under that name still
// gives image/svg+xml.
TEST(ContentType, SvgByEndingOnly) {
  EXPECT_EQ(content_type("/images/reddit-alien-brands-solid.svg", bytes("<?xml version=\"1.0\"?><svg/>")),
            "image/svg+xml");
  EXPECT_EQ(content_type("/atlas/globe.svg", bytes("\x89PNG\r\n\x1A\n")), "image/svg+xml");
  EXPECT_EQ(content_type("/atlas/globe.svg", bytes("<!DOCTYPE html>")), "image/svg+xml");
}

// Endings match in lower case only, and an unknown or missing one gives text/html. That covers
// .png, since pictures are known by their signature, and "/v1.2/readme", whose dot belongs to a
// directory.
TEST(ContentType, EndingTable) {
  const struct {
    std::string path, type;
  } cases[] = {
      {"/main.js", "text/javascript"},
      {"/m.mjs", "text/javascript"},
      {"/style.css", "text/css"},
      {"/a.less", "text/css"},
      {"/a.sass", "text/css"},
      {"/a.styl", "text/css"},
      {"/index.html", "text/html"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/a.json", "application/json"},
      {"/a.jsonld", "application/ld+json"},
      {"/a.csv", "text/csv"},
      {"/a.txt", "text/plain"},
      {"/a.mp4", "video/mp4"},
      {"/a.rtf", "application/rtf"},
      {"/a.bin", "application/octet-stream"},
      {"/atlas", "text/html"},
      {"/a.png", "text/html"},
      {"/MAIN.JS", "text/html"},
      {"/a.Css", "text/html"},
      {"/v1.2/readme", "text/html"},
      {"/a.", "text/html"},
  };
  // This body carries no known signature, so the ending alone decides.
  for (const auto& c : cases) EXPECT_EQ(content_type(c.path, bytes("plain text")), c.type) << c.path;
  EXPECT_EQ(content_type("/empty.css", {}), "text/css");
}

}  // namespace
