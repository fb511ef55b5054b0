/*
 * Turns closed rings into a table of slanted edges sorted by their tops, then sweeps the rows
 * downwards over it. For a row it keeps the edges that the centre line cuts, sorts the cuts by x
 * and counts the winding from left to right; a stretch found inside becomes a fill one row high.
 * Rows and pixels are both taken half open, so areas that share a border neither overlap nor leave
 * a gap.
 */
#include "platform/pcl/area_fill.h"

#include <algorithm>
#include <cmath>

namespace pcl {
namespace {

struct Edge {
  double top, bottom;  // in rows; the edge is crossed by the row centres in [top, bottom)
  double x_at_top, slope;
  int winding;
};

std::vector<Edge> EdgesOf(std::span<const Ring> rings) {
  std::vector<Edge> edges;
  for (const Ring& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) {
      Point a = ring[i], b = ring[(i + 1) % ring.size()];
      // A level edge cuts no row centre and would divide by zero below. One infinite or NaN
      // coordinate spoils the whole sum, so a single test covers all four.
      if (a.y == b.y || !std::isfinite(a.x + a.y + b.x + b.y)) continue;
      // Must be read before the swap, which loses the direction.
      const int winding = a.y < b.y ? 1 : -1;
      if (a.y > b.y) std::swap(a, b);
      const double slope = (b.x - a.x) / (b.y - a.y);
      edges.push_back({a.y, b.y, a.x, slope, winding});
    }
  }
  std::ranges::sort(edges, {}, &Edge::top);
  return edges;
}

// The pixels whose centres lie from `from` up to `to`.
int FirstPixel(double from) { return static_cast<int>(std::ceil(from - 0.5)); }

}  // namespace

int FillArea(Page& page, int turn, std::span<const Ring> rings, FillRule rule, PixelRect clip,
             const Brush& brush) {
  const std::vector<Edge> edges = EdgesOf(rings);
  if (edges.empty()) return 0;
  double lowest = edges.front().bottom;
  // The order by top says nothing about the bottoms, so the whole table is searched.
  for (const Edge& edge : edges) lowest = std::max(lowest, edge.bottom);

  constexpr double kFar = 1 << 20;
  const int first_row = std::max(clip.top, FirstPixel(std::max(edges.front().top, -kFar)));
  const int last_row = std::min(clip.bottom, FirstPixel(std::min(lowest, kFar)));

  struct Crossing {
    double x;
    int winding;
  };
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  size_t next = 0;
  for (int row = first_row; row < last_row; ++row) {
    const double centre = row + 0.5;
    while (next < edges.size() && edges[next].top <= centre) active.push_back(&edges[next++]);
    // Also drops edges that ended above the clip, which the first row takes in with the rest.
    std::erase_if(active, [&](const Edge* edge) { return edge->bottom <= centre; });

    crossings.clear();
    for (const Edge* edge : active) {
      if (edge->top > centre) continue;
      crossings.push_back({edge->x_at_top + (centre - edge->top) * edge->slope, edge->winding});
    }
    std::ranges::sort(crossings, {}, &Crossing::x);

    int winding = 0, span_left = 0;
    bool in_span = false;
    for (const Crossing& crossing : crossings) {
      winding += rule == FillRule::kNonZero ? crossing.winding : 1;
      const bool inside = rule == FillRule::kNonZero ? winding != 0 : winding % 2 != 0;
      if (inside == in_span) continue;
      // Clamped first, because converting a double beyond int's range is undefined.
      const int pixel = FirstPixel(std::clamp(crossing.x, -kFar, kFar));
      if (inside) {
        span_left = pixel;
      } else {
        const int left = std::max(span_left, clip.left), right = std::min(pixel, clip.right);
        if (left < right) page.Fill(turn, {left, row, right, row + 1}, brush);
      }
      in_span = inside;
    }
  }
  return static_cast<int>(std::max<int64_t>(int64_t{last_row} - first_row, 0));
}

void MakeAnticlockwise(Ring& ring) {
  double area = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    // Sums to twice the signed area. The square (0,0), (1,0), (1,1), (0,1) runs clockwise on the
    // page and gives +2, so it is reversed.
    area += a.x * b.y - b.x * a.y;
  }
  // y runs downwards, so a ring that runs anticlockwise on the page has a negative area here.
  if (area > 0) std::ranges::reverse(ring);
}

}  // namespace pcl
