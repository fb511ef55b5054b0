// Places on the paper. Lengths are in 1/7200 inch, of which every PCL unit is a whole multiple.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/imaging/bitmap.h"

namespace pcl {

inline constexpr double kInch = 7200;
inline constexpr double kDot = kInch / 300;
inline constexpr double kPoint = kInch / 72;
inline constexpr double kDecipoint = kPoint / 10;

// Also a size, or a scale for each axis. y runs downwards.
struct Point {
  constexpr Point() = default;
  constexpr Point(double across, double down) : x(across), y(down) {}

  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
constexpr Point operator*(Point a, Point b) { return {a.x * b.x, a.y * b.y}; }

// A "turn" says how the printing lies on the upright sheet, in right angles anticlockwise: 0 is
// portrait and 1 landscape. Each turn has its own frame, whose origin is the corner of the sheet
// that its reader sees at the top left.
constexpr Point TurnedSize(Point size, int turn) { return turn & 1 ? Point{size.y, size.x} : size; }

// From a turn's frame to that of the upright sheet, whose size is `sheet`.
constexpr Point ToUpright(Point p, int turn, Point sheet) {
  switch (turn & 3) {
    case 1:
      return {p.y, sheet.y - p.x};
    case 2:
      return sheet - p;
    case 3:
      return {sheet.x - p.y, p.x};
    default:
      return p;
  }
}
constexpr Point FromUpright(Point p, int turn, Point sheet) {
  return ToUpright(p, -turn, TurnedSize(sheet, turn));
}

// The nearest pixel boundary. What lies absurdly far off the page stays far off it.
inline int Round(double pixels) {
  constexpr double kFar = 1 << 20;
  return static_cast<int>(std::clamp(pixels, -kFar, kFar) + (kFar + 0.5)) - static_cast<int>(kFar);
}

// The pixels between two opposite corners.
inline PixelRect RectBetween(Point a, Point b) {
  return {Round(std::min(a.x, b.x)), Round(std::min(a.y, b.y)), Round(std::max(a.x, b.x)),
          Round(std::max(a.y, b.y))};
}

}  // namespace pcl
