#include "server/faxdoc/images/tiff_to_dcx.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/imaging/pcx.h"
#include "platform/imaging/tiff.h"

namespace {

constexpr int kSparePages = 2;
constexpr uint32_t kMaxPcxRows = 0x10000;

// Before the first page lie the signature, an entry for each page, and the 0 that ends them.
constexpr int32_t SlotPosition(int page) { return (1 + page) * sizeof(le32); }
constexpr int32_t TableEnd(int capacity) { return SlotPosition(capacity + 1); }

enum class Output { kNewDcx, kExistingDcx, kPlainPcx };

class Conversion {
 public:
  Conversion(FilePair files, Output output, int expected_pages)
      : files_(std::move(files)),
        tiff_(FileSource(files_.input.handle())),
        output_(output),
        expected_pages_(expected_pages) {}

  uint16_t Step() {
    if (!std::exchange(begun_, true)) {
      if (const uint16_t failure = output_ == Output::kExistingDcx ? ReadTable() : EmptyOutput()) {
        return failure;
      }
    }
    return rows_left_ == 0 ? StartPage() : ConvertRows();
  }
  uint16_t rows_left() const { return rows_left_; }
  uint16_t pages_left() const { return tiff_.pages_left(); }

 private:
  dos::Handle file() const { return files_.output.handle(); }
  bool has_table() const { return output_ != Output::kPlainPcx; }
  uint16_t PageFlags() const { return tiff_.page().width > kFaxWidth ? kStepClipped : 0; }

  uint16_t EmptyOutput() {
    const le32 signature = kDcxSignature;
    const bool done =
        CutFile(file(), 0) && (!has_table() || dos::WriteAt(file(), 0, BytesOf(signature)));
    return done ? 0 : kStepWriteError;
  }

  uint16_t ReadTable() {
    ByteReader reader(FileSource(file()));
    const std::vector<uint32_t> offsets = ReadDcxTable(reader);
    end_ = dos::Length(file());
    if (reader.failed() || end_ < 0) return kStepWriteError;
    if (offsets.empty()) return kStepNoRoom;

    pages_ = offsets.size();
    const int table_end = std::min<uint32_t>(std::ranges::min(offsets), TableEnd(kDcxMaxPages));
    capacity_ = (table_end - TableEnd(0)) / static_cast<int>(sizeof(le32));
    return 0;
  }

  void MakeTable() {
    const int expected = expected_pages_ > 0 ? expected_pages_ : tiff_.pages_left();
    capacity_ = std::min(expected + kSparePages, kDcxMaxPages);
    end_ = SlotPosition(0);
    block_.assign(TableEnd(capacity_) - end_, 0);
  }

  uint16_t StartPage() {
    switch (tiff_.NextPage()) {
      case TiffReader::Result::kPage:
        break;
      case TiffReader::Result::kNotBilevel:
        return kStepNotBilevel;
      case TiffReader::Result::kReadError:
        return kStepReadError;
      case TiffReader::Result::kNoMorePages:  // not even a first one
      case TiffReader::Result::kInvalid:
        return kStepInvalid;
    }
    const uint32_t pcx_rows = tiff_.page().rows * (tiff_.page().fine ? 1 : 2);
    if (pcx_rows > kMaxPcxRows) return kStepInvalid;
    if (has_table()) {
      if (pages_ == 0) MakeTable();
      if (pages_ >= capacity_) return kStepNoRoom;
    }

    rows_left_ = tiff_.page().rows;
    page_start_ = end_ + block_.size();
    const PcxHeader header = FaxPcxHeader(pcx_rows);
    block_.insert(block_.end(), BytesOf(header).begin(), BytesOf(header).end());
    return kStepMore | PageFlags();
  }

  uint16_t ConvertRows() {
    for (int i = 0; i < kRowsPerStep && rows_left_ > 0; ++i, --rows_left_) {
      FaxRow row;
      tiff_.ReadRow(row);  // what a broken call did not deliver stays white
      PackPcxRow(row, block_);
      if (!tiff_.page().fine) PackPcxRow(row, block_);
    }
    if (tiff_.failed()) return kStepReadError;
    if (rows_left_ == 0) return EndPage();
    if (block_.size() >= kOutputBlockSize && !WriteBlock()) return kStepWriteError;
    return kStepMore | PageFlags();
  }

  bool WriteBlock() {
    if (std::cmp_greater(block_.size(), INT32_MAX - end_)) return false;
    const bool whole = dos::WriteAt(file(), end_, block_);
    end_ += block_.size();
    block_.clear();
    return whole;
  }

  uint16_t EndPage() {
    if (!WriteBlock()) return kStepWriteError;
    if (has_table()) {
      const std::array<le32, 2> entry_and_end = {page_start_, 0};
      if (!dos::WriteAt(file(), SlotPosition(pages_++), BytesOf(entry_and_end)))
        return kStepWriteError;
      if (tiff_.pages_left() > 1) return kStepMore | PageFlags();
    }
    return files_.output.Close() ? PageFlags() : kStepWriteError;
  }

  FilePair files_;
  TiffReader tiff_;
  Output output_;
  int expected_pages_;
  bool begun_ = false;

  int pages_ = 0, capacity_ = 0;  // of the DCX file's table
  int32_t end_ = 0;               // of what has been written
  std::vector<uint8_t> block_;    // goes there next
  uint32_t page_start_ = 0;
  int rows_left_ = 0;
};

std::optional<Conversion> conversion;

OpenResult Begin(std::string_view tiff_path, std::string_view output_path, Output output,
                 int expected_pages = 0) {
  conversion.reset();
  FilePair files;
  const OpenResult result = OpenPair(tiff_path, output_path, files);
  if (Opened(result)) conversion.emplace(std::move(files), output, expected_pages);
  return result;
}

}  // namespace

OpenResult TiffToDcxBegin(std::string_view tiff_path, std::string_view dcx_path,
                          int expected_pages) {
  return Begin(tiff_path, dcx_path, Output::kNewDcx, expected_pages);
}

OpenResult TiffToDcxAddPage(std::string_view tiff_path, std::string_view dcx_path) {
  return Begin(tiff_path, dcx_path, Output::kExistingDcx);
}

uint16_t TiffToDcxStep(uint16_t& rows_left, uint16_t& pages_left) {
  if (!conversion) return kStepReadError;
  const uint16_t result = conversion->Step();
  rows_left = conversion->rows_left();
  pages_left = conversion->pages_left();
  if (!(result & kStepMore)) conversion.reset();
  return result;
}

void TiffToDcxClose() { conversion.reset(); }

OpenResult TiffToDcxBeginImage(std::string_view tiff_path, std::string_view pcx_path) {
  return Begin(tiff_path, pcx_path, Output::kPlainPcx);
}

uint16_t TiffToDcxRun(uint16_t& rows_left) {
  uint16_t pages_left;
  return TiffToDcxStep(rows_left, pages_left);
}
