/*
 * Fills ErrorMap from TALVEX.EMT, one entry for each line, and returns a code for an unreadable or
 * single-line file.
 */
#include "server/core/config/error_map.h"

#include <charconv>

#include "base/text.h"
#include "platform/pc/file.h"

namespace {

constexpr int kSingleLine = 1;
constexpr int kUnreadable = 3;

bool ReadNumber(std::string_view text, int base, uint32_t& value) {
  if (base == 16 && StartsWithNoCase(text, "0x")) text.remove_prefix(2);
  return std::from_chars(text.data(), text.data() + text.size(), value, base).ec == std::errc{};
}

// The driver's code in decimal, then the status, without its sign, in hexadecimal.
ErrorMapEntry ParseEntry(std::string_view line) {
  const auto words = Tokens(line, kWhiteSpace);
  uint32_t code = 0, status = 0;
  if (words.size() < 2 || !ReadNumber(words[0], 10, code) || !ReadNumber(words[1], 16, status)) {
    return {};
  }
  // "12 2F" becomes code 12 and status -47; the unsigned subtraction wraps and the cast brings
  // back the sign.
  return {static_cast<uint16_t>(code), static_cast<int16_t>(0 - status)};
}

}  // namespace

int ReadErrorMap() {
  const auto lines = dos::ReadLines("TALVEX.EMT");
  // Returning before the clear leaves the entries of an earlier reading in place.
  if (!lines) return kUnreadable;
  ErrorMap.clear();
  for (const std::string& line : *lines) {
    if (line.starts_with('\0')) break;
    ErrorMap.push_back(ParseEntry(line));
  }
  return ErrorMap.size() == 1 ? kSingleLine : 0;
}
