#pragma once
// Build-time packer: a document root becomes a Brotli-compressed blob and a perfect-hash
// table over the keys, emitted as an assembler file (.incbin of the blob) and a small
// C++ file that defines Store::embedded().

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/store.hpp"

namespace orrim::pack {

struct InputFile {
  std::string key;  // "/atlas/index.html"
  std::vector<unsigned char> data;
};

struct Options {
  int text_quality = 11;   // documents that compress well
  int binary_quality = 5;  // already-compressed pictures and fonts gain nothing from 11
  unsigned threads = 2;
};

// Perfect hash over a key set: slot_of_key[i] is where keys[i] lives.
struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;  // d1, d2 per bucket
  std::vector<std::uint32_t> slot_of_key;
};

// Throws std::runtime_error when the keys are not distinct.
PerfectHash build_perfect_hash(const std::vector<std::string>& keys);

class Packed {
 public:
  std::vector<store::Entry> slots;  // keys point into key_chars_
  std::vector<std::uint32_t> displacements;
  std::uint64_t seed = 0;
  std::vector<unsigned char> blob;
  std::size_t unique_documents = 0;  // stored copies after sharing identical files

  store::Table table() const { return {slots, displacements, blob, seed}; }

 private:
  friend Packed pack(std::vector<InputFile> files, const Options& options);
  std::unique_ptr<char[]> key_chars_;
};

// Every regular file below `root`, keyed "/" + its relative path, in key order.
std::vector<InputFile> read_docroot(const std::filesystem::path& root);

// Compresses each distinct content once and builds the table. Throws on duplicate keys.
Packed pack(std::vector<InputFile> files, const Options& options = {});

// Writes store_blob.bin, store_blob.S and store_table.cpp into `out_dir`; files whose
// contents would not change are left alone so the build does not relink for nothing.
void write_outputs(const Packed& packed, const std::filesystem::path& out_dir);

}  // namespace orrim::pack
