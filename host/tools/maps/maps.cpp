// orrim_maps --input atlas-maps.json --out DIR
//
// Paints the three realm maps of the Atlas at build time and cuts them into the
// tiles the Atlas page shows (DIR/<realm tile path>/tile-NN.png), with a small
// picture of each whole realm for the far zooms (DIR/maps/<realm>/overview.png). The input,
// written by data/atlas/tools/map-input.mjs, holds the realm pictures' sizes, the
// zone squares with their names and ground, the coast, lakes and rivers, and the
// tile rectangles. Land and water follow the rule in land.hpp; everything else
// (ground colours, forests, hills, mountains, marsh, borders, names) is drawing.
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "land.hpp"
#include "paint.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace orrim::maps;
using namespace orrim::paint;

namespace {

// Water stays blue-dominant and land never is: the content tests tell them apart that way.
const Rgb kDeepSea = hex(0x15303d);
const Rgb kShallowSea = hex(0x2a5a6a);
const Rgb kRipple = hex(0x3a7082);
const Rgb kLake = hex(0x2d6073);
const Rgb kLakeShore = hex(0x21495a);
const Rgb kShoreLine = hex(0x2b2a1e);
const Rgb kSand = hex(0xb3a376);
const Rgb kWild = hex(0x4a4a38);
const Rgb kBorder = hex(0xd6b65f);
const Rgb kLabel = hex(0xeadcb4);
const Rgb kLakeLabel = hex(0xbcd6e0);

// An unknown ground gets the colour of hills, while mix_for gives it a plain scatter of trees. A
// new ground needs an entry in both functions.
Rgb ground_color(const std::string& g) {
  if (g == "plains") return hex(0x7d8a4c);
  if (g == "hills") return hex(0x6d7b45);
  if (g == "heath") return hex(0x7a7449);
  if (g == "moor") return hex(0x6a6849);
  if (g == "forest") return hex(0x506b3a);
  if (g == "darkforest") return hex(0x3c4a31);
  if (g == "mountains") return hex(0x766f5d);
  if (g == "snow") return hex(0xcac7bb);
  if (g == "marsh") return hex(0x5d6b48);
  if (g == "lakeland") return hex(0x617944);
  if (g == "volcanic") return hex(0x4b3b31);
  return hex(0x6d7b45);
}

// Keys read with at() must be present, or the JSON library throws and the run ends. Only the names
// of lakes and rivers may be left out; they become empty, and paint_names skips a lake without
// one.
Realm parse_realm(const json& j) {
  Realm r;
  r.id = j.at("id");
  r.tile_path = j.at("tilePath");
  r.width = j.at("width");
  r.height = j.at("height");
  r.zone_size = j.at("zoneSize");
  for (const auto& z : j.at("zones")) {
    const auto& l = z.at("label");
    r.zones.push_back({z.at("id"), z.at("name"), z.at("ground"), z.at("x"), z.at("y"), l.at("x"), l.at("y"),
                       l.at("width"), l.at("height"), l.at("fontSize"), l.at("textX"), l.at("baseline")});
  }
  const auto& c = j.at("coast");
  r.coast = {c.at("margin"), c.at("swing"), c.at("scale"), c.at("seed")};
  auto points = [](const json& a) {
    std::vector<Point> p;
    for (const auto& q : a) p.push_back({q.at(0).get<double>(), q.at(1).get<double>()});
    return p;
  };
  for (const auto& l : j.at("lakes")) {
    // The box starts inside out, so the first point sets all four sides. A lake without points
    // keeps that box, and in_water rejects every pixel before it looks at the outline.
    Lake lake{l.value("name", ""), points(l.at("points")), 1e18, 1e18, -1e18, -1e18};
    for (auto [x, y] : lake.points) {
      lake.x0 = std::min(lake.x0, x), lake.y0 = std::min(lake.y0, y);
      lake.x1 = std::max(lake.x1, x), lake.y1 = std::max(lake.y1, y);
    }
    r.lakes.push_back(std::move(lake));
  }
  for (const auto& v : j.at("rivers")) {
    River river{v.value("name", ""), v.at("width"), points(v.at("points")), 1e18, 1e18, -1e18, -1e18};
    for (auto [x, y] : river.points) {
      // Grown by the full width although in_water reaches only half of it, so the box never cuts
      // off a bank. With width 10 and a point at x = 100 the box spans 90 to 110, the water 95 to
      // 105.
      river.x0 = std::min(river.x0, x - river.width), river.y0 = std::min(river.y0, y - river.width);
      river.x1 = std::max(river.x1, x + river.width), river.y1 = std::max(river.y1, y + river.width);
    }
    r.rivers.push_back(std::move(river));
  }
  for (const auto& t : j.at("tiles"))
    r.tiles.push_back({t.at("file"), t.at("left"), t.at("top"), t.at("width"), t.at("height")});
  const auto& o = j.at("overview");
  r.overview_file = o.at("file");
  r.overview_width = o.at("width");
  r.overview_height = o.at("height");
  return r;
}

// Ground, wilderness, coast and sea, pixel by pixel.
void paint_ground(const Realm& r, unsigned char* data, int stride) {
  // Lengths below are meant for zones of 1024 pixels, and k fits them to the real size: with
  // zone_size 512, k is 0.5 and 260 * k is 130 pixels.
  const double k = r.zone_size / 1024.0;
  // The margin that coast_margin returns when the noise is 1.
  const double reach = r.coast.margin + r.coast.swing;
  std::vector<Rgb> grounds;
  for (const auto& z : r.zones) grounds.push_back(ground_color(z.ground));
  // Each call fills the rows from y0 up to but not including y1 and writes nothing else. The realm
  // and grounds are shared between calls, so they must stay unchanged while the rows are painted.
  parallel_rows(r.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
      for (int x = 0; x < r.width; ++x) {
        // Sampled at the centre of the pixel, not its corner.
        const double px = x + 0.5, py = y + 0.5;
        int nearest = -1;
        const int zone = zone_at(r, px, py);
        // nearest stays -1 inside a zone, where it is not needed. With no zones at all the
        // distance is infinite, so the deep sea branch takes the pixel before grounds[nearest]
        // could be read.
        const double dist = zone >= 0 ? 0 : square_distance(r, px, py, &nearest);
        Rgb c;
        // Far out the noise is skipped. This leaves no seam as long as no margin exceeds reach:
        // such a pixel is then at least 260 * k from the shore, and the fade below has ended in
        // kDeepSea at 230 * k.
        if (zone < 0 && dist >= reach + 260 * k) {
          c = kDeepSea;
        } else {
          const double margin = zone >= 0 ? reach : coast_margin(r.coast, px, py);
          // Noise 0 darkens to 0.91 and noise 1 brightens to 1.09. Zones and wilderness share one
          // seed, so the mottling runs on across their borders.
          const double tone = 1 + 0.09 * (fractal_noise(px / (300 * k), py / (300 * k), 101) * 2 - 1);
          if (zone >= 0) {
            // Zones fade towards the wilderness along their edges.
            const Zone& z = r.zones[zone];
            // Distance to the closest of the four sides. The wild colour gets a share of 0.5 at
            // the side and none from 110 * k inwards; at 55 * k it gets 0.25.
            const double edge =
                std::min({px - z.x, z.x + r.zone_size - px, py - z.y, z.y + r.zone_size - py});
            c = shade(grounds[zone], tone);
            if (edge < 110 * k)
              c = mix(c, shade(mix(grounds[zone], kWild, 0.4), tone * 0.92), 0.5 * (1 - edge / (110 * k)));
          } else if (dist < margin) {
            const double inland = margin - dist;  // distance from the shore, roughly
            c = shade(mix(grounds[nearest], kWild, 0.4), tone * 0.92);
            // The sand has a share of 0.45 at the shore and fades out over 14 * k. The dark shore
            // line comes after it because it replaces the colour outright on the outermost 2.5 *
            // k.
            if (inland < 14 * k) c = mix(c, kSand, 0.45 * (1 - inland / (14 * k)));
            if (inland < 2.5 * k) c = kShoreLine;
          } else {
            const double out = dist - margin;  // distance from the shore, roughly
            const double t = std::clamp(out / (230 * k), 0.0, 1.0);
            // The square root makes the water deepen fast near the shore and slowly farther out: a
            // quarter of the way, t = 0.25, is already halfway to the deep colour.
            c = mix(kShallowSea, kDeepSea, std::sqrt(t));
            for (double ring : {22 * k, 52 * k})
              if (std::abs(out - ring) < 1.1 * k) c = mix(c, kRipple, 0.8);
          }
        }
        row[x] = pack(c);
      }
    }
  });
}

