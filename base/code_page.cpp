/*
 * Converts between code page 437 and UTF-8 through one table, where index n stands for code 128 +
 * n. Going out, a byte indexes the table; coming back, a decoded character is searched for in it,
 * and its index gives the byte.
 */
#include "base/code_page.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

constexpr std::u16string_view kUpperHalf =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kUpperHalf.size() == 128);

constexpr char Continuation(unsigned bits) { return static_cast<char>(0x80 | (bits & 0x3F)); }
constexpr bool IsContinuation(char c) { return (c & 0xC0) == 0x80; }

// Of the sequence of several bytes at the head of `text`; 0 when there is none.
size_t SequenceLength(std::string_view text) {
  // The leading one bits of the first byte give the length: 0xC3 is 11000011, so 2. The caller
  // must not pass an empty text.
  const size_t length = std::countl_one(static_cast<uint8_t>(text[0]));
  if (length < 2 || length > 4 || length > text.size()) return 0;
  return std::all_of(text.begin() + 1, text.begin() + length, IsContinuation) ? length : 0;
}

}  // namespace

char16_t UnicodeOf(char c) {
  const uint8_t code = c;
  return code < 128 ? code : kUpperHalf[code - 128];
}

std::string ToUtf8(std::string_view dos_text) {
  std::string utf8;
  for (char c : dos_text) {
    const char16_t code = UnicodeOf(c);
    if (code < 0x80) {
      utf8 += c;
    } else if (code < 0x800) {
      utf8 += {static_cast<char>(0xC0 | code >> 6), Continuation(code)};
    } else {
      // U+20A7, for example, becomes E2 82 A7.
      utf8 += {static_cast<char>(0xE0 | code >> 12), Continuation(code >> 6), Continuation(code)};
    }
  }
  return utf8;
}

std::string FromUtf8(std::string_view utf8) {
  std::string text;
  while (!utf8.empty()) {
    const size_t length = SequenceLength(utf8);
    if (length == 0) {
      text += utf8[0];
      utf8.remove_prefix(1);
      continue;
    }
    // The shift binds first, so a length of 2 masks with 0x1F. C3 A9 gives 3, then 0xE9, found at
    // index 2: code 130.
    char32_t code = utf8[0] & 0x7F >> length;
    for (char c : utf8.substr(1, length - 1)) code = code << 6 | (c & 0x3F);
    const auto found = std::ranges::find(kUpperHalf, code);
    text += found == kUpperHalf.end() ? '?' : static_cast<char>(128 + (found - kUpperHalf.begin()));
    utf8.remove_prefix(length);
  }
  return text;
}
