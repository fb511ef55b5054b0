// Brings a picture to the fax's resolution, row by row.
//
// A pixel of the fax takes the colour that lies under its centre, so strokes keep their weight. A
// line so thin that it would fall between two centres gets a pixel all the same; a lone dot does
// not, or every dithered grey would turn black.
#pragma once

#include <functional>
#include <vector>

#include "platform/imaging/bitmap.h"
#include "platform/pcl/geometry.h"

namespace pcl {

class RowScaler {
 public:
  // Adds the ink of `row`, a bitmap one pixel high, to the rows from `top` up to `bottom`.
  using Output = std::function<void(const Bitmap& row, int top, int bottom)>;

  // The picture's corner and the size of its dots, in pixels. `width` is that of the output.
  RowScaler(Point origin, Point dot, int width, Output output);

  void AddRow(ConstBytes dots);
  void SkipRows(int count);  // white ones
  void Finish() { FlushThinLines(); }

  // Where the next row begins.
  double y() const { return origin_.y + rows_ * dot_.y; }

 private:
  bool ScaleAcross(ConstBytes dots, bool sampled);
  bool InkAbove(int x) const;
  void FlushThinLines();

  Point origin_, dot_;
  Output output_;
  int64_t rows_ = 0;
  std::vector<uint8_t> above_;  // the previous row of dots
  Bitmap scaled_;
  Bitmap last_sampled_;  // the latest row that lay under the centres of pixels
  Bitmap thin_;          // the ink of the rows since then that it lacks
  int thin_y_ = 0;
  bool has_thin_ = false;
};

}  // namespace pcl
