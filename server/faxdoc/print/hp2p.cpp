// The LaserJet IIP, the first that takes packed rows.
#include <algorithm>
#include <utility>

#include "server/core/config/server_config.h"
#include "server/faxdoc/print/printer_models.h"

namespace {

constexpr size_t kLongestPackedRun = 127;

constexpr size_t kModeDigitIndex = 3;  // in key ps4
constexpr char kUnpackedMode = '0';
constexpr char kPackedMode = '2';

std::string ModeCommand(char mode) {
  std::string command = Config.ps4;
  if (command.size() > kModeDigitIndex) command[kModeDigitIndex] = mode;
  return command;
}

}  // namespace

const PrinterModel kLaserJet2p = {.max_row_bytes = 300, .row_out = PackedRowOut};

PrintRow PackRow(ConstBytes row) {
  PrintRow packed;
  while (!row.empty()) {
    const ConstBytes piece = row.first(std::min(row.size(), kLongestPackedRun));
    size_t count = std::ranges::adjacent_find(piece) - piece.begin();
    if (count > 0) {
      packed.push_back(count - 1);
      packed.insert(packed.end(), piece.begin(), piece.begin() + count);
    } else {
      while (count < piece.size() && piece[count] == piece[0]) ++count;
      packed.push_back(1 - count);
      packed.push_back(piece[0]);
    }
    row = row.subspan(count);
  }
  return packed;
}

std::string PackedRowOut(ConstBytes row, char& mode) {
  const PrintRow packed = PackRow(row);
  const bool shorter = packed.size() < row.size();
  const char wanted = shorter ? kPackedMode : kUnpackedMode;
  const std::string change = std::exchange(mode, wanted) == wanted ? "" : ModeCommand(wanted);
  return change + RowTransfer(shorter ? packed : row);
}
