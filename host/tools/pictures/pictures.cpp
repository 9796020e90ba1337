// orrim_pictures --docroot DIR --icons DIR
//
// Draws the page pictures (favicon, navigation header, community icon, home background)
// into the document root and the application icon set into the icons folder. Everything
// is drawn with Cairo at build time so no picture lives in the repository.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "paint.hpp"

namespace fs = std::filesystem;
using namespace orrim::paint;

namespace {

// The palette: warm charcoal, bronze and ember.
constexpr Rgb kCharcoal{0.085, 0.075, 0.07};
constexpr Rgb kCharcoalLight{0.17, 0.145, 0.13};
constexpr Rgb kBronzeDark{0.45, 0.28, 0.13};
constexpr Rgb kBronze{0.80, 0.55, 0.28};
constexpr Rgb kBronzeLight{0.98, 0.82, 0.55};
constexpr Rgb kEmber{1.0, 0.45, 0.12};
constexpr Rgb kEmberHot{1.0, 0.78, 0.35};

// Owns a cairo surface and the context drawing on it. The context is made from the surface, so s
// must stay declared before cr; copying is deleted because two owners would destroy the same pair
// twice.
struct Surface {
  cairo_surface_t* s;
  cairo_t* cr;
  Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(s)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  int width() const { return cairo_image_surface_get_width(s); }
  int height() const { return cairo_image_surface_get_height(s); }
};

// A heater shield in a unit box (0..1 × 0..1).
void shield_path(cairo_t* cr) {
  // The right side runs down to the tip and the left side mirrors it about x = 0.5 (0.93 against
  // 0.07, 0.86 against 0.14), so a change to one half needs its twin. Only the path is built; the
  // caller fills or strokes it.
  cairo_move_to(cr, 0.5, 0.02);
  cairo_curve_to(cr, 0.66, 0.10, 0.80, 0.12, 0.93, 0.12);
  cairo_curve_to(cr, 0.95, 0.50, 0.86, 0.80, 0.5, 0.98);
  cairo_curve_to(cr, 0.14, 0.80, 0.05, 0.50, 0.07, 0.12);
  cairo_curve_to(cr, 0.20, 0.12, 0.34, 0.10, 0.5, 0.02);
  cairo_close_path(cr);
}

// The rune: an Othala-like lozenge on two spread legs, the mark of the Orrim crest.
void rune_path(cairo_t* cr) {
  // Two open strokes start at the top point and cross at (0.5, 0.59), which closes the lozenge and
  // leaves the legs below it.
  cairo_move_to(cr, 0.5, 0.22);
  cairo_line_to(cr, 0.68, 0.44);
  cairo_line_to(cr, 0.32, 0.74);
  cairo_move_to(cr, 0.5, 0.22);
  cairo_line_to(cr, 0.32, 0.44);
  cairo_line_to(cr, 0.68, 0.74);
}

void draw_rune(cairo_t* cr, double size, bool small) {
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double w = small ? 0.13 : 0.085;
  if (!small) {
    // Glow: wide, faint strokes first.
    for (int i = 3; i >= 1; --i) {
      // The path is rebuilt on each pass because cairo_stroke clears it. Widths go 0.19, 0.155,
      // 0.12, and the faint layers add up towards the middle, so the glow fades outwards.
      rune_path(cr);
      set(cr, kEmber, 0.10);
      cairo_set_line_width(cr, w + 0.035 * i);
      cairo_stroke(cr);
    }
  }
  rune_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0.2, 0, 0.8);
  stop(g, 0, kEmberHot);
  stop(g, 1, kEmber);
  cairo_set_source(cr, g);
  cairo_set_line_width(cr, w);
  cairo_stroke(cr);
  cairo_pattern_destroy(g);
  (void)size;
  cairo_restore(cr);
}

