/*
 * Decides whether a picture position is land by combining the zone squares, a wavering coast
 * around them and the water shapes. A position is land when it lies in a zone, or nearer to one
 * than the coast margin at that spot, and no lake or river covers it. The functions only read the
 * realm they are given.
 */
#include "land.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "paint.hpp"

namespace orrim::maps {

using orrim::paint::fractal_noise;

namespace {

// Even-odd test: an edge crossing the horizontal at py to the right of px flips the answer. An
// empty polygon never enters the loop, so the wrapped size() - 1 is not used as an index.
bool inside_polygon(const std::vector<Point>& p, double px, double py) {
  bool inside = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

double segment_distance2(double px, double py, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // Two equal points have no direction, so t stays 0 and the distance is to that point.
  double t = len2 == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / len2;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
  return ex * ex + ey * ey;
}

}  // namespace

double coast_margin(const Coast& c, double px, double py) {
  // Noise 0.5 gives exactly margin; 0 and 1 give margin - swing and margin + swing.
  return c.margin + c.swing * (fractal_noise(px / c.scale, py / c.scale, c.seed) * 2 - 1);
}

int zone_at(const Realm& r, double px, double py) {
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    const Zone& z = r.zones[i];
    // Half-open, so squares that touch do not both claim their shared edge.
    if (px >= z.x && px < z.x + r.zone_size && py >= z.y && py < z.y + r.zone_size)
      return static_cast<int>(i);
  }
  return -1;
}

double square_distance(const Realm& r, double px, double py, int* nearest) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < r.zones.size(); ++i) {
    const Zone& z = r.zones[i];
    const double dx = std::max({z.x - px, 0.0, px - (z.x + r.zone_size)});
    const double dy = std::max({z.y - py, 0.0, py - (z.y + r.zone_size)});
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < best) {
      best = d;
      if (nearest) *nearest = static_cast<int>(i);
    }
  }
  return best;
}

bool in_water(const Realm& r, double px, double py) {
  for (const Lake& l : r.lakes)
    if (px >= l.x0 && px <= l.x1 && py >= l.y0 && py <= l.y1 && inside_polygon(l.points, px, py)) return true;
  for (const River& v : r.rivers) {
    if (px < v.x0 || px > v.x1 || py < v.y0 || py > v.y1) continue;
    const double h2 = v.width / 2 * (v.width / 2);
    for (std::size_t i = 1; i < v.points.size(); ++i)
      if (segment_distance2(px, py, v.points[i - 1], v.points[i]) <= h2) return true;
  }
  return false;
}

bool is_land(const Realm& r, double px, double py) {
  if (px < 0 || py < 0 || px >= r.width || py >= r.height) return false;
  const bool coast = zone_at(r, px, py) >= 0 || square_distance(r, px, py) < coast_margin(r.coast, px, py);
  return coast && !in_water(r, px, py);
}

}  // namespace orrim::maps
