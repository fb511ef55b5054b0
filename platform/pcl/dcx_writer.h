// Writes the converter's pages into a DCX file.
#pragma once

#include <array>
#include <string_view>

#include "platform/imaging/bitmap.h"
#include "platform/imaging/pcx.h"
#include "platform/pc/file.h"
#include "platform/pcl/progress.h"

namespace pcl {

// It counts the pages in the status, and reports every failure to `progress`.
class DcxWriter {
 public:
  DcxWriter(std::string_view path, Progress& progress);

  void AddPage(const Bitmap& page);
  // Until then the file is no DCX file: its signature is written last.
  void Finish();

 private:
  struct Table {
    le32 signature;
    std::array<le32, kDcxMaxPages + 1> offsets;
  };

  void Write(int64_t position, ConstBytes data);

  Progress& progress_;
  dos::File file_;
  Table table_{};
  int64_t size_ = sizeof(Table);
};

}  // namespace pcl