// The shield emblem filling a size × size square at (x, y).
void draw_emblem(cairo_t* cr, double x, double y, double size) {
  // Below 28 pixels the fine detail would blur, so the rim and rune grow thicker and the hairline
  // and glow are dropped. The 32-pixel app icon still counts as small, as its emblem is 25.6 wide;
  // the 48-pixel one, at 38.4, gets the full drawing.
  const bool small = size < 28;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size, size);

  // Body: charcoal with a faint warm light from above.
  shield_path(cr);
  cairo_pattern_t* body = cairo_pattern_create_radial(0.5, 0.25, 0.05, 0.5, 0.45, 0.75);
  stop(body, 0, kCharcoalLight);
  stop(body, 1, kCharcoal);
  cairo_set_source(cr, body);
  // Keeps the shield path alive so that the rim below strokes the same outline.
  cairo_fill_preserve(cr);
  // The context holds its own reference to its source, so the local one can be released here. The
  // other patterns follow the same pattern of use.
  cairo_pattern_destroy(body);

  // Bronze rim.
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, 1, 1);
  stop(rim, 0, kBronzeLight);
  stop(rim, 0.45, kBronze);
  stop(rim, 1, kBronzeDark);
  cairo_set_source(cr, rim);
  cairo_set_line_width(cr, small ? 0.11 : 0.06);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);

  if (!small) {
    // Inner hairline for a forged look.
    cairo_save(cr);
    // Shrinks about the centre of the box rather than its corner: the top at y = 0.02 moves to 0.5
    // - 0.48 * 0.84, about 0.097.
    cairo_translate(cr, 0.5, 0.5);
    cairo_scale(cr, 0.84, 0.84);
    cairo_translate(cr, -0.5, -0.5);
    shield_path(cr);
    // The path is not part of the saved state, so the shrunken shield survives this call while the
    // scale returns to normal and the line width below is not shrunk with it.
    cairo_restore(cr);
    set(cr, kBronze, 0.35);
    cairo_set_line_width(cr, 0.012);
    cairo_stroke(cr);
  }

  draw_rune(cr, size, small);
  cairo_restore(cr);
}

// The application icon: the emblem on a rounded charcoal tile.
void draw_app_icon(Surface& s) {
  const double n = s.width();
  cairo_t* cr = s.cr;
  cairo_save(cr);
  // The corner radius is a fifth of the tile. The margin applies only from 32 pixels up, so
  // smaller icons use their whole area; at 64 the radius is 12.8 and the margin 1.92.
  const double r = n * 0.2, m = n >= 32 ? n * 0.03 : 0;
  // Starts a fresh subpath so no line is drawn from an earlier point to the first arc. The arcs
  // then run clockwise from the top right, and cairo joins them with the straight edges.
  cairo_new_sub_path(cr);
  cairo_arc(cr, n - m - r, m + r, r, -kPi / 2, 0);
  cairo_arc(cr, n - m - r, n - m - r, r, 0, kPi / 2);
  cairo_arc(cr, m + r, n - m - r, r, kPi / 2, kPi);
  cairo_arc(cr, m + r, m + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
  cairo_pattern_t* bg = cairo_pattern_create_radial(n / 2, n * 0.35, n * 0.05, n / 2, n / 2, n * 0.75);
  stop(bg, 0, {0.24, 0.15, 0.09});
  stop(bg, 1, {0.07, 0.06, 0.055});
  cairo_set_source(cr, bg);
  cairo_fill(cr);
  cairo_pattern_destroy(bg);
  cairo_restore(cr);
  const double e = n >= 32 ? n * 0.80 : n * 0.94;
  // Centred across and, from 32 pixels up, set slightly low: at 256 the emblem is 204.8 wide, its
  // left edge at 25.6 and its top at 28.16.
  draw_emblem(cr, (n - e) / 2, (n - e) / 2 + (n >= 32 ? n * 0.01 : 0), e);
}

// The community-site icon: a round medallion.
void draw_medallion(Surface& s) {
  const double n = s.width();
  cairo_t* cr = s.cr;
  cairo_arc(cr, n / 2, n / 2, n / 2 - 1, 0, 2 * kPi);
  cairo_pattern_t* bg = cairo_pattern_create_radial(n / 2, n * 0.4, 1, n / 2, n / 2, n / 2);
  stop(bg, 0, {0.22, 0.14, 0.09});
  stop(bg, 1, kCharcoal);
  cairo_set_source(cr, bg);
  // The circle path is kept for the rim stroke after the fill.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(bg);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, n, n);
  stop(rim, 0, kBronzeLight);
  stop(rim, 1, kBronzeDark);
  cairo_set_source(cr, rim);
  cairo_set_line_width(cr, n * 0.05);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);
  const double e = n * 0.66;
  // At 64 pixels the emblem is 42.24 wide, above the small limit in draw_emblem, so it is drawn
  // with hairline and glow.
  draw_emblem(cr, (n - e) / 2, (n - e) / 2 + n * 0.01, e);
}

