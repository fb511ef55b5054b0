// The BIOS keyboard: the terminal's keys, or without a terminal the bytes of standard input.
// Keys arrive inside the poll, and wake it.
#pragma once

#include <cstdint>

namespace kbd {

// A character 1..255, or kExtended + the scan code of a key that has none. 0 is no key.
using Key = uint16_t;
inline constexpr Key kExtended = 256;

inline constexpr Key kBackspace = 8;
inline constexpr Key kTab = 9;
inline constexpr Key kEnter = 13;
inline constexpr Key kEsc = 27;
inline constexpr Key kShiftTab = kExtended + 0x0F;
inline constexpr Key kF1 = kExtended + 0x3B;  // F2 to F9 follow
inline constexpr Key kF10 = kExtended + 0x44;
inline constexpr Key kHome = kExtended + 0x47;
inline constexpr Key kUp = kExtended + 0x48;
inline constexpr Key kPageUp = kExtended + 0x49;
inline constexpr Key kLeft = kExtended + 0x4B;
inline constexpr Key kRight = kExtended + 0x4D;
inline constexpr Key kEnd = kExtended + 0x4F;
inline constexpr Key kDown = kExtended + 0x50;
inline constexpr Key kPageDown = kExtended + 0x51;
inline constexpr Key kInsert = kExtended + 0x52;
inline constexpr Key kDelete = kExtended + 0x53;

// Starts listening to standard input. Without this only Type() makes keys.
void Open();

// The waiting key, which stays. It only looks at the buffer, and does not poll.
Key Peek();
// Takes the next key, polling until there is one. 0 when none can come any more: standard input
// has ended, or the program was asked to stop. It works before the display is open too.
Key Read();

// Puts a key into the buffer, as if it had been typed.
void Type(Key key);

}  // namespace kbd
