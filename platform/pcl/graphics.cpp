// The interpreter's rasters, rectangles and patterns.

#include <algorithm>

#include "platform/pcl/interpreter.h"

namespace pcl {
namespace {

// Must stay in ascending order, for the binary search below.
constexpr int kRasterResolutions[] = {75, 100, 150, 200, 300, 600, 1200};

// The next that the printer has.
int SupportedResolution(int dpi) {
  // Leaving the last entry out of the search makes it the answer for anything larger: 80 gives
  // 100, 0 gives 75 and 2400 gives 1200.
  return *std::lower_bound(std::begin(kRasterResolutions), std::end(kRasterResolutions) - 1, dpi);
}

// Widens a span that lies between two pixel centres to one pixel.
void KeepVisible(int& from, int& to, double middle) {
  // A hairline from 10.6 to 10.9 rounds to 11 at both ends and would vanish. Its middle, 10.75,
  // less a half rounds to 10, so pixel 10 is painted, the one that it lies in.
  if (from != to) return;
  from = Round(middle - 0.5);
  to = from + 1;
}

}  // namespace

// ---- Rasters

// The commands that a picture goes on through; any other ends it.
bool Interpreter::ObeyRaster(const Command& command) {
  switch (command.code) {
    case Code("*bW"):
      // Data may come without a start command: CurrentRaster opens the picture if none is open.
      CurrentRaster().Transfer(env_.compression, AsBytes(command.data));
      break;
    case Code("*bY"):
      CurrentRaster().SkipRows(std::max(command.number(), 0));
      break;
    case Code("*bM"):
      env_.compression = static_cast<Compression>(command.number());
      break;
    case Code("*bV"):  // one of several colour planes
      progress_.Omit(Error::kUnsupportedRaster);
      break;
    default:
      return false;
  }
  return true;
}

bool Interpreter::ObeyRasterSetup(const Command& command) {
  const int number = command.number();
  switch (command.code) {
    case Code("*rA"):
      // Odd numbers start the rows at the cursor, even ones at the left edge. The cursor is taken
      // in the raster's frame, which may be turned from that of the text.
      env_.raster_left = number & 1 ? CursorIn(RasterTurn()).x : 0;
      // Called only to open the picture here and now, before the cursor or a setting can change.
      CurrentRaster();
      break;
    case Code("*rC"):
      env_.raster_left = 0;
      env_.compression = Compression::kNone;
      break;
    case Code("*tR"):
      env_.raster_dpi = SupportedResolution(number);
      break;
    case Code("*rF"):
      env_.raster_follows_page = number == 0;
      break;
    case Code("*rS"):
      env_.raster_width = number;
      break;
    case Code("*rT"):
      env_.raster_height = number;
      break;
    case Code("*vW"):  // several bits a dot
      progress_.Omit(Error::kUnsupportedRaster);
      break;
    default:
      return false;
  }
  return true;
}

Raster& Interpreter::CurrentRaster() {
  if (raster_) return *raster_;
  const int turn = RasterTurn();
  const Point corner{env_.raster_left, CursorIn(turn).y};
  // The cursor moves to the picture's corner, because EndRaster measures the picture's height from
  // there. It passes through the sheet's frame, as the raster's turn and the cursor's can differ.
  cursor_ = FromSheet(ToSheet(corner, turn), Turn());
  return raster_.emplace(
      page_, progress_,
      Raster::Placement{turn, PixelAt(corner, turn), env_.raster_dpi, env_.raster_width,
                        env_.raster_height, env_.opaque_source, env_.brush});
}

// Leaves the cursor where the next row would have begun.
void Interpreter::EndRaster() {
  if (!raster_) return;
  const int turn = raster_->turn();
  // Finish gives the height in the raster's frame. Both it and the turn must be had before reset()
  // destroys the raster.
  const Point below = CursorIn(turn) + Point{0, raster_->Finish()};
  raster_.reset();

  // A step down the raster's frame can be a step sideways in the cursor's, so both coordinates are
  // set.
  const Point place = FromSheet(ToSheet(below, turn), Turn());
  SetX(place.x);
  SetY(place.y);
}

// ---- Rectangles and patterns

bool Interpreter::ObeyFill(const Command& command) {
  const int number = command.number();
  switch (command.code) {
    case Code("*cA"):
    case Code("*cH"):
      // Two units for one field: with the default unit of 24, *c300A gives 7200, an inch, and so
      // does *c720H at 10 to the decipoint.
      env_.rectangle.x = command.value * (command.code == Code("*cA") ? env_.unit : kDecipoint);
      break;
    case Code("*cB"):
    case Code("*cV"):
      env_.rectangle.y = command.value * (command.code == Code("*cB") ? env_.unit : kDecipoint);
      break;
    case Code("*cG"):
      env_.pattern_id = number;
      break;
    case Code("*cP"):
      // With a pattern that does not exist nothing is painted, whereas *vT below keeps the brush
      // it had.
      if (const auto brush = BrushOf(static_cast<FillKind>(number))) {
        FillRectangle(cursor_, env_.rectangle, *brush);
      }
      break;
    case Code("*vT"):
      env_.brush = BrushOf(static_cast<FillKind>(number)).value_or(env_.brush);
      break;
    case Code("*vO"):
      env_.brush.opaque = number != 0;
      break;
    case Code("*vN"):
      env_.opaque_source = number != 0;
      break;
    case Code("*pR"):
      env_.brush.anchor = PixelAt(cursor_, Turn());
      break;
    case Code("*cW"):
      DownloadPattern(AsBytes(command.data));
      break;
    case Code("*cQ"):
      // The numbers are those of the font control command. Number 3, which is for a single
      // character, leaves patterns as they are.
      patterns_.Control(static_cast<DownloadControl>(number), env_.pattern_id);
      break;
    default:
      return false;
  }
  return true;
}

std::optional<Brush> Interpreter::BrushOf(FillKind kind) const {
  // Starting from the current brush carries its opacity and anchor over; only the colour and the
  // pattern are replaced.
  Brush brush = env_.brush;
  if (kind == FillKind::kCurrent) return brush;
  brush.white = kind == FillKind::kWhite;
  brush.pattern = nullptr;
  if (kind == FillKind::kBlack || kind == FillKind::kWhite) return brush;

  if (kind == FillKind::kShade) brush.pattern = ShadePattern(env_.pattern_id);
  if (kind == FillKind::kHatch) brush.pattern = HatchPattern(env_.pattern_id);
  if (kind == FillKind::kDownloaded) brush.pattern = patterns_.Find(env_.pattern_id);
  // Also the way out for a number that is no FillKind, since none of the lines above gives it a
  // pattern.
  if (!brush.pattern) return std::nullopt;
  return brush;
}

void Interpreter::FillRectangle(Point corner, Point size, const Brush& brush) {
  // Cuts the width at the page's right edge. A corner beyond that edge makes it negative, and
  // nothing is painted.
  size.x = std::min(size.x, PageSize(Turn()).x - corner.x);
  if (size.x <= 0 || size.y <= 0) return;

  const Point from = PixelAt(corner, Turn()), to = PixelAt(corner + size, Turn());
  PixelRect area = RectBetween(from, to);
  // The middle comes from the unrounded corners, since the rounded ones no longer tell which pixel
  // a thin line lies in.
  KeepVisible(area.left, area.right, (from.x + to.x) / 2);
  KeepVisible(area.top, area.bottom, (from.y + to.y) / 2);
  page_.Fill(Turn(), area, brush);
  cursor_at_home_ = false;
}

void Interpreter::DownloadPattern(ConstBytes download) {
  const auto pattern = ParsePattern(download);
  if (!pattern) return progress_.Omit(Error::kUnsupportedRaster);
  patterns_.Put(env_.pattern_id, pattern);
  // Must follow Put, which deletes any older entry of that number along with its charge. A
  // download of 40 bytes then counts as 552, with the 512 that Put charges.
  patterns_.Charge(env_.pattern_id, download.size());
}

}  // namespace pcl
