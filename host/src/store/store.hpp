#pragma once
// The content store: every document of the content origin, Brotli-compressed,
// behind a constant-time exact-key table. Immutable; safe to read from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orrim::store {

// One stored document. `offset`/`size` locate its compressed bytes in the blob;
// identical documents share one range.
struct Entry {
  std::string_view key;      // "/index.html"
  std::uint64_t offset = 0;  // into the blob
  std::uint32_t size = 0;    // compressed size
  std::uint32_t original_size = 0;
};

// Parameters of the perfect hash, as emitted by the packer.
struct Table {
  std::span<const Entry> slots;                  // one per key, indexed by the hash
  std::span<const std::uint32_t> displacements;  // two per bucket: d1, d2
  std::span<const unsigned char> blob;           // compressed bytes
  std::uint64_t seed = 0;                        // key_hash seed the packer settled on
};

struct Response {
  int status = 200;   // 200, or 404 with `error` set
  std::string error;  // "asset not found: " + path
  std::string content_type;
  std::vector<unsigned char> body;
  // Response headers besides Content-Type (Access-Control-Allow-Origin).
  std::vector<std::pair<std::string, std::string>> headers;
};

class Store {
 public:
  explicit Store(Table table) : table_(table) {}

  // The store compiled into this executable.
  static const Store& embedded();

  // Exact-key look-up: the entry, or nullptr.
  const Entry* find(std::string_view key) const noexcept;
  // Decompressed contents of the entry with exactly this key.
  std::optional<std::vector<unsigned char>> get(std::string_view key) const;
  // Request URL (absolute or path-only) → document with fallbacks and content type.
  // `origin` is the asking document's origin, echoed in Access-Control-Allow-Origin.
  Response serve(std::string_view url, std::string_view origin) const;

  std::size_t size() const noexcept { return table_.slots.size(); }
  const Table& table() const noexcept { return table_; }

 private:
  Table table_;
};

// Request URL → store key: "/style.css?v=5" → "/style.css", "" → "/index.html".
std::string request_key(std::string_view url);
// Content type from the requested path and the leading bytes of the document.
std::string content_type(std::string_view path, std::span<const unsigned char> bytes);

}  // namespace orrim::store
