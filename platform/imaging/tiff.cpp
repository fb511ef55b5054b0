/*
 * Builds the directory that goes before a written fax page, and reads fax pages back from TIFF
 * files. The reader holds one page at a time: NextPage follows the chain of directories, checks
 * the tags and notes where the strips are; ReadRow then decodes the rows in order and opens the
 * next strip when the row count reaches it. ReadRow needs a NextPage that returned kPage, because
 * the rows per strip, by which it divides, are set there. Lookups and row data share one input and
 * its position, so the order of reads matters.
 */
#include "platform/imaging/tiff.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr uint16_t kFullResolutionImage = 1;
constexpr uint16_t kCompressionT4 = 3;
constexpr uint16_t kWhiteIsZero = 0;
constexpr uint16_t kBlackIsZero = 1;
constexpr uint16_t kCentimetre = 3;

// T4Options
constexpr uint32_t kTwoDimensional = 0x01;
constexpr uint32_t kUncompressed = 0x02;
constexpr uint32_t kEolsEndOnBytes = 0x04;

constexpr uint32_t kMaxWidth = 2482;
constexpr uint32_t kMaxRows = 0xFFFF;

// Pixels to the centimetre.
constexpr TiffRational kAcross = {17280, 215};
constexpr TiffRational kNormalDown = {385, 10};
constexpr TiffRational kFineDown = {77, 1};

// The tags that the reader heeds. They must come in this order.
constexpr std::array kKnownTags = {
    kTagNewSubfileType, kTagSubfileType,     kTagImageWidth,   kTagImageLength,
    kTagBitsPerSample,  kTagCompression,     kTagPhotometric,  kTagFillOrder,
    kTagStripOffsets,   kTagSamplesPerPixel, kTagRowsPerStrip, kTagStripByteCounts,
    kTagXResolution,    kTagYResolution,     kTagT4Options,    kTagPageNumber};

// Fax boards leave the tag out and mean low bit first; other programs mean the opposite. A strip
// begins with an EOL, which tells them apart.
FillOrder GuessFillOrder(ConstBytes strip) {
  // An EOL is eleven zeros and a one. Ending on a byte boundary, it is 00 80 with the low bit
  // first and 00 01 with the high bit first. If both tests pass or both fail, low bit first wins.
  const auto start = Load<std::array<uint8_t, 2>>(strip);
  const bool eol_low_first = start[0] == 0 && (start[1] & 0x07) == 0;
  const bool eol_high_first = start[0] == 0 && (start[1] & 0xE0) == 0;
  return eol_high_first && !eol_low_first ? FillOrder::kHighBitFirst : FillOrder::kLowBitFirst;
}

// Flips the pixels within the width and leaves the white padding beyond it alone. With a width of
// 12, the second byte has 4 pixels left: 0xFF00 >> 4 is 0x0FF0, whose low byte 0xF0 flips the four
// leftmost.
void InvertPixels(FaxRow& row, uint32_t width) {
  for (uint32_t i = 0; i < row.size() && 8 * i < width; ++i) {
    row[i] ^= 0xFF00 >> std::min(width - 8 * i, 8u);
  }
}

}  // namespace

TiffPageDirectory FaxTiffDirectory(const FaxPageFacts& page, uint32_t position) {
  // Offsets in a TIFF count from the start of the file, so each one is shifted by the directory's
  // own position. At position 8 the rows begin at 8 + 202 = 210.
  const auto at = [position](uint32_t offset) { return position + offset; };
  TiffPageDirectory directory{};
  directory.entry_count = directory.entries.size();
  directory.entries = {{
      {kTagImageWidth, kTiffLong, 1, kFaxWidth},
      {kTagImageLength, kTiffLong, 1, page.rows},
      {kTagBitsPerSample, kTiffShort, 1, 1},
      {kTagCompression, kTiffShort, 1, kCompressionT4},
      {kTagPhotometric, kTiffShort, 1, kWhiteIsZero},
      {kTagFillOrder, kTiffShort, 1, static_cast<uint32_t>(FillOrder::kLowBitFirst)},
      {kTagStripOffsets, kTiffLong, 1, at(sizeof directory)},
      {kTagSamplesPerPixel, kTiffShort, 1, 1},
      {kTagRowsPerStrip, kTiffLong, 1, page.rows},
      {kTagStripByteCounts, kTiffLong, 1, page.data_bytes},
      {kTagXResolution, kTiffRational, 1, at(offsetof(TiffPageDirectory, x_resolution))},
      {kTagYResolution, kTiffRational, 1, at(offsetof(TiffPageDirectory, y_resolution))},
      {kTagT4Options, kTiffLong, 1, kEolsEndOnBytes},
      {kTagResolutionUnit, kTiffShort, 1, kCentimetre},
      {kTagPageNumber, kTiffShort, 2, uint32_t{page.pages} << 16 | page.number},
  }};
  // About 80.4 pixels to the centimetre across, and 77 or 38.5 down.
  directory.x_resolution = kAcross;
  directory.y_resolution = page.fine ? kFineDown : kNormalDown;
  return directory;
}

