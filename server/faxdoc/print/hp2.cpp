// The LaserJet II, which takes its rows as they are.
#include "server/core/config/server_config.h"
#include "server/faxdoc/print/printer_models.h"

const PrinterModel kLaserJet2 = {
    .max_row_bytes = 350,
    .row_out = [](ConstBytes row, char&) { return RowTransfer(row); },
};

std::string PrintFormat(std::string text, int value) {
  const size_t at = text.find("%d");
  return at == text.npos ? text : text.replace(at, 2, std::to_string(value));
}

std::string RowTransfer(ConstBytes data) {
  return PrintFormat(Config.ps5, data.size()).append(AsText(data));
}
