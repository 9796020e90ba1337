// orrim_dungeons --input atlas-dungeons.json --out DIR
//
// Draws the dungeon pictures of the Atlas at build time (DIR/maps/dungeons/<file>):
// one square floor plan per dungeon, from the plans written by
// data/atlas/tools/dungeon-input.mjs. Floor is exactly the plan's rooms and
// passages (data/atlas/world/floor.js states the same rule for the content
// tests); walls, hatching, flagstones, water, stairs, doors, pillars and
// furnishings are drawing, in a palette that suits each dungeon.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paint.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace orrim::paint;

namespace {

// ---- plan ----

struct Pt {
  double x, y;
};
// kind says which fields count: "rect" uses x, y (top left corner), w and h; "circle" uses x, y
// (centre) and r; anything else is drawn as the closed polygon in points. Numbers that don't apply
// stay 0.
struct Room {
  std::string kind;  // rect, circle, cave
  double x = 0, y = 0, w = 0, h = 0, r = 0;
  std::vector<Pt> points;
  bool niche = false, henge = false;
};
// Serves four lists. A passage is an open path stroked at its width; water is a closed polygon; a
// bridge uses its width and first two points; rails follow the points and ignore the width. timber
// is looked at for passages.
struct Line {
  double width = 0;
  std::vector<Pt> points;
  bool timber = false;
};
// One record for doors, stairs, pillars and props, which read different parts of it: doors x, y
// and angle; stairs also w and h; pillars x, y, r and stone; props kind, position, size and angle.
// Angles are in degrees.
struct Thing {
  std::string kind;
  double x = 0, y = 0, size = 0, angle = 0, w = 0, h = 0, r = 0;
  bool stone = false;
};
// A dungeon as read from the input. size is the side of the square picture in pixels, and the
// coordinates are in those pixels, with y running downwards. seed feeds both the surface noise and
// the random details, so the same program draws the same picture again.
struct Plan {
  std::string file, name, style;
  int size = 883;
  std::uint32_t seed = 1;
  std::vector<Room> rooms;
  std::vector<Line> passages, water, bridges, rails;
  std::vector<Thing> doors, stairs, pillars, props;
  // water() reads sea[i] beside water[i], so the two lists must keep the same length and order.
  std::vector<bool> sea;  // per water polygon
};

std::vector<Pt> points_of(const json& a) {
  std::vector<Pt> p;
  for (const auto& q : a) p.push_back({q.at(0).get<double>(), q.at(1).get<double>()});
  return p;
}

// Keys read with at() are required and throw when missing; those read with value() are optional
// and fall back to the default given. A room that is neither "rect" nor "circle" must therefore
// bring its points.
Plan parse_plan(const json& j) {
  Plan p;
  p.file = j.at("file");
  p.name = j.at("name");
  p.style = j.at("style");
  p.size = j.at("size");
  p.seed = j.at("seed");
  for (const auto& r : j.at("rooms")) {
    Room room;
    room.kind = r.at("kind");
    if (room.kind == "rect")
      room.x = r.at("x"), room.y = r.at("y"), room.w = r.at("w"), room.h = r.at("h");
    else if (room.kind == "circle")
      room.x = r.at("x"), room.y = r.at("y"), room.r = r.at("r");
    else
      room.points = points_of(r.at("points"));
    room.niche = r.value("niche", false);
    room.henge = r.value("henge", false);
    p.rooms.push_back(std::move(room));
  }
  auto lines = [](const json& a) {
    std::vector<Line> out;
    for (const auto& l : a)
      out.push_back({l.value("width", 0.0), points_of(l.at("points")), l.value("timber", false)});
    return out;
  };
  p.passages = lines(j.at("passages"));
  p.water = lines(j.at("water"));
  for (const auto& w : j.at("water")) p.sea.push_back(w.value("sea", false));
  p.bridges = lines(j.at("bridges"));
  p.rails = lines(j.at("rails"));
  auto things = [](const json& a) {
    std::vector<Thing> out;
    for (const auto& t : a) {
      Thing x;
      x.kind = t.value("kind", "");
      x.x = t.at("x");
      x.y = t.at("y");
      x.size = t.value("size", 0.0);
      x.angle = t.value("angle", 0.0);
      x.w = t.value("w", 0.0);
      x.h = t.value("h", 0.0);
      x.r = t.value("r", 0.0);
      x.stone = t.value("stone", false);
      out.push_back(x);
    }
    return out;
  };
  p.doors = things(j.at("doors"));
  p.stairs = things(j.at("stairs"));
  p.pillars = things(j.at("pillars"));
  p.props = things(j.at("props"));
  return p;
}

// ---- palettes ----

struct Palette {
  // palette_for fills this struct by position, so the order here and the rows of colours there
  // must change together; two swapped colours would still compile.
  Rgb rock, rock2, hatch, wall, floor, floor2, line, water, water2, wood, accent, accent2;
  bool flagstones;  // built floors with a stone grid; caves get pebbles and cracks
  bool broken;      // flagstones with gaps and moss
};

// A style not listed is no error: it falls through to the cavern colours at the end.
Palette palette_for(const std::string& s) {
  // rock, rock2, hatch, wall, floor, floor2, line, water, water2, wood, accent, accent2, flagstones, broken
  if (s == "catacombs")
    return {hex(0x1b1a17), hex(0x26231e), hex(0x3e3a31), hex(0x0c0b0a), hex(0x8c8372),
            hex(0x7b7361), hex(0x5e5748), hex(0x23404a), hex(0x2f5866), hex(0x6e5232),
            hex(0xf0a040), hex(0xd8d0b8), true,          false};
  if (s == "fogou")
    return {hex(0x1e1912), hex(0x2b2319), hex(0x4a3d2b), hex(0x0e0b07), hex(0x88724f),
            hex(0x75613f), hex(0x5a4a32), hex(0x27414a), hex(0x335966), hex(0x6a4e2c),
            hex(0xf09a3a), hex(0xd8ccb0), false,         false};
  if (s == "barrow")
    return {hex(0x1a1d16), hex(0x262b1f), hex(0x3f4932), hex(0x0b0d09), hex(0x9e9781),
            hex(0x8b846e), hex(0x6b6552), hex(0x27414a), hex(0x335966), hex(0x6a4e2c),
            hex(0xe8c060), hex(0xe0d8c0), false,         false};
  if (s == "mine")
    return {hex(0x1f1913), hex(0x2c241a), hex(0x4c3d2b), hex(0x0f0b08), hex(0x7e674c),
            hex(0x6c573f), hex(0x54432f), hex(0x27414a), hex(0x335966), hex(0x946a38),
            hex(0xd9a441), hex(0xb87333), false,         false};
  if (s == "temple")
    return {hex(0x1b1817), hex(0x272220), hex(0x453b36), hex(0x0d0a09), hex(0xa89f8c),
            hex(0x978e7a), hex(0x6e6656), hex(0x27414a), hex(0x335966), hex(0x6e5232),
            hex(0xa3342a), hex(0xf2c14e), true,          false};
  if (s == "crystal")
    return {hex(0x15171f), hex(0x1f2231), hex(0x363b55), hex(0x0a0b10), hex(0x626a7b),
            hex(0x535a6a), hex(0x414756), hex(0x1f3d52), hex(0x2a5670), hex(0x735838),
            hex(0x7fe6ff), hex(0xc08cff), false,         false};
  if (s == "seacave")
    return {hex(0x111a1c), hex(0x19282c), hex(0x2c454b), hex(0x080d0e), hex(0x6b7d77),
            hex(0x5b6c66), hex(0x44544f), hex(0x1b4a5a), hex(0x2d6e80), hex(0x6a5434),
            hex(0xbfe6dc), hex(0xe8dcc4), false,         false};
  if (s == "tomb")
    return {hex(0x161b16), hex(0x202820), hex(0x354230), hex(0x0a0d09), hex(0x7f8873),
            hex(0x6e7762), hex(0x545c4a), hex(0x23404a), hex(0x2f5866), hex(0x5e4a30),
            hex(0xe6b14a), hex(0xd8d4bc), true,          false};
  if (s == "den")
    return {hex(0x1b1711), hex(0x272116), hex(0x43392a), hex(0x0d0a07), hex(0x7f6f52),
            hex(0x6d5f44), hex(0x524633), hex(0x27414a), hex(0x335966), hex(0x4a3620),
            hex(0xb0c060), hex(0xd4c8a8), false,         false};
  if (s == "ruin")
    return {hex(0x171a14), hex(0x21261b), hex(0x39432f), hex(0x0b0d09), hex(0x878c72),
            hex(0x747962), hex(0x5a5e4a), hex(0x23404a), hex(0x2f5866), hex(0x5e4a30),
            hex(0x53733a), hex(0xd8d4bc), true,          true};
  if (s == "frosttomb")
    return {hex(0x14171c), hex(0x1e232b), hex(0x353e4c), hex(0x090b0e), hex(0x808896),
            hex(0x6f7784), hex(0x545b67), hex(0x24455a), hex(0x33627a), hex(0x5e4a34),
            hex(0xcfe6f4), hex(0x6fb4e0), true,          false};
  if (s == "lair")
    return {hex(0x1b1713), hex(0x272019), hex(0x45392c), hex(0x0d0a08), hex(0x857251),
            hex(0x746243), hex(0x574832), hex(0x27414a), hex(0x335966), hex(0x7a5a34),
            hex(0xf5a040), hex(0xd8ccb0), false,         false};
  if (s == "spider")
    return {hex(0x121214), hex(0x1c1b20), hex(0x313039), hex(0x08080a), hex(0x6a6770),
            hex(0x5b5861), hex(0x46444c), hex(0x23404a), hex(0x2f5866), hex(0x4e4236),
            hex(0xe4e4ee), hex(0xd8e6b0), true,          false};
  if (s == "harbour")
    return {hex(0x141719), hex(0x1e2226), hex(0x333a42), hex(0x090a0c), hex(0x7d817f),
            hex(0x6c706e), hex(0x52575a), hex(0x1b3f4d), hex(0x2a5c6e), hex(0x84603a),
            hex(0xf0a040), hex(0xd8d0b8), true,          false};
  // cavern
  return {hex(0x15191d), hex(0x20262c), hex(0x37414c), hex(0x0a0c0e), hex(0x79848d),
          hex(0x69747d), hex(0x4e5860), hex(0x294f63), hex(0x3d7590), hex(0x5e4a34),
          hex(0xcfe6f4), hex(0xd8d0b8), false,         false};
}

// A surface of `base` and `other` mixed by noise, with a fine grain.
cairo_surface_t* textured(int size, Rgb base, Rgb other, double scale, std::uint32_t seed, double grain) {
  // The returned surface belongs to the caller. RGB24 has no alpha, so it is opaque throughout.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
  // Cairo wants a flush before its pixels are written directly and cairo_surface_mark_dirty
  // afterwards; without the pair it may work on stale pixels.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < size; ++x) {
      const double t = fractal_noise(x / scale, y / scale, seed);
      // With grain 0, as both calls in draw pass it, g is 1 and the mixed colour keeps its
      // brightness.
      const double g = 1 + grain * (lattice_value(x, y, seed + 7) * 2 - 1);
      // The stretch makes plain patches: t up to 0.1875 gives weight 0, t from 0.8125 gives weight
      // 1, and 0.5 stays 0.5.
      row[x] = pack(shade(mix(base, other, std::clamp(t * 1.6 - 0.3, 0.0, 1.0)), g));
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// draw makes one of these per picture and hands it to the painters by reference. They take from
// one sequence, so an extra or missing call shifts the random details of what is drawn after it.
struct Rng {
  std::mt19937 gen;
  explicit Rng(std::uint32_t seed) : gen(seed) {}
  double operator()(double a = 0, double b = 1) { return std::uniform_real_distribution<double>(a, b)(gen); }
};

// ---- shapes ----

void polyline(cairo_t* cr, const std::vector<Pt>& p) {
  // Drops any earlier path and leaves the new one open and current: the caller strokes it, or
  // closes and fills it.
  cairo_new_path(cr);
  for (std::size_t i = 0; i < p.size(); ++i)
    i == 0 ? cairo_move_to(cr, p[i].x, p[i].y) : cairo_line_to(cr, p[i].x, p[i].y);
}

void room_path(cairo_t* cr, const Room& r) {
  cairo_new_path(cr);
  if (r.kind == "rect")
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  else if (r.kind == "circle")
    cairo_arc(cr, r.x, r.y, r.r, 0, 2 * kPi);
  else {
    polyline(cr, r.points);
    cairo_close_path(cr);
  }
}

// An alpha mask of the floor grown by `grow` pixels on every side.
cairo_surface_t* floor_mask(const Plan& p, double grow) {
  // The caller must destroy the mask. It starts fully transparent, and the drawing below makes the
  // floor opaque.
  cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, p.size, p.size);
  cairo_t* cr = cairo_create(m);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Even-odd matters inside one cave outline that crosses itself; in_room counts crossings by the
  // same rule. Rooms are filled one at a time, so two that overlap add up instead of cancelling
  // out.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const Room& r : p.rooms) {
    room_path(cr, r);
    if (grow > 0) {
      cairo_fill_preserve(cr);
      // A stroke lies half on each side of its path, so a width of 2 * grow reaches grow pixels
      // outwards: for 4.5 the stroke is 9 wide.
      cairo_set_line_width(cr, 2 * grow);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  }
  for (const Line& l : p.passages) {
    polyline(cr, l.points);
    // The same sum for a passage: 20 wide and grown by 17, it is stroked 54 wide. The round caps
    // also carry it half that width past its end points.
    cairo_set_line_width(cr, l.width + 2 * grow);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  return m;
}

// Paints whatever `draw` draws through `mask`.
void through(cairo_t* cr, cairo_surface_t* mask, const std::function<void()>& draw) {
  // The group collects the drawing off screen, so the mask is applied once to the finished result.
  // It also saves the graphics state: line widths and caps set inside draw() are gone after the
  // pop.
  cairo_push_group(cr);
  draw();
  cairo_pop_group_to_source(cr);
  cairo_mask_surface(cr, mask, 0, 0);
}

// Rough hatching around the walls: short strokes in little bundles.
void hatching(cairo_t* cr, const Plan& p, const Palette& c, Rng& rng) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // One bundle per 9-pixel cell, moved about at random inside it, keeps the strokes evenly spread:
  // 883 pixels give 98 by 98 bundles. The whole square is hatched; the band mask in draw cuts it
  // down, and wall and floor are painted over its middle afterwards.
  const int cells = p.size / 9;
  for (int gy = 0; gy < cells; ++gy) {
    for (int gx = 0; gx < cells; ++gx) {
      const double cx = (gx + rng(0.1, 0.9)) * 9, cy = (gy + rng(0.1, 0.9)) * 9;
      const double a = rng(0, kPi);
      const double len = rng(5, 9);
      const double dx = std::cos(a), dy = std::sin(a);
      for (int k = -1; k <= 1; ++k) {
        // (-dy, dx) is at right angles to the stroke, so k = -1, 0, 1 gives three parallel strokes
        // 2.2 pixels apart.
        const double ox = -dy * k * 2.2, oy = dx * k * 2.2;
        cairo_move_to(cr, cx + ox - dx * len / 2, cy + oy - dy * len / 2);
        cairo_line_to(cr, cx + ox + dx * len / 2, cy + oy + dy * len / 2);
      }
      set(cr, mix(c.hatch, c.rock, rng(0, 0.4)), 0.95);
      cairo_set_line_width(cr, rng(0.9, 1.4));
      cairo_stroke(cr);
    }
  }
}

// Lays the pattern over the whole square; the floor mask in draw cuts it to the rooms and
// passages.
void flagstones(cairo_t* cr, const Plan& p, const Palette& c, Rng& rng) {
  const double step = 15;
  set(cr, c.line, 0.55);
  cairo_set_line_width(cr, 1);
  for (double y = 0; y < p.size; y += step) {
    for (double x = 0; x < p.size; x += step) {
      // About one stone in five is left out where the palette is broken; for the other palettes
      // rng is not called here at all.
      if (c.broken && rng() < 0.22) continue;
      // Stones of one row sit half a stone along from the row above.
      const double sx = x + (static_cast<int>(y / step) % 2 ? step / 2 : 0);
      // The half pixel puts the one-pixel horizontal joints on pixel centres, so they come out
      // sharp and not smeared over two rows.
      cairo_rectangle(cr, sx + 0.5, y + 0.5, step, step);
    }
  }
  // One stroke for the whole grid: neighbours share edges, and if they were stroked one by one the
  // 0.55 opacity would add up there.
  cairo_stroke(cr);
  // A few stones a shade lighter or darker.
  for (int i = 0; i < p.size * p.size / 700; ++i) {
    // Both values snap to the grid, and sx repeats the half-stone shift above, so a patch lands on
    // a whole stone: a draw of 3.4 becomes 45, or 52.5 in an odd row.
    const double x = std::floor(rng(0, p.size / step)) * step, y = std::floor(rng(0, p.size / step)) * step;
    const double sx = x + (static_cast<int>(y / step) % 2 ? step / 2 : 0);
    set(cr, rng() < 0.5 ? c.floor2 : mix(c.floor, hex(0xffffff), 0.08), 0.7);
    cairo_rectangle(cr, sx + 1, y + 1, step - 1, step - 1);
    cairo_fill(cr);
  }
  if (c.broken) {
    for (int i = 0; i < 90; ++i) {
      set(cr, c.accent, rng(0.25, 0.5));
      cairo_arc(cr, rng(0, p.size), rng(0, p.size), rng(3, 9), 0, 2 * kPi);
      cairo_fill(cr);
    }
  }
}

void pebbles(cairo_t* cr, const Plan& p, const Palette& c, Rng& rng) {
  // The count follows the area, which keeps the density the same for any picture size: 883 * 883 /
  // 260 is 2998 pebbles over the whole square.
  for (int i = 0; i < p.size * p.size / 260; ++i) {
    const double x = rng(0, p.size), y = rng(0, p.size), r = rng(0.8, 2.4);
    set(cr, rng() < 0.6 ? c.line : mix(c.floor, hex(0xffffff), 0.15), rng(0.4, 0.8));
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 70; ++i) {
    double x = rng(0, p.size), y = rng(0, p.size), a = rng(0, 2 * kPi);
    cairo_move_to(cr, x, y);
    for (int k = 0; k < 6; ++k) {
      // The heading turns by at most 0.8 radians per six-pixel step, so a crack wanders without
      // doubling back at once.
      a += rng(-0.8, 0.8);
      x += std::cos(a) * 6, y += std::sin(a) * 6;
      cairo_line_to(cr, x, y);
    }
    set(cr, c.line, 0.6);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
  }
}

// ---- things on the floor ----

void at(cairo_t* cr, double x, double y, double degrees) {
  // Saves the state, then moves the origin to (x, y) and turns the axes, so painters can draw
  // around (0, 0). The caller must call cairo_restore once for each at(). With y pointing down,
  // positive degrees turn clockwise.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, degrees * kPi / 180);
}

// Strokes the current path and uses it up, so painters that also want a filled shape call
// cairo_fill_preserve first.
void outline(cairo_t* cr, const Palette& c, double width = 1.2) {
  set(cr, c.wall, 0.9);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Adds a sub-path and keeps what is already there; without cairo_new_sub_path a line would run
// from the last point to the first corner. r should be at most half the shorter side, or the
// corner arcs overlap.
void rounded(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Fades from alpha at the centre to nothing at r, so the disc shows no rim. The path must be empty
// on entry, or the arc would be joined to it.
void glow(cairo_t* cr, double x, double y, double r, Rgb colour, double alpha) {
  cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(g, 0, colour.r, colour.g, colour.b, alpha);
  cairo_pattern_add_color_stop_rgba(g, 1, colour.r, colour.g, colour.b, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void shadow_circle(cairo_t* cr, double x, double y, double r) {
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_arc(cr, x + 2, y + 2.5, r, 0, 2 * kPi);
  cairo_fill(cr);
}

void pillar(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  if (t.stone) {
    // A standing stone: a rough slab.
    at(cr, t.x, t.y, rng(0, 180));
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    rounded(cr, -t.r + 2, -t.r * 0.6 + 2.5, 2 * t.r, 1.2 * t.r, 2.5);
    cairo_fill(cr);
    rounded(cr, -t.r, -t.r * 0.6, 2 * t.r, 1.2 * t.r, 2.5);
    set(cr, hex(0x8d8b83));
    cairo_fill_preserve(cr);
    outline(cr, c, 1.4);
    cairo_restore(cr);
    return;
  }
  shadow_circle(cr, t.x, t.y, t.r);
  // The bright centre sits up and to the left, opposite the shadow that shadow_circle casts to the
  // lower right.
  cairo_pattern_t* g = cairo_pattern_create_radial(t.x - t.r * 0.35, t.y - t.r * 0.35, 0.5, t.x, t.y, t.r);
  const Rgb hi = mix(c.floor, hex(0xffffff), 0.35), lo = shade(c.floor, 0.6);
  cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, g);
  cairo_arc(cr, t.x, t.y, t.r, 0, 2 * kPi);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  outline(cr, c, 1.3);
}

void door(cairo_t* cr, const Thing& d, const Palette& c) {
  // In the turned frame the door is 7 pixels thick and 22 long, so angle 0 bars a passage running
  // left to right.
  at(cr, d.x, d.y, d.angle);
  cairo_rectangle(cr, -3.5, -11, 7, 22);
  set(cr, c.wood);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.4);
  cairo_move_to(cr, 0, -11);
  cairo_line_to(cr, 0, 11);
  set(cr, shade(c.wood, 0.6));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Stairs rise towards the end the angle points away from: steps darken downwards.
void stairs(cairo_t* cr, const Thing& s, const Palette& c) {
  // The steps are laid out downwards while angle 0 points right, hence the 90: an angle of 90
  // leaves the flight unturned, lightest at the top and darkest at the bottom.
  at(cr, s.x, s.y, s.angle - 90);
  const double w = s.w, h = s.h;
  // A step is about 5 pixels deep, with four steps as the least: h = 42 gives 8 steps of 5.25, h =
  // 12 gives 4 of 3.
  const int steps = std::max(4, static_cast<int>(h / 5));
  for (int i = 0; i < steps; ++i) {
    const double y = -h / 2 + i * h / steps;
    set(cr, mix(mix(c.floor, hex(0xffffff), 0.2), shade(c.floor, 0.45), static_cast<double>(i) / steps));
    // The extra half pixel reaches under the next step, which is painted over it, so no seam shows
    // between them.
    cairo_rectangle(cr, -w / 2, y, w, h / steps + 0.5);
    cairo_fill(cr);
    cairo_move_to(cr, -w / 2, y);
    cairo_line_to(cr, w / 2, y);
    set(cr, c.wall, 0.7);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
  }
  cairo_rectangle(cr, -w / 2, -h / 2, w, h);
  outline(cr, c, 1.5);
  cairo_restore(cr);
}

// ---- furnishings ----

// Worked stone of the furnishings: the floor's colour, lighter.
Rgb stone_colour(const Palette& c) { return mix(c.floor, hex(0xffffff), 0.18); }

// A stone coffin with a cross on its lid.
void sarcophagus(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  const Rgb stone = stone_colour(c);
  at(cr, t.x, t.y, t.angle);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  rounded(cr, -s / 2 + 2, -s * 0.22 + 2.5, s, s * 0.44, 3);
  cairo_fill(cr);
  rounded(cr, -s / 2, -s * 0.22, s, s * 0.44, 3);
  set(cr, stone);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.3);
  // The rim runs 3 pixels inside the lid's edge, so the drawing counts on a size well above 14: at
  // 14 the rim would be just 0.16 high.
  rounded(cr, -s / 2 + 3, -s * 0.22 + 3, s - 6, s * 0.44 - 6, 2);
  set(cr, c.line, 0.8);
  cairo_set_line_width(cr, 0.9);
  cairo_stroke(cr);
  cairo_move_to(cr, -s * 0.22, 0);
  cairo_line_to(cr, s * 0.22, 0);
  cairo_move_to(cr, -s * 0.1, -s * 0.1);
  cairo_line_to(cr, -s * 0.1, s * 0.1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A few bones strewn about.
void bones(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  at(cr, t.x, t.y, t.angle);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int k = 0; k < 3; ++k) {
    const double a = rng(0, kPi), l = s * rng(0.35, 0.55), ox = rng(-s * 0.2, s * 0.2),
                 oy = rng(-s * 0.2, s * 0.2);
    cairo_move_to(cr, ox - std::cos(a) * l, oy - std::sin(a) * l);
    cairo_line_to(cr, ox + std::cos(a) * l, oy + std::sin(a) * l);
    set(cr, c.accent2);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
    for (int e : {-1, 1}) {
      cairo_arc(cr, ox + e * std::cos(a) * l, oy + e * std::sin(a) * l, 1.5, 0, 2 * kPi);
      cairo_fill(cr);
    }
  }
  cairo_arc(cr, rng(-2, 2), rng(-2, 2), s * 0.16, 0, 2 * kPi);  // a skull
  set(cr, c.accent2);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A brazier, or a hearth with its ring of stones, glowing.
void fire(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  // Painted first, the wide glow lies on the floor under the stones or the bowl; the small bright
  // one at the end lies on top.
  glow(cr, t.x, t.y, s * 2.2, c.accent, 0.35);
  if (t.kind == "hearth") {
    for (int k = 0; k < 8; ++k) {
      const double a = k * kPi / 4;
      cairo_arc(cr, t.x + std::cos(a) * s * 0.42, t.y + std::sin(a) * s * 0.42, s * 0.13, 0, 2 * kPi);
      set(cr, hex(0x6d6a62));
      cairo_fill_preserve(cr);
      outline(cr, c, 0.8);
    }
  } else {
    cairo_arc(cr, t.x, t.y, s * 0.5, 0, 2 * kPi);
    set(cr, hex(0x2a2622));
    cairo_fill_preserve(cr);
    outline(cr, c, 1.2);
  }
  glow(cr, t.x, t.y, s * 0.38, hex(0xffd27a), 0.95);
}

// A standing stone; a runestone carries runes.
void standing_stone(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  // The added 20 degrees sets a stone with angle 0 askew; the runes are drawn in the same frame
  // and turn with it.
  at(cr, t.x, t.y, t.angle + 20);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  rounded(cr, -s * 0.3 + 2, -s * 0.5 + 2.5, s * 0.6, s, 3);
  cairo_fill(cr);
  rounded(cr, -s * 0.3, -s * 0.5, s * 0.6, s, 3);
  set(cr, hex(0x8e8c84));
  cairo_fill_preserve(cr);
  outline(cr, c, 1.3);
  if (t.kind == "runestone") {
    set(cr, c.accent2);
    cairo_set_line_width(cr, 1.1);
    for (int k = 0; k < 3; ++k) {
      const double y = -s * 0.3 + k * s * 0.25;
      cairo_move_to(cr, -s * 0.12, y);
      cairo_line_to(cr, 0, y + s * 0.1);
      cairo_line_to(cr, s * 0.12, y);
      cairo_move_to(cr, 0, y);
      cairo_line_to(cr, 0, y + s * 0.18);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// A stone-lined grave.
void cist(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  at(cr, t.x, t.y, t.angle);
  for (const auto& [x, y, w, h] : {std::array<double, 4>{-s / 2, -s / 2, s, 3.5},
                                   {-s / 2, s / 2 - 3.5, s, 3.5},
                                   {-s / 2, -s / 2, 3.5, s},
                                   {s / 2 - 3.5, -s / 2, 3.5, s}}) {
    cairo_rectangle(cr, x, y, w, h);
    set(cr, hex(0x8e8c84));
    cairo_fill_preserve(cr);
    outline(cr, c, 0.9);
  }
  cairo_restore(cr);
}

// A mine cart.
void cart(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  at(cr, t.x, t.y, t.angle);
  for (double wx : {-s * 0.32, s * 0.32})
    for (double wy : {-s * 0.27, s * 0.27}) {
      // The wheels are drawn first so that the body hides their inner part: for size 20 they reach
      // 7.4 pixels from the middle line, the body 5.2.
      cairo_arc(cr, wx, wy, s * 0.1, 0, 2 * kPi);
      set(cr, hex(0x2a2622));
      cairo_fill(cr);
    }
  cairo_rectangle(cr, -s / 2, -s * 0.26, s, s * 0.52);
  set(cr, c.wood);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.3);
  for (int k = 0; k < 5; ++k) {
    cairo_arc(cr, rng(-s * 0.35, s * 0.35), rng(-s * 0.15, s * 0.15), rng(2, 3.5), 0, 2 * kPi);
    set(cr, k % 2 ? c.accent2 : hex(0x3b3630));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// A heap of ore or of rubble.
void rocks(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  const Rgb stone = stone_colour(c);
  const int n = t.kind == "ore" ? 5 : 8;
  for (int k = 0; k < n; ++k) {
    const double x = t.x + rng(-s / 2, s / 2), y = t.y + rng(-s / 2, s / 2),
                 r = rng(1.8, t.kind == "ore" ? 3.5 : 4.5);
    cairo_new_path(cr);
    const int sides = 5;
    for (int i = 0; i < sides; ++i) {
      // The corners are 1.257 radians apart and move by at most 0.3 each, so they stay in order
      // and the outline does not cross itself.
      const double a = i * 2 * kPi / sides + rng(-0.3, 0.3), rr = r * rng(0.7, 1.2);
      i == 0 ? cairo_move_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr)
             : cairo_line_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr);
    }
    cairo_close_path(cr);
    if (t.kind == "ore")
      set(cr, k % 2 ? c.accent : c.accent2);
    else
      set(cr, rng() < 0.5 ? stone : shade(c.floor, 0.7));
    cairo_fill_preserve(cr);
    outline(cr, c, 0.7);
  }
}

// A crate.
void crate(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  at(cr, t.x, t.y, t.angle + rng(-15, 15));
  cairo_rectangle(cr, -s / 2, -s / 2, s, s);
  set(cr, c.wood);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.2);
  cairo_move_to(cr, -s / 2, -s / 2);
  cairo_line_to(cr, s / 2, s / 2);
  cairo_move_to(cr, s / 2, -s / 2);
  cairo_line_to(cr, -s / 2, s / 2);
  set(cr, shade(c.wood, 0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// A cluster of crystals.
void crystal(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  glow(cr, t.x, t.y, s * 1.4, rng() < 0.6 ? c.accent : c.accent2, 0.3);
  for (int k = 0; k < 4; ++k) {
    const Rgb col = k % 2 ? c.accent : c.accent2;
    // This at() needs the cairo_restore at the end of the same round; otherwise the turns and
    // shifts would add up from crystal to crystal.
    at(cr, t.x + rng(-s * 0.25, s * 0.25), t.y + rng(-s * 0.25, s * 0.25), t.angle + rng(-50, 50));
    const double l = s * rng(0.35, 0.6), w = s * 0.12;
    cairo_move_to(cr, -l, 0);
    cairo_line_to(cr, -l * 0.6, -w);
    cairo_line_to(cr, l * 0.6, -w);
    cairo_line_to(cr, l, 0);
    cairo_line_to(cr, l * 0.6, w);
    cairo_line_to(cr, -l * 0.6, w);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -w, 0, w);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.5, col.r, col.g, col.b);
    cairo_pattern_add_color_stop_rgb(g, 1, col.r * 0.5, col.g * 0.5, col.b * 0.6);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    outline(cr, c, 0.7);
    cairo_restore(cr);
  }
}

// Shells on the shore.
void shells(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  for (int k = 0; k < 6; ++k) {
    at(cr, t.x + rng(-s / 2, s / 2), t.y + rng(-s / 2, s / 2), rng(0, 360));
    cairo_scale(cr, 1, 0.7);
    cairo_arc(cr, 0, 0, rng(1.5, 2.6), 0, 2 * kPi);
    // Cairo stores path points already transformed, so the oval survives the restore, and the fill
    // below happens in the normal frame.
    cairo_restore(cr);
    set(cr, c.accent2);
    cairo_fill(cr);
  }
}

// A stalagmite.
void stalagmite(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  shadow_circle(cr, t.x, t.y, s * 0.45);
  cairo_pattern_t* g = cairo_pattern_create_radial(t.x - s * 0.1, t.y - s * 0.1, 0.5, t.x, t.y, s * 0.45);
  const Rgb hi = mix(c.floor, hex(0xffffff), 0.55), lo = shade(c.floor, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
  cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
  cairo_set_source(cr, g);
  cairo_arc(cr, t.x, t.y, s * 0.45, 0, 2 * kPi);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  outline(cr, c, 1);
}

// Roots breaking through the floor.
void roots(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  const double a = t.angle * kPi / 180 + kPi;  // from the wall inwards
  for (int k = 0; k < 3; ++k) {
    double x = t.x, y = t.y, b = a + rng(-0.6, 0.6), w = 3.2;
    cairo_move_to(cr, x, y);
    for (int i = 0; i < 5; ++i) {
      // A root sets out within 0.6 radians of straight inwards and then wanders; five steps of
      // 0.15 of the size take it at most three quarters of the size away.
      b += rng(-0.5, 0.5);
      x += std::cos(b) * s * 0.15, y += std::sin(b) * s * 0.15;
      cairo_line_to(cr, x, y);
    }
    set(cr, c.wood);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
  }
}

// A nest.
void nest(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int k = 0; k < 22; ++k) {
    const double a = rng(0, 2 * kPi), r = s * rng(0.25, 0.48);
    cairo_move_to(cr, t.x + std::cos(a) * r, t.y + std::sin(a) * r);
    cairo_line_to(cr, t.x + std::cos(a + 0.8) * r, t.y + std::sin(a + 0.8) * r);
    set(cr, k % 2 ? c.wood : shade(c.wood, 1.4));
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
  }
}

// A spider's web.
void web(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  // A web across a corner: threads out from the corner, bound by arcs.
  at(cr, t.x, t.y, t.angle);
  // The web's position is taken to lie 14 pixels in from both walls; going back along both turned
  // axes puts the origin in the corner itself.
  cairo_translate(cr, -14, -14);
  set(cr, c.accent, 0.55);
  cairo_set_line_width(cr, 0.8);
  const int spokes = 6;
  for (int k = 0; k < spokes; ++k) {
    const double a = k * (kPi / 2) / (spokes - 1);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, std::cos(a) * s, std::sin(a) * s);
  }
  cairo_stroke(cr);
  // Threads at 0.2, 0.38, 0.56, 0.74 and 0.92 of the size; the next, 1.1, would pass the spoke
  // ends. The sine below changes the radius by up to 8 percent, by the same share on a given
  // spoke, so the threads keep their order.
  for (double r = s * 0.2; r < s; r += s * 0.18) {
    for (int k = 0; k < spokes; ++k) {
      const double a = k * (kPi / 2) / (spokes - 1);
      const double rr = r * (1 + 0.08 * std::sin(k * 2.3));
      k == 0 ? cairo_move_to(cr, std::cos(a) * rr, std::sin(a) * rr)
             : cairo_line_to(cr, std::cos(a) * rr, std::sin(a) * rr);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// A clutch of eggs.
void eggs(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  const double s = t.size;
  for (int k = 0; k < 6; ++k) {
    at(cr, t.x + rng(-s * 0.35, s * 0.35), t.y + rng(-s * 0.35, s * 0.35), rng(0, 360));
    cairo_scale(cr, 1, 0.75);
    cairo_arc(cr, 0, 0, rng(2.5, 3.8), 0, 2 * kPi);
    // Restored before painting, as in shells: the outline then has the same width all round, where
    // inside the squeezed frame it would be thinner in one direction.
    cairo_restore(cr);
    set(cr, c.accent2);
    cairo_fill_preserve(cr);
    outline(cr, c, 0.7);
  }
}

// A boat.
void boat(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  at(cr, t.x, t.y, t.angle);
  cairo_move_to(cr, -s / 2, 0);
  cairo_curve_to(cr, -s * 0.3, -s * 0.2, s * 0.3, -s * 0.2, s / 2, 0);
  cairo_curve_to(cr, s * 0.3, s * 0.2, -s * 0.3, s * 0.2, -s / 2, 0);
  cairo_close_path(cr);
  set(cr, c.wood);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.5);
  for (double x = -s * 0.3; x <= s * 0.3; x += s * 0.12) {
    cairo_move_to(cr, x, -s * 0.11);
    cairo_line_to(cr, x, s * 0.11);
  }
  set(cr, shade(c.wood, 0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_arc(cr, 0, 0, 2.4, 0, 2 * kPi);
  set(cr, hex(0x2a2622));
  cairo_fill(cr);
  cairo_restore(cr);
}

// A pier.
void pier(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  at(cr, t.x, t.y, t.angle);
  // The length follows the size, but the width is fixed at 12 pixels, with plank lines every 4.
  cairo_rectangle(cr, -s / 2, -6, s, 12);
  set(cr, c.wood);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.2);
  for (double x = -s / 2 + 4; x < s / 2; x += 4) {
    cairo_move_to(cr, x, -6);
    cairo_line_to(cr, x, 6);
  }
  set(cr, shade(c.wood, 0.65));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The altar of the bull and the sun.
void altar(cairo_t* cr, const Thing& t, const Palette& c, Rng&) {
  const double s = t.size;
  const Rgb stone = stone_colour(c);
  at(cr, t.x, t.y, t.angle);
  glow(cr, 0, 0, s * 1.1, c.accent2, 0.25);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_rectangle(cr, -s / 2 + 2, -s * 0.3 + 2.5, s, s * 0.6);
  cairo_fill(cr);
  cairo_rectangle(cr, -s / 2, -s * 0.3, s, s * 0.6);
  set(cr, stone);
  cairo_fill_preserve(cr);
  outline(cr, c, 1.4);
  // The sun disc over the bull.
  cairo_arc(cr, 0, -s * 0.05, s * 0.16, 0, 2 * kPi);
  set(cr, c.accent2);
  cairo_fill(cr);
  cairo_move_to(cr, -s * 0.3, s * 0.18);
  cairo_line_to(cr, s * 0.3, s * 0.18);
  set(cr, c.accent);
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

using PropPainter = void (*)(cairo_t*, const Thing&, const Palette&, Rng&);

// A furnishing, drawn by the painter of its kind; a kind without one is left out.
void prop(cairo_t* cr, const Thing& t, const Palette& c, Rng& rng) {
  // The shared signature lets the painters sit in one table; fire, standing_stone and rocks serve
  // two kinds each and look at t.kind again. Pictures are drawn on several threads: C++ builds the
  // static map once, and after that it is only read.
  static const std::unordered_map<std::string_view, PropPainter> kPainters = {
      {"sarcophagus", sarcophagus},
      {"bones", bones},
      {"brazier", fire},
      {"hearth", fire},
      {"stone", standing_stone},
      {"runestone", standing_stone},
      {"cist", cist},
      {"cart", cart},
      {"ore", rocks},
      {"rubble", rocks},
      {"crate", crate},
      {"crystal", crystal},
      {"shells", shells},
      {"stalagmite", stalagmite},
      {"roots", roots},
      {"nest", nest},
      {"web", web},
      {"eggs", eggs},
      {"boat", boat},
      {"pier", pier},
      {"altar", altar},
  };
  const auto painter = kPainters.find(t.kind);
  if (painter != kPainters.end()) painter->second(cr, t, c, rng);
}

void rails(cairo_t* cr, const Line& l, const Palette& c) {
  // Sleepers across, then the two rails along.
  for (std::size_t i = 1; i < l.points.size(); ++i) {
    const Pt a = l.points[i - 1], b = l.points[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // Shorter pieces are skipped because the division below needs a real length.
    if (len < 1) continue;
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    for (double d = 0; d < len; d += 7) {
      const double x = a.x + ux * d, y = a.y + uy * d;
      cairo_move_to(cr, x - uy * 6, y + ux * 6);
      cairo_line_to(cr, x + uy * 6, y - ux * 6);
    }
  }
  set(cr, shade(c.wood, 0.75));
  cairo_set_line_width(cr, 2.2);
  cairo_stroke(cr);
  for (double off : {-3.6, 3.6}) {
    cairo_new_path(cr);
    for (std::size_t i = 0; i < l.points.size(); ++i) {
      // A point is shifted at right angles to the piece that leads to it, the first one to the
      // piece that leaves it, so a line needs at least two points. Points that coincide give a
      // shift of 0, not a division by zero.
      const Pt a = l.points[i == 0 ? 0 : i - 1], b = l.points[i == 0 ? 1 : i];
      const double len = std::max(1e-6, std::hypot(b.x - a.x, b.y - a.y));
      const double nx = -(b.y - a.y) / len * off, ny = (b.x - a.x) / len * off;
      i == 0 ? cairo_move_to(cr, l.points[i].x + nx, l.points[i].y + ny)
             : cairo_line_to(cr, l.points[i].x + nx, l.points[i].y + ny);
    }
    set(cr, hex(0xa3a8ae));
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
  }
}

bool in_room(const Plan& p, double x, double y);

// Pit props across a timbered passage, where it runs through the rock.
void timbers(cairo_t* cr, const Plan& p, const Line& l, const Palette& c) {
  // carry is the distance into the next piece at which its first prop stands, which keeps props 38
  // pixels apart round a bend. A first piece of 100 pixels gets props at 18, 56 and 94; d ends at
  // 132, so the next piece starts at 32, and 6 + 32 is 38 again.
  double carry = 18;
  for (std::size_t i = 1; i < l.points.size(); ++i) {
    const Pt a = l.points[i - 1], b = l.points[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len < 1) continue;
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    double d = carry;
    for (; d < len; d += 38) {
      const double x = a.x + ux * d, y = a.y + uy * d, half = l.width / 2 + 2;
      // Skipping still moves d on by 38, so the props beyond a room keep their places.
      if (in_room(p, x, y)) continue;
      cairo_move_to(cr, x - uy * half, y + ux * half);
      cairo_line_to(cr, x + uy * half, y - ux * half);
      set(cr, c.wall);
      cairo_set_line_width(cr, 5);
      // The 5-pixel dark stroke keeps its path for the 3-pixel wooden one, which leaves a
      // one-pixel edge on both sides.
      cairo_stroke_preserve(cr);
      set(cr, c.wood);
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    }
    carry = d - len;
  }
}

bool in_room(const Plan& p, double x, double y) {
  // Rectangles and circles count 4 pixels beyond their edge, so no prop stands right at their
  // mouths; cave polygons are tested without a margin.
  for (const Room& r : p.rooms) {
    if (r.kind == "rect" && x >= r.x - 4 && x <= r.x + r.w + 4 && y >= r.y - 4 && y <= r.y + r.h + 4)
      return true;
    if (r.kind == "circle" && std::hypot(x - r.x, y - r.y) <= r.r + 4) return true;
    if (r.kind == "cave") {
      bool inside = false;
      // j trails i by one and starts at the last point, so the closing edge is tested too.
      for (std::size_t i = 0, j = r.points.size() - 1; i < r.points.size(); j = i++) {
        const Pt a = r.points[i], b = r.points[j];
        // Counts the edges that cross the level y to the right of the point; an odd number means
        // inside. In a 10 by 10 square at the origin, (5, 5) has the side at x = 10 on its right
        // and the side at 0 not, so the count is one. The first test also rules out level edges,
        // for which the division would be by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
      }
      if (inside) return true;
    }
  }
  return false;
}

// Painted straight onto the picture, not through the floor mask, so water shows wherever its
// polygon lies, even over rock. Bridges must be drawn after it or they would be covered.
void water(cairo_t* cr, const Plan& p, const Palette& c, Rng& rng) {
  for (std::size_t i = 0; i < p.water.size(); ++i) {
    const Line& w = p.water[i];
    polyline(cr, w.points);
    cairo_close_path(cr);
    set(cr, p.sea[i] ? shade(c.water, 0.85) : c.water);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // Clipping keeps the path, which is then stroked 5 pixels wide; the outer half falls outside
    // the clip and a dark edge of 2.5 pixels stays within the water.
    cairo_clip_preserve(cr);
    set(cr, c.wall, 0.8);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // Ripples.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Ripples are scattered over the whole picture and the clip lets through those in this
    // polygon, so a small pool shows just a few of its 40.
    for (int k = 0; k < (p.sea[i] ? 260 : 40); ++k) {
      const double x = rng(0, p.size), y = rng(0, p.size), l = rng(4, 10);
      cairo_move_to(cr, x - l, y);
      cairo_curve_to(cr, x - l / 2, y - 2, x + l / 2, y + 2, x + l, y);
      set(cr, c.water2, 0.8);
      cairo_set_line_width(cr, 1.1);
      cairo_stroke(cr);
    }
    // Takes the clip off again; left on, it would confine the next polygon and all later drawing.
    cairo_restore(cr);
  }
}

void bridges(cairo_t* cr, const Plan& p, const Palette& c) {
  for (const Line& b : p.bridges) {
    if (b.points.size() < 2) continue;
    const Pt a = b.points[0], e = b.points[1];
    const double len = std::hypot(e.x - a.x, e.y - a.y);
    // After this the x axis runs along the bridge from its first point, so deck and planks need no
    // further trigonometry. at() takes degrees, while atan2 gives radians.
    at(cr, a.x, a.y, std::atan2(e.y - a.y, e.x - a.x) * 180 / kPi);
    cairo_rectangle(cr, 0, -b.width / 2, len, b.width);
    set(cr, c.wood);
    cairo_fill_preserve(cr);
    outline(cr, c, 1.6);
    for (double x = 4; x < len; x += 5) {
      cairo_move_to(cr, x, -b.width / 2);
      cairo_line_to(cr, x, b.width / 2);
    }
    set(cr, shade(c.wood, 0.65));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// A small compass rose in the corner with the least floor.
void compass(cairo_t* cr, const Plan& p, cairo_surface_t* grown, const Palette& c) {
  const double r = 22, pad = 34;
  // Not the top-left corner: the Atlas puts the dungeon's name label there.
  const std::array<Pt, 3> corners{{{p.size - pad, pad}, {pad, p.size - pad}, {p.size - pad, p.size - pad}}};
  // Pending drawing must reach the memory before the mask's bytes are read.
  cairo_surface_flush(grown);
  const unsigned char* data = cairo_image_surface_get_data(grown);
  const int stride = cairo_image_surface_get_stride(grown);
  Pt best = corners[0];
  double least = 1e18;
  for (const Pt& k : corners) {
    double sum = 0;
    // Adds up the mask's coverage, 0 to 255 per pixel, in a box of 45 by 45 around the corner's
    // centre. draw passes its widest mask, so the hatched band counts as occupied too.
    for (int y = static_cast<int>(k.y - r); y <= k.y + r; ++y)
      for (int x = static_cast<int>(k.x - r); x <= k.x + r; ++x) sum += data[std::size_t(y) * stride + x];
    // Strictly less, so among equal corners the first one listed, top right, wins.
    if (sum < least) least = sum, best = k;
  }
  const Rgb ink = mix(c.hatch, hex(0xd6b65f), 0.55);
  cairo_arc(cr, best.x, best.y, r * 0.72, 0, 2 * kPi);
  set(cr, ink, 0.8);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  for (int k = 0; k < 4; ++k) {
    at(cr, best.x, best.y, k * 90);
    cairo_move_to(cr, 0, -r);
    cairo_line_to(cr, 4, 0);
    cairo_line_to(cr, 0, 0);
    cairo_close_path(cr);
    set(cr, ink);
    cairo_fill(cr);
    cairo_move_to(cr, 0, -r);
    cairo_line_to(cr, -4, 0);
    cairo_line_to(cr, 0, 0);
    cairo_close_path(cr);
    set(cr, shade(ink, 0.5));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 10);
  cairo_text_extents_t te;
  cairo_text_extents(cr, "N", &te);
  cairo_move_to(cr, best.x - te.x_advance / 2, best.y - r - 3);
  set(cr, ink);
  cairo_show_text(cr, "N");
}

void frame(cairo_t* cr, const Plan& p) {
  const double s = p.size;
  // The darkening starts at 0.35 of the side from the middle and would reach 0.45 at 0.75; a
  // corner, 0.707 away, gets about 0.40 and the middle of an edge about 0.17.
  cairo_pattern_t* v = cairo_pattern_create_radial(s / 2, s / 2, s * 0.35, s / 2, s / 2, s * 0.75);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.45);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  cairo_rectangle(cr, 2.5, 2.5, s - 5, s - 5);
  set(cr, hex(0x6b5a36));
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_rectangle(cr, 7.5, 7.5, s - 15, s - 15);
  set(cr, hex(0x6b5a36), 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Paints in layers from the rock upwards: hatching, wall, floor, floor detail, water, bridges,
// then timbers, rails and things, the compass and the frame. The order decides what lies on top
// and also the order in which rng is used. The returned surface belongs to the caller.
cairo_surface_t* draw(const Plan& p) {
  const Palette c = palette_for(p.style);
  Rng rng(p.seed);
  cairo_surface_t* picture = textured(p.size, c.rock, c.rock2, 70, p.seed, 0);
  cairo_t* cr = cairo_create(picture);
  // The same floor grown by 17, 4.5 and 0 pixels. Painted widest first, the three leave a wall
  // line of 4.5 pixels around the floor and 12.5 pixels of hatching around that.
  cairo_surface_t* band = floor_mask(p, 17);
  cairo_surface_t* wall = floor_mask(p, 4.5);
  cairo_surface_t* floor = floor_mask(p, 0);

  through(cr, band, [&] { hatching(cr, p, c, rng); });
  set(cr, c.wall);
  cairo_mask_surface(cr, wall, 0, 0);
  cairo_surface_t* ground = textured(p.size, c.floor, c.floor2, 26, p.seed + 99, 0);
  cairo_set_source_surface(cr, ground, 0, 0);
  cairo_mask_surface(cr, floor, 0, 0);
  cairo_surface_destroy(ground);
  through(cr, floor, [&] {
    if (c.flagstones)
      flagstones(cr, p, c, rng);
    else
      pebbles(cr, p, c, rng);
    // Shade along the walls, so rooms read as sunk into the rock.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Room& r : p.rooms) {
      room_path(cr, r);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
      // The stroke is centred on the room's edge, so over solid rock the floor mask cuts its outer
      // half away and 3.5 pixels of shade stay inside the room.
      cairo_set_line_width(cr, 7);
      cairo_stroke(cr);
    }
  });

  water(cr, p, c, rng);
  bridges(cr, p, c);
  for (const Line& l : p.passages)
    if (l.timber) timbers(cr, p, l, c);
  for (const Line& l : p.rails) rails(cr, l, c);
  for (const Thing& d : p.doors) door(cr, d, c);
  for (const Thing& s : p.stairs) stairs(cr, s, c);
  for (const Thing& t : p.pillars) pillar(cr, t, c, rng);
  for (const Thing& t : p.props) prop(cr, t, c, rng);
  // Reads the band mask, which must therefore not be destroyed before this.
  compass(cr, p, band, c);
  frame(cr, p);

  cairo_destroy(cr);
  cairo_surface_destroy(band);
  cairo_surface_destroy(wall);
  cairo_surface_destroy(floor);
  return picture;
}

// Draws every dungeon of the input, one picture a thread, and prints the sizes and the time taken.
void paint_dungeons(const Flags& flags) {
  const fs::path input = flags.at("--input"), out = flags.at("--out");
  const auto started = std::chrono::steady_clock::now();
  const json doc = json::parse(read_file(input));
  std::vector<Plan> plans;
  // All plans are parsed before the first is drawn, so a plan that throws stops the tool with no
  // picture written.
  for (const auto& j : doc.at("dungeons")) plans.push_back(parse_plan(j));
  const fs::path dir = out / "maps" / "dungeons";
  std::atomic<std::uintmax_t> bytes{0};
  parallel_for(plans.size(), [&](std::size_t i) {
    // Each call to draw has its own plan, generator and surfaces, which is what allows one dungeon
    // per thread. The owner holds the surface until the lambda ends, after the file is written.
    const SurfaceOwner picture = own(draw(plans[i]));
    bytes += write_png(picture.get(), dir / plans[i].file);
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The size printed is the first plan's, or 0 with no dungeons, though plans carry a size each.
  std::printf("atlas dungeons: %zu pictures of %d px, %.1f MB in the store, drawn in %.1f s\n", plans.size(),
              plans.empty() ? 0 : plans[0].size, bytes / 1e6, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  return run_tool("orrim_dungeons", "orrim_dungeons --input atlas-dungeons.json --out DIR", argc, argv,
                  {"--input", "--out"}, paint_dungeons);
}
