#include "server/faxdoc/print/pcxunpck.h"

#include <algorithm>

#include "platform/imaging/pcx.h"

PrintRow PcxUnpackRow(ByteReader& input, int line_bytes) {
  PrintRow row(std::min(line_bytes, kMaxPrintedRowBytes));
  PcxUnpacker().UnpackRow(input, line_bytes, row);
  for (uint8_t& pixels : row) pixels = ~pixels;
  return row;
}

void PcxSkipRow(ByteReader& input, int line_bytes) {
  PcxUnpacker().UnpackRow(input, line_bytes, {});
}
