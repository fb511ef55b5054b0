/*
 * Serves bytes from a block that Refill loads through the source, at the position Seek and Skip
 * have reached.
 */
#include "platform/imaging/byte_reader.h"

#include <algorithm>

ByteReader::Source ByteReader::FromMemory(ConstBytes data) {
  return [data](uint32_t position, Bytes buffer) {
    const ConstBytes rest = data.subspan(std::min<size_t>(position, data.size()));
    const size_t count = std::min(rest.size(), buffer.size());
    std::copy_n(rest.begin(), count, buffer.begin());
    return static_cast<int32_t>(count);
  };
}

void ByteReader::Seek(uint32_t position) {
  // The block's end counts as inside: the next Peek then refills from there.
  if (position >= start_ && position - start_ <= size_) {
    next_ = position - start_;
  } else {
    start_ = position;
    size_ = next_ = 0;
  }
}

bool ByteReader::Read(Bytes buffer) {
  while (!buffer.empty()) {
    const ConstBytes at_hand = Peek();
    // What was copied before the end stays in `buffer`, and the position has moved on.
    if (at_hand.empty()) return false;
    const size_t count = std::min(at_hand.size(), buffer.size());
    std::copy_n(at_hand.begin(), count, buffer.begin());
    Skip(count);
    buffer = buffer.subspan(count);
  }
  return true;
}

void ByteReader::Refill() {
  // Must come before `next_` is reset, as Tell() adds it.
  start_ = Tell();
  // After one error the source is not asked again.
  const int32_t count = failed_ ? -1 : source_(start_, block_);
  failed_ = count < 0;
  size_ = std::max(count, 0);
  next_ = 0;
}