// Each call advances gen, so the number and order of the draws decide everything that follows. An
// extra draw anywhere shifts all later values of the same Rng.
struct Rng {
  std::mt19937 gen;
  explicit Rng(std::uint32_t seed) : gen(seed) {}
  double operator()(double a = 0, double b = 1) { return std::uniform_real_distribution<double>(a, b)(gen); }
};

enum class Kind { Tree, Conifer, Hill, Peak, SnowPeak, Tuft, Shrub, Rock, Field, Cone, Crack };

// The size is in picture pixels, already scaled. The position is the foot of hills, peaks, cones
// and tufts, but about the middle of the other standing kinds. The turn is a random number from 0
// to 1 that each drawing function uses in its own way, or not at all.
struct Symbol {
  Kind kind;
  double x, y, size, turn;
};

void tree(cairo_t* cr, const Symbol& s, bool dark) {
  const double rr = s.size;
  cairo_save(cr);
  cairo_translate(cr, s.x, s.y);
  // The squashed space makes the circle a flat shadow, and the path keeps that shape after the
  // restore. With size 10 its centre lies 3.5 right of the crown's and 0.9 * 10 * 0.55 = 4.95
  // below it.
  cairo_scale(cr, 1, 0.55);
  cairo_arc(cr, rr * 0.35, rr * 0.9, rr, 0, 2 * kPi);
  cairo_restore(cr);
  set(cr, hex(0x1f2a17), 0.45);
  cairo_fill(cr);
  cairo_arc(cr, s.x, s.y, rr, 0, 2 * kPi);
  set(cr, dark ? hex(0x2c3b24) : hex(0x35512a));
  cairo_fill_preserve(cr);
  set(cr, hex(0x1f2b18), 0.8);
  cairo_set_line_width(cr, rr * 0.18);
  cairo_stroke(cr);
  cairo_arc(cr, s.x - rr * 0.3, s.y - rr * 0.3, rr * 0.45, 0, 2 * kPi);
  set(cr, dark ? hex(0x3d5231) : hex(0x4f7239), 0.9);
  cairo_fill(cr);
}

