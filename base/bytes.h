// Byte buffers, and integers of a fixed byte order for records on disk and on the wire.
// The integers have no alignment, so a struct made of them has no padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

template <typename T, bool kBigEndian>
class StoredInt {
 public:
  StoredInt() = default;
  constexpr StoredInt(T value) : bytes_{} {
    for (size_t i = 0; i < sizeof(T); ++i) bytes_[Place(i)] = static_cast<uint8_t>(value >> 8 * i);
  }

  constexpr T get() const {
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= uint32_t{bytes_[Place(i)]} << 8 * i;
    return static_cast<T>(value);
  }
  constexpr operator T() const { return get(); }

  // These wrap, as the stored field does.
  constexpr StoredInt& operator+=(uint32_t n) { return *this = static_cast<T>(get() + n); }
  constexpr StoredInt& operator-=(uint32_t n) { return *this = static_cast<T>(get() - n); }
  constexpr StoredInt& operator|=(uint32_t bits) { return *this = static_cast<T>(get() | bits); }

 private:
  static constexpr size_t Place(size_t i) { return kBigEndian ? sizeof(T) - 1 - i : i; }
  uint8_t bytes_[sizeof(T)];
};

using le16 = StoredInt<uint16_t, false>;
using le32 = StoredInt<uint32_t, false>;
using sle16 = StoredInt<int16_t, false>;
using sle32 = StoredInt<int32_t, false>;
using be16 = StoredInt<uint16_t, true>;
using be32 = StoredInt<uint32_t, true>;

// A type whose bytes are all that it is: no padding, no pointers to follow.
template <typename T>
concept Record =
    std::has_unique_object_representations_v<T> && !std::is_pointer_v<T> && !requires(T view) {
  requires std::is_pointer_v<decltype(view.data())>;
  requires !requires { typename std::tuple_size<std::remove_const_t<T>>::type; };
};

// The bytes of a record, to read into or to write out.
template <Record T>
Bytes BytesOf(T& record) {
  return {reinterpret_cast<uint8_t*>(&record), sizeof(T)};
}
template <Record T>
ConstBytes BytesOf(const T& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof(T)};
}

// The record at `offset` of a buffer. Bytes beyond the buffer's end read as zero.
template <Record T>
T Load(ConstBytes buffer, size_t offset = 0) {
  T record{};
  Bytes bytes = BytesOf(record);
  for (size_t i = 0; i < sizeof(T) && offset < buffer.size() && i < buffer.size() - offset; ++i) {
    bytes[i] = buffer[offset + i];
  }
  return record;
}

// Puts a record at `offset` of a buffer, as far as it fits.
template <Record T>
void Store(Bytes buffer, size_t offset, const T& record) {
  ConstBytes bytes = BytesOf(record);
  for (size_t i = 0; i < sizeof(T) && offset < buffer.size() && i < buffer.size() - offset; ++i) {
    buffer[offset + i] = bytes[i];
  }
}

inline ConstBytes AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view AsText(ConstBytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr uint8_t LowByte(uint16_t word) { return word & 0xFF; }
constexpr uint8_t HighByte(uint16_t word) { return word >> 8; }
constexpr uint16_t MakeWord(uint8_t high, uint8_t low) { return high << 8 | low; }
