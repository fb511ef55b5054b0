// The interpreter's way into HP-GL/2 and out of it, and the picture frame that the plot fills.

#include "platform/pcl/interpreter.h"

namespace pcl {
namespace {

constexpr double kFrameMargin = kInch / 2;  // above and below the default frame
constexpr int kAtCursor = 1;                // a bit of the number that enters or leaves HP-GL/2

}  // namespace

bool Interpreter::ObeyPictureFrame(const Command& command) {
  PictureFrame frame = plotter_.frame();
  const PictureFrame standard = DefaultPictureFrame();
  const double value = std::max(command.value, 0.0);
  switch (command.code) {
    case Code("*cX"):
      frame.size.x = value > 0 ? value * kDecipoint : standard.size.x;
      break;
    case Code("*cY"):
      frame.size.y = value > 0 ? value * kDecipoint : standard.size.y;
      break;
    case Code("*cT"):
      if (command.number() != 0) return true;
      frame.anchor = CursorIn(orientation_);
      break;
    case Code("*cK"):
      frame.plot_size.x = value * kInch;
      break;
    case Code("*cL"):
      frame.plot_size.y = value * kInch;
      break;
    default:
      return false;
  }
  plotter_.SetFrame(frame);
  return true;
}

// The plot lies as the page does, whatever the direction of the text.
Canvas Interpreter::PlotterCanvas() const {
  return {orientation_, PixelAt({0, 0}, orientation_), page_.Scale(orientation_)};
}

PictureFrame Interpreter::DefaultPictureFrame() const {
  const Point page = PageSize(orientation_);
  return {{0, kFrameMargin}, {page.x, page.y - 2 * kFrameMargin}, {}};
}

void Interpreter::EnterPlotter(int entry) {
  plotting_ = true;
  plotter_.Enter(PlotterCanvas(),
                 entry & kAtCursor ? std::optional(CursorIn(orientation_)) : std::nullopt);
}

void Interpreter::LeavePlotter(int exit) {
  plotting_ = false;
  const Point pen = plotter_.Leave();
  if (!(exit & kAtCursor)) return;
  const Point place = FromSheet(ToSheet(pen, orientation_), Turn());
  SetX(place.x);
  SetY(place.y);
}

}  // namespace pcl
