// orrim_pack <document root> <output dir>
#include <cstdio>
#include <exception>

#include "pack.hpp"

// Exit status is 2 for a wrong argument count and 1 for a std::exception from reading, packing or
// writing.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orrim_pack <document root> <output dir>\n");
    return 2;
  }
  try {
    auto files = orrim::pack::read_docroot(argv[1]);
    std::size_t original = 0;
    for (const auto& f : files) original += f.data.size();
    // Taken now because the move into pack() below gives the documents away.
    const std::size_t count = files.size();
    const auto packed = orrim::pack::pack(std::move(files));
    orrim::pack::write_outputs(packed, argv[2]);
    // A bucket has two displacements, hence the division by 2.
    std::printf(
        "orrim_pack: %zu documents (%zu stored copies), %zu bytes -> %zu bytes compressed, %zu buckets\n",
        count, packed.unique_documents, original, packed.blob.size(), packed.displacements.size() / 2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orrim_pack: %s\n", e.what());
    return 1;
  }
  return 0;
}
