// Code page 437, the PC's character set, in Unicode.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

// What the screen shows for a character; the control characters have pictures too.
char32_t Glyph(uint8_t character);

// The character 80h..FFh that looks like this, if there is one.
std::optional<uint8_t> HighCharacter(char32_t glyph);

}  // namespace pc