// The navigation header: emblem and the product name on a transparent background.
void draw_header(Surface& s) {
  cairo_t* cr = s.cr;
  const double h = s.height();
  // The emblem is a fixed 64 pixels, centred vertically: a header 80 high puts its top at 8. It
  // ends at x = 70, which leaves 12 pixels before the title at 82.
  draw_emblem(cr, 6, (h - 64) / 2, 64);

  cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 34);
  const char* title = "ORRIM";
  cairo_text_extents_t te;
  // Measured while the title font is still selected; the advance is used again for the rule, after
  // the font has changed.
  cairo_text_extents(cr, title, &te);
  const double tx = 82, ty = h / 2 + 6;
  // The shadow goes first, shifted right and down, so the title drawn next covers all but its
  // edge.
  cairo_move_to(cr, tx + 1.5, ty + 2);
  cairo_text_path(cr, title);
  set(cr, {0, 0, 0}, 0.55);
  cairo_fill(cr);
  cairo_move_to(cr, tx, ty);
  // The shadow's fill consumed the first text path, so the title needs its own.
  cairo_text_path(cr, title);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, ty - 28, 0, ty + 2);
  stop(g, 0, kBronzeLight);
  stop(g, 0.55, kBronze);
  stop(g, 1, kBronzeDark);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);

  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 14);
  const char* sub = "T O O L S";
  cairo_move_to(cr, tx + 2, ty + 22);
  set(cr, kEmber, 0.95);
  cairo_show_text(cr, sub);
  // A thin ember rule between name and subtitle, as wide as the name.
  cairo_rectangle(cr, tx + 2, ty + 7, te.x_advance - 4, 1.5);
  cairo_pattern_t* rule = cairo_pattern_create_linear(tx, 0, tx + te.x_advance, 0);
  // The opacity falls from 0.9 to nothing across the title's width, so the rule fades out to the
  // right.
  stop(rule, 0, kEmber, 0.9);
  stop(rule, 1, kEmber, 0.0);
  cairo_set_source(cr, rule);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
}

// Ridge line heights from a few octaves of smoothed noise.
std::vector<double> ridge(int width, double base, double amplitude, double roughness, std::mt19937& rng) {
  // One height per pixel column plus one, so that fill_ridge reaches the right edge of the
  // picture.
  std::vector<double> y(width + 1, 0.0);
  std::uniform_real_distribution<double> u(-1, 1);
  double amp = amplitude;
  // Each octave halves the spacing of its knots: a width of 1920 gives periods 640, 320, 160, 80,
  // 40, 20 and 10. A width below 24 runs no octave and yields a flat line at base.
  for (int period = width / 3; period >= 8; period /= 2) {
    // The last column reads knots[i] and knots[i + 1] with i = width / period, so at least two
    // more than that quotient are needed. For 1920 and 640, indices 3 and 4 are read out of 6.
    std::vector<double> knots(width / period + 3);
    for (auto& k : knots) k = u(rng);
    for (int x = 0; x <= width; ++x) {
      const double t = double(x) / period;
      const int i = int(t);
      const double f = t - i, s = f * f * (3 - 2 * f);
      // The squared weight s flattens the curve at each knot, so the segments join without
      // corners.
      y[x] += amp * (knots[i] * (1 - s) + knots[i + 1] * s);
    }
    // Roughness sets how much finer detail counts: 0.5 halves each octave, while a value nearer 1
    // gives a more jagged line.
    amp *= roughness;
  }
  for (auto& v : y) v = base + v;
  return y;
}