void conifer(cairo_t* cr, const Symbol& s, bool snowy) {
  const double h = s.size * 2.2, w = s.size * 1.3;
  cairo_move_to(cr, s.x, s.y - h * 0.6);
  cairo_line_to(cr, s.x + w * 0.5, s.y + h * 0.4);
  cairo_line_to(cr, s.x - w * 0.5, s.y + h * 0.4);
  cairo_close_path(cr);
  set(cr, hex(0x263a24));
  cairo_fill_preserve(cr);
  set(cr, hex(0x18241a), 0.9);
  cairo_set_line_width(cr, s.size * 0.14);
  cairo_stroke(cr);
  // The left half is painted again as the lit side, or as snow. Trees, shrubs and peaks are also
  // lighter on the left, so a new symbol should follow that.
  cairo_move_to(cr, s.x, s.y - h * 0.6);
  cairo_line_to(cr, s.x - w * 0.5, s.y + h * 0.4);
  cairo_line_to(cr, s.x, s.y + h * 0.4);
  cairo_close_path(cr);
  set(cr, snowy ? hex(0xd9d6ca) : hex(0x35503a), snowy ? 0.7 : 0.9);
  cairo_fill(cr);
}

void hill(cairo_t* cr, const Symbol& s, Rgb base) {
  const double w = s.size, h = s.size * 0.42;
  cairo_move_to(cr, s.x - w / 2, s.y);
  cairo_curve_to(cr, s.x - w * 0.3, s.y - h * 1.2, s.x + w * 0.25, s.y - h * 1.25, s.x + w / 2, s.y);
  cairo_close_path(cr);
  set(cr, shade(base, 0.78));
  cairo_fill(cr);
  // The fill used up the path, so the curve is traced again. It is not closed this time, which
  // leaves the foot of the hill without an outline.
  cairo_move_to(cr, s.x - w / 2, s.y);
  cairo_curve_to(cr, s.x - w * 0.3, s.y - h * 1.2, s.x + w * 0.25, s.y - h * 1.25, s.x + w / 2, s.y);
  set(cr, shade(base, 1.25), 0.9);
  cairo_set_line_width(cr, s.size * 0.045);
  cairo_stroke(cr);
}

