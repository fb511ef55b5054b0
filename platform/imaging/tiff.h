// TIFF class F: the tags, the header of the page files that we write, and a reader for the page
// files of others.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "platform/imaging/byte_reader.h"
#include "platform/imaging/t4.h"

inline constexpr uint16_t kTiffLittleEndian = 0x4949;  // "II"
inline constexpr uint16_t kTiffBigEndian = 0x4D4D;     // "MM"
inline constexpr uint16_t kTiffMagic = 42;

enum TiffTag : uint16_t {
  kTagNewSubfileType = 254,
  kTagSubfileType = 255,
  kTagImageWidth = 256,
  kTagImageLength = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagFillOrder = 266,
  kTagStripOffsets = 273,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagXResolution = 282,
  kTagYResolution = 283,
  kTagT4Options = 292,
  kTagResolutionUnit = 296,
  kTagPageNumber = 297,
};
enum TiffType : uint16_t { kTiffShort = 3, kTiffLong = 4, kTiffRational = 5 };

struct TiffEntry {
  le16 tag, type;
  le32 count;
  le32 value;  // or where the values are, when they take more than four bytes
};
static_assert(sizeof(TiffEntry) == 12);

struct TiffRational {
  le32 numerator, denominator;
};

struct TiffFileHeader {
  le16 byte_order, magic;
  le32 first_directory;
};
inline constexpr TiffFileHeader kFaxFileHeader = {kTiffLittleEndian, kTiffMagic,
                                                  sizeof(TiffFileHeader)};

// A page is this directory and then the rows from a T4Encoder.
struct TiffPageDirectory {
  le16 entry_count;
  std::array<TiffEntry, 15> entries;
  le32 next_directory;
  TiffRational x_resolution, y_resolution;
};
// Where the rows of a file's first page begin.
inline constexpr size_t kTiffHeadersSize = sizeof(TiffFileHeader) + sizeof(TiffPageDirectory);
static_assert(kTiffHeadersSize == 210);

struct FaxPageFacts {
  uint32_t rows;
  uint32_t data_bytes;
  bool fine;
  uint16_t number = 0;  // within its file
  uint16_t pages = 1;   // of the whole document
};
// For a directory that will lie at `position`.
TiffPageDirectory FaxTiffDirectory(const FaxPageFacts& page,
                                   uint32_t position = sizeof(TiffFileHeader));

// By a file's first four bytes.
bool BeginsLikeTiff(ConstBytes start);

// Reads the pages of a file of either byte order and fill order, in any number of strips.
class TiffReader {
 public:
  enum class Result { kPage, kNoMorePages, kInvalid, kNotBilevel, kReadError };
  struct Page {
    uint32_t width = 0;
    uint32_t rows = 0;
    bool fine = false;  // else each row is twice as high
  };

  explicit TiffReader(ByteReader::Source source) : input_(std::move(source)) {}

  // Goes to the first page, or the next that is linked. A link back to a page that has been read
  // ends the file.
  Result NextPage();
  const Page& page() const { return page_; }
  // With the current one, as the page announces it; 2 while all that is known is that more follow.
  int pages_left() const { return pages_left_; }

  // The page's next row, cut or padded to kFaxWidth. False when the file has no data for it; it is
  // white then.
  bool ReadRow(FaxRow& row);
  bool failed() const { return input_.failed(); }

 private:
  struct Directory {
    std::optional<TiffEntry> strip_offsets, strip_byte_counts, x_resolution, y_resolution;
    std::optional<FillOrder> fill_order;
    uint32_t rows_per_strip = 0;
    uint32_t pages_in_file = 0;
    bool black_is_zero = false;
    bool t4_coded = false;
  };

  uint16_t Host(le16 stored) const;
  uint32_t Host(le32 stored) const;
  std::optional<uint32_t> Value(const TiffEntry& entry, uint32_t index = 0);
  bool ReadFileHeader();
  Result ReadDirectory();
  Result TakeEntry(const TiffEntry& entry);
  bool HasFineResolution();
  bool StartStrip(uint32_t strip);

  ByteReader input_;
  bool big_endian_ = false;
  uint32_t next_directory_ = 0;
  std::vector<uint32_t> directories_read_;
  int pages_read_ = 0;
  int pages_left_ = 0;
  Page page_;
  Directory directory_;
  uint32_t rows_read_ = 0;
  std::optional<T4Decoder> strip_;  // none when it cannot be found
};
