#include "server/faxdoc/print/laserjet.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "server/core/config/server_config.h"

namespace {

constexpr int kFullResolution = 300;  // and the unit of the configuration's lengths
constexpr int kDraftResolution = 100;

constexpr std::array<PrintDriver::Model, kMaxPrinterType> kModels = {{
    {kFullResolution, false, 350},  // LaserJet II
    {kDraftResolution, false, 350},
    {kFullResolution, true, 300},  // LaserJet IIP
    {kDraftResolution, true, 300},
    {kFullResolution, true, 600},  // LaserJet III
    {kDraftResolution, true, 600},
}};

constexpr int kPrintableBytes = 300;  // eight inches at full resolution

constexpr size_t kModeDigitIndex = 3;  // in key ps4
constexpr char kUnpackedMode = '0';
constexpr char kPackedMode = '2';

// The strings are the operator's, so they are never used as formats.
std::string PrintFormat(std::string text, int value) {
  const size_t at = text.find("%d");
  return at == text.npos ? text : text.replace(at, 2, std::to_string(value));
}

std::string ModeCommand(char mode) {
  std::string command = Config.ps4;
  if (command.size() > kModeDigitIndex) command[kModeDigitIndex] = mode;
  return command;
}

}  // namespace

std::optional<PrintDriver> SelectPrintDriver(int type) {
  if (type < 1 || type > kMaxPrinterType) return std::nullopt;
  return PrintDriver(kModels[type - 1]);
}

PrintDriver::PrintDriver(Model model)
    : model_(model),
      page_width_bytes_(std::max(Config.prw * model.resolution / kFullResolution / 8, 0)),
      page_height_(Config.prh * model.resolution / kFullResolution),
      squeeze_margin_(Config.prc * model.resolution / kFullResolution) {}

std::string PrintDriver::JobStart() {
  mode_ = 0;
  return Config.pss + Config.ps3;
}

std::string PrintDriver::JobEnd() const { return Config.ps3 + Config.pes; }

std::string PrintDriver::PageStart(const PageSource& source) {
  const bool full = model_.resolution == kFullResolution;
  const auto scaled = [full](int length) { return full ? length + length / 2 : length / 2; };

  const int scaled_bytes = scaled(source.row_bytes());
  bytes_sent_ = std::min({scaled_bytes, page_width_bytes_, model_.max_row_bytes});
  narrowed_ = scaled_bytes > (full ? kPrintableBytes : page_width_bytes_);

  expected_rows_ = scaled(source.rows());
  excess_rows_ = expected_rows_ - page_height_;
  countdown_ = excess_rows_ > 0 && excess_rows_ < squeeze_margin_ ? 0 : expected_rows_;
  rows_done_ = sheet_rows_ = 0;
  next_row_ = RowOfThree::kFirst;
  return PrintFormat(Config.ps1, model_.resolution);
}

std::string PrintDriver::Row(PageSource& source) {
  return model_.resolution == kFullResolution ? StretchedRow(source) : HalvedRow(source);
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
  const auto transfer = [](ConstBytes data) {
    return PrintFormat(Config.ps5, data.size()).append(AsText(data));
  };
  if (!model_.packs) return transfer(row);

  const PrintRow packed = PackRow(row);
  const char mode = packed.size() < row.size() ? kPackedMode : kUnpackedMode;
  const std::string change = std::exchange(mode_, mode) == mode ? "" : ModeCommand(mode);
  return change + transfer(mode == kPackedMode ? packed : row);
}
