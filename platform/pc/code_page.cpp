/*
 * Translates between the PC's characters and Unicode with two tables indexed by character: kLow
 * for 00h to 1Fh and kHigh from 80h up. Glyph reads them directly, and HighCharacter searches
 * kHigh for the way back. The UTF-8 conversions use these for characters outside ASCII only.
 */
#include "platform/pc/code_page.h"

#include <algorithm>
#include <bit>

namespace pc {
namespace {

constexpr uint8_t kHouse = 0x7F;
constexpr uint8_t kFirstHigh = 0x80;

constexpr std::u32string_view kLow = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view kHigh =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kLow.size() == ' ' && kHigh.size() == 128);

constexpr char Continuation(unsigned bits) { return static_cast<char>(0x80 | (bits & 0x3F)); }
constexpr bool IsContinuation(char c) { return (c & 0xC0) == 0x80; }

// Of the sequence of several bytes at the head of `text`; 0 when there is none.
size_t SequenceLength(std::string_view text) {
  // The leading one bits of the first byte give the length: C3h has two. ASCII has none and a
  // stray continuation byte has one, so both are turned away. `text` must not be empty.
  const size_t length = std::countl_one(static_cast<uint8_t>(text[0]));
  if (length < 2 || length > 4 || length > text.size()) return 0;
  return std::all_of(text.begin() + 1, text.begin() + length, IsContinuation) ? length : 0;
}

}  // namespace

char32_t Glyph(uint8_t character) {
  if (character < kLow.size()) return kLow[character];
  if (character >= kFirstHigh) return kHigh[character - kFirstHigh];
  return character == kHouse ? U'⌂' : character;
}

// The pictures in kLow are not searched, so FromUtf8 turns a heart into "?" and not into control
// character 03h.
std::optional<uint8_t> HighCharacter(char32_t glyph) {
  const size_t place = kHigh.find(glyph);
  if (place == kHigh.npos) return std::nullopt;
  return kFirstHigh + place;
}

std::string ToUtf8(std::string_view dos_text) {
  std::string utf8;
  for (char c : dos_text) {
    const uint8_t character = c;
    // Going through Glyph below 80h would turn a line feed into a picture.
    const char32_t code = character < kFirstHigh ? character : Glyph(character);
    if (code < 0x80) {
      utf8 += c;
    } else if (code < 0x800) {
      utf8 += {static_cast<char>(0xC0 | code >> 6), Continuation(code)};
    } else {
      // Three bytes are enough, as no glyph in kHigh lies above FFFFh. The full block, 2588h,
      // becomes E2 96 88.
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
      // Only one byte is passed on, so a valid sequence right behind a bad byte is still
      // recognised.
      text += utf8[0];
      utf8.remove_prefix(1);
      continue;
    }
    // The shift binds first, and the mask drops the length bits. For C3 A9 it is 1Fh, which leaves
    // 3; adding the six bits 29h gives E9h, and that is character 82h.
    char32_t code = utf8[0] & 0x7F >> length;
    for (char c : utf8.substr(1, length - 1)) code = code << 6 | (c & 0x3F);
    text += static_cast<char>(HighCharacter(code).value_or('?'));
    utf8.remove_prefix(length);
  }
  return text;
}

}  // namespace pc
