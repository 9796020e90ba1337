/*
 * Turns a directory tree into a Brotli-compressed, read-only table that can be linked into a
 * program. read_docroot gathers the files sorted by key, pack gives each key a slot through a
 * perfect hash and compresses each distinct content once, and write_outputs emits the blob, an
 * assembler file that embeds it and a C++ table that describes it. The seed and displacements only
 * make sense to a lookup that uses the same functions from store/hash.hpp with the same counts.
 */
#include "pack.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "store/hash.hpp"

namespace orrim::pack {

namespace fs = std::filesystem;

namespace {

// Formats that are already compressed: Brotli's slowest settings only burn build time on them.
bool already_compressed(const std::vector<unsigned char>& d) {
  // The size test comes first, so memcmp never reads past a short file; the match at byte 8 needs
  // at least 12 bytes.
  const auto sig = [&](std::string_view s, std::size_t at = 0) {
    return d.size() >= at + s.size() && std::memcmp(d.data() + at, s.data(), s.size()) == 0;
  };
  using namespace std::string_view_literals;
  return sig("\x89PNG"sv) || sig("\xFF\xD8\xFF"sv) || sig("WEBP"sv, 8) || sig("wOF2"sv) || sig("wOFF"sv) ||
         sig("\x1F\x8B"sv) || sig("PK\x03\x04"sv);
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& data, int quality) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  // Inputs over 4 MiB get a 24-bit window, about 16 MiB, so repeats can be found further back.
  const int lgwin = data.size() > (1u << 22) ? 24 : BROTLI_DEFAULT_WINDOW;
  if (!BrotliEncoderCompress(quality, lgwin, BROTLI_MODE_GENERIC, data.size(), data.data(), &size,
                             out.data()))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

std::string c_string_literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    // Quote, backslash, question mark and bytes above 127 are not listed and get escaped, so they
    // cannot end the literal or form a trigraph.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::strchr("/._-+ ~!@$^&*()[]{}=,;:<>|", c) != nullptr) {
      out.push_back(static_cast<char>(c));
    } else {
      // Octal escapes stop after three digits, unlike \x which swallows what follows.
      char buf[5];
      // Three octal digits fit any byte: UTF-8 C3 A9 becomes \303\251.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string assembler_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Leaves a file with identical bytes untouched, so its timestamp stays and a timestamp-based build
// has nothing to redo. Otherwise the bytes go to a .tmp file beside the target, which the rename
// then replaces.
void write_if_changed(const fs::path& file, const void* data, std::size_t size) {
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old.size() == size && std::memcmp(old.data(), data, size) == 0) return;
    }
  }
  const fs::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, file);
}

}  // namespace