void peak(cairo_t* cr, const Symbol& s, bool snow) {
  // The turn sets the height, from 0.75 to 0.95 of the size, and moves the tip sideways by up to
  // 0.04 of the width. Size 70 and turn 0.5 give a height of 59.5 with the tip in the middle.
  const double w = s.size, h = s.size * (0.75 + 0.2 * s.turn);
  const double tx = s.x + w * 0.08 * (s.turn - 0.5);
  cairo_move_to(cr, s.x - w / 2, s.y);
  cairo_line_to(cr, tx, s.y - h);
  cairo_line_to(cr, s.x + w / 2, s.y);
  cairo_close_path(cr);
  set(cr, snow ? hex(0x8f8c84) : hex(0x5a5346));
  cairo_fill(cr);
  cairo_move_to(cr, s.x - w / 2, s.y);
  cairo_line_to(cr, tx, s.y - h);
  cairo_line_to(cr, tx + w * 0.06, s.y);
  cairo_close_path(cr);
  set(cr, snow ? hex(0xb9b6ab) : hex(0x9a917b));
  cairo_fill(cr);
  // A peak without snow still gets a cap when its turn is above 0.7, which is about three in ten
  // for evenly spread turns.
  if (snow || s.turn > 0.7) {
    const double c = 0.34;
    cairo_move_to(cr, tx, s.y - h);
    // The cap's outer corners lie 0.34 of the way down the slopes, exactly on them when the tip is
    // centred. The two points between them make the ragged lower edge.
    cairo_line_to(cr, tx + w / 2 * c, s.y - h * (1 - c));
    cairo_line_to(cr, tx + w * 0.05, s.y - h * (1 - c * 0.7));
    cairo_line_to(cr, tx - w * 0.06, s.y - h * (1 - c * 1.05));
    cairo_line_to(cr, tx - w / 2 * c, s.y - h * (1 - c));
    cairo_close_path(cr);
    set(cr, hex(0xecebe4));
    cairo_fill(cr);
  }
  cairo_move_to(cr, s.x - w / 2, s.y);
  cairo_line_to(cr, tx, s.y - h);
  cairo_line_to(cr, s.x + w / 2, s.y);
  set(cr, hex(0x2f2a22), 0.85);
  cairo_set_line_width(cr, s.size * 0.03);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void tuft(cairo_t* cr, const Symbol& s) {
  set(cr, hex(0x34432a), 0.9);
  cairo_set_line_width(cr, s.size * 0.16);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Five blades fan out, since their tips are spread wider than their feet. The outer ones are
  // shorter: i = 2 reaches 0.7 of the size, the middle one all of it.
  for (int i = -2; i <= 2; ++i) {
    cairo_move_to(cr, s.x + i * s.size * 0.22, s.y);
    cairo_line_to(cr, s.x + i * s.size * 0.45, s.y - s.size * (1 - 0.15 * std::abs(i)));
  }
  cairo_stroke(cr);
  cairo_move_to(cr, s.x - s.size * 0.8, s.y + s.size * 0.1);
  cairo_line_to(cr, s.x + s.size * 0.8, s.y + s.size * 0.1);
  set(cr, hex(0x485a3a), 0.7);
  cairo_stroke(cr);
}

void shrub(cairo_t* cr, const Symbol& s, Rgb base) {
  cairo_arc(cr, s.x, s.y, s.size, 0, 2 * kPi);
  set(cr, shade(base, 0.7));
  cairo_fill(cr);
  cairo_arc(cr, s.x - s.size * 0.3, s.y - s.size * 0.3, s.size * 0.45, 0, 2 * kPi);
  set(cr, shade(base, 1.1));
  cairo_fill(cr);
}

void rock(cairo_t* cr, const Symbol& s) {
  cairo_save(cr);
  cairo_translate(cr, s.x, s.y);
  // Rotating before scaling means the circle is flattened first and the finished ellipse turned.
  // Half a turn is enough, as an ellipse looks the same after it.
  cairo_rotate(cr, s.turn * kPi);
  cairo_scale(cr, 1, 0.65);
  cairo_arc(cr, 0, 0, s.size, 0, 2 * kPi);
  cairo_restore(cr);
  set(cr, hex(0x8a857a));
  cairo_fill_preserve(cr);
  set(cr, hex(0x3f3b33), 0.8);
  cairo_set_line_width(cr, s.size * 0.2);
  cairo_stroke(cr);
}

void field(cairo_t* cr, const Symbol& s, Rgb base) {
  cairo_save(cr);
  cairo_translate(cr, s.x, s.y);
  // A turn of 0.5 lies level, and 0 and 1 tilt by a quarter radian either way. The same number
  // picks the colour below, so the two colours lean in opposite directions.
  cairo_rotate(cr, (s.turn - 0.5) * 0.5);
  cairo_rectangle(cr, -s.size / 2, -s.size * 0.35, s.size, s.size * 0.7);
  cairo_restore(cr);
  set(cr, s.turn > 0.5 ? shade(base, 1.1) : mix(base, hex(0xa39556), 0.3), 0.55);
  cairo_fill_preserve(cr);
  set(cr, shade(base, 0.72), 0.5);
  cairo_set_line_width(cr, s.size * 0.02);
  cairo_stroke(cr);
}

void cone(cairo_t* cr, const Symbol& s) {
  Symbol p = s;
  peak(cr, p, false);
  cairo_save(cr);
  // The glowing mouth sits at 0.8 of the size above the foot, near the tip, which peak puts at
  // 0.75 to 0.95. It is drawn last so that it covers the rock.
  cairo_translate(cr, s.x, s.y - s.size * 0.8);
  cairo_scale(cr, 1, 0.4);
  cairo_arc(cr, 0, 0, s.size * 0.12, 0, 2 * kPi);
  cairo_restore(cr);
  set(cr, hex(0xf07a2a));
  cairo_fill(cr);
}

void crack(cairo_t* cr, const Symbol& s, Rng& rng) {
  double x = s.x, y = s.y, a = s.turn * 2 * kPi;
  cairo_move_to(cr, x, y);
  // A random walk of nine steps, each a quarter of the size, so it ends at most 2.25 sizes from
  // its start. The clearance in paint_symbols relies on that, so more or longer steps need a
  // larger factor there.
  for (int i = 0; i < 9; ++i) {
    a += rng(-0.7, 0.7);
    x += std::cos(a) * s.size * 0.25;
    y += std::sin(a) * s.size * 0.25;
    cairo_line_to(cr, x, y);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  set(cr, hex(0xe2551f), 0.35);
  cairo_set_line_width(cr, s.size * 0.09);
  // The path is kept so that the thin bright core follows the wide faint glow exactly.
  cairo_stroke_preserve(cr);
  set(cr, hex(0xffa23a));
  cairo_set_line_width(cr, s.size * 0.03);
  cairo_stroke(cr);
}

// The count is per zone and does not change with the zone's size, while the symbol size does, so a
// smaller zone looks like the same drawing shrunk.
struct Mix {
  Kind kind;
  int count;
  double size;  // at zone size 1024
};

std::vector<Mix> mix_for(const std::string& g) {
  using K = Kind;
  if (g == "forest") return {{K::Tree, 2300, 8}, {K::Conifer, 300, 6}};
  if (g == "darkforest") return {{K::Conifer, 2100, 7}, {K::Tree, 500, 8}};
  if (g == "lakeland") return {{K::Tree, 700, 8}, {K::Hill, 25, 60}};
  if (g == "plains") return {{K::Field, 40, 120}, {K::Tree, 150, 7}, {K::Shrub, 200, 3}};
  if (g == "hills") return {{K::Hill, 120, 62}, {K::Tree, 320, 7}};
  if (g == "heath") return {{K::Shrub, 650, 3.4}, {K::Hill, 40, 55}, {K::Rock, 70, 4}};
  if (g == "moor") return {{K::Shrub, 420, 3}, {K::Rock, 150, 4.5}, {K::Hill, 35, 58}};
  if (g == "mountains") return {{K::Peak, 140, 70}, {K::Conifer, 240, 6}};
  if (g == "snow") return {{K::SnowPeak, 130, 72}, {K::Conifer, 140, 6}};
  if (g == "marsh") return {{K::Tuft, 800, 7}, {K::Tree, 140, 7}};
  if (g == "volcanic") return {{K::Cone, 55, 64}, {K::Crack, 45, 60}, {K::Rock, 120, 4.5}};
  return {{K::Tree, 300, 8}};
}

// Tests the centre and eight points on the circle, 45 degrees apart. Through is_land this keeps
// symbols off the sea as well as lakes and rivers.
bool dry_around(const Realm& r, double x, double y, double rad) {
  if (!is_land(r, x, y)) return false;
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    if (!is_land(r, x + std::cos(a) * rad, y + std::sin(a) * rad)) return false;
  }
  return true;
}

bool in_label(const Realm& r, double x, double y, double pad) {
  for (const auto& z : r.zones)
    if (x > z.label_x - pad && x < z.label_x + z.label_w + pad && y > z.label_y - pad &&
        y < z.label_y + z.label_h + pad)
      return true;
  return false;
}

void paint_symbols(const Realm& r, cairo_t* cr) {
  const double k = r.zone_size / 1024.0;
  std::vector<std::pair<Symbol, std::size_t>> symbols;
  for (std::size_t zi = 0; zi < r.zones.size(); ++zi) {
    const Zone& z = r.zones[zi];
    // Each zone has its own sequence, seeded from the realm and zone ids, so changing the mix of
    // one zone does not move the symbols of another.
    Rng rng(static_cast<std::uint32_t>(std::hash<std::string>{}(r.id + z.id) & 0xffffffffu));
    for (const Mix& m : mix_for(z.ground)) {
      // The count is a goal, not a promise. Rejected spots use up tries too, so 40 fields get at
      // most 320 attempts, and a zone with little free ground still finishes.
      for (int i = 0, tries = 0; i < m.count && tries < m.count * 8; ++tries) {
        const double size = m.size * k * rng(0.75, 1.25);
        const double x = z.x + rng(0, r.zone_size), y = z.y + rng(0, r.zone_size);
        // Trees gather in copses outside the forests.
        if ((m.kind == Kind::Tree || m.kind == Kind::Conifer) && z.ground != "forest" &&
            z.ground != "darkforest" && fractal_noise(x / (90 * k), y / (90 * k), 77) < 0.52)
          continue;
        // Room the symbol needs around its position. A field's corners lie about 0.61 of its size
        // from the middle, within 0.7, and a crack wanders up to 2.25 sizes, within 2.6.
        const double reach =
            m.kind == Kind::Field ? size * 0.7 : size * (m.kind == Kind::Crack ? 2.6 : 1.1) + 4 * k;
        // The cheap tests come first, as dry_around may call is_land nine times. Where zone
        // squares overlap, zone_at names the first one, so a later zone places nothing on the
        // shared ground.
        if (zone_at(r, x, y) != static_cast<int>(zi) || in_label(r, x, y, reach) ||
            !dry_around(r, x, y, reach))
          continue;
        symbols.push_back({{m.kind, x, y, size, rng()}, zi});
        ++i;
      }
    }
  }
  // Fields lie flat under everything; the rest is drawn back to front.
  std::stable_sort(symbols.begin(), symbols.end(), [](const auto& a, const auto& b) {
    // Cracks count as flat too, so no crack runs over a standing symbol. Within both groups a
    // smaller y comes first, and symbols lower in the picture overlap those above them.
    const bool fa = a.first.kind == Kind::Field || a.first.kind == Kind::Crack;
    const bool fb = b.first.kind == Kind::Field || b.first.kind == Kind::Crack;
    if (fa != fb) return fa;
    return a.first.y < b.first.y;
  });
  // Used only for the walks of the cracks, which take their numbers in drawing order. It has a
  // fixed seed and is separate from the zones' sequences, so the walks do not affect where symbols
  // stand.
  Rng rng(4242);
  for (const auto& [s, zi] : symbols) {
    const Zone& z = r.zones[zi];
    const Rgb base = ground_color(z.ground);
    switch (s.kind) {
      case Kind::Tree:
        tree(cr, s, z.ground == "darkforest");
        break;
      case Kind::Conifer:
        conifer(cr, s, z.ground == "snow");
        break;
      case Kind::Hill:
        hill(cr, s, base);
        break;
      case Kind::Peak:
        peak(cr, s, false);
        break;
      case Kind::SnowPeak:
        peak(cr, s, true);
        break;
      case Kind::Tuft:
        tuft(cr, s);
        break;
      case Kind::Shrub:
        shrub(cr, s, base);
        break;
      case Kind::Rock:
        rock(cr, s);
        break;
      case Kind::Field:
        field(cr, s, base);
        break;
      case Kind::Cone:
        cone(cr, s);
        break;
      case Kind::Crack:
        crack(cr, s, rng);
        break;
    }
  }
}

// Starts a fresh path and leaves it open and undrawn; the caller closes, strokes or fills it. No
// points give an empty path.
void polyline(cairo_t* cr, const std::vector<Point>& p) {
  cairo_new_path(cr);
  for (std::size_t i = 0; i < p.size(); ++i)
    i == 0 ? cairo_move_to(cr, p[i].x, p[i].y) : cairo_line_to(cr, p[i].x, p[i].y);
}

void paint_water(const Realm& r, cairo_t* cr) {
  const double k = r.zone_size / 1024.0;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Rivers come before lakes, so the lake fill hides the round ends and banks of a river that runs
  // into it.
  for (const River& v : r.rivers) {
    polyline(cr, v.points);
    set(cr, kLakeShore);
    cairo_set_line_width(cr, v.width);
    cairo_stroke_preserve(cr);
    set(cr, kLake);
    // The narrower light stroke leaves a dark bank on each side: width 12 with k = 1 gives 8.5, so
    // 1.75 per bank. A thin river keeps at least one pixel of light water.
    cairo_set_line_width(cr, std::max(1.0, v.width - 3.5 * k));
    cairo_stroke(cr);
  }
  // The same rule as inside_polygon, so an outline that crosses itself has its holes in the same
  // places in the picture and in is_land.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const Lake& l : r.lakes) {
    polyline(cr, l.points);
    cairo_close_path(cr);
    set(cr, kLake);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // The clip hides the outer half of the stroke, so 3.5 * k of shore shows inside the outline
    // and no water colour spills onto land. The restore below lifts the clip.
    cairo_clip_preserve(cr);
    set(cr, kLakeShore);
    cairo_set_line_width(cr, 7 * k);
    cairo_stroke(cr);
    cairo_restore(cr);
    // A lighter sheen towards the middle.
    double cx = 0, cy = 0;
    for (auto [x, y] : l.points) cx += x, cy += y;
    cx /= l.points.size(), cy /= l.points.size();
    cairo_save(cr);
    // The stroke used up the path, so it is traced again to clip the sheen, which would otherwise
    // colour the land around the lake.
    polyline(cr, l.points);
    cairo_close_path(cr);
    cairo_clip(cr);
    cairo_pattern_t* sheen = cairo_pattern_create_radial(cx, cy, 0, cx, cy, (l.x1 - l.x0) * 0.45);
    cairo_pattern_add_color_stop_rgba(sheen, 0, kRipple.r, kRipple.g, kRipple.b, 0.55);
    cairo_pattern_add_color_stop_rgba(sheen, 1, kRipple.r, kRipple.g, kRipple.b, 0);
    cairo_set_source(cr, sheen);
    cairo_paint(cr);
    // Gives up only this function's reference; the context holds its own until the source is
    // replaced or restored.
    cairo_pattern_destroy(sheen);
    cairo_restore(cr);
  }
}

