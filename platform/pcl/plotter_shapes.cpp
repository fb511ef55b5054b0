// The plotter's arcs, curves, circles, rectangles, wedges and polygons, and how areas are filled.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/pcl/plotter.h"

namespace pcl {
namespace {

// Builds the outlines of arcs, curves and closed shapes, and paints what they enclose. ObeyShape
// sorts the instructions: arcs and curves become points that the pen moves through, while circles,
// rectangles and wedges are laid out from the pen's place as rings. Between PM 0 and PM 2
// subpolygons collect in polygon_, which FP and EP can then use repeatedly. Filled shapes go
// through FillRings, where fill_type_ decides between painting the area with a brush and drawing
// the lines of Hatch. Radii and angles are worked in user units, but the finished outlines are in
// plotter units.
constexpr double kDegree = std::numbers::pi / 180;
constexpr double kLeastChord = 0.5, kGreatestChord = 180;  // degrees
constexpr double kDefaultHatchSpacing = 1;                 // percent of the diagonal
constexpr int kMostHatchLines = 4000;
constexpr int kMostCurvePieces = 128;
constexpr double kCurvePiece = 10;  // plotter units, a quarter of a millimetre

enum FillKindOfPlotter {
  kSolid = 1,
  kSolidToo = 2,
  kParallelLines = 3,
  kCrossHatch = 4,
  kShading = 10,
  kUserPattern = 11,
  kPclHatch = 21,
  kPclPattern = 22,
};
enum PolygonControl { kStartPolygon = 0, kCloseSubpolygon = 1, kEndPolygon = 2 };

Point Turned(Point v, double degrees) {
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The share of a turn, in degrees, from 0 up to 360.
double Positive(double degrees) { return degrees - 360 * std::floor(degrees / 360); }

}  // namespace

bool Plotter::ObeyShape(const Instruction& instruction) {
  const std::vector<double>& n = instruction.numbers;
  const auto number = [&](size_t i, double otherwise) { return i < n.size() ? n[i] : otherwise; };
  const Point pen_user = ToUser(pen_);
  switch (instruction.mnemonic) {
    case Mnemonic("AA"):
    case Mnemonic("AR"):
      if (n.size() >= 3) {
        const Point centre{n[0], n[1]};
        Arc(instruction.mnemonic == Mnemonic("AR") ? pen_user + centre : centre, n[2],
            number(3, chord_));
      }
      break;
    case Mnemonic("AT"):
    case Mnemonic("RT"):
      if (n.size() >= 4) {
        const Point base = instruction.mnemonic == Mnemonic("RT") ? pen_user : Point{};
        ArcThrough(base + Point{n[0], n[1]}, base + Point{n[2], n[3]}, number(4, chord_));
      }
      break;
    case Mnemonic("BZ"):
    case Mnemonic("BR"):
      Curves(n, instruction.mnemonic == Mnemonic("BR"));
      break;
    case Mnemonic("CI"):
      if (!n.empty()) Circle(n[0], number(1, chord_));
      break;
    case Mnemonic("RA"):
    case Mnemonic("RR"):
    case Mnemonic("EA"):
    case Mnemonic("ER"):
      if (n.size() >= 2 && !in_polygon_) {
        const bool relative =
            instruction.mnemonic == Mnemonic("RR") || instruction.mnemonic == Mnemonic("ER");
        const Point corner = relative ? pen_user + Point{n[0], n[1]} : Point{n[0], n[1]};
        Rectangle(corner,
                  instruction.mnemonic == Mnemonic("RA") || instruction.mnemonic == Mnemonic("RR"));
      }
      break;
    case Mnemonic("WG"):
    case Mnemonic("EW"):
      if (n.size() >= 3 && !in_polygon_) {
        Wedge(n[0], n[1], n[2], number(3, chord_), instruction.mnemonic == Mnemonic("WG"));
      }
      break;
    case Mnemonic("PM"):
      Polygon(Whole(number(0, kStartPolygon)));
      break;
    case Mnemonic("EP"):
      if (!in_polygon_) StrokePolygon();
      break;
    case Mnemonic("RF"):
      DefineRasterFill(n);
      break;
    case Mnemonic("FP"):
      if (!in_polygon_) FillPolygon(number(0, 0) == 1 ? FillRule::kNonZero : FillRule::kEvenOdd);
      break;
    default:
      return false;
  }
  return true;
}

// ---- Arcs and curves

// From `from` round `centre`, the end of each chord; in plotter units. Angles run from the
// user's x axis towards the y axis.
std::vector<Point> Plotter::ArcPoints(Point centre_user, Point from_user, double sweep,
                                      double chord) const {
  // Holds an arc to 720 chords: no more than 360 degrees in steps of no less than half a degree. A
  // chord angle of 0 becomes 0.5.
  chord = std::clamp(std::abs(chord), kLeastChord, kGreatestChord);
  sweep = std::clamp(sweep, -360.0, 360.0);
  // The small subtraction keeps rounding from adding a chord when the angle divides evenly: 90 by
  // 5 gives 18. A sweep of 92 gives 19 chords of about 4.8 degrees, and a sweep of 0 still gives
  // one.
  const int chords = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord - 1e-9)));
  std::vector<Point> points;
  for (int i = 1; i <= chords; ++i) {
    // The turn is made in user units and converted afterwards, so unequal scales make the circle
    // an ellipse. The starting point is not among the results; a caller that needs it adds it.
    points.push_back(ToPlotter(centre_user + Turned(from_user - centre_user, sweep * i / chords)));
  }
  return points;
}

