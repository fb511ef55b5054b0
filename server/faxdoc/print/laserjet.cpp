#include "server/faxdoc/print/laserjet.h"

#include <algorithm>
#include <array>
#include <functional>

#include "server/core/config/server_config.h"

namespace {

constexpr int kFullResolution = 300;  // and the unit of the configuration's lengths
constexpr int kDraftResolution = 100;

struct PrinterType {
  const PrinterModel* model;
  int resolution;
};
constexpr std::array<PrinterType, kMaxPrinterType> kPrinterTypes = {{
    {&kLaserJet2, kFullResolution},
    {&kLaserJet2, kDraftResolution},
    {&kLaserJet2p, kFullResolution},
    {&kLaserJet2p, kDraftResolution},
    {&kLaserJet3, kFullResolution},
    {&kLaserJet3, kDraftResolution},
}};

constexpr int kPrintableBytes = 300;  // eight inches at full resolution

}  // namespace

std::optional<PrintDriver> SelectPrintDriver(int type) {
  if (type < 1 || type > kMaxPrinterType) return std::nullopt;
  const auto [model, resolution] = kPrinterTypes[type - 1];
  return PrintDriver(*model, resolution);
}

PrintDriver::PrintDriver(const PrinterModel& model, int resolution)
    : model_(model),
      resolution_(resolution),
      page_width_bytes_(std::max(Config.prw * resolution / kFullResolution / 8, 0)),
      page_height_(Config.prh * resolution / kFullResolution),
      squeeze_margin_(Config.prc * resolution / kFullResolution) {}

std::string PrintDriver::JobStart() {
  mode_ = 0;
  return Config.pss + Config.ps3;
}

std::string PrintDriver::JobEnd() const { return Config.ps3 + Config.pes; }

std::string PrintDriver::PageStart(const PageSource& source) {
  const bool full = resolution_ == kFullResolution;
  const auto scaled = [full](int length) { return full ? length + length / 2 : length / 2; };

  const int scaled_bytes = scaled(source.row_bytes());
  bytes_sent_ = std::min({scaled_bytes, page_width_bytes_, model_.max_row_bytes});
  narrowed_ = scaled_bytes > (full ? kPrintableBytes : page_width_bytes_);

  expected_rows_ = scaled(source.rows());
  excess_rows_ = expected_rows_ - page_height_;
  countdown_ = excess_rows_ > 0 && excess_rows_ < squeeze_margin_ ? 0 : expected_rows_;
  rows_done_ = sheet_rows_ = 0;
  next_row_ = RowOfThree::kFirst;
  return PrintFormat(Config.ps1, resolution_);
}

std::string PrintDriver::Row(PageSource& source) {
  return resolution_ == kFullResolution ? StretchedRow(source) : HalvedRow(source);
}

std::string PrintDriver::SheetBreak() {
  sheet_rows_ = 0;
  return Config.ps2;
}

std::string PrintDriver::PageEnd() const { return Config.ps3 + Config.ps2; }

std::string PrintDriver::StretchedRow(PageSource& source) {
  if (next_row_ == RowOfThree::kFirst) {
    first_ = Fitted(WidenRow(source.UnpackRow()));
    last_ = Fitted(WidenRow(source.UnpackRow()));
    next_row_ = RowOfThree::kMiddle;
    ++rows_done_;
    return RowOut(first_);
  }
  if (next_row_ == RowOfThree::kLast) {
    next_row_ = RowOfThree::kFirst;
    ++rows_done_;
    return RowOut(last_);
  }
  next_row_ = RowOfThree::kLast;
  if (countdown_-- <= 0) {
    countdown_ = page_height_ / excess_rows_ / 3 - 1;
    return {};
  }
  PrintRow middle(bytes_sent_);
  std::ranges::transform(first_, last_, middle.begin(), std::bit_and<>());
  return RowOut(middle);
}

std::string PrintDriver::HalvedRow(PageSource& source) {
  const PrintRow row = Fitted(HalveRow(source.UnpackRow()));
  source.SkipRow();
  rows_done_ += 2;
  if (--countdown_ <= 0) {
    // A page that is not squeezed comes here too, at its last row, and may have no excess.
    countdown_ = expected_rows_ / std::max(excess_rows_, 1) / 2 - 1;
    source.SkipRow();
    ++rows_done_;
  }
  return RowOut(row);
}

PrintRow PrintDriver::Fitted(PrintRow row) const {
  if (narrowed_) row = NarrowRow(row);
  row.resize(bytes_sent_);
  return row;
}

std::string PrintDriver::RowOut(const PrintRow& row) {
  ++sheet_rows_;
  return model_.row_out(row, mode_);
}