// Fills from the ridge line down to bottom with whatever source the caller has set. The heights
// must not be empty, since size() - 1 would wrap around.
void fill_ridge(cairo_t* cr, const std::vector<double>& y, double bottom) {
  cairo_move_to(cr, 0, bottom);
  for (std::size_t x = 0; x < y.size(); ++x) cairo_line_to(cr, double(x), y[x]);
  cairo_line_to(cr, double(y.size() - 1), bottom);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void draw_castle(cairo_t* cr, double x, double ground, double scale) {
  // Takes the left edge and the height of the top above ground in castle units. Cairo's y grows
  // downwards, so heights are subtracted and each box hangs down from its top.
  auto rect = [&](double l, double t, double w, double h) {
    cairo_rectangle(cr, x + l * scale, ground - t * scale, w * scale, h * scale);
  };
  auto battlements = [&](double l, double top, double w) {
    // Teeth 6 wide repeat every 12 while a whole one fits: a width of 42 gets four, the last
    // ending exactly at 42.
    for (double b = 0; b + 6 <= w; b += 12) rect(l + b, top + 6, 6, 6);
  };
  // Curtain wall on a rock footing, keep and towers, in one silhouette.
  rect(-30, 0, 320, 40);
  rect(0, 60, 260, 60);
  battlements(0, 60, 260);
  rect(80, 130, 90, 130);
  battlements(80, 130, 90);
  rect(-20, 100, 40, 100);
  battlements(-20, 100, 40);
  rect(240, 110, 42, 110);
  battlements(240, 110, 42);
  rect(115, 175, 22, 45);
  // One fill for all the boxes: they run in the same direction, so under cairo's default winding
  // rule the overlaps stay solid.
  cairo_fill(cr);
  // Spire on the tall tower.
  cairo_move_to(cr, x + 110 * scale, ground - 175 * scale);
  // The apex at 126 lies midway between 110 and 142, the base that overhangs the 22-wide tower by
  // 5 on each side.
  cairo_line_to(cr, x + 126 * scale, ground - 215 * scale);
  cairo_line_to(cr, x + 142 * scale, ground - 175 * scale);
  cairo_fill(cr);
}

void draw_home_background(Surface& s) {
  cairo_t* cr = s.cr;
  const int w = s.width(), h = s.height();
  // The fixed seed repeats the same picture on each build with the same standard library. Stars,
  // ridges and windows draw from this one generator in turn, so adding or moving a draw changes
  // everything random that follows it.
  std::mt19937 rng(1337);

  // Sky: deep charcoal above, a dull ember glow at the horizon.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
  stop(sky, 0, {0.035, 0.032, 0.035});
  stop(sky, 0.45, {0.075, 0.058, 0.05});
  stop(sky, 0.68, {0.20, 0.10, 0.05});
  stop(sky, 1, {0.09, 0.06, 0.045});
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  // Stars, few and faint.
  std::uniform_real_distribution<double> ux(0, w), uy(0, h * 0.55), ua(0.05, 0.35), ur(0.4, 1.3);
  for (int i = 0; i < 420; ++i) {
    // Drawn on its own because both the position and the fade need it. Stars dim towards the
    // horizon, and as y stays below 0.55 h the factor 1 - y / (0.6 h) never falls under about
    // 0.08.
    const double y = uy(rng);
    cairo_arc(cr, ux(rng), y, ur(rng), 0, 2 * kPi);
    set(cr, {1.0, 0.9, 0.75}, ua(rng) * (1 - y / (h * 0.6)));
    cairo_fill(cr);
  }

  // A low moon behind haze.
  cairo_pattern_t* moon = cairo_pattern_create_radial(w * 0.76, h * 0.24, 0, w * 0.76, h * 0.24, h * 0.22);
  stop(moon, 0, {0.85, 0.62, 0.38}, 0.45);
  stop(moon, 0.18, {0.75, 0.50, 0.28}, 0.25);
  // The outer stop is fully transparent, so painting the whole surface leaves everything beyond
  // the halo unchanged. The horizon glow relies on the same thing.
  stop(moon, 1, {0.3, 0.15, 0.06}, 0.0);
  cairo_set_source(cr, moon);
  cairo_paint(cr);
  cairo_pattern_destroy(moon);

  // Horizon glow, as of distant fires.
  cairo_pattern_t* glow = cairo_pattern_create_radial(w * 0.35, h * 0.72, 0, w * 0.35, h * 0.72, w * 0.55);
  stop(glow, 0, kEmber, 0.22);
  stop(glow, 1, kEmber, 0.0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);

  // Mountain ranges, far to near, each darker.
  const struct {
    // The middle height of the ridge line, the swing of its largest octave and the factor from one
    // octave to the next, as passed to ridge.
    double base, amp, rough;
    Rgb color;
  } layers[] = {
      {h * 0.55, h * 0.11, 0.55, {0.13, 0.085, 0.06}},
      {h * 0.63, h * 0.09, 0.5, {0.095, 0.065, 0.05}},
      {h * 0.72, h * 0.07, 0.5, {0.065, 0.048, 0.04}},
  };
  for (const auto& l : layers) {
    set(cr, l.color);
    // Each range is filled down to the bottom edge, so a nearer one covers the foot of those
    // behind it and the order of the layers matters.
    fill_ridge(cr, ridge(w, l.base, l.amp, l.rough, rng), h);
  }

  // The castle on its hill, nearest of all.
  set(cr, {0.038, 0.03, 0.028});
  cairo_move_to(cr, w * 0.36, h);
  cairo_curve_to(cr, w * 0.44, h * 0.90, w * 0.49, h * 0.81, w * 0.53, h * 0.80);
  cairo_line_to(cr, w * 0.71, h * 0.80);
  cairo_curve_to(cr, w * 0.76, h * 0.81, w * 0.84, h * 0.90, w * 0.94, h);
  cairo_close_path(cr);
  cairo_fill(cr);
  // The scale is 1.15 at a height of 1080 and follows other heights. The ground line lies slightly
  // above the hilltop (0.795 against 0.80 h), and the rock footing, which reaches 46 pixels down,
  // closes the gap.
  draw_castle(cr, w * 0.545, h * 0.795, h / 1080.0 * 1.15);
  // Lit windows.
  std::uniform_real_distribution<double> wx(w * 0.56, w * 0.70), wy(h * 0.66, h * 0.76);
  for (int i = 0; i < 9; ++i) {
    cairo_rectangle(cr, wx(rng), wy(rng), 3, 6);
    set(cr, kEmberHot, 0.55);
    cairo_fill(cr);
  }

  // Foreground hills and a vignette keep the edges quiet behind the panels.
  set(cr, {0.03, 0.025, 0.023});
  // Painted after the castle hill so that it hides the hill's lower slopes.
  fill_ridge(cr, ridge(w, h * 0.9, h * 0.04, 0.5, rng), h);
  cairo_pattern_t* vig = cairo_pattern_create_radial(w / 2, h / 2, h * 0.3, w / 2, h / 2, w * 0.65);
  // Clear within 0.3 h of the centre, darkening outwards. At 1920 x 1080 a corner is about 1101
  // pixels away, between the radii 324 and 1248, which gives it an opacity of about 0.5.
  stop(vig, 0, {0, 0, 0}, 0.0);
  stop(vig, 1, {0, 0, 0}, 0.6);
  cairo_set_source(cr, vig);
  cairo_paint(cr);
  cairo_pattern_destroy(vig);
}

// ---- output ----

std::vector<unsigned char> png_bytes(Surface& s) { return orrim::paint::png_bytes(s.s); }

// Straight (not premultiplied) RGBA rows.
std::vector<unsigned char> rgba_bytes(Surface& s) {
  // Cairo may still hold pending drawing, so it is flushed before the pixels are read directly.
  cairo_surface_flush(s.s);
  const int w = s.width(), h = s.height(), stride = cairo_image_surface_get_stride(s.s);
  const unsigned char* data = cairo_image_surface_get_data(s.s);
  std::vector<unsigned char> out;
  out.reserve(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by the stride, which may be larger than w * 4. Pixels are read as whole
    // 32-bit words with alpha in the top byte, so the shifts below work in either byte order.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      // Cairo stores colours multiplied by alpha; this divides it out again with rounding. With a
      // = 128 a stored 64 gives (64 * 255 + 64) / 128 = 128. Zero alpha would divide by zero and
      // yields black instead.
      const auto un = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      out.push_back(static_cast<unsigned char>(un((p >> 16) & 0xff)));
      out.push_back(static_cast<unsigned char>(un((p >> 8) & 0xff)));
      out.push_back(static_cast<unsigned char>(un(p & 0xff)));
      out.push_back(static_cast<unsigned char>(a));
    }
  }
  return out;
}

