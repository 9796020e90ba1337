// The land and water rule of a realm picture. The Atlas pages and the content
// tests compute the same rule in JavaScript (data/atlas/world/terrain.js), from the
// same description, so the two must stay in step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orrim::maps {

struct Point {
  double x, y;
};

struct Zone {
  std::string id, name, ground;
  double x, y;
  double label_x, label_y, label_w, label_h;
  // The lettering of the name: its size and where its first letter stands on the baseline.
  double name_size, name_x, name_baseline;
};

struct Coast {
  double margin, swing, scale;
  std::int32_t seed;
};

struct Lake {
  std::string name;
  std::vector<Point> points;
  double x0, y0, x1, y1;  // bounding box
};

struct River {
  std::string name;
  double width;
  std::vector<Point> points;
  double x0, y0, x1, y1;  // bounding box grown by the width
};

struct Tile {
  std::string file;
  int left, top, width, height;
};

struct Realm {
  std::string id, tile_path;
  int width, height;
  double zone_size;
  std::vector<Zone> zones;
  Coast coast;
  std::vector<Lake> lakes;
  std::vector<River> rivers;
  std::vector<Tile> tiles;
  // The whole picture drawn small, for the far zooms: its file and size.
  std::string overview_file;
  int overview_width, overview_height;
};

double coast_margin(const Coast& c, double px, double py);

// Index of the first zone square holding the pixel, or -1.
int zone_at(const Realm& r, double px, double py);
// Distance to the nearest zone square (0 inside one) and that square's index.
double square_distance(const Realm& r, double px, double py, int* nearest = nullptr);
bool in_water(const Realm& r, double px, double py);
bool is_land(const Realm& r, double px, double py);

}  // namespace orrim::maps
