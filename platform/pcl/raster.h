// One raster picture on its way onto the page: the decompression of its rows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pcl/page.h"
#include "platform/pcl/row_scaler.h"

namespace pcl {

enum class Compression {
  kNone = 0,
  kRunLength = 1,
  kPackBits = 2,
  kDeltaRow = 3,
  kAdaptive = 5,
  kReplacementDelta = 9,
};

class Raster {
 public:
  struct Placement {
    int turn;
    Point origin;  // in pixels
    int dpi;
    int width, height;  // in dots; 0 is as far as the page goes
    bool opaque;        // its white covers what is there
    Brush brush;
  };

  Raster(Page& page, Progress& progress, Placement placement);
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;

  // One row, or with kAdaptive a block of them.
  void Transfer(Compression compression, ConstBytes data);
  void SkipRows(int count);
  // Returns the picture's height in units of length.
  double Finish();

  int turn() const { return placement_.turn; }

 private:
  void TransferBlock(ConstBytes data);
  void Decode(Compression compression, ConstBytes data);
  void DrawRows(int count);
  void EraseRows(int count);
  int RowsThatShow(int count) const;

  Page& page_;
  Progress& progress_;
  Placement placement_;
  Point dot_;  // in pixels
  int width_;
  std::vector<uint8_t> row_;  // the latest, from which a delta row starts
  RowScaler scaler_;
  int64_t rows_ = 0;
};

}  // namespace pcl
