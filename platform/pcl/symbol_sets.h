// Symbol sets: which character each byte of text stands for.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pcl {

// "8U" is (8, 'U'); a downloaded font's header holds the same number.
constexpr int SymbolSetId(int number, char letter) { return number * 32 + (letter - '@'); }

inline constexpr int kRoman8 = SymbolSetId(8, 'U');
inline constexpr int kPc8 = SymbolSetId(10, 'U');

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Unicode by byte; 0 for a byte that prints nothing and leaves the cursor alone.
using CharacterMap = std::array<char32_t, 256>;

bool IsKnownSymbolSet(int id);
// An unknown set is taken as Roman-8, as the printer takes it.
CharacterMap MapOfSymbolSet(int id);

// What to draw for a character that a face lacks; empty when nothing comes near.
std::u32string_view StandIn(char32_t character);

}  // namespace pcl
