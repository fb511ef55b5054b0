// The printer's HP-GL/2: the vector graphics that a PCL job enters with ESC %#B and leaves with
// ESC %#A. It draws into the picture frame, a rectangle of the logical page that the job chooses,
// and keeps its settings from one visit to the next until a reset.
//
// plotter.cpp has the coordinates and the pen, plotter_shapes.cpp the arcs, curves, polygons and
// fills, and plotter_labels.cpp the text.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/pcl/area_fill.h"
#include "platform/pcl/font_store.h"
#include "platform/pcl/hpgl.h"
#include "platform/pcl/outline.h"

namespace pcl {

// Where the plot goes, on the logical page as it lies in the plot's turn.
struct PictureFrame {
  Point anchor;     // the top left corner
  Point size;       // not 0 either way
  Point plot_size;  // what the plot is scaled from to fit the frame; 0 is the frame's own
};

// How places on the logical page of a turn become the page's pixels.
struct Canvas {
  int turn = 0;
  Point origin;  // the pixel of the logical page's top left corner
  Point scale;   // pixels to a unit of length
  Point PixelOf(Point place) const { return origin + place * scale; }
  Point PlaceOf(Point pixel) const {
    return {(pixel.x - origin.x) / scale.x, (pixel.y - origin.y) / scale.y};
  }
};

class Plotter {
 public:
  using PatternLookup = std::function<std::shared_ptr<const Pattern>(int id)>;
  Plotter(Page& page, FontStore& fonts, Progress& progress, PatternLookup downloaded_pattern);

  // As after a reset, in a frame of its own.
  void Reset(const Canvas& canvas, const PictureFrame& frame);
  void SetFrame(const PictureFrame& frame);
  const PictureFrame& frame() const { return frame_; }

  // The pen starts at `place`, or without one where it was left.
  void Enter(const Canvas& canvas, std::optional<Point> place);
  void Read(std::string_view instructions) { reader_.Read(instructions); }
  // Returns where the pen was left.
  Point Leave();

 private:
  // Lines of a polyline in plotter units, and which of them are drawn: pen[i] is for the line
  // that ends at point i.
  struct Path {
    std::vector<Point> points;
    std::vector<bool> down;
  };
  struct Affine {  // x' = a x + b y + e, y' = c x + d y + f
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Point operator()(Point p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
    Point Linear(Point p) const { return {a * p.x + b * p.y, c * p.x + d * p.y}; }
    Affine Inverse() const;
  };
  struct Scaling {
    int type;
    double x1, x2, y1, y2, left = 50, bottom = 50;
  };
  struct LineType {
    int type;
    double length;
    bool in_millimetres = false;
  };
  struct FillType {
    int type = 1;
    double option1 = 0, option2 = 0;
  };
  struct LabelFont {
    int symbol_set = kRoman8;
    bool proportional = false;
    double pitch = 9, height = 11.5;  // characters to the inch, points
    int posture = 0, weight = 0, typeface = 48;
  };

  void Obey(const Instruction& instruction);
  bool ObeySetting(const Instruction& instruction);
  bool ObeyMove(const Instruction& instruction);
  bool ObeyShape(const Instruction& instruction);
  bool ObeyLabel(const Instruction& instruction);

  // ---- Settings and coordinates
  void Initialize();
  void SetDefaults();
  void DefaultScalingPoints();
  void SetScalingPoints(Point p1, Point p2);
  void Rotate(int degrees);
  void Update();
  Point PlotterSize() const;  // of the frame, in plotter units before any rotation
  Point ToPlotter(Point user) const { return user_to_plotter_(user); }
  Point ToUser(Point plotter) const { return user_to_plotter_.Inverse()(plotter); }
  Point PixelOf(Point plotter) const { return canvas_.PixelOf(plotter_to_place_(plotter)); }
  double Diagonal() const;  // from P1 to P2, in plotter units
  double PenWidth() const;  // in whole pixels
  Brush PenBrush() const;

  // ---- The pen
  void MoveTo(Point to, bool down);
  void MoveThrough(const std::vector<Point>& points, bool down);
  void Coordinates(const Instruction& instruction, bool relative, std::optional<bool> down);
  void PolylineEncoded(std::string_view coded);
  void FlushLine();
  void Stroke(std::span<const Point> path, bool closed);

  // ---- Shapes (plotter_shapes.cpp)
  std::vector<Point> ArcPoints(Point centre_user, Point from_user, double sweep,
                               double chord) const;
  void Arc(Point centre_user, double sweep, double chord);
  void ArcThrough(Point via_user, Point to_user, double chord);
  void Curves(const std::vector<double>& numbers, bool relative);
  void Circle(double radius, double chord);
  void Rectangle(Point corner_user, bool fill);
  void Wedge(double radius, double start, double sweep, double chord, bool fill);
  void Polygon(int control);
  void StrokePolygon();
  void FillPolygon(FillRule rule);
  void FillRings(std::vector<std::vector<Point>> rings, FillRule rule);
  void Hatch(const std::vector<std::vector<Point>>& rings, FillRule rule, double spacing,
             double angle);
  void DefineRasterFill(const std::vector<double>& numbers);
  void Paint(const std::vector<Ring>& pieces, FillRule rule, const Brush& brush);
  Point StrokePixelOf(Point place) const;
  void PaintPixels(const std::vector<Ring>& rings, FillRule rule, const Brush& brush);
  PixelRect Clip() const;

  // ---- Labels (plotter_labels.cpp)
  void Label(std::string_view text);
  void DefineFont(const std::vector<double>& numbers);

  Page& page_;
  FontStore& fonts_;
  Progress& progress_;
  PatternLookup downloaded_pattern_;
  HpglReader reader_;
  Canvas canvas_;
  PictureFrame frame_;

  Point p1_, p2_;  // in plotter units
  int rotation_ = 0;
  std::optional<Scaling> scaling_;
  std::optional<std::pair<Point, Point>> window_;  // in plotter units
  Affine user_to_plotter_, plotter_to_place_;

  Point pen_;  // in plotter units
  bool pen_down_ = false;
  bool relative_ = false;
  int pen_number_ = 1;
  double width_ = 0.35;  // millimetres, or with relative_width_ a percentage of the diagonal
  bool relative_width_ = false;
  LineStyle line_style_{0};
  std::optional<LineType> line_type_, previous_line_type_;
  DashPosition dash_position_;
  FillType fill_type_;
  std::array<std::shared_ptr<const Pattern>, 8> raster_fills_;  // by RF, for FT 11
  bool transparent_ = true;
  double chord_ = 5;  // degrees

  std::vector<Point> line_;  // drawn but not yet stroked, in plotter units
  bool in_polygon_ = false;
  std::vector<Path> polygon_;

  LabelFont font_;
  std::optional<Point> character_size_;  // in centimetres, from SI
  std::optional<Point> relative_size_;   // percentages of P2 - P1, from SR
  Point direction_{1, 0};
  bool relative_direction_ = false;
  int label_origin_ = 1;
  Point carriage_return_;  // where a new line of a label begins, in plotter units
};

}  // namespace pcl
