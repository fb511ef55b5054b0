// Fax rows in the one-dimensional coding of ITU-T T.4.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_reader.h"
#include "platform/imaging/pcx.h"

// The values of the TIFF tag.
enum class FillOrder : uint8_t { kHighBitFirst = 1, kLowBitFirst = 2 };

// Codes the rows of one page, low bit first. Each row begins with an EOL that ends on a byte
// boundary; nothing follows the last row.
class T4Encoder {
 public:
  // Appends the row. The next row may begin in its last byte, but never changes it, so `out` can be
  // written away between any two rows.
  void EncodeRow(const FaxRow& row, std::vector<uint8_t>& out);

 private:
  int spare_bits_ = 0;  // zeros that pad the last byte
};

// Decodes the rows of one strip, which begins at the reader's position and ends before `end`.
class T4Decoder {
 public:
  explicit T4Decoder(FillOrder order = FillOrder::kLowBitFirst, uint32_t end = UINT32_MAX)
      : order_(order), end_(end) {}

  // A row is `width` pixels, cut at kFaxWidth, and is white beyond them and from where its codes
  // end or are damaged. False when the data ends before the row begins; it is white then.
  bool DecodeRow(ByteReader& input, FaxRow& row, int width = kFaxWidth);

 private:
  void Refill(ByteReader& input);
  bool SkipPastEol(ByteReader& input);

  FillOrder order_;
  uint32_t end_;       // what lies there belongs to something else
  uint64_t bits_ = 0;  // the next is the lowest
  int bit_count_ = 0;
};
