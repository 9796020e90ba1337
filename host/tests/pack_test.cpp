// The packer: round trips, shared copies and the perfect hash.
#include "pack.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "store/store.hpp"

namespace {

namespace fs = std::filesystem;
using orrim::pack::InputFile;

// The folder is fixed by the build, so the tests do not depend on the directory they are started
// from.
const fs::path kDocroot = fs::path(ORRIM_TEST_DATA_DIR) / "docroot";

// The lists are compared in order, so read_docroot has to return its keys sorted by byte:
// "tile-0.png" comes before "tile-00.png" because '.' is lower than '0'. Keys start with a slash
// and stay unescaped, as the space in "read me.txt" shows.
TEST(Pack, ReadsTheDocumentRootWithSlashKeys) {
  const auto files = orrim::pack::read_docroot(kDocroot);
  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.key);
  const std::vector<std::string> expected = {
      "/atlas/index.html",
      "/atlas/maps/hibernia/tile-0.png",
      "/atlas/maps/hibernia/tile-00.png",
      "/docs/read me.txt",
      "/guide.html",
      "/images/logo.svg",
      "/images/orrim-home.jpg",
      "/images/photo.png",
      "/index.html",
      "/style.css",
  };
  EXPECT_EQ(keys, expected);
  EXPECT_THROW(orrim::pack::read_docroot(kDocroot / "index.html"), std::runtime_error);
}

TEST(Pack, EveryFileRoundTripsAndIdenticalFilesShareOneCopy) {
  const auto files = orrim::pack::read_docroot(kDocroot);
  const auto packed = orrim::pack::pack(files);
  const orrim::store::Store store(packed.table());
  ASSERT_EQ(store.size(), files.size());
  for (const auto& f : files) EXPECT_EQ(store.get(f.key), f.data) << f.key;

  // Two pairs of identical files in the fixture: the tiles and the two JPEGs.
  EXPECT_EQ(packed.unique_documents, files.size() - 2);
  // The count above does not tell which files were merged. Equal offsets and sizes show that both
  // tile keys lead to the same stored bytes, while the last check makes sure that two different
  // files do not.
  const auto* a = store.find("/atlas/maps/hibernia/tile-0.png");
  const auto* b = store.find("/atlas/maps/hibernia/tile-00.png");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->offset, b->offset);
  EXPECT_EQ(a->size, b->size);
  EXPECT_NE(store.find("/style.css")->offset, store.find("/index.html")->offset);
}

TEST(Pack, KeepsEmptyAndIncompressibleFiles) {
  std::vector<unsigned char> noise(70000);
  std::uint32_t x = 12345;
  // A fixed seed makes the noise the same on every run. The multiplication wraps at 32 bits, and
  // the top byte is taken because the low bits of such a generator repeat after short periods.
  for (auto& c : noise) c = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
  std::vector<InputFile> files = {{"/empty.txt", {}}, {"/noise.bin", noise}};
  const auto packed = orrim::pack::pack(files);
  const orrim::store::Store store(packed.table());
  EXPECT_EQ(store.get("/empty.txt"), std::vector<unsigned char>{});
  EXPECT_EQ(store.get("/noise.bin"), noise);
}

// The table holds 3 * 400 + 2 = 1202 keys, most differing in a few characters only. They need
// (1202 + 4) / 5 = 241 buckets, rounded up, and with two displacement values for each that makes
// 482.
TEST(PerfectHash, FindsEveryKeyAndRejectsNearMisses) {
  std::vector<InputFile> files;
  for (int realm = 0; realm < 3; ++realm)
    for (int t = 0; t < 400; ++t)
      files.push_back({"/atlas/maps/" +
                           std::string(realm == 0   ? "albion"
                                       : realm == 1 ? "hibernia"
                                                    : "midgard") +
                           "/tiles/tile-" + (t < 10 ? "0" : "") + std::to_string(t) + ".png",
                       {static_cast<unsigned char>(t)}});
  files.push_back({"/index.html", {'i'}});
  files.push_back({"/", {'/'}});
  const auto packed = orrim::pack::pack(files);
  const orrim::store::Store store(packed.table());
  ASSERT_EQ(store.size(), files.size());
  // Buckets of about five keys.
  EXPECT_EQ(packed.displacements.size(), 2 * ((files.size() + 4) / 5));

  // A changed key can itself be a real one: "/" in upper case is still "/". Such cases are looked
  // up here and skipped below, as finding them is correct.
  std::set<std::string> keys;
  for (const auto& f : files) keys.insert(f.key);
  std::set<const orrim::store::Entry*> seen;
  for (const auto& f : files) {
    const auto* e = store.find(f.key);
    ASSERT_NE(e, nullptr) << f.key;
    EXPECT_EQ(e->key, f.key);
    seen.insert(e);
    std::string upper = f.key;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A perfect hash sends an unknown key to some slot as well, so find must compare the stored
    // key in full. The last variant adds a zero byte, which a comparison of C strings would
    // overlook.
    const std::string near[] = {f.key + "x", f.key.substr(0, f.key.size() - 1), f.key + "/", f.key.substr(1),
                                upper,       f.key + std::string(1, '\0')};
    for (const auto& n : near) {
      if (keys.count(n)) continue;
      EXPECT_EQ(store.find(n), nullptr) << n;
    }
  }
  EXPECT_EQ(seen.size(), files.size());  // one slot per key
  EXPECT_EQ(store.find(""), nullptr);
  // One past the last tile, which is 399.
  EXPECT_EQ(store.find("/atlas/maps/albion/tiles/tile-400.png"), nullptr);
}

// Equal keys land in the same slot whatever the displacement, so no table can hold both. The two
// "/a" entries are not neighbours and differ in content, and must still be caught.
TEST(PerfectHash, RejectsDuplicateKeys) {
  std::vector<InputFile> files = {{"/a", {'1'}}, {"/b", {'2'}}, {"/a", {'3'}}};
  EXPECT_THROW(orrim::pack::pack(files), std::runtime_error);
}

TEST(Pack, WritesBlobAssemblerAndTable) {
  std::vector<InputFile> files = {{"/index.html", {'<', 'p', '>'}}, {"/q\"uo\\te\n.txt", {'q'}}};
  const auto packed = orrim::pack::pack(files);
  const fs::path out = fs::temp_directory_path() / ("orrim-pack-test-" + std::to_string(::getpid()));
  orrim::pack::write_outputs(packed, out);
  auto read = [&](const char* name) {
    std::ifstream in(out / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string blob = read("store_blob.bin");
  EXPECT_EQ(std::vector<unsigned char>(blob.begin(), blob.end()), packed.blob);
  const std::string s = read("store_blob.S");
  // The path is absolute so that the assembler finds the blob from any working directory.
  EXPECT_NE(s.find(".incbin \"" + fs::absolute(out / "store_blob.bin").string() + "\""), std::string::npos);
  // Without this section GNU linkers may take the object to need an executable stack.
  EXPECT_NE(s.find(".note.GNU-stack"), std::string::npos);
  const std::string cpp = read("store_table.cpp");
  EXPECT_NE(cpp.find("Store::embedded()"), std::string::npos);
  // The odd key is written escaped so the generated file stays valid C++.
  EXPECT_NE(cpp.find(R"("/q\042uo\134te\012.txt"sv)"), std::string::npos);
  fs::remove_all(out);
}

}  // namespace
