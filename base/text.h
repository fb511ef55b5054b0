// Text as DOS has it: single bytes, ASCII letter case, fields of a fixed width.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A zero-terminated text field of N bytes in a record. It cuts what is too long, and reads safely
// when the terminator is missing.
template <size_t N>
class FixedText {
 public:
  FixedText& operator=(std::string_view text) {
    Fill(text.substr(0, N - 1));
    return *this;
  }
  // For a field whose text may take all N bytes, and then has no terminator.
  void Fill(std::string_view text) {
    const std::string kept(text.substr(0, N));  // `text` may lie in this very field
    std::fill(std::copy(kept.begin(), kept.end(), chars_), chars_ + N, '\0');
  }

  std::string_view view() const { return {chars_, std::find(chars_, chars_ + N, '\0')}; }
  std::string str() const { return std::string(view()); }
  bool empty() const { return chars_[0] == '\0'; }
  bool terminated() const { return view().size() < N; }

 private:
  char chars_[N];
};

constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return ToUpper(c) >= 'A' && ToUpper(c) <= 'Z'; }

std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
std::string_view TrimLeft(std::string_view text, std::string_view drop = kWhiteSpace);
std::string_view TrimRight(std::string_view text, std::string_view drop = kWhiteSpace);
std::string_view Trim(std::string_view text, std::string_view drop = kWhiteSpace);
inline bool IsBlank(std::string_view text) { return Trim(text).empty(); }

// The text with each control character written as a blank: a name or a text that comes from
// outside may then reach a log, a screen or a line-by-line file without ending a line of its own.
std::string WithoutControls(std::string_view text);

// What separates the items of a list in a setting.
inline constexpr std::string_view kListSeparators = " ,\t";

// The non-empty pieces between any of the `separators`.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view separators);
// Every piece between two `separator`s, the empty ones too.
std::vector<std::string_view> Fields(std::string_view text, char separator);

// White space, an optional sign, then digits up to the first other character; wraps at 32 bits.
int32_t ParseDecimal(std::string_view text);
