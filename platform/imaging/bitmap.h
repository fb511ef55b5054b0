// A picture of one bit a pixel: a page, a glyph or a pattern. 1 is ink, and the leftmost pixel of a
// row is the top bit of its first byte. Whatever is drawn beyond the edges is cut off.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

// Pixels to the inch on a fax page.
inline constexpr int kFaxXDpi = 204;
inline constexpr int kFaxFineYDpi = 196;
inline constexpr int kFaxNormalYDpi = 98;

// `right` and `bottom` lie just outside.
struct PixelRect {
  int left, top, right, bottom;
};

// The bit of pixel `x` within its byte.
constexpr uint8_t PixelMask(int x) { return 0x80 >> (x & 7); }

// Sets or clears the pixels from `left` up to `right` of one row.
void FillPixels(Bytes row, int left, int right, bool ink = true);
// The first pixel from `x` on that is ink, or that is not; the row's width when there is none.
int FindPixel(ConstBytes row, int x, bool ink);

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height);  // blank
  bool operator==(const Bitmap&) const = default;

  int width() const { return width_; }
  int height() const { return height_; }
  int row_bytes() const { return (width_ + 7) / 8; }
  ConstBytes bytes() const { return bits_; }

  Bytes Row(int y) { return Bytes(bits_).subspan(y * row_bytes(), row_bytes()); }
  ConstBytes Row(int y) const { return bytes().subspan(y * row_bytes(), row_bytes()); }

  bool Get(int x, int y) const { return Contains(x, y) && (Row(y)[x / 8] & PixelMask(x)); }
  void Set(int x, int y, bool ink = true) { Fill({x, y, x + 1, y + 1}, ink); }
  void Fill(PixelRect area, bool ink = true);
  // Adds the ink of `picture`, whose top left corner comes to lie at (x, y).
  void Draw(const Bitmap& picture, int x, int y);

  // Turned anticlockwise by so many right angles.
  Bitmap Turned(int quarter_turns) const;

 private:
  bool Contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bits_;
};
