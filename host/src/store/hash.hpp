#pragma once
// The key hash shared by the packer (which builds the table) and the store (which
// reads it). Changing anything here changes every generated table.

#include <cstdint>
#include <string_view>

namespace orrim::store {

// splitmix64's finaliser: spreads FNV's weak low bits over the whole word.
constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr std::uint64_t key_hash(std::string_view key, std::uint64_t seed) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix64(seed);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return mix64(h);
}

// Where a key with hash `h` lands: its bucket picks the displacement pair (d1, d2),
// and the slot is (f1 + d1*f2 + d2) mod n with f1, f2 taken from a second mix.
struct HashParts {
  std::uint64_t bucket;
  std::uint64_t f1;
  std::uint64_t f2;
};

constexpr HashParts hash_parts(std::uint64_t h, std::uint64_t nbuckets, std::uint64_t nslots) noexcept {
  const std::uint64_t g = mix64(h ^ 0x9e3779b97f4a7c15ULL);
  return {h % nbuckets, (g & 0xffffffffULL) % nslots, (g >> 32) % nslots};
}

constexpr std::uint64_t slot_of(const HashParts& p, std::uint64_t d1, std::uint64_t d2,
                                std::uint64_t nslots) noexcept {
  return (p.f1 + d1 * p.f2 + d2) % nslots;
}

}  // namespace orrim::store