void paint_borders(const Realm& r, cairo_t* cr) {
  const double k = r.zone_size / 1024.0;
  const double dash[] = {16 * k, 9 * k};
  cairo_set_dash(cr, dash, 2, 0);
  const double width = std::max(2.0, 2.6 * k);
  cairo_set_line_width(cr, width);
  set(cr, kBorder, 0.6);
  for (const Zone& z : r.zones) {
    // Moved in by half the line width, so the whole line lies inside its own zone. Zones that
    // touch get two lines side by side, not one over the other.
    cairo_rectangle(cr, z.x + width / 2, z.y + width / 2, r.zone_size - width, r.zone_size - width);
    cairo_stroke(cr);
  }
  // The context is shared with the later steps, and without this reset the rivers and outlines
  // would be dashed.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Text with a dark halo and a little letter spacing.
void spaced_text(cairo_t* cr, const std::string& text, double x, double y, double spacing, Rgb fill,
                 double halo) {
  // All halos are drawn before any letter is filled. In a single pass the halo of one letter would
  // darken the edge of the letter before it.
  for (int pass = 0; pass < 2; ++pass) {
    double cx = x;
    for (std::size_t i = 0; i < text.size();) {
      // One UTF-8 character at a time.
      std::size_t n = 1;
      // The first byte tells the length: 0xc3 starts a character of two bytes, so both go to cairo
      // together. A lone half would be invalid UTF-8 and put the context into an error state.
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0xf0)
        n = 4;
      else if (c >= 0xe0)
        n = 3;
      else if (c >= 0xc0)
        n = 2;
      const std::string ch = text.substr(i, n);
      i += n;
      cairo_text_extents_t te;
      cairo_text_extents(cr, ch.c_str(), &te);
      cairo_move_to(cr, cx, y);
      cairo_text_path(cr, ch.c_str());
      if (pass == 0) {
        set(cr, hex(0x10120c), 0.85);
        cairo_set_line_width(cr, halo);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
      } else {
        set(cr, fill);
        cairo_fill(cr);
      }
      cx += te.x_advance + spacing;
    }
  }
}