void Plotter::Arc(Point centre_user, double sweep, double chord) {
  MoveThrough(ArcPoints(centre_user, ToUser(pen_), sweep, chord), pen_down_);
}

void Plotter::ArcThrough(Point via_user, Point to_user, double chord) {
  const Point from = ToUser(pen_);
  const Point b = via_user - from, c = to_user - from;
  const double twice_area = 2 * Cross(b, c);
  // Points on one line have no circle through them, so the pen goes straight from one to the next.
  // The limit grows with the distances, and the test for 0 catches three equal points, where both
  // sides of the comparison are 0.
  if (std::abs(twice_area) < 1e-9 * (Dot(b, b) + Dot(c, c)) || twice_area == 0) {
    return MoveThrough({ToPlotter(via_user), ToPlotter(to_user)}, pen_down_);
  }
  // The centre of the circle through all three.
  const Point centre = from + Point{(c.y * Dot(b, b) - b.y * Dot(c, c)) / twice_area,
                                    (b.x * Dot(c, c) - c.x * Dot(b, b)) / twice_area};
  const auto angle = [&](Point p) { return std::atan2(p.y - centre.y, p.x - centre.x) / kDegree; };
  const double start = angle(from);
  // Both angles are measured from the start in the same direction. From (0, 0) through (1, 1) to
  // (2, 0) the centre is (1, 0), the end lies at 180 and the middle point at 270, so the arc must
  // go the other way round: 180 - 360 = -180.
  const double to_end = Positive(angle(to_user) - start),
               to_via = Positive(angle(via_user) - start);
  Arc(centre, to_via < to_end ? to_end : to_end - 360, chord);
}

