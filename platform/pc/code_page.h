// Code page 437, the PC's character set, in Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// What the screen shows for a character; the control characters have pictures too.
char32_t Glyph(uint8_t character);

// The character 80h..FFh that looks like this, if there is one.
std::optional<uint8_t> HighCharacter(char32_t glyph);

// Characters below 80h stay what they are.
std::string ToUtf8(std::string_view dos_text);
// A character that the PC does not have becomes "?". Bytes that are not UTF-8 pass unchanged.
std::string FromUtf8(std::string_view utf8);

}  // namespace pc
