// Values right-aligned in a field, and cut to it. A width of 0 is as wide as the value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"

namespace ui {

inline std::string FormatField(std::string_view text, size_t width) {
  if (width == 0) return std::string(text);
  text = text.substr(0, width);
  return std::string(width - text.size(), ' ').append(text);
}

inline std::string FormatChar(char character, size_t width) {
  return FormatField({&character, 1}, width);
}

// `format` is a literal of the program that takes one 32-bit number.
inline std::string FormatNumber(const char* format, int32_t value, size_t width) {
  return FormatField(Format(format, value), width);
}
inline std::string FormatLong(int32_t value, size_t width) {
  return FormatNumber("%d", value, width);
}
inline std::string FormatHex(int32_t value, size_t width) {
  return FormatNumber("%x", value, width);
}
inline std::string FormatOctal(int32_t value, size_t width) {
  return FormatNumber("%o", value, width);
}

}  // namespace ui
