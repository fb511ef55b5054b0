// The rows of a PCX image as the printer needs them. No run goes on into the next row.
#pragma once

#include "platform/imaging/byte_reader.h"
#include "server/faxdoc/print/scaling.h"

inline constexpr int kMaxPrintedRowBytes = 256;  // the rest of a wider row is dropped

// White beyond the end of the file.
PrintRow PcxUnpackRow(ByteReader& input, int line_bytes);
void PcxSkipRow(ByteReader& input, int line_bytes);