// Cubic Bézier curves, three points each: two that steer it and where it ends.
void Plotter::Curves(const std::vector<double>& numbers, bool relative) {
  // A last group of fewer than six numbers is dropped. The pen is read anew for each curve, so
  // relative numbers count from where the curve before ended.
  for (size_t i = 0; i + 5 < numbers.size(); i += 6) {
    const Point p0 = ToUser(pen_), base = relative ? p0 : Point{};
    const Point p1 = base + Point{numbers[i], numbers[i + 1]};
    const Point p2 = base + Point{numbers[i + 2], numbers[i + 3]};
    const Point p3 = base + Point{numbers[i + 4], numbers[i + 5]};
    const Point q0 = ToPlotter(p0), q1 = ToPlotter(p1), q2 = ToPlotter(p2), q3 = ToPlotter(p3);
    const auto distance = [](Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); };
    // The way over the steering points is never shorter than the curve, so it serves as the
    // measure: 400 units give 40 pieces, and from 1280 on there are 128.
    const double length = distance(q0, q1) + distance(q1, q2) + distance(q2, q3);
    const int pieces =
        std::clamp(Whole(std::isfinite(length) ? length / kCurvePiece : 1), 1, kMostCurvePieces);
    std::vector<Point> points;
    for (int k = 1; k <= pieces; ++k) {
      const double t = static_cast<double>(k) / pieces, u = 1 - t;
      const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      points.push_back({w0 * q0.x + w1 * q1.x + w2 * q2.x + w3 * q3.x,
                        w0 * q0.y + w1 * q1.y + w2 * q2.y + w3 * q3.y});
    }
    MoveThrough(points, pen_down_);
  }
}

// ---- Closed shapes

// Drawn whether the pen is up or down; the pen stays at the centre.
void Plotter::Circle(double radius, double chord) {
  const Point centre = ToUser(pen_);
  std::vector<Point> ring = ArcPoints(centre, centre + Point{radius, 0}, 360, chord);
  if (in_polygon_) {
    // The last point, a full turn on, is put first as well. Copying it makes the two exactly
    // equal, which StrokePolygon needs to take the ring as closed.
    ring.insert(ring.begin(), ring.back());
    polygon_.push_back({ring, std::vector<bool>(ring.size(), true)});
    polygon_.back().down.front() = false;
    polygon_.push_back({{pen_}, {false}});
    return;
  }
  Stroke(ring, true);
}

void Plotter::Rectangle(Point corner_user, bool fill) {
  const Point a = pen_, b = ToPlotter(corner_user);
  const std::vector<Point> ring = {a, {b.x, a.y}, b, {a.x, b.y}};
  if (fill) return FillRings({ring}, FillRule::kEvenOdd);
  Stroke(ring, true);
}

void Plotter::Wedge(double radius, double start, double sweep, double chord, bool fill) {
  const Point centre = ToUser(pen_);
  const Point from = centre + Turned({radius, 0}, start);
  std::vector<Point> ring = {ToPlotter(from)};
  for (const Point& point : ArcPoints(centre, from, sweep, chord)) ring.push_back(point);
  // The centre belongs to the outline only for part of a turn; in a full one it would add a line
  // from the centre to the rim.
  if (std::abs(sweep) < 360) ring.insert(ring.begin(), pen_);
  if (fill) return FillRings({ring}, FillRule::kEvenOdd);
  Stroke(ring, true);
}

// ---- Polygons

void Plotter::Polygon(int control) {
  const auto close = [&] {
    if (polygon_.empty()) return;
    Path& path = polygon_.back();
    if (std::ranges::count(path.down, true) > 0 && !(path.points.back() == path.points.front())) {
      path.points.push_back(path.points.front());
      path.down.push_back(true);
    }
  };
  switch (control) {
    case kStartPolygon:
      in_polygon_ = true;
      polygon_ = {{{pen_}, {false}}};
      break;
    case kCloseSubpolygon:
      if (!in_polygon_) break;
      close();
      polygon_.push_back({{pen_}, {false}});
      break;
    case kEndPolygon:
      if (!in_polygon_) break;
      close();
      // polygon_ is kept, so the same shape can be filled and then stroked; the next PM 0 replaces
      // it.
      in_polygon_ = false;
      break;
  }
}

