/*
 * Keeps one page as a bitmap and lays marks given in a turn's frame onto the upright sheet. Mark
 * allocates the bitmap at the first drawing call, from the size that SetPaper worked out, and Take
 * hands it over and leaves the page unmarked. Fill clips, then paints solid or goes through
 * FillWithPattern; Stamp cuts a picture into runs of ink for Fill unless it can draw it directly.
 */
#include "platform/pcl/page.h"

#include <utility>
#include <vector>

#include "platform/imaging/pcx.h"

namespace pcl {
namespace {

// Letter paper overhangs the fax's width by six pixels, which no printer reaches.
constexpr double kWidestPaper = 8.5 * kInch;

// The column or row of a tile that lies under this pixel.
int TileIndex(int pixel, double anchor, double pixels_per_dot, int tile_size) {
  const auto dot = static_cast<int64_t>(std::floor((pixel + 0.5 - anchor) / pixels_per_dot));
  // The second modulo serves pixels before the anchor: for dot -1 and a tile of 8, -1 % 8 is -1,
  // and (-1 + 8) % 8 is 7.
  return (dot % tile_size + tile_size) % tile_size;
}

}  // namespace

void Page::SetPaper(Point size) {
  // Paper 11 inches wide gives 8.5 / 11 = 0.77, applied to both axes, so proportions hold and the
  // page gets shorter too.
  const double reduction = std::min(1.0, kWidestPaper / size.x);
  scale_ = {reduction * kFaxXDpi / kInch, reduction * kFaxFineYDpi / kInch};
  size_ = {kFaxWidth, std::round(size.y * scale_.y)};
}

void Page::Mark() {
  if (!marked()) bitmap_ = Bitmap(size_.x, size_.y);
}

Bitmap Page::Take() {
  // Without this, a page that nothing was drawn on would come out as an empty bitmap instead of a
  // full-sized one.
  Mark();
  return std::exchange(bitmap_, {});
}

PixelRect Page::Upright(int turn, PixelRect area) const {
  if (turn == 0) return area;
  return RectBetween(ToUpright(Point(area.left, area.top), turn, size_),
                     ToUpright(Point(area.right, area.bottom), turn, size_));
}

void Page::Fill(int turn, PixelRect area, const Brush& brush) {
  Mark();
  // Clipping comes before the pattern branch, so the pixel loops there never run past the page.
  area = {std::max(area.left, 0), std::max(area.top, 0), std::min<int>(area.right, Size(turn).x),
          std::min<int>(area.bottom, Size(turn).y)};
  if (area.left >= area.right || area.top >= area.bottom) return;
  if (brush.pattern) return FillWithPattern(turn, area, brush);

  const PixelRect upright = Upright(turn, area);
  bitmap_.Fill(upright, !brush.white);
  progress_.Work((upright.bottom - upright.top) / 8);
}

void Page::FillWithPattern(int turn, PixelRect area, const Brush& brush) {
  const auto& [tile, dot_size] = *brush.pattern;
  const Point dot = dot_size ? *dot_size * Scale(turn) : Point{1, 1};
  std::vector<int> columns;
  for (int x = area.left; x < area.right; ++x) {
    columns.push_back(TileIndex(x, brush.anchor.x, dot.x, tile.width()));
  }

  for (int y = area.top; y < area.bottom && progress_.going(); ++y) {
    const int row = TileIndex(y, brush.anchor.y, dot.y, tile.height());
    for (int x = area.left; x < area.right; ++x) {
      const bool ink = tile.Get(columns[x - area.left], row);
      if (ink || brush.opaque) bitmap_.Fill(Upright(turn, {x, y, x + 1, y + 1}), ink);
    }
    progress_.Work(1 + columns.size() / 32);
  }
}

void Page::Stamp(int turn, const Bitmap& picture, int x, int y, const Brush& brush) {
  Mark();
  progress_.Work(1 + picture.bytes().size() / 128);
  if (turn == 0 && brush.plain_black()) return bitmap_.Draw(picture, x, y);

  for (int line = 0; line < picture.height() && progress_.going(); ++line) {
    const ConstBytes row = picture.Row(line);
    int runs = 0;
    for (int left = FindPixel(row, 0, true); left < picture.width(); ++runs) {
      const int right = FindPixel(row, left, false);
      Fill(turn, {x + left, y + line, x + right, y + line + 1}, brush);
      left = FindPixel(row, right, true);
    }
    progress_.Work(runs / 4);
  }
}

}  // namespace pcl
