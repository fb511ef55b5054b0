// The printer's settings: all that a reset puts back, and that a called macro leaves as it found
// it.
#pragma once

#include <array>
#include <optional>

#include "platform/pcl/font.h"
#include "platform/pcl/raster.h"

namespace pcl {

// From the left and top edges of the logical page.
struct Margins {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// As the commands that fill a rectangle and choose the current pattern number them.
enum class FillKind { kBlack, kWhite, kShade, kHatch, kDownloaded, kCurrent };

struct Environment {
  double unit = kDot;
  Point registration;  // shifts everything on the upright sheet
  int direction = 0;   // right angles by which printing is turned from the page's orientation

  Margins margins;
  double line_height = kInch / 6;
  std::optional<double> column_width;  // until it is set, the font's
  bool perforation_skip = true;
  bool wrap = false;
  bool return_feeds = false;  // CR is CR LF
  bool feed_returns = false;  // LF is CR LF, and FF is CR FF

  std::array<FontRequest, 2> fonts;  // primary and secondary
  bool shifted_out = false;
  bool underline = false;
  int font_id = 0;
  int character_code = 0;

  Point rectangle;
  int pattern_id = 0;
  Brush brush;
  bool opaque_source = false;

  int raster_dpi = 75;
  int raster_width = 0, raster_height = 0;
  bool raster_follows_page = false;  // else its rows always run across the sheet
  double raster_left = 0;
  Compression compression = Compression::kNone;

  int macro_id = 0;
};

}  // namespace pcl