void Plotter::StrokePolygon() {
  for (const Path& path : polygon_) {
    // The first flag is left out, as no line ends at the first point. A ring drawn without a break
    // can then be stroked as closed instead of as a line with two ends.
    const bool all_down = std::all_of(path.down.begin() + 1, path.down.end(), std::identity{});
    if (path.points.size() > 2 && all_down && path.points.front() == path.points.back()) {
      Stroke(path.points, true);
      continue;
    }
    std::vector<Point> run;
    for (size_t i = 0; i < path.points.size(); ++i) {
      // A raised pen ends one line, and its point starts the next: the flags up, down, up, down
      // over four points give two lines, from 0 to 1 and from 2 to 3.
      if (!path.down[i]) {
        if (run.size() > 1) Stroke(run, false);
        run = {};
      }
      run.push_back(path.points[i]);
    }
    if (run.size() > 1) Stroke(run, false);
  }
}

void Plotter::FillPolygon(FillRule rule) {
  std::vector<std::vector<Point>> rings;
  for (const Path& path : polygon_) {
    // Points reached with the pen up count as corners too. A path of one or two points encloses
    // nothing.
    if (path.points.size() >= 3) rings.push_back(path.points);
  }
  FillRings(std::move(rings), rule);
}

// ---- Fills

// RF index, width, height, then a pen number for each of its dots, row by row: 0 is white. Each dot
// is a dot of the printer, at 300 to the inch.
void Plotter::DefineRasterFill(const std::vector<double>& numbers) {
  constexpr int kLargestSide = 64;
  if (numbers.empty()) {
    raster_fills_ = {};
    return;
  }
  const int index = Whole(numbers[0]) - 1;
  if (index < 0 || index >= std::ssize(raster_fills_)) return;
  // Cleared before the sizes are checked, so a definition without dots or with unusable numbers
  // leaves the slot empty, and FillRings then omits a fill that asks for it.
  raster_fills_[index].reset();
  if (numbers.size() < 3) return;
  const int width = Whole(numbers[1]), height = Whole(numbers[2]);
  if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide ||
      std::ssize(numbers) < 3 + width * height) {
    return;
  }
  Bitmap tile(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) tile.Set(x, y, numbers[3 + y * width + x] != 0);
  }
  raster_fills_[index] = std::make_shared<Pattern>(Pattern{std::move(tile), Point{kDot, kDot}});
}

void Plotter::FillRings(std::vector<std::vector<Point>> rings, FillRule rule) {
  const int type = fill_type_.type;
  if (type == kParallelLines || type == kCrossHatch) {
    double spacing = std::abs(fill_type_.option1);
    // The spacing is in user units along x. An option of 0 means one percent of the diagonal,
    // which is 100 units when P1 and P2 are 10000 apart.
    spacing = spacing > 0 ? std::abs(user_to_plotter_.Linear({spacing, 0}).x)
                          : kDefaultHatchSpacing / 100 * Diagonal();
    Hatch(rings, rule, spacing, fill_type_.option2);
    if (type == kCrossHatch) Hatch(rings, rule, spacing, fill_type_.option2 + 90);
    return;
  }

  Brush brush = PenBrush();
  if (!brush.white) {
    const int option = Whole(fill_type_.option1);
    if (type == kShading) brush.pattern = ShadePattern(std::clamp(option, 0, 100));
    if (type == kPclHatch) brush.pattern = HatchPattern(option);
    if (type == kPclPattern) brush.pattern = downloaded_pattern_(option);
    if (type == kUserPattern) {
      const int index = option - 1;
      if (index >= 0 && index < std::ssize(raster_fills_)) brush.pattern = raster_fills_[index];
      // A fill with a pattern that was never defined is one that the printer cannot draw.
      if (!brush.pattern) return progress_.Omit(Error::kPlotterGraphics);
    }
    if (type == kPclHatch && !brush.pattern) return;
    brush.opaque = !transparent_;
  }
  std::vector<Ring> pieces;
  for (const auto& ring : rings) {
    Ring& piece = pieces.emplace_back();
    for (const Point& point : ring) piece.push_back(plotter_to_place_(point));
  }
  Paint(pieces, rule, brush);
}

