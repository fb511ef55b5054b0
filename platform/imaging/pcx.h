// The PCX image header, and the DCX file that holds one PCX image for each page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

// A fax row: 1728 pixels, the leftmost in the top bit of the first byte.
inline constexpr int kFaxWidth = 1728;
inline constexpr int kFaxRowBytes = kFaxWidth / 8;

// A DCX file: this signature, then the pages' file offsets (le32), ended by a 0.
inline constexpr uint32_t kDcxSignature = 987654321;
inline constexpr int kDcxMaxPages = 1023;

inline constexpr uint8_t kPcxManufacturer = 0x0A;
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
};
static_assert(sizeof(PcxHeader) == 128 && offsetof(PcxHeader, bytes_per_line) == 66);