// Changes only a to z. Bytes of longer UTF-8 characters pass through untouched, so the text stays
// valid, but an accented letter keeps its lower case.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void paint_names(const Realm& r, cairo_t* cr) {
  const double k = r.zone_size / 1024.0;
  cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 22 * k);
  for (const Lake& l : r.lakes) {
    if (l.name.empty()) continue;
    double cx = 0, cy = 0;
    for (auto [x, y] : l.points) cx += x, cy += y;
    cx /= l.points.size(), cy /= l.points.size();
    cairo_text_extents_t te;
    cairo_text_extents(cr, l.name.c_str(), &te);
    // Centred on the average of the outline's points. Text is placed by its baseline, so half its
    // height is added to bring the middle of the letters near that centre.
    cairo_move_to(cr, cx - te.x_advance / 2, cy + te.height / 2);
    set(cr, kLakeLabel);
    cairo_show_text(cr, l.name.c_str());
  }
  cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  for (const Zone& z : r.zones) {
    // The size and position come from the input in picture pixels and are not multiplied by k,
    // unlike the spacing and halo.
    cairo_set_font_size(cr, z.name_size);
    spaced_text(cr, upper(z.name), z.name_x, z.name_baseline, 3 * k, kLabel, 5 * k);
  }
}

// Cuts the tiles from the painted realm and writes them; returns their total size.
std::uintmax_t write_tiles(const Realm& r, cairo_surface_t* picture, const fs::path& out) {
  // The pixels are read directly below, so cairo must finish any pending drawing first.
  cairo_surface_flush(picture);
  const unsigned char* src = cairo_image_surface_get_data(picture);
  const int src_stride = cairo_image_surface_get_stride(picture);
  const fs::path dir = out / r.tile_path;
  fs::create_directories(dir);
  std::atomic<std::uintmax_t> total{0};
  // Each job has its own tile surface and only reads the picture. The total is atomic because the
  // jobs add to it side by side.
  parallel_for(r.tiles.size(), [&](std::size_t i) {
    const Tile& t = r.tiles[i];
    const SurfaceOwner tile = own(cairo_image_surface_create(CAIRO_FORMAT_RGB24, t.width, t.height));
    unsigned char* dst = cairo_image_surface_get_data(tile.get());
    const int dst_stride = cairo_image_surface_get_stride(tile.get());
    // Copied row by row because the strides differ. A pixel takes four bytes, so a tile with left
    // = 512 starts 2048 bytes into each row. The rectangle must lie within the picture, as its
    // offsets are used as given.
    for (int y = 0; y < t.height; ++y)
      std::memcpy(dst + std::size_t(y) * dst_stride,
                  src + std::size_t(t.top + y) * src_stride + std::size_t(t.left) * 4,
                  std::size_t(t.width) * 4);
    // Tells cairo that the pixels changed behind its back, before the surface is written out.
    cairo_surface_mark_dirty(tile.get());
    total += write_png(tile.get(), dir / t.file);
  });
  return total;
}

