// Paints areas bounded by straight edges: the polygons, wedges and wide lines of HP-GL/2. A pixel
// is inside when its centre is.
#pragma once

#include <span>
#include <vector>

#include "platform/pcl/page.h"

namespace pcl {

// A closed outline, in pixels of a turn's frame; the last point joins the first.
using Ring = std::vector<Point>;

enum class FillRule { kEvenOdd, kNonZero };

// Paints what `rings` enclose within `clip`. Returns the rows it looked at, which is its cost.
int FillArea(Page& page, int turn, std::span<const Ring> rings, FillRule rule, PixelRect clip,
             const Brush& brush);

// The same ring running anticlockwise on the page, so that a union of rings that are each the
// right way round is what FillRule::kNonZero paints.
void MakeAnticlockwise(Ring& ring);

}  // namespace pcl
