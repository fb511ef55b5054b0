// Between the PC's character set, code page 437, and Unicode. Codes below 128 stay what they are.
#pragma once

#include <string>
#include <string_view>

char16_t UnicodeOf(char c);

std::string ToUtf8(std::string_view dos_text);
// A character that the PC does not have becomes "?". Bytes that are not UTF-8 pass unchanged.
std::string FromUtf8(std::string_view utf8);
