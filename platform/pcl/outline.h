// The shapes that a pen of some width leaves along a path, and the dashes of a broken line. The
// lines are drawn in pixels; the dashes are measured on the paper, in the units of geometry.h.
#pragma once

#include <span>
#include <vector>

#include "platform/pcl/area_fill.h"

namespace pcl {

// As HP-GL/2's line attributes number them.
enum class LineEnd { kButt = 1, kSquare = 2, kTriangular = 3, kRound = 4 };
enum class LineJoin {
  kMitered = 1,
  kMiteredOrBeveled = 2,
  kTriangular = 3,
  kRound = 4,
  kBeveled = 5,
  kNone = 6
};

struct LineStyle {
  double width;  // in pixels
  LineEnd end = LineEnd::kButt;
  LineJoin join = LineJoin::kMitered;
  double miter_limit = 5;
};

// Appends the pieces, each anticlockwise, whose union is the line. A closed path has joins all
// round and no ends. A path of one point, or of none but the same point, is a dot.
void AddLineOutline(std::span<const Point> path, bool closed, const LineStyle& style,
                    std::vector<Ring>& pieces);

// A broken line: the share of each piece of the pattern, from a dash, alternating with gaps.
struct DashPattern {
  std::vector<double> shares;  // add up to 1
  double length;               // of the whole pattern
  bool adaptive;               // each segment holds a whole number of patterns
};

// How far along its pattern a broken line has come.
struct DashPosition {
  size_t piece = 0;
  double left = -1;  // of the piece, in patterns; below 0 before the first
};

// The dashes along `path`, starting at `position` and leaving it where the path ends, so that a
// fixed pattern runs on into the next path.
std::vector<std::vector<Point>> Dashes(std::span<const Point> path, const DashPattern& pattern,
                                       DashPosition& position);

}  // namespace pcl
