/*
 * Converts bilevel PCX images, alone or gathered in a DCX file, to TIFF pages with T.4 rows, a few
 * rows per call so that the caller can do other work in between. Begin opens the files and fills
 * one of two slots; Step moves that slot's conversion on and empties it as soon as a result lacks
 * kStepMore, be it the end or a failure. A page passes through StartPage, ConvertRows and EndPage,
 * and its directory is filled in last, when the size of its data is known.
 */
#include "server/faxdoc/images/dcx_to_tiff.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/imaging/pcx.h"
#include "platform/imaging/t4.h"
#include "platform/imaging/tiff.h"

namespace {

// Writers round a row up to whole bytes, or to an even number of them; some drop a last byte that
// is less than half used.
bool LineLengthFits(const PcxHeader& header) {
  const int width = header.width();
  // 1728 pixels need exactly 216 bytes. 1730 may have 216 to 218, as 216 leaves out a byte with
  // only two pixels in it.
  const int fewest = (width + 4) / 8, most = (width + 15) / 16 * 2;
  return width > 0 && header.bytes_per_line >= fewest && header.bytes_per_line <= most;
}

// 0 for a header that can be converted, else the failure.
uint16_t CheckHeader(const PcxHeader& header) {
  if (header.manufacturer != kPcxManufacturer || header.version < kPcxVersion ||
      header.encoding != kPcxRunLengthEncoding || header.reserved != 0) {
    return kStepInvalid;
  }
  if (header.bits_per_pixel != 1 || header.planes != 1) return kStepNotBilevel;
  // A single row is refused because halving would make it 0 rows, and Step takes 0 rows left as
  // the sign to start a page: it would start the same one for ever.
  return LineLengthFits(header) && header.height() > 1 ? 0 : kStepInvalid;
}

// What pads a row to its length in bytes is not part of the picture.
void WhitenFrom(FaxRow& row, int x) {
  if (x >= kFaxWidth) return;
  // For x = 12, byte 1 keeps its first four pixels and gets its last four white; from byte 2 on
  // all is white. The test above keeps x / 8 inside the row.
  row[x / 8] |= kWhiteByte >> x % 8;
  std::fill(row.begin() + x / 8 + 1, row.end(), kWhiteByte);
}

struct Task {
  bool dcx;         // else the input is a single PCX image
  PageNamer namer;  // without one, all pages go into one file
  uint8_t mode;
};

class Conversion {
 public:
  Conversion(FilePair files, Task task)
      : files_(std::move(files)),
        input_(FileSource(files_.input.handle())),
        task_(std::move(task)) {}

  uint16_t Step() {
    // The page table is read in the first step, so a bad one shows up there and not when the
    // conversion begins. A single PCX image counts as one page at offset 0.
    if (offsets_.empty()) offsets_ = task_.dcx ? ReadDcxTable(input_) : std::vector<uint32_t>{0};
    if (offsets_.empty()) return InputFailure();
    return rows_left_ == 0 ? StartPage() : ConvertRows();
  }
  uint16_t rows_left() const { return rows_left_; }
  // Includes the page under way: with 3 pages, 2 while the second is converted. It is 0 until the
  // table has been read.
  uint16_t pages_left() const { return offsets_.size() - page_; }

 private:
  uint16_t InputFailure() const { return input_.failed() ? kStepReadError : kStepInvalid; }
  uint16_t PageFlags() const { return line_bytes_ > kFaxRowBytes ? kStepClipped : 0; }

  uint16_t StartPage() {
    PcxHeader header;
    if (!input_.ReadAt(offsets_[page_], BytesOf(header))) return InputFailure();
    if (const uint16_t failure = CheckHeader(header)) return failure;

    line_bytes_ = header.bytes_per_line;
    width_ = header.width();
    rows_ = header.height() / (task_.mode & kHalveRows ? 2 : 1);
    rows_left_ = rows_;
    unpacker_ = {};
    encoder_ = {};

    // The headers stay blank until the page is whole. A directory lies at an even position.
    if (pages_in_file_ == 0) written_ = 0;
    previous_directory_ = directory_;
    // With 5001 bytes written, the next directory goes to 5002, and the block starts with one byte
    // of padding before the blank directory.
    directory_ = pages_in_file_ == 0 ? sizeof(TiffFileHeader) : written_ + written_ % 2;
    block_.assign(directory_ + sizeof(TiffPageDirectory) - written_, 0);
    return kStepMore | PageFlags();
  }

  uint16_t ConvertRows() {
    for (int i = 0; i < kRowsPerStep && rows_left_ > 0; ++i, --rows_left_) {
      FaxRow row;
      if (task_.mode & kHalveRows) unpacker_.UnpackRow(input_, line_bytes_, row);
      // Some programs count one row too many, so the last may be missing; no other may.
      if (!unpacker_.UnpackRow(input_, line_bytes_, row) && (rows_left_ > 1 || input_.failed())) {
        return InputFailure();
      }
      WhitenFrom(row, width_);
      encoder_.EncodeRow(row, block_);
    }
    if (rows_left_ == 0) return EndPage();
    if (block_.size() >= kOutputBlockSize && !WriteBlock()) return kStepWriteError;
    return kStepMore | PageFlags();
  }