// An ICO whose images are stored as PNG, which every current reader accepts.
std::vector<unsigned char> ico_bytes(const std::vector<std::pair<int, std::vector<unsigned char>>>& images) {
  std::vector<unsigned char> out;
  // Both helpers write the low byte first, whatever the host's byte order, as the ICO format
  // demands.
  auto u16 = [&](unsigned v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff);
  };
  u16(0);
  u16(1);
  u16(static_cast<unsigned>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image: three images put
  // the first at 54. Each entry then moves the offset on by its PNG's size, so the data must be
  // appended in the same order as the entries.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [size, png] : images) {
    // Width and height have one byte each, and 0 stands for 256.
    out.push_back(size >= 256 ? 0 : static_cast<unsigned char>(size));
    out.push_back(size >= 256 ? 0 : static_cast<unsigned char>(size));
    out.push_back(0);
    out.push_back(0);
    u16(1);
    u16(32);
    u32(static_cast<std::uint32_t>(png.size()));
    u32(offset);
    offset += static_cast<std::uint32_t>(png.size());
  }
  for (const auto& [size, png] : images) out.insert(out.end(), png.begin(), png.end());
  return out;
}

void write_jpeg(Surface& s, const fs::path& path, int quality) {
  const std::vector<unsigned char> rgba = rgba_bytes(s);
  const int w = s.width(), h = s.height();
  std::vector<unsigned char> rgb;
  rgb.reserve(std::size_t(w) * h * 3);
  // Copies three of every four bytes, dropping alpha. This suits an opaque picture such as the
  // home background, whose sky covers the whole surface first.
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  // The pixbuf borrows the rgb buffer without copying it, so rgb has to outlive pb. The row stride
  // is w * 3 because the rows are packed without padding.
  GdkPixbuf* pb =
      gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, w, h, w * 3, nullptr, nullptr);
  GError* err = nullptr;
  fs::create_directories(path.parent_path());
  const std::string q = std::to_string(quality);
  // Encoder options are passed as pairs of strings ended by a null pointer, which is why the
  // quality is turned into text.
  const gboolean ok = gdk_pixbuf_save(pb, path.c_str(), "jpeg", &err, "quality", q.c_str(), nullptr);
  g_object_unref(pb);
  if (!ok) {
    // The message is copied before the error that owns it is freed.
    const std::string msg = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    throw std::runtime_error("cannot write " + path.string() + ": " + msg);
  }
}

