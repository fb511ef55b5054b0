// PCX images, their header and rows, and the DCX file that holds one PCX image for each page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "platform/imaging/byte_reader.h"

// A fax row: 1728 pixels, the leftmost in the top bit of the first byte.
inline constexpr int kFaxWidth = 1728;
inline constexpr int kFaxRowBytes = kFaxWidth / 8;
using FaxRow = std::array<uint8_t, kFaxRowBytes>;  // 1 is white
inline constexpr uint8_t kWhiteByte = 0xFF;

// A DCX file: this signature, then the pages' file offsets (le32), ended by a 0.
inline constexpr uint32_t kDcxSignature = 987654321;
inline constexpr int kDcxMaxPages = 1023;

inline constexpr uint8_t kPcxManufacturer = 0x0A;
inline constexpr uint8_t kPcxVersion = 2;
inline constexpr uint8_t kPcxRunLengthEncoding = 1;
// In the rows, a byte with these two bits counts the repeats of the next. 1 is white.
inline constexpr uint8_t kPcxRunMark = 0xC0;
inline constexpr uint8_t kPcxMaxRun = 0x3F;

struct PcxHeader {
  uint8_t manufacturer;
  uint8_t version;
  uint8_t encoding;
  uint8_t bits_per_pixel;
  le16 x_min, y_min, x_max, y_max;
  le16 h_dpi, v_dpi;
  uint8_t colour_map[48];
  uint8_t reserved;
  uint8_t planes;
  le16 bytes_per_line;
  uint8_t filler[60];

  int width() const { return x_max - x_min + 1; }
  int height() const { return y_max - y_min + 1; }
};
static_assert(sizeof(PcxHeader) == 128 && offsetof(PcxHeader, bytes_per_line) == 66);

// By a file's first four bytes: a run-length coded image of one bit a pixel.
bool BeginsLikePcx(ConstBytes start);

// The header of a page of `rows` fax rows.
PcxHeader FaxPcxHeader(uint16_t rows);

// Appends the row. Its runs end with it.
void PackPcxRow(ConstBytes row, std::vector<uint8_t>& out);

// Unpacks the rows of one image. A run that passes the end of a row goes on in the next.
class PcxUnpacker {
 public:
  // Unpacks `line_bytes` bytes and keeps those that fit into `row`; the rest of `row` is white.
  // False when the data ends first.
  bool UnpackRow(ByteReader& input, size_t line_bytes, Bytes row);

 private:
  bool Unpack(ByteReader& input, Bytes out);

  size_t run_left_ = 0;
  uint8_t run_byte_ = 0;
};

// The page offsets of a DCX file. None when its signature is wrong or its table has no end.
std::vector<uint32_t> ReadDcxTable(ByteReader& input);