  bool WriteBlock() {
    // Positions in the file are int32_t, so a block that would take it past INT32_MAX bytes counts
    // as a failed write.
    if (std::cmp_greater(block_.size(), INT32_MAX - written_)) return false;
    const bool whole = dos::WriteAt(files_.output.handle(), written_, block_);
    written_ += block_.size();
    block_.clear();
    return whole;
  }

  // Writes the page's directory, and then what points to it.
  bool EnterPage() {
    const dos::Handle file = files_.output.handle();
    const uint32_t rows = rows_, data_bytes = written_ - directory_ - sizeof(TiffPageDirectory);
    const FaxPageFacts facts = {.rows = rows,
                                .data_bytes = data_bytes,
                                .fine = (task_.mode & kFineResolution) != 0,
                                .number = pages_in_file_,
                                .pages = static_cast<uint16_t>(offsets_.size())};
    const TiffPageDirectory directory = FaxTiffDirectory(facts, directory_);
    if (!dos::WriteAt(file, directory_, BytesOf(directory))) return false;
    // The pointer goes in after the directory it leads to, so a failure in between leaves a page
    // that nothing points to, not a link to a blank directory. The first page is reached through
    // the file header, later ones through the directory before them.
    if (pages_in_file_++ == 0) return dos::WriteAt(file, 0, BytesOf(kFaxFileHeader));
    const le32 link = directory_;
    return dos::WriteAt(file, previous_directory_ + offsetof(TiffPageDirectory, next_directory),
                        BytesOf(link));
  }

  uint16_t EndPage() {
    // The order matters: the last block must be out before written_ is the true end, which CutFile
    // cuts at and EnterPage takes the size of the data from. The cut removes what a longer file of
    // the same name had beyond it.
    if (!WriteBlock() || !CutFile(files_.output.handle(), written_) || !EnterPage()) {
      return kStepWriteError;
    }
    const bool last = ++page_ == offsets_.size();
    if (!last && !task_.namer) return kStepMore | PageFlags();
    if (!files_.output.Close()) return kStepWriteError;
    if (last) return PageFlags();

    // Makes the next StartPage begin at position 0 with a file header. page_ has already moved on,
    // so after the first page the namer is asked for number 1.
    pages_in_file_ = 0;
    const OpenResult next = OpenOrCreate(task_.namer(page_), files_.output);
    if (!Opened(next)) return kStepWriteError;
    return kStepMore | PageFlags() | (next == kOutputExisted ? kStepOverwriting : 0);
  }

  // Must stay declared before input_, which the constructor builds from the handle in here.
  FilePair files_;
  ByteReader input_;
  Task task_;
  std::vector<uint32_t> offsets_;
  size_t page_ = 0;

  size_t line_bytes_ = 0;
  int width_ = 0, rows_ = 0, rows_left_ = 0;
  PcxUnpacker unpacker_;
  T4Encoder encoder_;

  // Of the output file.
  uint16_t pages_in_file_ = 0;
  int32_t directory_ = 0, previous_directory_ = 0;
  int32_t written_ = 0;
  std::vector<uint8_t> block_;  // goes there next
};

// Apart, since a cover page converts its images while an attachment is under way.
std::optional<Conversion> document, image;

OpenResult Begin(std::optional<Conversion>& conversion, std::string_view input,
                 std::string_view output, Task task) {
  // Lets go of an earlier conversion first, even if the new files then fail to open. The slot is
  // empty in that case, and a step on it gives kStepReadError.
  conversion.reset();
  FilePair files;
  const OpenResult result = OpenPair(input, output, files);
  if (Opened(result)) conversion.emplace(std::move(files), std::move(task));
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
  // The namer is called before any file is opened, so whatever it depends on, such as D2TAttach
  // for D2TPageName, must be set by then.
  return Begin(document, dcx_path, namer(0), {.dcx = true, .namer = namer, .mode = mode});
}

OpenResult DcxToTiffBeginOneFile(std::string_view dcx_path, std::string_view tiff_path,
                                 uint8_t mode) {
  return Begin(document, dcx_path, tiff_path, {.dcx = true, .namer = nullptr, .mode = mode});
}

uint16_t DcxToTiffStep(uint16_t& rows_left, uint16_t& pages_left) {
  return Step(document, rows_left, pages_left);
}

// May be called when nothing is under way, as D2TFailed does after a failed step has already
// emptied the slot.
void D2TClose() { document.reset(); }

OpenResult DcxToTiffBeginImage(std::string_view pcx_path, std::string_view tiff_path,
                               uint8_t mode) {
  return Begin(image, pcx_path, tiff_path, {.dcx = false, .namer = nullptr, .mode = mode});
}

// Takes a single step, so it has to be called again for as long as the result has kStepMore.
uint16_t DcxToTiffRun(uint16_t& rows_left) {
  uint16_t pages_left;
  return Step(image, rows_left, pages_left);
}