// Lines `spacing` plotter units apart at `angle` to the x axis, drawn with the pen through what
// the rings enclose. One of them passes through the plotter's origin.
void Plotter::Hatch(const std::vector<std::vector<Point>>& rings, FillRule rule, double spacing,
                    double angle) {
  const Point anchor = plotter_to_place_({0, 0});
  Point along = plotter_to_place_.Linear(Turned({1, 0}, angle));
  along = along * Point{1 / std::hypot(along.x, along.y), 1 / std::hypot(along.x, along.y)};
  const Point across{-along.y, along.x};
  const Point step = plotter_to_place_.Linear(Turned({0, spacing}, angle));
  // Uneven scaling of the frame can tilt the step against the lines, so only its part across them
  // counts. With x stretched twofold, a spacing of 100 at 45 degrees becomes about 126.
  double gap = std::abs(Dot(step, across));

  // Each ring in the lines' own frame: how far along them, and how far across.
  std::vector<std::vector<Point>> frames;
  double low = INFINITY, high = -INFINITY;
  for (const auto& ring : rings) {
    auto& frame = frames.emplace_back();
    for (const Point& point : ring) {
      const Point place = plotter_to_place_(point) - anchor;
      frame.push_back({Dot(place, along), Dot(place, across)});
      low = std::min(low, frame.back().y);
      high = std::max(high, frame.back().y);
    }
  }
  if (!(low < high) || !std::isfinite(high - low)) return;
  // A gap of at least one pixel keeps the division below from meeting 0, and the share of the
  // height lets the permitted number of lines reach across the whole shape.
  gap = std::max({gap, (high - low) / kMostHatchLines, 1 / canvas_.scale.x});
  // Lines lie at whole multiples of the gap from the anchor, so those of neighbouring shapes
  // match. With low at 25 and a gap of 10, first is 3 and the lines lie at 30, 40 and so on.
  const double first = std::ceil(low / gap);

  LineStyle style{PenWidth()};
  std::vector<Ring> pieces;
  struct Crossing {
    double at;
    int winding;
  };
  std::vector<Crossing> crossings;
  for (int line = 0; line <= kMostHatchLines; ++line) {
    const double offset = (first + line) * gap;
    if (offset > high) break;
    crossings.clear();
    for (const auto& frame : frames) {
      for (size_t i = 0; i < frame.size(); ++i) {
        const Point a = frame[i], b = frame[(i + 1) % frame.size()];
        // An end that lies on the line counts as below it, so a ring passing through the line at a
        // corner crosses it once. Sides parallel to the line are skipped, which keeps the division
        // below from meeting 0.
        if ((a.y <= offset) == (b.y <= offset)) continue;
        crossings.push_back({a.x + (offset - a.y) / (b.y - a.y) * (b.x - a.x), a.y < b.y ? 1 : -1});
      }
    }
    std::ranges::sort(crossings, {}, &Crossing::at);
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // Under even-odd this simply counts crossings: those at 0, 10, 20 and 30 draw 0 to 10 and 20
      // to 30. Under non-zero, with windings 1, 1, -1 and -1, the middle is drawn too.
      winding += rule == FillRule::kNonZero ? crossings[i].winding : 1;
      const bool inside = rule == FillRule::kNonZero ? winding != 0 : winding % 2 != 0;
      if (!inside || crossings[i + 1].at <= crossings[i].at) continue;
      const auto place = [&](double at) {
        return anchor + Point{along.x * at + across.x * offset, along.y * at + across.y * offset};
      };
      const Point ends[] = {StrokePixelOf(place(crossings[i].at)),
                            StrokePixelOf(place(crossings[i + 1].at))};
      AddLineOutline(ends, false, style, pieces);
    }
  }
  // The lines are painted together under the non-zero rule, so that overlapping ones join instead
  // of cancelling out.
  PaintPixels(pieces, FillRule::kNonZero, PenBrush());
}

}  // namespace pcl
