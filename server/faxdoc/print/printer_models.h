// The three LaserJet models. They differ only in how a row is sent to them.
#pragma once

#include <string>

#include "base/bytes.h"
#include "server/faxdoc/print/scaling.h"

struct PrinterModel {
  int max_row_bytes;
  // What to send for a row. `mode` is the compression mode that the job sent last, or 0.
  std::string (*row_out)(ConstBytes row, char& mode);
};
extern const PrinterModel kLaserJet2, kLaserJet2p, kLaserJet3;

// Fills in the first "%d". The strings are the operator's, so they are never used as formats.
std::string PrintFormat(std::string text, int value);

// Key ps5, and the data that it announces.
std::string RowTransfer(ConstBytes data);

// PCL compression mode 2.
PrintRow PackRow(ConstBytes row);
// The row in that mode when that makes it shorter.
std::string PackedRowOut(ConstBytes row, char& mode);
