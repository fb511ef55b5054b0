/*
 * Builds each text as a string first; the temporary variants then copy it into one scratch buffer
 * that all callers share.
 */
#include "base/format.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kMaxTempBytes = 256;  // one text with its terminator

char scratch[2 * kMaxTempBytes];
size_t scratch_offset = 0;

}  // namespace

std::string FormatList(const char* format, va_list arguments) {
  va_list again;
  // The first pass uses up `arguments`, so a second one needs its own copy.
  va_copy(again, arguments);
  char small[128];
  // A formatting error returns a negative number, which becomes an empty text here.
  const size_t length = std::max(std::vsnprintf(small, sizeof small, format, arguments), 0);
  std::string text(small, std::min(length, sizeof small - 1));
  if (length > text.size()) {
    text.resize(length);
    std::vsnprintf(text.data(), length + 1, format, again);
  }
  va_end(again);
  return text;
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  return text;
}

const char* FormatTempList(const char* format, va_list arguments) {
  // Formatted apart first: an argument may itself lie in the scratch area.
  const std::string text = FormatList(format, arguments);
  // A text starts below 256 and takes at most 256 bytes with its terminator, so it ends within the
  // 512 of the buffer.
  if (scratch_offset >= kMaxTempBytes) scratch_offset = 0;
  char* const place = scratch + scratch_offset;
  const size_t length = text.copy(place, kMaxTempBytes - 1);
  place[length] = '\0';
  scratch_offset += length + 1;
  return place;
}

const char* FormatTemp(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const char* text = FormatTempList(format, arguments);
  va_end(arguments);
  return text;
}