// Draws the icon afresh at the wanted size instead of scaling one picture, so the size limits in
// draw_app_icon and draw_emblem take effect.
std::vector<unsigned char> app_icon_png(int size) {
  Surface s(size, size);
  draw_app_icon(s);
  return png_bytes(s);
}

// Draws every picture and icon into their folders.
void draw_all(const Flags& flags) {
  // at() finds both names because run_tool returns with the usage message before calling this when
  // either is missing.
  const fs::path docroot = flags.at("--docroot"), icons = flags.at("--icons");
  // Application icons.
  std::vector<std::pair<int, std::vector<unsigned char>>> icon_images;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    auto png = app_icon_png(size);
    write_file(icons / ("icon-" + std::to_string(size) + ".png"), png);
    // The PNG is moved into the list only after it has been written, since the move leaves png
    // without its data.
    icon_images.emplace_back(size, std::move(png));
  }
  write_file(icons / "orrim-tools.ico", ico_bytes(icon_images));
  {
    Surface s(16, 16);
    draw_app_icon(s);
    // Bare pixels without a header, 16 * 16 * 4 = 1024 bytes, so a reader has to know the size and
    // the RGBA order beforehand.
    write_file(icons / "window-icon-16.rgba", rgba_bytes(s));
  }

  // Page pictures.
  std::vector<std::pair<int, std::vector<unsigned char>>> favicon_images;
  for (int size : {16, 32, 48}) favicon_images.emplace_back(size, app_icon_png(size));
  // Built once and written to two folders, so both copies are identical.
  const auto favicon = ico_bytes(favicon_images);
  write_file(docroot / "images/favicon.ico", favicon);
  write_file(docroot / "atlas/favicon.ico", favicon);

  Surface medallion(64, 64);
  draw_medallion(medallion);
  const auto medallion_png = png_bytes(medallion);
  write_file(docroot / "images/veyraHome.png", medallion_png);
  write_file(docroot / "atlas/veyraHome.png", medallion_png);

  Surface header(300, 80);
  draw_header(header);
  write_file(docroot / "images/header-smallest.png", png_bytes(header));

  Surface home(1920, 1080);
  draw_home_background(home);
  write_jpeg(home, docroot / "images/orrim-home.jpg", 85);
}

}  // namespace

int main(int argc, char** argv) {
  return run_tool("orrim_pictures", "orrim_pictures --docroot DIR --icons DIR", argc, argv,
                  {"--docroot", "--icons"}, draw_all);
}
