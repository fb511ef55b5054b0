// The pages of the DCX or PCX file that is being printed, row by row and with 1 for black.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_reader.h"
#include "platform/imaging/pcx.h"
#include "server/core/files/file_layer.h"
#include "server/faxdoc/print/scaling.h"

class PageSource {
 public:
  explicit PageSource(TrackedFile file);

  // Finds the pages. False unless all of them are PCX images of one bit a pixel.
  bool ReadPageTable();

  bool HasNextPage() const { return next_page_ < offsets_.size(); }
  void NextPage();
  int rows() const { return rows_; }
  int row_bytes() const;

  // White beyond the end of the page or of the file.
  PrintRow UnpackRow();
  void SkipRow();

  bool failed() const { return reader_.failed(); }
  int PercentRead() const;

 private:
  TrackedFile file_;
  int32_t file_size_;
  ByteReader reader_;
  std::vector<uint32_t> offsets_;
  size_t next_page_ = 0;

  int rows_ = 0, rows_read_ = 0;
  int line_bytes_ = 0;
};