bool BeginsLikeTiff(ConstBytes start) {
  // Both bytes of either mark are equal, so it reads the same in both byte orders. The magic
  // number after it does not.
  const uint16_t order = Load<le16>(start);
  return (order == kTiffLittleEndian && Load<le16>(start, 2) == kTiffMagic) ||
         (order == kTiffBigEndian && Load<be16>(start, 2) == kTiffMagic);
}

TiffReader::Result TiffReader::NextPage() {
  Result result;
  if (pages_read_ == 0 && !ReadFileHeader()) {
    result = Result::kInvalid;
  } else if (next_directory_ == 0) {
    result = Result::kNoMorePages;
  } else {
    result = ReadDirectory();
  }
  // A failed read also looks like a damaged file or a missing page, so the input's state is
  // checked last and overrides the other results.
  return failed() ? Result::kReadError : result;
}

bool TiffReader::ReadRow(FaxRow& row) {
  if (rows_read_ % directory_.rows_per_strip == 0 &&
      !StartStrip(rows_read_ / directory_.rows_per_strip)) {
    // Without this, the rows of a strip that cannot be found would be decoded from where the
    // previous strip stopped.
    strip_.reset();
  }
  // Counted even when the row is missing, so that later strips still start at their proper rows.
  // With 100 rows per strip, row 200 opens strip 2.
  ++rows_read_;
  if (!strip_ || !strip_->DecodeRow(input_, row, static_cast<int>(page_.width))) {
    row.fill(kWhiteByte);
    return false;
  }
  if (directory_.black_is_zero) InvertPixels(row, page_.width);
  return true;
}

uint16_t TiffReader::Host(le16 stored) const {
  return big_endian_ ? Load<be16>(BytesOf(stored)).get() : stored.get();
}

uint32_t TiffReader::Host(le32 stored) const {
  return big_endian_ ? Load<be32>(BytesOf(stored)).get() : stored.get();
}

// One of an entry's SHORT or LONG values.
std::optional<uint32_t> TiffReader::Value(const TiffEntry& entry, uint32_t index) {
  const uint16_t type = Host(entry.type);
  const uint32_t count = Host(entry.count);
  if ((type != kTiffShort && type != kTiffLong) || index >= count) return std::nullopt;

  const uint32_t size = type == kTiffShort ? sizeof(le16) : sizeof(le32);
  le32 stored{};
  // Values that fit in four bytes lie in the entry itself: two SHORTs or one LONG. With more, the
  // field holds their offset in the file.
  if (count <= sizeof entry.value / size) {
    stored = Load<le32>(BytesOf(entry.value), index * size);
  } else if (!input_.ReadAt(Host(entry.value) + index * size, BytesOf(stored).first(size))) {
    return std::nullopt;
  }
  // A SHORT fills the first two bytes in either byte order. Big-endian 00 01 00 00 is 1 as a SHORT
  // but would be 65536 if converted as a LONG.
  return type == kTiffShort ? Host(Load<le16>(BytesOf(stored))) : Host(stored);
}

bool TiffReader::ReadFileHeader() {
  TiffFileHeader header;
  if (!input_.ReadAt(0, BytesOf(header))) return false;
  // Must be set before Host is first used. A mark that is neither of the two counts as
  // little-endian here and is refused by BeginsLikeTiff below.
  big_endian_ = header.byte_order == kTiffBigEndian;
  next_directory_ = Host(header.first_directory);
  return BeginsLikeTiff(BytesOf(header));
}

TiffReader::Result TiffReader::ReadDirectory() {
  le16 count;
  le32 next;
  if (!input_.ReadAt(next_directory_, BytesOf(count))) return Result::kInvalid;
  // The entries and the link after them are read in one run before an entry is examined, because
  // TakeEntry may read values elsewhere and move the input.
  std::vector<TiffEntry> entries(Host(count));
  for (TiffEntry& entry : entries) {
    if (!input_.Read(BytesOf(entry))) return Result::kInvalid;
  }
  if (!input_.Read(BytesOf(next))) return Result::kInvalid;
  // A damaged chain that comes round again would give the same pages for ever.
  directories_read_.push_back(next_directory_);
  if (std::ranges::find(directories_read_, Host(next)) != directories_read_.end()) next = 0;

  page_ = {};
  directory_ = {};
  uint16_t last_known = 0;
  for (const TiffEntry& entry : entries) {
    const uint16_t tag = Host(entry.tag);
    // A tag that is not in the table is skipped and does not raise the mark: 256, 300, 257 passes,
    // but 257, 256 does not. A repeated tag passes too, and its later entry replaces the earlier.
    if (tag < last_known) return Result::kInvalid;
    if (!std::ranges::binary_search(kKnownTags, tag)) continue;
    last_known = tag;
    if (const Result result = TakeEntry(entry); result != Result::kPage) return result;
  }
  // Without the tag a page is not coded at all, and its bytes would pass for codes.
  if (page_.width == 0 || page_.rows == 0 || !directory_.strip_offsets || !directory_.t4_coded) {
    return Result::kInvalid;
  }

  // Without the tag the whole page is one strip. This also keeps ReadRow from dividing by 0.
  if (directory_.rows_per_strip == 0) directory_.rows_per_strip = page_.rows;
  page_.fine = HasFineResolution();
  rows_read_ = 0;
  next_directory_ = Host(next);
  const int announced = static_cast<int>(directory_.pages_in_file) - pages_read_++;
  // On the second page of an announced 3, 3 - 1 = 2 are left, this one included. The end of the
  // chain overrules the announcement; a count that is absent or already used up gives 2.
  pages_left_ = next_directory_ == 0 ? 1 : announced > 0 ? announced : 2;
  return Result::kPage;
}

