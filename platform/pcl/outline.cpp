#include "platform/pcl/outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pcl {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMostPatternsInALine = 4096;
constexpr double kPrecision = 1e-9;

double Length(Point v) { return std::hypot(v.x, v.y); }
Point Scaled(Point v, double k) { return {v.x * k, v.y * k}; }
Point Unit(Point v) {
  const double length = Length(v);
  return length > 0 ? Scaled(v, 1 / length) : Point{1, 0};
}
// A quarter turn on the page, whose y runs downwards.
Point Normal(Point direction) { return {direction.y, -direction.x}; }
double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

void Add(std::vector<Ring>& pieces, Ring ring) {
  if (ring.size() < 3) return;
  MakeAnticlockwise(ring);
  pieces.push_back(std::move(ring));
}

// Enough corners that the round looks round; the radius is in pixels.
int CornersOfRound(double radius) { return std::clamp(static_cast<int>(radius) * 4, 8, 96); }

void AddDisc(std::vector<Ring>& pieces, Point centre, double radius) {
  const int corners = CornersOfRound(radius);
  Ring ring;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * kPi * i / corners;
    ring.push_back(centre + Point{radius * std::cos(angle), radius * std::sin(angle)});
  }
  Add(pieces, std::move(ring));
}

// The end of a line that leaves `at` in `direction`, pointing backwards.
void AddEnd(std::vector<Ring>& pieces, Point at, Point direction, const LineStyle& style) {
  const double half = style.width / 2;
  const Point side = Scaled(Normal(direction), half), back = Scaled(direction, -half);
  switch (style.end) {
    case LineEnd::kButt:
      return;
    case LineEnd::kSquare:
      return Add(pieces, {at + side, at + side + back, at - side + back, at - side});
    case LineEnd::kTriangular:
      return Add(pieces, {at + side, at + back, at - side});
    case LineEnd::kRound:
      return AddDisc(pieces, at, half);
  }
}

// Fills the notch on the outer side of a bend at `at`, from `in` to `out`.
void AddJoin(std::vector<Ring>& pieces, Point at, Point in, Point out, const LineStyle& style) {
  const double half = style.width / 2, turn = Cross(in, out);
  if (std::abs(turn) < 1e-9 && in.x * out.x + in.y * out.y > 0) return;
  if (style.join == LineJoin::kNone) return;
  if (style.join == LineJoin::kRound) return AddDisc(pieces, at, half);

  // The outer side is the one away from the bend.
  const double side = turn > 0 ? 1 : -1;
  const Point a = at + Scaled(Normal(in), half * side), b = at + Scaled(Normal(out), half * side);
  const Point bisector = Unit(Unit(Normal(in)) + Unit(Normal(out)));
  const double cosine = std::max(bisector.x * Normal(in).x + bisector.y * Normal(in).y, 1e-9);
  const double miter = 1 / cosine;  // of the half width
  switch (style.join) {
    case LineJoin::kMitered:
    case LineJoin::kMiteredOrBeveled:
      if (miter <= style.miter_limit) {
        return Add(pieces, {at, a, at + Scaled(bisector, half * miter * side), b});
      }
      break;
    case LineJoin::kTriangular:
      return Add(pieces, {at, a, at + Scaled(bisector, half * side), b});
    default:
      break;
  }
  Add(pieces, {at, a, b});
}

}  // namespace

void AddLineOutline(std::span<const Point> path, bool closed, const LineStyle& style,
                    std::vector<Ring>& pieces) {
  std::vector<Point> points;
  for (const Point& p : path) {
    if (points.empty() || !(p == points.back())) points.push_back(p);
  }
  if (closed && points.size() > 1 && points.front() == points.back()) points.pop_back();
  const double half = style.width / 2;
  if (points.empty()) return;
  if (points.size() == 1) {
    const Point at = points.front();
    if (style.end == LineEnd::kRound) return AddDisc(pieces, at, half);
    return Add(pieces, {at + Point{-half, -half}, at + Point{half, -half}, at + Point{half, half},
                        at + Point{-half, half}});
  }

  const size_t segments = closed ? points.size() : points.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Point a = points[i], b = points[(i + 1) % points.size()];
    const Point side = Scaled(Normal(Unit(b - a)), half);
    Add(pieces, {a + side, b + side, b - side, a - side});
  }
  const auto direction = [&](size_t i) {  // of the segment that begins at point i
    return Unit(points[(i + 1) % points.size()] - points[i]);
  };
  for (size_t i = closed ? 0 : 1; i < (closed ? points.size() : points.size() - 1); ++i) {
    AddJoin(pieces, points[i], direction((i + points.size() - 1) % points.size()), direction(i),
            style);
  }
  if (!closed) {
    AddEnd(pieces, points.front(), direction(0), style);
    AddEnd(pieces, points.back(), Scaled(direction(points.size() - 2), -1), style);
  }
}

std::vector<std::vector<Point>> Dashes(std::span<const Point> path, const DashPattern& pattern,
                                       DashPosition& position) {
  std::vector<std::vector<Point>> dashes;
  const std::vector<double>& shares = pattern.shares;
  double total = 0;
  for (const double share : shares) total += std::max(share, 0.0);
  if (pattern.length <= 0 || total <= 0) return dashes;

  // A pattern finer than a printer could draw is drawn coarser, so that a line ends in time.
  double whole_length = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (const double length = Length(path[i + 1] - path[i]); std::isfinite(length)) {
      whole_length += length;
    }
  }
  const double length_of_pattern = std::max(pattern.length, whole_length / kMostPatternsInALine);

  // Each piece of each pattern is a turn of the loop below; there are never more.
  int64_t pieces_left =
      static_cast<int64_t>(kMostPatternsInALine + 2 * path.size()) * shares.size();

  size_t& piece = position.piece;
  double& left = position.left;
  const auto restart = [&] {
    piece = 0;
    left = shares[0];
  };
  if (left < 0 || piece >= shares.size()) restart();
  bool in_dash = false;  // the last dash goes on
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Point a = path[i], b = path[i + 1];
    const double length = Length(b - a);
    if (!(length > 0) || !std::isfinite(length)) continue;
    double scale = length_of_pattern;
    if (pattern.adaptive) {
      scale = length / std::max(1.0, std::round(length / pattern.length));
      restart();
      in_dash = false;
    }
    const double span = length / scale;  // in patterns
    const auto at = [&](double done) { return a + Scaled(b - a, done / span); };
    // What is left of a segment at the end may be less than `done` can tell apart from 0.
    const double end = span * (1 - kPrecision);
    double done = 0;
    while (pieces_left-- > 0) {
      const double step = std::min(left, span - done);
      if (piece % 2 == 0 && (step > 0 || shares[piece] <= 0)) {
        if (!in_dash) dashes.push_back({at(done)});
        dashes.back().push_back(at(done + step));  // a dash of no length is a dot
      }
      done += step;
      left -= step;
      in_dash = piece % 2 == 0 && left > 0;
      if (left > 0 || done >= end) {
        if (left <= 0) {
          piece = (piece + 1) % shares.size();
          left = shares[piece];
        }
        break;
      }
      piece = (piece + 1) % shares.size();
      left = shares[piece];
    }
  }
  return dashes;
}

}  // namespace pcl
