/*
 * Carries out HP-GL/2 instructions and paints the result on the page. reader_ hands each
 * instruction to Obey, which offers it to the settings, the moves, the shapes and the labels in
 * turn. Coordinates pass from user units to plotter units (user_to_plotter_), then to places on
 * the page (plotter_to_place_), then through canvas_ to pixels. Update rebuilds the first two
 * mappings and has to run after a change to the frame, the rotation, P1, P2 or the scaling.
 * Pen-down moves gather in line_, and FlushLine strokes them as one path, so that corners are
 * joined and dashes run on.
 */
#include "platform/pcl/plotter.h"

#include <algorithm>
#include <cmath>

namespace pcl {
namespace {

inline constexpr double kPlotterUnit = kInch / 1016;  // 0.025 mm
inline constexpr double kMillimetre = kInch / 25.4;

constexpr double kDefaultWidth = 0.35;         // millimetres
constexpr double kDefaultRelativeWidth = 0.1;  // of the diagonal from P1 to P2, in percent
constexpr int kWhitePen = 0;
constexpr int kPreviousLineType = 99;
constexpr int kLineTypes = 8;
constexpr double kDefaultPatternLength = 4;  // percent of the diagonal

// Each line type is a dash, then a gap, then so on, in percent of the pattern. A dash of 0 is a
// dot.
struct LinePattern {
  int count;
  double shares[8];
};
// Type n is row n - 1; type 0 has no row, since Stroke handles it apart. Each row has an even
// count, ends with a gap and adds up to 100: type 4 is a dash of 80, a gap of 10, a dot and a gap
// of 10.
constexpr LinePattern kLinePatterns[kLineTypes] = {
    {2, {0, 100}},
    {2, {50, 50}},
    {2, {70, 30}},
    {4, {80, 10, 0, 10}},
    {4, {70, 10, 10, 10}},
    {6, {50, 10, 10, 10, 10, 10}},
    {6, {70, 10, 0, 10, 0, 10}},
    {8, {50, 10, 0, 10, 10, 10, 0, 10}},
};

// The encoded numbers of PE: each digit is a character, the lowest first.
constexpr int kFirstDigit = 63;
// The last digit of a number is drawn from a range of its own, which is how its end is known. In
// base 64 the digits are 63 to 126 and the last one 191 to 254; in base 32 they are 63 to 94 and
// 95 to 126, which fits in seven bits.
constexpr int kLastDigitOffset64 = 191, kLastDigitOffset32 = 95;
constexpr char kSelectPen = ':', kPenUp = '<', kFractionBits = '>', kAbsolute = '=',
               kSevenBit = '7';

// Beyond what any plot needs, and short of overflowing.
constexpr int64_t kLargestDigitPlace = int64_t{1} << 40;
constexpr int kMostFractionBits = 26;

enum ScalingType { kAnisotropic = 0, kIsotropic = 1, kPointFactor = 2 };

}  // namespace

// Undoes the linear part first, then sends the old shift through that inverse and negates it. A
// mapping that flattens the plane has no inverse; the default one is returned instead, so callers
// get no division by zero.
Plotter::Affine Plotter::Affine::Inverse() const {
  const double determinant = a * d - b * c;
  if (determinant == 0) return {};
  Affine inverse{d / determinant, -b / determinant, -c / determinant, a / determinant, 0, 0};
  const Point shift = inverse.Linear({e, f});
  inverse.e = -shift.x;
  inverse.f = -shift.y;
  return inverse;
}

// The callback holds this object's address, so the plotter must stay where it is for as long as
// reader_ may call back.
Plotter::Plotter(Page& page, FontStore& fonts, Progress& progress, PatternLookup downloaded_pattern)
    : page_(page),
      fonts_(fonts),
      progress_(progress),
      downloaded_pattern_(std::move(downloaded_pattern)),
      reader_(progress, [this](const Instruction& instruction) { Obey(instruction); }) {}

void Plotter::Reset(const Canvas& canvas, const PictureFrame& frame) {
  canvas_ = canvas;
  frame_ = frame;
  reader_.Reset();
  // A line still waiting is dropped here, not drawn. Leave is what draws it.
  line_.clear();
  previous_line_type_.reset();
  pen_number_ = 1;
  Initialize();
}

void Plotter::SetFrame(const PictureFrame& frame) {
  frame_ = frame;
  window_.reset();
  DefaultScalingPoints();
}

void Plotter::Enter(const Canvas& canvas, std::optional<Point> place) {
  canvas_ = canvas;
  Update();
  // The place becomes plotter units under the current mapping, so Update has to come first.
  // Without a place the pen keeps its old plotter coordinates.
  if (place) pen_ = plotter_to_place_.Inverse()(*place);
}

Point Plotter::Leave() {
  // Finish comes before the flush because an instruction that it still delivers to Obey may
  // lengthen line_ or move the pen, whose place is returned.
  reader_.Finish();
  FlushLine();
  return plotter_to_place_(pen_);
}

void Plotter::Obey(const Instruction& instruction) {
  static constexpr uint16_t kContinuingLine[] = {
      Mnemonic("PD"), Mnemonic("PA"), Mnemonic("PR"), Mnemonic("PE"), Mnemonic("AA"),
      Mnemonic("AR"), Mnemonic("AT"), Mnemonic("RT"), Mnemonic("BZ"), Mnemonic("BR")};
  // Other instructions may change the width, the line type or the mapping, so the waiting line is
  // stroked first, with the settings it was drawn under. With PD, PW, PD this gives two strokes of
  // different widths; with PD, PA, PD a single one.
  if (std::ranges::count(kContinuingLine, instruction.mnemonic) == 0) FlushLine();
  // An instruction that the printer does not know has no effect.
  if (ObeySetting(instruction) || ObeyMove(instruction) || ObeyShape(instruction)) return;
  ObeyLabel(instruction);
}

// ---- Settings and coordinates

bool Plotter::ObeySetting(const Instruction& instruction) {
  const std::vector<double>& n = instruction.numbers;
  const auto number = [&](size_t i, double otherwise) { return i < n.size() ? n[i] : otherwise; };
  switch (instruction.mnemonic) {
    case Mnemonic("IN"):
      Initialize();
      break;
    case Mnemonic("DF"):
      SetDefaults();
      break;
    case Mnemonic("SP"):
      pen_number_ = Whole(number(0, 0));
      break;
    case Mnemonic("PW"):
      // Every pen draws black, so a width set for one is set for all.
      width_ = n.empty() ? (relative_width_ ? kDefaultRelativeWidth : kDefaultWidth)
                         : std::max(n[0], 0.0);
      break;
    case Mnemonic("WU"):
      relative_width_ = number(0, 0) == 1;
      // A width in millimetres means nothing as a percentage, nor the reverse, so a change of unit
      // also discards the width.
      width_ = relative_width_ ? kDefaultRelativeWidth : kDefaultWidth;
      break;
    case Mnemonic("LA"):
      if (n.empty()) line_style_ = {line_style_.width};
      for (size_t i = 0; i + 1 < n.size(); i += 2) {
        const int kind = Whole(n[i]), value = Whole(n[i + 1]);
        if (kind == 1 && value >= 1 && value <= 4) line_style_.end = static_cast<LineEnd>(value);
        if (kind == 2 && value >= 1 && value <= 6) line_style_.join = static_cast<LineJoin>(value);
        if (kind == 3) line_style_.miter_limit = std::max(n[i + 1], 1.0);
      }
      break;
    case Mnemonic("LT"): {
      dash_position_ = {};
      if (n.empty()) {
        if (line_type_) previous_line_type_ = line_type_;
        line_type_.reset();
        break;
      }
      const int type = Whole(n[0]);
      if (type == kPreviousLineType) {
        // After LT4 and a bare LT, the line is solid and type 4 is remembered, so LT99 brings type
        // 4 back. A second LT99 swaps the solid line in, finds no type and takes type 4 again, so
        // it never turns a dashed line solid.
        std::swap(line_type_, previous_line_type_);
        if (!line_type_) line_type_ = previous_line_type_;
        break;
      }
      if (std::abs(type) > kLineTypes) break;
      line_type_ = LineType{type, number(1, kDefaultPatternLength), number(2, 0) == 1};
      if (line_type_->length <= 0) line_type_->length = kDefaultPatternLength;
      break;
    }
    case Mnemonic("FT"):
      if (n.empty()) {
        fill_type_ = {};
      } else if (const int type = Whole(n[0]); type == 1 || type == 2 || type == 3 || type == 4 ||
                                               type == 10 || type == 11 || type == 21 ||
                                               type == 22) {
        // Options left out are inherited only from the same type: FT3,100,45 and then FT3,200
        // keeps 45, while FT4,200 gets 0 for its second option.
        const bool same = type == fill_type_.type;
        fill_type_ = {type, number(1, same ? fill_type_.option1 : 0),
                      number(2, same ? fill_type_.option2 : 0)};
      }
      break;
    case Mnemonic("TR"):
      transparent_ = number(0, 1) != 0;
      break;
    case Mnemonic("CT"):
      break;  // chords are always by angle
    case Mnemonic("SC"):
      if (n.size() < 4) {
        scaling_.reset();
      } else {
        Scaling scaling{
            Whole(number(4, kAnisotropic)), n[0], n[1], n[2], n[3], number(5, 50), number(6, 50)};
        // Update divides by x2 - x1 and y2 - y1, or for a point factor uses x2 and y2 as the scale
        // itself, so neither may be zero. A scaling that fails the test leaves the former one in
        // force.
        const bool valid = scaling.type == kPointFactor
                               ? scaling.x2 != 0 && scaling.y2 != 0
                               : scaling.x1 != scaling.x2 && scaling.y1 != scaling.y2;
        if (valid && scaling.type >= kAnisotropic && scaling.type <= kPointFactor) {
          scaling_ = scaling;
        }
      }
      Update();
      break;
    case Mnemonic("IP"):
      if (n.size() < 2) {
        DefaultScalingPoints();
      } else {
        const Point p1{n[0], n[1]};
        // With P1 alone, P2 moves along at the same distance: from (0, 0) and (1000, 500),
        // IP200,100 puts P2 at (1200, 600).
        SetScalingPoints(p1, n.size() >= 4 ? Point{n[2], n[3]} : p1 + (p2_ - p1_));
      }
      break;
    case Mnemonic("IR"): {
      if (n.size() < 2) {
        DefaultScalingPoints();
        break;
      }
      const Point size = PlotterSize();
      const auto at = [&](double x, double y) { return Point{x / 100 * size.x, y / 100 * size.y}; };
      const Point p1 = at(n[0], n[1]);
      SetScalingPoints(p1, n.size() >= 4 ? at(n[2], n[3]) : p1 + (p2_ - p1_));
      break;
    }
    case Mnemonic("IW"):
      if (n.size() < 4) {
        window_.reset();
      } else {
        // The window is kept in plotter units, so a later SC does not move it. The corners may
        // come in any order and are sorted.
        const Point a = ToPlotter({n[0], n[1]}), b = ToPlotter({n[2], n[3]});
        window_ = {{std::min(a.x, b.x), std::min(a.y, b.y)},
                   {std::max(a.x, b.x), std::max(a.y, b.y)}};
      }
      break;
    case Mnemonic("RO"):
      Rotate(Whole(number(0, 0)));
      break;
    case Mnemonic("PG"):
    case Mnemonic("CO"):
      break;
    default:
      return false;
  }
  return true;
}

void Plotter::Initialize() {
  SetDefaults();
  // PlotterSize depends on the rotation, so this has to be cleared before the default P1 and P2
  // are worked out.
  rotation_ = 0;
  DefaultScalingPoints();
  pen_ = {};
  pen_down_ = false;
  relative_width_ = false;
  width_ = kDefaultWidth;
  in_polygon_ = false;
  polygon_.clear();
}

// Rotation, P1 and P2, the pen's number, position and width, and the width's unit are left alone;
// that is the difference between DF and IN.
void Plotter::SetDefaults() {
  relative_ = false;
  line_style_ = {0};
  line_type_.reset();
  dash_position_ = {};
  fill_type_ = {};
  raster_fills_ = {};
  transparent_ = true;
  scaling_.reset();
  window_.reset();
  font_ = {};
  character_size_.reset();
  relative_size_.reset();
  direction_ = {1, 0};
  relative_direction_ = false;
  label_origin_ = 1;
  reader_.SetTerminator(kDefaultTerminator, false);
  carriage_return_ = pen_;
  Update();
}

void Plotter::DefaultScalingPoints() { SetScalingPoints({0, 0}, PlotterSize()); }

void Plotter::SetScalingPoints(Point p1, Point p2) {
  p1_ = p1;
  p2_ = p2;
  // P1 and P2 never meet, so that scaling between them stays finite.
  if (p2_.x == p1_.x) p2_.x += 1;
  if (p2_.y == p1_.y) p2_.y += 1;
  Update();
}

Point Plotter::PlotterSize() const {
  const Point plot =
      frame_.plot_size.x > 0 && frame_.plot_size.y > 0 ? frame_.plot_size : frame_.size;
  // There are 1016 units to the inch, so a plot of 8 by 10 inches measures 8128 by 10160, and
  // 10160 by 8128 once RO has turned it by 90 or 270 degrees.
  const Point size{plot.x / kPlotterUnit, plot.y / kPlotterUnit};
  return rotation_ % 180 ? Point{size.y, size.x} : size;
}

// The pen stays where it is on the paper.
void Plotter::Rotate(int degrees) {
  if (degrees % 90 != 0) return;
  const Point place = plotter_to_place_(pen_);
  // Update's switch knows only the turns from 0 to 270, so the angle is brought into that range:
  // -90 becomes 270, and 450 becomes 90.
  rotation_ = (degrees % 360 + 360) % 360;
  window_.reset();
  DefaultScalingPoints();
  pen_ = plotter_to_place_.Inverse()(place);
}

void Plotter::Update() {
  // Plotter units run up and to the right from the frame's lower left corner, turned by RO.
  const Point plot = rotation_ % 180 ? Point{PlotterSize().y, PlotterSize().x} : PlotterSize();
  Affine turned;
  switch (rotation_) {
    case 90:
      turned = {0, -1, 1, 0, plot.x, 0};
      break;
    case 180:
      turned = {-1, 0, 0, -1, plot.x, plot.y};
      break;
    case 270:
      turned = {0, 1, -1, 0, 0, plot.y};
      break;
  }
  // A plot size unlike the frame's stretches the picture: a plot 10 inches wide in a frame of 5
  // inches gives each unit half its true width. An empty frame falls back to true size and avoids
  // dividing by zero.
  const double kx = plot.x > 0 ? frame_.size.x / plot.x : kPlotterUnit;
  const double ky = plot.y > 0 ? frame_.size.y / plot.y : kPlotterUnit;
  // Places grow downwards and plotter units upwards, hence the negative ky and the origin at the
  // frame's bottom edge.
  const Affine to_frame{kx, 0, 0, -ky, frame_.anchor.x, frame_.anchor.y + frame_.size.y};
  plotter_to_place_ = {to_frame.a * turned.a,
                       to_frame.a * turned.b,
                       to_frame.d * turned.c,
                       to_frame.d * turned.d,
                       to_frame.a * turned.e + to_frame.e,
                       to_frame.d * turned.f + to_frame.f};

  user_to_plotter_ = {};
  if (!scaling_) return;
  const Scaling& s = *scaling_;
  const Point span = p2_ - p1_;
  if (s.type == kPointFactor) {
    // Here x2 and y2 are plotter units to a user unit, and the user point (x1, y1) falls on P1. P2
    // plays no part.
    user_to_plotter_ = {s.x2, 0, 0, s.y2, p1_.x - s.x1 * s.x2, p1_.y - s.y1 * s.y2};
    return;
  }
  double fx = span.x / (s.x2 - s.x1), fy = span.y / (s.y2 - s.y1);
  Point offset;
  if (s.type == kIsotropic) {
    // Both axes take the smaller factor, and each keeps its sign so that mirrored axes stay
    // mirrored. For a span of 1000 by 500 and user ranges of 10 by 10, the factors 100 and 50 both
    // become 50; x then leaves 500 units over, and `left` at 50 percent shifts the plot by 250.
    const double f = std::min(std::abs(fx), std::abs(fy));
    fx = std::copysign(f, fx);
    fy = std::copysign(f, fy);
    offset = {(span.x - (s.x2 - s.x1) * fx) * s.left / 100,
              (span.y - (s.y2 - s.y1) * fy) * s.bottom / 100};
  }
  user_to_plotter_ = {fx, 0, 0, fy, p1_.x + offset.x - s.x1 * fx, p1_.y + offset.y - s.y1 * fy};
}

double Plotter::Diagonal() const { return std::hypot(p2_.x - p1_.x, p2_.y - p1_.y); }

// A printer's pen is so many whole dots wide, and so is ours: rules come out even, never thinner
// than they are, and a hairline shows.
double Plotter::PenWidth() const {
  const double width =
      relative_width_ ? width_ / 100 * Diagonal() * kPlotterUnit : width_ * kMillimetre;
  constexpr double kRoundingSlack = 0.01;
  // The slack keeps rounding noise from adding a pixel: 3.005 gives ceil(2.995) = 3, while 3.02
  // gives 4. A width of 0 comes out as one pixel.
  return std::max(1.0, std::ceil(width * (canvas_.scale.x + canvas_.scale.y) / 2 - kRoundingSlack));
}

Brush Plotter::PenBrush() const { return pen_number_ == kWhitePen ? Brush::White() : Brush{}; }

PixelRect Plotter::Clip() const {
  PixelRect clip =
      RectBetween(canvas_.PixelOf(frame_.anchor), canvas_.PixelOf(frame_.anchor + frame_.size));
  // A frame far larger than the page costs no more than the page.
  const Point page = page_.Size(canvas_.turn);
  clip = {std::max(clip.left, 0), std::max(clip.top, 0),
          std::min(clip.right, static_cast<int>(page.x)),
          std::min(clip.bottom, static_cast<int>(page.y))};
  const Point low = window_ ? PixelOf(window_->first) : Point{},
              high = window_ ? PixelOf(window_->second) : Point{};
  // A window that absurd scaling has put nowhere clips nothing.
  if (window_ && std::isfinite(low.x + low.y + high.x + high.y)) {
    // If the window lies wholly outside the frame, left ends up beyond right or top beyond bottom,
    // which Page::Fill takes as nothing to paint.
    const PixelRect window = RectBetween(low, high);
    clip = {std::max(clip.left, window.left), std::max(clip.top, window.top),
            std::min(clip.right, window.right), std::min(clip.bottom, window.bottom)};
  }
  return clip;
}

// ---- The pen

bool Plotter::ObeyMove(const Instruction& instruction) {
  switch (instruction.mnemonic) {
    case Mnemonic("PU"):
      Coordinates(instruction, relative_, false);
      break;
    case Mnemonic("PD"):
      Coordinates(instruction, relative_, true);
      break;
    case Mnemonic("PA"):
    case Mnemonic("PR"):
      relative_ = instruction.mnemonic == Mnemonic("PR");
      Coordinates(instruction, relative_, std::nullopt);
      break;
    case Mnemonic("PE"):
      PolylineEncoded(instruction.text);
      break;
    default:
      return false;
  }
  return true;
}

// PU and PD set the pen's state even without coordinates, whereas PA and PR pass no state and keep
// the present one. Relative steps add up in user units from the pen's position, and an odd number
// left at the end is ignored.
void Plotter::Coordinates(const Instruction& instruction, bool relative, std::optional<bool> down) {
  if (down) pen_down_ = *down;
  if (!pen_down_) FlushLine();
  const std::vector<double>& n = instruction.numbers;
  std::vector<Point> points;
  Point user = ToUser(pen_);
  for (size_t i = 0; i + 1 < n.size(); i += 2) {
    user = relative ? user + Point{n[i], n[i + 1]} : Point{n[i], n[i + 1]};
    points.push_back(ToPlotter(user));
  }
  MoveThrough(points, pen_down_);
}

void Plotter::MoveThrough(const std::vector<Point>& points, bool down) {
  for (const Point& point : points) MoveTo(point, down);
}

void Plotter::MoveTo(Point to, bool down) {
  if (in_polygon_) {
    // A move with the pen up begins another subpolygon.
    if (polygon_.empty() || (!down && polygon_.back().points.size() > 1)) polygon_.push_back({});
    Path& path = polygon_.back();
    // Several pen-up moves in a row leave only the last as the starting point, so no subpolygon of
    // one stray point stays behind.
    if (!down) path = {};
    path.points.push_back(to);
    path.down.push_back(down);
  } else if (down) {
    // The pen's position starts the path; without it the first segment would be lost.
    if (line_.empty()) line_.push_back(pen_);
    line_.push_back(to);
  } else {
    FlushLine();
  }
  pen_ = to;
  carriage_return_ = pen_;
}

void Plotter::PolylineEncoded(std::string_view coded) {
  bool seven_bit = false, up = false, absolute = false;
  int fraction_bits = 0;
  char flag = 0;
  int64_t value = 0, place = 1;
  std::vector<int64_t> pending;  // the coordinates of a pair
  // The lowest bit is the sign and the rest the magnitude: 200 stands for 100, and 7 for -3.
  const auto number = [&](int64_t v) { return (v & 1 ? -1.0 : 1.0) * static_cast<double>(v >> 1); };
  for (const char character : coded) {
    const int c = static_cast<uint8_t>(character);
    if (c == kSevenBit) seven_bit = true;
    if (c == kSelectPen || c == kPenUp || c == kFractionBits || c == kAbsolute) {
      if (c == kPenUp || c == kAbsolute) (c == kPenUp ? up : absolute) = true;
      if (c == kSelectPen || c == kFractionBits) flag = static_cast<char>(c);
      continue;
    }
    const int last_offset = seven_bit ? kLastDigitOffset32 : kLastDigitOffset64;
    const int base = seven_bit ? 32 : 64;
    const bool continues = c >= kFirstDigit && c < kFirstDigit + base;
    const bool ends = c >= last_offset && c < last_offset + base;
    if (!continues && !ends) continue;
    place = std::min(place, kLargestDigitPlace);
    // In base 64, the characters 71 and 194 are the digits 8 and 3, the second one final, which
    // makes 8 + 3 * 64 = 200. The place is capped before it is used, so a long run of digits
    // cannot make it overflow.
    value += (c - (ends ? last_offset : kFirstDigit)) * place;
    place *= base;
    if (!ends) continue;

    const int64_t whole = std::exchange(value, 0);
    place = 1;
    if (flag == kSelectPen) {
      // The points so far belong to the old pen, and PE itself does not make Obey flush, so it is
      // done here.
      FlushLine();
      pen_number_ = Whole(number(whole));
    } else if (flag == kFractionBits) {
      fraction_bits = std::clamp(Whole(number(whole)), 0, kMostFractionBits);
    } else {
      pending.push_back(whole);
      if (pending.size() < 2) continue;
      // With 3 fraction bits, a coordinate of 20 means 20 / 8 = 2.5 user units.
      const double scale = 1.0 / (int64_t{1} << fraction_bits);
      const Point step{number(pending[0]) * scale, number(pending[1]) * scale};
      pending.clear();
      const Point user = absolute ? step : ToUser(pen_) + step;
      pen_down_ = !up;
      MoveTo(ToPlotter(user), pen_down_);
      // Pen up and absolute hold for one pair only, while the fraction bits and the seven-bit mode
      // last until the instruction ends.
      up = absolute = false;
    }
    flag = 0;
  }
}

void Plotter::FlushLine() {
  if (line_.empty()) return;
  // The points are still in plotter units and are mapped only in Stroke, so the flush must precede
  // a change of mapping.
  const std::vector<Point> line = std::exchange(line_, {});
  Stroke(line, false);
}

void Plotter::Stroke(std::span<const Point> path, bool closed) {
  if (path.empty()) return;
  LineStyle style = line_style_;
  style.width = PenWidth();
  std::vector<Point> places;
  for (const Point& point : path) places.push_back(plotter_to_place_(point));

  const auto pixels = [&](std::span<const Point> line) {
    std::vector<Point> on_page;
    for (const Point& place : line) on_page.push_back(StrokePixelOf(place));
    return on_page;
  };
  std::vector<Ring> pieces;
  if (!line_type_) {
    AddLineOutline(pixels(places), closed, style, pieces);
  } else if (line_type_->type == 0) {
    // Type 0 marks a dot at each given point and draws nothing between them.
    for (const Point& place : pixels(places)) AddLineOutline({&place, 1}, false, style, pieces);
  } else {
    // Dashes are cut in places, before the change to pixels, because the page's scale differs
    // between x and y, and dashes measured in pixels would change length with direction. They are
    // open paths, so a closed outline needs its first point again at the end.
    if (closed) places.push_back(places.front());
    const LineType& type = *line_type_;
    // LT accepts types from -8 to 8 and 0 was dealt with above, so the index stays within 0 to 7.
    const LinePattern& shares = kLinePatterns[std::abs(type.type) - 1];
    DashPattern pattern{{},
                        type.in_millimetres ? type.length * kMillimetre
                                            : type.length / 100 * Diagonal() * kPlotterUnit,
                        type.type < 0};
    for (int i = 0; i < shares.count; ++i) pattern.shares.push_back(shares.shares[i] / 100);
    for (const auto& dash : Dashes(places, pattern, dash_position_)) {
      AddLineOutline(pixels(dash), false, style, pieces);
    }
  }
  // Neighbouring pieces may overlap, and an even-odd rule would leave holes there.
  PaintPixels(pieces, FillRule::kNonZero, PenBrush());
}

// The pieces are in places on the page.
void Plotter::Paint(const std::vector<Ring>& pieces, FillRule rule, const Brush& brush) {
  std::vector<Ring> rings;
  for (const Ring& piece : pieces) {
    Ring& ring = rings.emplace_back();
    for (const Point& place : piece) ring.push_back(canvas_.PixelOf(place));
  }
  PaintPixels(rings, rule, brush);
}

// A line of an odd number of pixels along a pixel's edge would have its sides on pixel centres,
// where rounding would choose its width. So lines lie a trifle down and to the right.
Point Plotter::StrokePixelOf(Point place) const {
  // A line one pixel wide at y = 10 has its sides at 9.5 and 10.5, both on pixel centres. Moved by
  // 1/256 it holds the centre 10.5 but not 9.5, so it fills row 10 alone.
  constexpr double kTieBreak = 1.0 / 256;
  return canvas_.PixelOf(place) + Point{kTieBreak, kTieBreak};
}

void Plotter::PaintPixels(const std::vector<Ring>& rings, FillRule rule, const Brush& brush) {
  // The rings are counted as work as well, so a drawing of many pieces that all fall outside the
  // clip still reports progress.
  progress_.Work(FillArea(page_, canvas_.turn, rings, rule, Clip(), brush) + std::ssize(rings));
}

}  // namespace pcl
