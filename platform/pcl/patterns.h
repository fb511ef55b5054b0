// What a mark is painted with: black, white, a shade, a hatching or a downloaded pattern.
#pragma once

#include <memory>
#include <optional>

#include "platform/imaging/bitmap.h"
#include "platform/pcl/geometry.h"

namespace pcl {

struct Pattern {
  Bitmap tile;
  // Of the tile. Without one, each of its pixels is a pixel of the fax, so that shades stay even.
  std::optional<Point> dot_size;
};

struct Brush {
  std::shared_ptr<const Pattern> pattern;  // null is solid
  bool white = false;
  bool opaque = false;  // the pattern's white covers what is there
  Point anchor;         // where the tiles begin, in pixels

  static Brush White() { return {nullptr, true, false, {}}; }
  bool plain_black() const { return !pattern && !white; }
};

// Null when there is no such pattern.
std::shared_ptr<const Pattern> ShadePattern(int percent);
std::shared_ptr<const Pattern> HatchPattern(int number);
std::shared_ptr<Pattern> ParsePattern(ConstBytes download);

}  // namespace pcl
