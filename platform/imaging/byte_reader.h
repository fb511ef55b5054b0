// Buffered reading of an image file, wherever its bytes come from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/bytes.h"

class ByteReader {
 public:
  // Fills `buffer` from `position` on. Returns the number of bytes, 0 at the end, -1 for an error.
  using Source = std::function<int32_t(uint32_t position, Bytes buffer)>;
  // `data` must outlive the source.
  static Source FromMemory(ConstBytes data);

  explicit ByteReader(Source source) : source_(std::move(source)) {}

  void Seek(uint32_t position);
  uint32_t Tell() const { return start_ + next_; }

  // The bytes at the position that are at hand. Empty only at the end, or after an error.
  ConstBytes Peek() {
    if (next_ == size_) Refill();
    return {block_.data() + next_, size_ - next_};
  }
  // At most as many as Peek() showed.
  void Skip(size_t count) { next_ += count; }

  // True only when `buffer` was filled.
  bool Read(Bytes buffer);
  bool ReadAt(uint32_t position, Bytes buffer) {
    Seek(position);
    return Read(buffer);
  }

  // Whether the source has ever reported an error.
  bool failed() const { return failed_; }

 private:
  void Refill();

  Source source_;
  std::array<uint8_t, 8192> block_;
  uint32_t start_ = 0;  // the position of the block
  size_t size_ = 0;
  size_t next_ = 0;
  bool failed_ = false;
};