// Gives n keys the slots 0 to n-1 without collision or gap. Keys are hashed into small buckets,
// and each bucket searches for a pair (d1, d2) that sends all its keys to free slots. If one
// bucket finds none, the next seed starts afresh.
PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  const std::uint64_t n = keys.size();
  PerfectHash ph;
  ph.slot_of_key.assign(n, 0);
  if (n == 0) return ph;
  {
    // Equal keys hash alike under every seed, so without this check the seed loop would never end.
    std::vector<std::string_view> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
      throw std::runtime_error("duplicate key " +
                               std::string(*std::adjacent_find(sorted.begin(), sorted.end())));
  }
  // Rounds up to about five keys per bucket: 10 keys give 2 buckets, 11 give 3.
  const std::uint64_t nbuckets = (n + 4) / 5;
  for (std::uint64_t seed = 0;; ++seed) {
    std::vector<store::HashParts> parts(n);
    std::vector<std::vector<std::uint32_t>> buckets(nbuckets);
    for (std::uint64_t i = 0; i < n; ++i) {
      parts[i] = store::hash_parts(store::key_hash(keys[i], seed), nbuckets, n);
      buckets[parts[i].bucket].push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<std::uint32_t> order(nbuckets);
    std::iota(order.begin(), order.end(), 0);
    // Large buckets need several free slots at once, so they go first; single keys can fill the
    // gaps. Stability keeps the order repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<char> taken(n, 0);
    std::vector<std::uint32_t> disp(2 * nbuckets, 0);
    std::vector<std::uint64_t> pos;
    bool ok = true;
    for (std::uint32_t b : order) {
      const auto& members = buckets[b];
      if (members.empty()) break;  // sorted: the rest are empty too
      bool placed = false;
      for (std::uint64_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint64_t d2 = 0; d2 < n && !placed; ++d2) {
          pos.clear();
          bool fits = true;
          // A slot is refused if an earlier bucket holds it or another key of this bucket is
          // already in pos. Nothing is marked taken until all fit, so a failed pair needs no undo.
          for (std::uint32_t k : members) {
            const std::uint64_t s = store::slot_of(parts[k], d1, d2, n);
            if (taken[s] || std::find(pos.begin(), pos.end(), s) != pos.end()) {
              fits = false;
              break;
            }
            pos.push_back(s);
          }
          if (!fits) continue;
          for (std::size_t m = 0; m < members.size(); ++m) {
            taken[pos[m]] = 1;
            ph.slot_of_key[members[m]] = static_cast<std::uint32_t>(pos[m]);
          }
          // Bucket 3 uses entries 6 and 7; empty buckets keep 0, 0.
          disp[2 * b] = static_cast<std::uint32_t>(d1);
          disp[2 * b + 1] = static_cast<std::uint32_t>(d2);
          placed = true;
        }
      }
      if (!placed) {
        ok = false;
        break;
      }
    }
    // Leftovers from failed seeds in slot_of_key do no harm, as a complete pass rewrites every
    // key.
    if (ok) {
      ph.seed = seed;
      ph.displacements = std::move(disp);
      return ph;
    }
  }
}

std::vector<InputFile> read_docroot(const fs::path& root) {
  if (!fs::is_directory(root)) throw std::runtime_error("not a directory: " + root.string());
  std::vector<InputFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    InputFile f;
    // With root site, the file site/css/a.css gets the key /css/a.css.
    f.key = "/" + fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + entry.path().string());
    f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    files.push_back(std::move(f));
  }
  // Directory iteration order is unspecified; sorting makes slots, blob and generated text
  // repeatable.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  return files;
}