TiffReader::Result TiffReader::TakeEntry(const TiffEntry& entry) {
  // kPage here means that the entry is acceptable and the directory can be read on.
  const auto valid_if = [](bool ok) { return ok ? Result::kPage : Result::kInvalid; };
  const bool single = Host(entry.count) == 1;
  // Empty when the value has another type or cannot be read. An empty optional equals no number,
  // so the comparisons below then fail.
  const std::optional<uint32_t> value = Value(entry);
  switch (Host(entry.tag)) {
    case kTagSubfileType:
      return valid_if(value == kFullResolutionImage);
    case kTagImageWidth:
      page_.width = value.value_or(0);
      return valid_if(single && page_.width <= kMaxWidth);
    case kTagImageLength:
      page_.rows = value.value_or(0);
      return valid_if(single && page_.rows <= kMaxRows);
    case kTagBitsPerSample:
    case kTagSamplesPerPixel:
      return value == 1 ? Result::kPage : Result::kNotBilevel;
    case kTagCompression:
      directory_.t4_coded = value == kCompressionT4;
      return valid_if(directory_.t4_coded);
    case kTagPhotometric:
      directory_.black_is_zero = value == kBlackIsZero;
      break;
    case kTagFillOrder:
      // Set whenever the tag is present; left empty otherwise, which makes StartStrip guess.
      directory_.fill_order = value == static_cast<uint32_t>(FillOrder::kHighBitFirst)
                                  ? FillOrder::kHighBitFirst
                                  : FillOrder::kLowBitFirst;
      break;
    case kTagStripOffsets:
      // The entry is kept, not its value, since it may list many strips; StartStrip looks each one
      // up when its rows are due.
      directory_.strip_offsets = entry;
      return valid_if(value.has_value());
    case kTagRowsPerStrip:
      directory_.rows_per_strip = value.value_or(0);
      break;
    case kTagStripByteCounts:
      directory_.strip_byte_counts = entry;
      break;
    case kTagXResolution:
      directory_.x_resolution = entry;
      break;
    case kTagYResolution:
      directory_.y_resolution = entry;
      break;
    case kTagT4Options:
      // T4Decoder knows only one-dimensional rows. Missing or unreadable options count as none
      // set.
      return valid_if(!(value.value_or(0) & (kTwoDimensional | kUncompressed)));
    case kTagPageNumber:
      // The second of the tag's two values is the number of pages; 0 stands for not known.
      directory_.pages_in_file = static_cast<uint16_t>(Value(entry, 1).value_or(0));
      break;
  }
  return Result::kPage;
}

// Fine is more than two thirds of the resolution across, whatever the unit.
bool TiffReader::HasFineResolution() {
  const auto read = [this](const std::optional<TiffEntry>& entry, TiffRational& value) {
    return entry && Host(entry->type) == kTiffRational &&
           input_.ReadAt(Host(entry->value), BytesOf(value));
  };
  TiffRational x, y;
  if (!read(directory_.x_resolution, x) || !read(directory_.y_resolution, y)) return false;
  using Wide = unsigned __int128;
  // Multiplied out, so that nothing is divided or rounded. For 80.4 across the limit is 53.6: 77
  // down is fine, 38.5 is not. The products can need 66 bits, hence the wide type.
  return Wide{2} * Host(x.numerator) * Host(y.denominator) <
         Wide{3} * Host(x.denominator) * Host(y.numerator);
}

bool TiffReader::StartStrip(uint32_t strip) {
  const std::optional<uint32_t> offset = Value(*directory_.strip_offsets, strip);
  std::array<uint8_t, 2> start;
  if (!offset || !input_.ReadAt(*offset, start)) return false;
  // Guessed once, from the first strip that can be read, and then kept for the rest of the page.
  if (!directory_.fill_order) directory_.fill_order = GuessFillOrder(start);
  // Without a count, or with one of 0, the rows alone tell where the strip ends.
  const std::optional<uint32_t> bytes =
      directory_.strip_byte_counts ? Value(*directory_.strip_byte_counts, strip) : std::nullopt;
  // An offset of 210 and a count of 1000 end the strip at 1210. A sum that would not fit in 32
  // bits is treated like a missing count.
  const uint32_t end =
      bytes.value_or(0) == 0 || *bytes > UINT32_MAX - *offset ? UINT32_MAX : *offset + *bytes;
  // The lookups above have moved the input, so this must follow them. The new decoder starts with
  // no bits left over from the previous strip.
  input_.Seek(*offset);
  strip_.emplace(*directory_.fill_order, end);
  return true;
}
