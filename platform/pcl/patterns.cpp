/*
 * Builds the tiles that a Brush repeats: shades from a dither order, hatchings from straight
 * lines, downloads from their packed rows. Shades and hatchings carry no dot size and are painted
 * pixel for pixel, while a download brings its resolution. A null result must be caught before it
 * reaches a Brush, where a null pattern means solid.
 */
#include "platform/pcl/patterns.h"

#include <algorithm>

namespace pcl {
namespace {

// A LaserJet has eight shades: so many 64ths are black, up to this percentage.
struct Shade {
  int up_to_percent, black;
};
constexpr Shade kShades[] = {{0, 0},   {2, 1},   {10, 4},  {20, 8},  {35, 16},
                             {55, 32}, {80, 48}, {99, 56}, {100, 64}};
constexpr int kShadeTile = 8;

// The order in which the pixels of a tile turn black, each as far from the earlier as can be.
int DitherRank(int x, int y) {
  int rank = 0;
  // The lowest bits of x and y make the highest base-4 digit, so neighbours rank far apart: (0, 0)
  // is 0, (1, 1) is 16, (1, 0) is 32 and (0, 1) is 48. No two of the 64 pixels share a rank, so
  // comparing it with `black` inks exactly that many.
  for (int bit = 1; bit < kShadeTile; bit *= 2) {
    rank = rank * 4 + ((x ^ y) & bit ? 2 : 0) + (y & bit ? 1 : 0);
  }
  return rank;
}

struct Hatch {
  bool across, down, rising, falling;
};
constexpr Hatch kHatches[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                              {0, 0, 0, 1}, {1, 1, 0, 0}, {0, 0, 1, 1}};
constexpr int kHatchTile = 11;  // the printer's 16 dots

struct PatternHeader {
  uint8_t format, continuation, bits_per_pixel, reserved;
  be16 height, width;
  be16 x_dpi, y_dpi;  // only in kWithResolution
};
constexpr uint8_t kAt300Dpi = 0;
constexpr uint8_t kWithResolution = 20;

}  // namespace

std::shared_ptr<const Pattern> ShadePattern(int percent) {
  // 30 percent stops at the entry for 35 and gets 16 black pixels of 64; above 100 nothing
  // matches.
  const auto shade =
      std::ranges::find_if(kShades, [&](const Shade& s) { return percent <= s.up_to_percent; });
  if (shade == std::end(kShades)) return nullptr;

  Bitmap tile(kShadeTile, kShadeTile);
  for (int y = 0; y < kShadeTile; ++y) {
    for (int x = 0; x < kShadeTile; ++x) tile.Set(x, y, DitherRank(x, y) < shade->black);
  }
  return std::make_shared<Pattern>(Pattern{tile, {}});
}

std::shared_ptr<const Pattern> HatchPattern(int number) {
  if (number < 1 || number > std::ssize(kHatches)) return nullptr;
  const Hatch& hatch = kHatches[number - 1];

  Bitmap tile(kHatchTile, kHatchTile);
  for (int i = 0; i < kHatchTile; ++i) {
    if (hatch.across) tile.Set(i, kHatchTile / 2);
    if (hatch.down) tile.Set(kHatchTile / 2, i);
    if (hatch.rising) tile.Set(i, kHatchTile - 1 - i);
    if (hatch.falling) tile.Set(i, i);
  }
  return std::make_shared<Pattern>(Pattern{tile, {}});
}

std::shared_ptr<Pattern> ParsePattern(ConstBytes download) {
  auto header = Load<PatternHeader>(download);
  size_t at = sizeof header;
  if (header.format == kAt300Dpi) {
    // Here the pixel rows start where the resolution would be, so whatever was loaded into those
    // two fields has to be replaced.
    at = offsetof(PatternHeader, x_dpi);
    header.x_dpi = header.y_dpi = 300;
  } else if (header.format != kWithResolution) {
    return nullptr;
  }
  // Rows are padded to whole bytes: 20 pixels take 3. A width or height of zero makes `size` 0,
  // which is refused below.
  const size_t row_bytes = (header.width + 7) / 8, size = row_bytes * header.height;
  if (header.bits_per_pixel != 1 || header.x_dpi == 0 || header.y_dpi == 0 || size == 0 ||
      at + size > download.size()) {
    return nullptr;
  }

  Bitmap tile(header.width, header.height);
  for (int y = 0; y < tile.height(); ++y, at += row_bytes) {
    std::ranges::copy(download.subspan(at, row_bytes), tile.Row(y).begin());
  }
  return std::make_shared<Pattern>(
      Pattern{std::move(tile), Point{kInch / header.x_dpi, kInch / header.y_dpi}});
}

}  // namespace pcl
