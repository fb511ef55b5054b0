/*
 * Fills, searches, draws and turns pictures of one bit a pixel. FillPixels and FindPixel work on
 * one packed row; Fill and Turned build on them, while Draw merges shifted bytes itself. Fill and
 * Draw leave the bits past the width in a row's last byte at 0, which matters because comparing
 * bitmaps compares whole bytes.
 */
#include "platform/imaging/bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

void FillPixels(Bytes row, int left, int right, bool ink) {
  left = std::max(left, 0);
  right = std::min<int>(right, row.size() * 8);
  if (left >= right) return;

  const auto apply = [&](int at, uint8_t mask) {
    row[at] = ink ? row[at] | mask : row[at] & ~mask;
  };
  const int first = left / 8, last = (right - 1) / 8;
  const uint8_t head = 0xFF >> left % 8, tail = 0xFF << (7 - (right - 1) % 8);
  // With both ends in one byte the masks must be joined: pixels 2 to 5 take 0x3F & 0xFC = 0x3C.
  if (first == last) return apply(first, head & tail);
  apply(first, head);
  std::fill(&row[first + 1], &row[last], ink ? 0xFF : 0x00);
  apply(last, tail);
}

int FindPixel(ConstBytes row, int x, bool ink) {
  const int width = row.size() * 8;
  if (x >= width) return width;

  const uint8_t other = ink ? 0x00 : 0xFF;
  const uint64_t other_word = ink ? 0 : ~uint64_t{0};
  size_t at = x / 8;
  // The XOR turns wanted pixels into 1s, and the mask hides those left of `x`.
  uint8_t found = (row[at] ^ other) & 0xFF >> x % 8;
  while (found == 0) {
    ++at;
    // Most of a page is white: pass over it a word at a time.
    while (at + sizeof other_word <= row.size() &&
           std::memcmp(&row[at], &other_word, sizeof other_word) == 0) {
      at += sizeof other_word;
    }
    if (at == row.size()) return width;
    found = row[at] ^ other;
  }
  return at * 8 + std::countl_zero(found);
}

// `bits_` is sized from the other two, so it must stay declared after them.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bits_(row_bytes() * height_) {}

void Bitmap::Fill(PixelRect area, bool ink) {
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, height_); ++y) {
    FillPixels(Row(y), area.left, std::min(area.right, width_), ink);
  }
}

void Bitmap::Draw(const Bitmap& picture, int x, int y) {
  // Rounds down for a negative `x`: -3 gives byte -1 and shift 5, so the picture's first byte
  // still adds its low five bits to the row.
  const int size = row_bytes(), first_byte = x >> 3, shift = x & 7;
  if (size == 0) return;
  const int begin = std::max(0, -first_byte - 1);
  const int end = std::min(picture.row_bytes(), size - first_byte);
  const uint8_t last_byte_mask = 0xFF << (size * 8 - width_);

  for (int line = std::max(0, -y); line < std::min(picture.height_, height_ - y); ++line) {
    const ConstBytes from = picture.Row(line);
    const Bytes to = Row(y + line);
    for (int i = begin; i < end; ++i) {
      const int at = first_byte + i;
      if (at >= 0) to[at] |= from[i] >> shift;
      if (at + 1 < size) to[at + 1] |= from[i] << (8 - shift);
    }
    to.back() &= last_byte_mask;
  }
}

Bitmap Bitmap::Turned(int quarter_turns) const {
  // Negative turns work too: the low two bits of -1 make it 3.
  if ((quarter_turns & 3) == 0) return *this;
  Bitmap turned(height_, width_);
  for (int y = 0; y < height_; ++y) {
    for (int x = FindPixel(Row(y), 0, true); x < width_; x = FindPixel(Row(y), x + 1, true)) {
      turned.Set(y, width_ - 1 - x);
    }
  }
  return turned.Turned(quarter_turns - 1);
}
