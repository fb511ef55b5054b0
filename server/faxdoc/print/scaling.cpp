#include "server/faxdoc/print/scaling.h"

#include <array>

namespace {

// The twelve pixels that the eight of a byte become.
constexpr auto kWidened = [] {
  std::array<uint16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int shift = 6; shift >= 0; shift -= 2) {
      const int p = byte >> (shift + 1) & 1, q = byte >> shift & 1;
      table[byte] = table[byte] << 3 | p << 2 | (p & q) << 1 | q;
    }
  }
  return table;
}();

// By a pair of pixels, and then whether the pixel printed before them is white.
constexpr std::array<uint8_t, 8> kHalved = {0, 0, 0, 1, 0, 1, 1, 1};

}  // namespace

PrintRow WidenRow(ConstBytes row) {
  PrintRow wide(row.size() / 2 * 3);
  for (size_t word = 0; word < row.size() / 2; ++word) {
    const uint32_t pixels = kWidened[row[2 * word]] << 12 | kWidened[row[2 * word + 1]];
    wide[3 * word] = pixels >> 16;
    wide[3 * word + 1] = pixels >> 8;
    wide[3 * word + 2] = pixels;
  }
  return wide;
}

PrintRow HalveRow(ConstBytes row) {
  PrintRow half(row.size() / 2);
  int pixel = 0;
  for (size_t i = 0; i < half.size(); ++i) {
    const uint16_t pairs = MakeWord(row[2 * i], row[2 * i + 1]);
    for (int shift = 14; shift >= 0; shift -= 2) {
      pixel = kHalved[(pairs >> shift & 3) << 1 | !pixel];
      half[i] = half[i] << 1 | pixel;
    }
  }
  return half;
}

PrintRow NarrowRow(ConstBytes row) {
  // A pixel is dropped before each word of the result, and one more after every fifteenth.
  constexpr size_t kWordsInCycle = 15;
  PrintRow narrow(row.size());
  for (size_t word = 0; 2 * word < row.size(); ++word) {
    const size_t from = word + word / kWordsInCycle;
    const int dropped = word % kWordsInCycle + 1;
    Store(narrow, 2 * word, be16(Load<be32>(row, 2 * from) << dropped >> 16));
  }
  return narrow;
}
