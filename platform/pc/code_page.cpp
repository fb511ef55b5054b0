#include "platform/pc/code_page.h"

#include <string_view>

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

}  // namespace

char32_t Glyph(uint8_t character) {
  if (character < kLow.size()) return kLow[character];
  if (character >= kFirstHigh) return kHigh[character - kFirstHigh];
  return character == kHouse ? U'⌂' : character;
}

std::optional<uint8_t> HighCharacter(char32_t glyph) {
  const size_t place = kHigh.find(glyph);
  if (place == kHigh.npos) return std::nullopt;
  return kFirstHigh + place;
}

}  // namespace pc