// Writes the whole picture scaled down to the overview's size; returns its size in bytes.
std::uintmax_t write_overview(const Realm& r, cairo_surface_t* picture, const fs::path& out) {
  const SurfaceOwner small =
      own(cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.overview_width, r.overview_height));
  cairo_t* cr = cairo_create(small.get());
  // Must come before the source is set, because cairo fixes the source to the scale in force at
  // that moment. A realm 8192 wide on an overview of 1024 is drawn at 0.125.
  cairo_scale(cr, double(r.overview_width) / r.width, double(r.overview_height) / r.height);
  cairo_set_source_surface(cr, picture, 0, 0);
  // A filter that averages every source pixel under a target one, not a sample of them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_destroy(cr);
  return write_png(small.get(), out / r.overview_file);
}

// Paints one realm and writes its tiles and overview; returns their size in bytes.
std::uintmax_t paint_realm(const Realm& r, const fs::path& out) {
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width, r.height);
  // On failure cairo returns a surface in an error state, not null, and that surface has no pixels
  // for paint_ground to fill.
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("no memory for " + r.id);
  cairo_surface_flush(picture);
  paint_ground(r, cairo_image_surface_get_data(picture), cairo_image_surface_get_stride(picture));
  cairo_surface_mark_dirty(picture);
  cairo_t* cr = cairo_create(picture);
  // Each step paints over the one before: water covers border lines, symbols stand on the ground,
  // and names end up on top. The ground has to be first, as it overwrites every pixel.
  paint_borders(r, cr);
  paint_water(r, cr);
  paint_symbols(r, cr);
  paint_names(r, cr);
  cairo_destroy(cr);
  // Both writers read the picture, so it is destroyed only after they return. They do not change
  // it, so it does not matter which runs first.
  const std::uintmax_t bytes = write_tiles(r, picture, out) + write_overview(r, picture, out);
  cairo_surface_destroy(picture);
  std::printf("atlas maps: %-8s %2zu tiles and the overview, %5.1f MB\n", r.id.c_str(), r.tiles.size(),
              bytes / 1e6);
  return bytes;
}

// Paints every realm of the input and prints the sizes and the time taken.
void paint_maps(const Flags& flags) {
  const fs::path input = flags.at("--input"), out = flags.at("--out");
  const auto started = std::chrono::steady_clock::now();
  const json doc = json::parse(read_file(input));
  std::uintmax_t bytes = 0;
  std::size_t tiles = 0;
  // Realms are painted one after another, so only one full-size picture is in memory at a time. An
  // exception ends the run, but files already written stay in the output directory.
  for (const auto& j : doc.at("realms")) {
    const Realm r = parse_realm(j);
    bytes += paint_realm(r, out);
    tiles += r.tiles.size();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("atlas maps: %zu tiles, %.1f MB in the store, drawn in %.1f s\n", tiles, bytes / 1e6, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  return run_tool("orrim_maps", "orrim_maps --input atlas-maps.json --out DIR", argc, argv,
                  {"--input", "--out"}, paint_maps);
}
