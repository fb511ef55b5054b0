// The patterns by which users claim received faxes.
//
// "." is any character, "[...]" one of a set and "[^...]" one outside it; "*", "+" and "?" repeat
// what stands before them; "^" at the start and "$" at the end tie the pattern to that end of the
// text; a backslash takes the next character as it is. Every other character is itself.
#pragma once

#include <string_view>

bool HasRegexChars(std::string_view text);

// Whether the pattern occurs anywhere in the text. An empty or malformed one never does. The time
// taken is at most the product of the two lengths.
bool PatternFound(std::string_view pattern, std::string_view text);
