#include "server/faxdoc/images/dcx_to_tiff.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/imaging/pcx.h"
#include "platform/imaging/t4.h"
#include "platform/imaging/tiff.h"

namespace {

// 0 for a header that can be converted, else the failure.
uint16_t CheckHeader(const PcxHeader& header) {
  if (header.manufacturer != kPcxManufacturer || header.version < kPcxVersion ||
      header.encoding != kPcxRunLengthEncoding || header.reserved != 0) {
    return kStepInvalid;
  }
  if (header.bits_per_pixel != 1 || header.planes != 1) return kStepNotBilevel;

  // A last byte counts when at least half of it is used.
  const int width = header.x_max - header.x_min + 1;
  const bool fits = width > 0 && header.bytes_per_line == (width + 4) / 8;
  return fits && header.y_max > header.y_min ? 0 : kStepInvalid;
}

class Conversion {
 public:
  // Without a `namer` the input is a single PCX image.
  Conversion(FilePair files, PageNamer namer, uint8_t mode)
      : files_(std::move(files)),
        input_(FileSource(files_.input.handle())),
        namer_(std::move(namer)),
        mode_(mode) {}

  uint16_t Step() {
    if (offsets_.empty()) offsets_ = namer_ ? ReadDcxTable(input_) : std::vector<uint32_t>{0};
    if (offsets_.empty()) return InputFailure();
    return rows_left_ == 0 ? StartPage() : ConvertRows();
  }
  uint16_t rows_left() const { return rows_left_; }
  uint16_t pages_left() const { return offsets_.size() - page_; }

 private:
  uint16_t InputFailure() const { return input_.failed() ? kStepReadError : kStepInvalid; }
  uint16_t PageFlags() const { return line_bytes_ > kFaxRowBytes ? kStepClipped : 0; }

  uint16_t StartPage() {
    PcxHeader header;
    if (!input_.ReadAt(offsets_[page_], BytesOf(header))) return InputFailure();
    if (const uint16_t failure = CheckHeader(header)) return failure;

    line_bytes_ = header.bytes_per_line;
    rows_ = (header.y_max - header.y_min + 1) / (mode_ & kHalveRows ? 2 : 1);
    rows_left_ = rows_;
    unpacker_ = {};
    encoder_ = {};
    written_ = 0;
    block_.assign(sizeof(TiffPageHeader), 0);  // no TIFF file yet, until the page is whole
    return kStepMore | PageFlags();
  }

  uint16_t ConvertRows() {
    for (int i = 0; i < kRowsPerStep && rows_left_ > 0; ++i, --rows_left_) {
      FaxRow row;
      if (mode_ & kHalveRows) unpacker_.UnpackRow(input_, line_bytes_, row);
      // Some programs count one row too many, so the last may be missing; no other may.
      if (!unpacker_.UnpackRow(input_, line_bytes_, row) && (rows_left_ > 1 || input_.failed())) {
        return InputFailure();
      }
      encoder_.EncodeRow(row, block_);
    }
    if (rows_left_ == 0) return EndPage();
    if (block_.size() >= kOutputBlockSize && !WriteBlock()) return kStepWriteError;
    return kStepMore | PageFlags();
  }

  bool WriteBlock() {
    const bool whole = dos::WriteExactly(files_.output.handle(), block_);
    written_ += block_.size();
    block_.clear();
    return whole;
  }

  uint16_t EndPage() {
    const dos::Handle file = files_.output.handle();
    if (!WriteBlock() || !CutFile(file, written_)) return kStepWriteError;
    const TiffPageHeader header = FaxTiffHeader(rows_, written_ - sizeof(TiffPageHeader),
                                                mode_ & kFineResolution, offsets_.size());
    if (!dos::WriteAt(file, 0, BytesOf(header)) || !files_.output.Close()) return kStepWriteError;
    if (++page_ == offsets_.size()) return PageFlags();

    const OpenResult next = OpenOrCreate(namer_(page_), files_.output);
    if (!Opened(next)) return kStepWriteError;
    return kStepMore | PageFlags() | (next == kOutputExisted ? kStepOverwriting : 0);
  }

  FilePair files_;
  ByteReader input_;
  PageNamer namer_;
  uint8_t mode_;
  std::vector<uint32_t> offsets_;
  size_t page_ = 0;

  size_t line_bytes_ = 0;
  int rows_ = 0, rows_left_ = 0;
  PcxUnpacker unpacker_;
  T4Encoder encoder_;
  std::vector<uint8_t> block_;
  int32_t written_ = 0;
};

// Apart, since a cover page converts its images while an attachment is under way.
std::optional<Conversion> document, image;

OpenResult Begin(std::optional<Conversion>& conversion, std::string_view input,
                 std::string_view output, PageNamer namer, uint8_t mode) {
  conversion.reset();
  FilePair files;
  const OpenResult result = OpenPair(input, output, files);
  if (Opened(result)) conversion.emplace(std::move(files), std::move(namer), mode);
  return result;
}

uint16_t Step(std::optional<Conversion>& conversion, uint16_t& rows_left, uint16_t& pages_left) {
  if (!conversion) return kStepReadError;
  const uint16_t result = conversion->Step();
  rows_left = conversion->rows_left();
  pages_left = conversion->pages_left();
  if (!(result & kStepMore)) conversion.reset();
  return result;
}

}  // namespace

OpenResult DcxToTiffBegin(std::string_view dcx_path, PageNamer namer, uint8_t mode) {
  return Begin(document, dcx_path, namer(0), namer, mode);
}

uint16_t DcxToTiffStep(uint16_t& rows_left, uint16_t& pages_left) {
  return Step(document, rows_left, pages_left);
}

void D2TClose() { document.reset(); }

OpenResult DcxToTiffBeginImage(std::string_view pcx_path, std::string_view tiff_path,
                               uint8_t mode) {
  return Begin(image, pcx_path, tiff_path, nullptr, mode);
}

uint16_t DcxToTiffRun(uint16_t& rows_left) {
  uint16_t pages_left;
  return Step(image, rows_left, pages_left);
}
