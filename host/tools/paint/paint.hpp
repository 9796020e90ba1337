// What the build-time painters (maps, dungeons, pictures) share: colours, the
// value noise their textures and coastlines come from, PNG output, a pool of
// threads for independent pieces of work, and the scaffolding of main().
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orrim::paint {

constexpr double kPi = 3.14159265358979323846;

// ---- colours ----

struct Rgb {
  double r, g, b;
};

// 0xrrggbb as a colour.
constexpr Rgb hex(unsigned v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
// From a (t = 0) to b (t = 1).
constexpr Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Darker below 1, lighter above.
constexpr Rgb shade(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

inline void set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }
inline void stop(cairo_pattern_t* p, double at, Rgb c, double a = 1.0) {
  cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, a);
}
// An opaque pixel of a cairo RGB24 or ARGB32 surface.
std::uint32_t pack(Rgb c);

// ---- noise ----

// A 32-bit hash of a lattice point, as a number in [0, 1). The Atlas computes the
// same numbers in JavaScript (data/atlas/world/terrain.js).
double lattice_value(std::int32_t ix, std::int32_t iy, std::int32_t seed);
// Three octaves of smooth value noise over the lattice, in [0, 1).
double fractal_noise(double x, double y, std::int32_t seed);

// ---- input and output ----

// Owns a cairo surface: destroys it when it goes out of scope.
using SurfaceOwner = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
inline SurfaceOwner own(cairo_surface_t* surface) { return SurfaceOwner(surface, cairo_surface_destroy); }

// A whole file as text.
std::string read_file(const std::filesystem::path& path);
// The surface encoded as PNG.
std::vector<unsigned char> png_bytes(cairo_surface_t* surface);
// Writes a file, making its folder first.
void write_file(const std::filesystem::path& path, const std::vector<unsigned char>& data);
// Writes the surface as a PNG file; returns its size in bytes.
std::size_t write_png(cairo_surface_t* surface, const std::filesystem::path& path);

// ---- threads ----

// Runs job(0) … job(count - 1) on as many threads as the machine has cores, each
// thread taking the next index as it finishes one. The first error a job throws
// is thrown again once every thread has stopped.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& job);
// Cuts rows 0 … rows - 1 into one band per core and paints the bands at once.
void parallel_rows(int rows, const std::function<void(int first, int end)>& band);

// ---- main() ----

using Flags = std::map<std::string, std::string>;

// The body of a painter's main(): reads "--name value" pairs, prints `usage` and
// returns 2 when one of `required` is missing, runs `body`, and reports an error
// it throws as "name: what" with exit code 1.
int run_tool(const char* name, const char* usage, int argc, char** argv,
             std::initializer_list<const char*> required, const std::function<void(const Flags&)>& body);

}  // namespace orrim::paint
