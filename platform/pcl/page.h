// The fax page that is being drawn. Marks are made in the pixels of a turn's frame (geometry.h), so
// those who make them need not know which way up the sheet is.
#pragma once

#include "platform/imaging/bitmap.h"
#include "platform/pcl/geometry.h"
#include "platform/pcl/patterns.h"
#include "platform/pcl/progress.h"

namespace pcl {

class Page {
 public:
  explicit Page(Progress& progress) : progress_(progress) {}

  // Only while nothing is marked. Paper that is wider than a fax is reduced to fit.
  void SetPaper(Point size);

  // Pixels to a unit of length, and the page's size in pixels.
  Point Scale(int turn) const { return TurnedSize(scale_, turn); }
  Point Size(int turn) const { return TurnedSize(size_, turn); }
  // Where a place on the upright sheet lies.
  Point PixelAt(Point place, int turn) const { return FromUpright(place * scale_, turn, size_); }

  void Fill(int turn, PixelRect area, const Brush& brush);
  // Paints where `picture` has ink. Its top left corner comes to lie at (x, y).
  void Stamp(int turn, const Bitmap& picture, int x, int y, const Brush& brush);

  bool marked() const { return bitmap_.height() > 0; }
  // Leaves the page blank.
  Bitmap Take();

 private:
  void Mark();
  PixelRect Upright(int turn, PixelRect area) const;
  void FillWithPattern(int turn, PixelRect area, const Brush& brush);

  Progress& progress_;
  Point scale_, size_;
  Bitmap bitmap_;  // empty until it is marked
};

}  // namespace pcl
