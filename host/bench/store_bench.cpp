// Content store figures: exact-key look-up per key, serve() of a small page, and serve()
// of the largest document next to plain Brotli decoding of the same bytes.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pack.hpp"
#include "store/store.hpp"

namespace {

// The machine is shared, so each figure is the best of several repetitions of CPU time:
// other processes can only make a run slower, never faster.
double min_of(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
void configure(benchmark::internal::Benchmark* b) {
  b->Repetitions(7)->ComputeStatistics("min", min_of)->ReportAggregatesOnly(true);
}

using orrim::store::Entry;
using orrim::store::Store;

const Store& store() { return Store::embedded(); }

const Entry& largest() {
  static const Entry* e = [] {
    const Entry* best = nullptr;
    for (const Entry& x : store().table().slots)
      if (!best || x.original_size > best->original_size) best = &x;
    return best;
  }();
  return *e;
}

void BM_Lookup(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const Entry& e : store().table().slots) keys.emplace_back(e.key);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store().find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetLabel(std::to_string(keys.size()) + " keys");
}
BENCHMARK(BM_Lookup)->Apply(configure);

void BM_LookupMiss(benchmark::State& state) {
  const std::string key = "/images/not-in-the-store.png";
  for (auto _ : state) benchmark::DoNotOptimize(store().find(key));
}
BENCHMARK(BM_LookupMiss)->Apply(configure);

void BM_ServeSmallPage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(store().serve("/atlas/index.html?vemmo=1", "orrim://app"));
}
BENCHMARK(BM_ServeSmallPage)->Apply(configure);

void BM_ServeLargest(benchmark::State& state) {
  const std::string url = std::string(largest().key);
  for (auto _ : state) benchmark::DoNotOptimize(store().serve(url, "orrim://app"));
  state.SetLabel(url + " (" + std::to_string(largest().original_size) + " bytes)");
  state.SetBytesProcessed(int64_t(state.iterations()) * largest().original_size);
}
BENCHMARK(BM_ServeLargest)->Unit(benchmark::kMicrosecond)->Apply(configure);

// The floor serve() is held to: one allocation of the original size and one decode.
void raw_decode(benchmark::State& state, const Entry& e, const unsigned char* in) {
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[e.original_size]);
    std::size_t n = e.original_size;
    if (BrotliDecoderDecompress(e.size, in, &n, out.get()) != BROTLI_DECODER_RESULT_SUCCESS)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.get());
  }
}

void BM_RawDecodeLargest(benchmark::State& state) {
  const Entry& e = largest();
  const unsigned char* in = store().table().blob.data() + e.offset;
  raw_decode(state, e, in);
  state.SetBytesProcessed(int64_t(state.iterations()) * e.original_size);
}
BENCHMARK(BM_RawDecodeLargest)->Unit(benchmark::kMicrosecond)->Apply(configure);

// The real store may not yet hold documents as big as map tiles, so the same pair is also
// measured on a 2.2 MB incompressible document packed here by the build's own packer.
const orrim::pack::Packed& tile_store() {
  static const orrim::pack::Packed packed = [] {
    std::vector<unsigned char> noise(2200 * 1024);
    std::uint64_t x = 88172645463325252ULL;
    for (auto& c : noise) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      c = static_cast<unsigned char>(x);
    }
    noise[0] = 0x89, noise[1] = 'P', noise[2] = 'N', noise[3] = 'G';
    return orrim::pack::pack({{"/atlas/maps/albion/tiles/tile-36.png", std::move(noise)}});
  }();
  return packed;
}

void BM_ServeTile(benchmark::State& state) {
  const Store s(tile_store().table());
  for (auto _ : state)
    benchmark::DoNotOptimize(s.serve("/atlas/maps/albion/tiles/tile-36.png", "orrim://app"));
}
BENCHMARK(BM_ServeTile)->Unit(benchmark::kMicrosecond)->Apply(configure);

void BM_RawDecodeTile(benchmark::State& state) {
  const Entry& e = tile_store().slots[0];
  const unsigned char* in = tile_store().blob.data() + e.offset;
  raw_decode(state, e, in);
}
BENCHMARK(BM_RawDecodeTile)->Unit(benchmark::kMicrosecond)->Apply(configure);

// Keeps each benchmark's best CPU time per iteration (ns) so the summary can set them side by side.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        ns[r.run_name.function_name] = r.GetAdjustedCPUTime() * multiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  static double multiplier(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  benchmark::Shutdown();

  std::printf("\nbest of 7 repetitions, CPU time\nstore: %zu documents, %zu compressed bytes\n",
              store().size(), store().table().blob.size());
  if (rec.ns.count("BM_Lookup"))
    std::printf("look-up per key:          %8.1f ns   (target < 100 ns)\n", rec.ns["BM_Lookup"]);
  if (rec.ns.count("BM_ServeSmallPage"))
    std::printf("serve() small page:       %8.1f us\n", rec.ns["BM_ServeSmallPage"] / 1e3);
  if (rec.ns.count("BM_ServeLargest") && rec.ns.count("BM_RawDecodeLargest")) {
    const double serve = rec.ns["BM_ServeLargest"], raw = rec.ns["BM_RawDecodeLargest"];
    std::printf(
        "serve() largest document: %8.1f us, raw Brotli decode %8.1f us, ratio %.3f (target <= 1.2)\n",
        serve / 1e3, raw / 1e3, serve / raw);
  }
  if (rec.ns.count("BM_ServeTile") && rec.ns.count("BM_RawDecodeTile")) {
    const double serve = rec.ns["BM_ServeTile"], raw = rec.ns["BM_RawDecodeTile"];
    std::printf(
        "serve() 2.2 MB tile:      %8.1f us, raw Brotli decode %8.1f us, ratio %.3f (target <= 1.2)\n",
        serve / 1e3, raw / 1e3, serve / raw);
  }
  return 0;
}