Packed pack(std::vector<InputFile> files, const Options& options) {
  std::vector<std::string> keys;
  keys.reserve(files.size());
  for (const auto& f : files) {
    if (f.data.size() > UINT32_MAX) throw std::runtime_error("document too large: " + f.key);
    keys.push_back(f.key);
  }
  const PerfectHash ph = build_perfect_hash(keys);

  // Identical files share one compressed copy.
  std::vector<std::size_t> copy_of(files.size());
  std::vector<std::size_t> unique;  // index of the first file with each content
  {
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string_view content(reinterpret_cast<const char*>(files[i].data.data()),
                                     files[i].data.size());
      // The views point into files, which must not change while seen is in use. Contents A, B, A
      // give unique {0, 1} and copy_of {0, 1, 0}.
      auto [it, inserted] = seen.emplace(content, unique.size());
      if (inserted) unique.push_back(i);
      copy_of[i] = it->second;
    }
  }

  std::vector<std::vector<unsigned char>> compressed(unique.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto worker = [&] {
    // The atomic counter hands each index to one thread, which alone writes that element of
    // compressed, so results need no lock.
    for (std::size_t u; (u = next++) < unique.size();) {
      try {
        const auto& data = files[unique[u]].data;
        compressed[u] =
            compress(data, already_compressed(data) ? options.binary_quality : options.text_quality);
      } catch (...) {
        // An exception leaving a thread function would end the process, so it is kept and rethrown
        // after the joins; the latest one wins.
        std::lock_guard lock(failure_mutex);
        failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  // The calling thread works too: 4 threads start 3 extra, 0 or 1 start none.
  for (unsigned t = 1; t < std::max(1u, options.threads); ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);

  Packed p;
  std::vector<std::uint64_t> offset_of(unique.size());
  for (std::size_t u = 0; u < unique.size(); ++u) {
    offset_of[u] = p.blob.size();
    p.blob.insert(p.blob.end(), compressed[u].begin(), compressed[u].end());
  }
  p.unique_documents = unique.size();
  p.seed = ph.seed;
  p.displacements = ph.displacements;

  std::size_t chars = 0;
  for (const auto& k : keys) chars += k.size();
  // Entry keys are views into this one buffer, so it is sized up front and must live as long as
  // they do.
  p.key_chars_ = std::make_unique<char[]>(chars + 1);
  p.slots.resize(files.size());
  char* at = p.key_chars_.get();
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::memcpy(at, keys[i].data(), keys[i].size());
    // Identical documents still get an entry each, with the same offset and compressed size.
    store::Entry& e = p.slots[ph.slot_of_key[i]];
    e.key = std::string_view(at, keys[i].size());
    e.offset = offset_of[copy_of[i]];
    e.size = static_cast<std::uint32_t>(compressed[copy_of[i]].size());
    e.original_size = static_cast<std::uint32_t>(files[i].data.size());
    at += keys[i].size();
  }
  return p;
}

void write_outputs(const Packed& packed, const fs::path& out_dir) {
  fs::create_directories(out_dir);
  // Absolute, so that .incbin does not depend on the assembler's working directory.
  const fs::path blob = fs::absolute(out_dir / "store_blob.bin");
  write_if_changed(blob, packed.blob.data(), packed.blob.size());

  std::ostringstream s;
  // The end label precedes the final zero byte, which is thus outside the blob. The last section
  // declares that no executable stack is needed.
  s << "# Generated by orrim_pack: the compressed documents of the content store.\n"
       "  .section .rodata\n"
       "  .balign 16\n"
       "  .global orrim_store_blob_start\n"
       "  .type orrim_store_blob_start, @object\n"
       "orrim_store_blob_start:\n"
       "  .incbin "
    << assembler_string(blob.string())
    << "\n"
       "  .global orrim_store_blob_end\n"
       "orrim_store_blob_end:\n"
       "  .byte 0\n"
       "  .section .note.GNU-stack,\"\",@progbits\n";
  const std::string asm_text = s.str();
  write_if_changed(out_dir / "store_blob.S", asm_text.data(), asm_text.size());

  std::ostringstream c;
  c << "// Generated by orrim_pack from the document root; not to be edited.\n"
       "#include <string_view>\n\n"
       "#include \"store/store.hpp\"\n\n"
       "extern \"C\" const unsigned char orrim_store_blob_start[];\n"
       "extern \"C\" const unsigned char orrim_store_blob_end[];\n\n"
       "namespace orrim::store {\n"
       "namespace {\n"
       "using namespace std::string_view_literals;\n";
  // C++ has no zero-length arrays, so an empty root omits both tables and passes {} instead.
  if (!packed.slots.empty()) {
    c << "constexpr Entry kSlots[] = {\n";
    for (const auto& e : packed.slots)
      c << "    {" << c_string_literal(e.key) << "sv, " << e.offset << "u, " << e.size << "u, "
        << e.original_size << "u},\n";
    c << "};\n";
    c << "constexpr std::uint32_t kDisplacements[] = {";
    for (std::size_t i = 0; i < packed.displacements.size(); ++i)
      c << (i % 16 == 0 ? "\n    " : " ") << packed.displacements[i] << "u,";
    c << "\n};\n";
  }
  c << "}  // namespace\n\n"
       "const Store& Store::embedded() {\n"
       "  static const Store store(Table{\n";
  if (packed.slots.empty())
    c << "      {}, {},\n";
  else
    c << "      kSlots, kDisplacements,\n";
  // The blob length and seed are written as constants, so table and blob must come from the same
  // run.
  c << "      std::span<const unsigned char>(orrim_store_blob_start, " << packed.blob.size() << "u),\n"
    << "      " << packed.seed << "u});\n"
    << "  return store;\n"
       "}\n\n"
       "}  // namespace orrim::store\n";
  const std::string cpp = c.str();
  write_if_changed(out_dir / "store_table.cpp", cpp.data(), cpp.size());
}

}  // namespace orrim::pack
