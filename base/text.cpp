/*
 * Compares, trims, splits and parses text. The trimming and splitting functions return views into
 * the caller's text, which must outlive them; the functions that change characters return a new
 * string.
 */
#include "base/text.h"

#include <cctype>

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ToUpper(x) == ToUpper(y); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix stays short here, and the unequal lengths make the comparison
  // fail.
  return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimLeft(std::string_view text, std::string_view drop) {
  return text.substr(std::min(text.find_first_not_of(drop), text.size()));
}

std::string_view TrimRight(std::string_view text, std::string_view drop) {
  // When nothing is to be kept, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_not_of(drop) + 1);
}

std::string_view Trim(std::string_view text, std::string_view drop) {
  return TrimRight(TrimLeft(text, drop), drop);
}

std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> tokens;
  while (!(text = TrimLeft(text, separators)).empty()) {
    tokens.push_back(text.substr(0, text.find_first_of(separators)));
    text.remove_prefix(tokens.back().size());
  }
  return tokens;
}

std::vector<std::string_view> Fields(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t end = text.find(separator);
    // Without a further separator, npos takes all the rest. An empty text gives one empty field,
    // and "a,,b" gives three.
    fields.push_back(text.substr(0, end));
    if (end == text.npos) return fields;
    text.remove_prefix(end + 1);
  }
}

int32_t ParseDecimal(std::string_view text) {
  text = TrimLeft(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  uint32_t value = 0;
  // Unsigned arithmetic makes the wrapping well defined: "4294967295" comes out as -1.
  for (size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  return static_cast<int32_t>(negative ? 0 - value : value);
}

std::string WithoutControls(std::string_view text) {
  std::string plain(text);
  // As an unsigned char, a code above 127 does not reach iscntrl as a negative number, which it
  // may not be given.
  std::ranges::replace_if(
      plain, [](unsigned char c) { return std::iscntrl(c); }, ' ');
  return plain;
}
