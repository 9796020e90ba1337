/*
 * Packs colours into pixels, hashes lattice points into noise, encodes cairo surfaces as PNG and
 * spreads work over threads. fractal_noise sums octaves of value_noise, which blends the
 * lattice_value results at four cell corners. PNG data flows from cairo through append_bytes into
 * a vector, and write_file puts it on disk. parallel_rows is built on parallel_for, and failures
 * travel as exceptions up to run_tool, which turns them into an exit code.
 */
#include "paint.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orrim::paint {

std::uint32_t pack(Rgb c) {
  // Clamping stops a shade above 1 from spilling into the next channel; the 0.5 rounds to nearest,
  // so 0.5 becomes 128.
  auto b = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  return 0xff000000u | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
}

double lattice_value(std::int32_t ix, std::int32_t iy, std::int32_t seed) {
  // Unsigned arithmetic wraps modulo 2^32, so negative coordinates and large products stay well
  // defined.
  std::uint32_t h = static_cast<std::uint32_t>(ix) * 374761393u +
                    static_cast<std::uint32_t>(iy) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return h / 4294967296.0;
}

namespace {

double value_noise(double x, double y, std::int32_t seed) {
  // floor, not a plain cast, keeps cells continuous below zero: -0.25 lies in cell -1 at fraction
  // 0.75.
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx0), iy = static_cast<std::int32_t>(fy0);
  const double fx = x - fx0, fy = y - fy0;
  // The smoothing curve is flat at 0 and 1, so neighbouring cells meet without a crease.
  const double sx = fx * fx * (3 - 2 * fx);
  const double sy = fy * fy * (3 - 2 * fy);
  const double a = lattice_value(ix, iy, seed);
  const double b = lattice_value(ix + 1, iy, seed);
  const double c = lattice_value(ix, iy + 1, seed);
  const double d = lattice_value(ix + 1, iy + 1, seed);
  const double top = a + (b - a) * sx;
  const double bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

double fractal_noise(double x, double y, std::int32_t seed) {
  // Weights 4, 2 and 1 over 7 keep the sum below 1; separate seeds give each octave its own
  // lattice.
  return (value_noise(x, y, seed) * 4 + value_noise(x * 2, y * 2, seed + 1) * 2 +
          value_noise(x * 4, y * 4, seed + 2)) /
         7;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<unsigned char> png_bytes(cairo_surface_t* surface) {
  std::vector<unsigned char> out;
  cairo_surface_flush(surface);
  if (cairo_surface_write_to_png_stream(surface, append_bytes, &out) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot encode PNG");
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::size_t write_png(cairo_surface_t* surface, const std::filesystem::path& path) {
  const std::vector<unsigned char> png = png_bytes(surface);
  write_file(path, png);
  return png.size();
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex lock;
  auto worker = [&] {
    for (std::size_t i; (i = next++) < count;) {
      // An exception leaving a thread would end the process, so it is kept here; the remaining
      // indices still run.
      try {
        job(i);
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock);
        if (!error) error = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < cores(); ++i) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

void parallel_rows(int rows, const std::function<void(int, int)>& band) {
  const int n = static_cast<int>(cores());
  parallel_for(n, [&](std::size_t i) {
    const int k = static_cast<int>(i);
    // Multiplying before dividing makes the bands meet exactly: 10 rows on 4 cores give 0-2, 2-5,
    // 5-7 and 7-10. With fewer rows than cores some bands are empty.
    band(rows * k / n, rows * (k + 1) / n);
  });
}

int run_tool(const char* name, const char* usage, int argc, char** argv,
             std::initializer_list<const char*> required, const std::function<void(const Flags&)>& body) {
  Flags flags;
  // A last name without a value is ignored, and a repeated flag keeps its last value.
  for (int i = 1; i + 1 < argc; i += 2) flags[argv[i]] = argv[i + 1];
  for (const char* flag : required) {
    // operator[] creates an empty entry for an absent flag, so absent and empty values both end in
    // the usage message.
    if (flags[flag].empty()) {
      std::fprintf(stderr, "usage: %s\n", usage);
      return 2;
    }
  }
  try {
    body(flags);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  return 0;
}

}  // namespace orrim::paint
