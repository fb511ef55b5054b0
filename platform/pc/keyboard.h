// The BIOS keyboard: the terminal's keys, or without a terminal the bytes of standard input.
// Keys arrive inside the poll, and wake it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/clock.h"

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
inline constexpr Key kShiftF1 = kExtended + 0x54;  // and so on to F10, in all three
inline constexpr Key kCtrlF1 = kExtended + 0x5E;
inline constexpr Key kAltF1 = kExtended + 0x68;
inline constexpr Key kCtrlLeft = kExtended + 0x73;
inline constexpr Key kCtrlRight = kExtended + 0x74;
inline constexpr Key kCtrlEnd = kExtended + 0x75;
inline constexpr Key kCtrlPageDown = kExtended + 0x76;
inline constexpr Key kCtrlHome = kExtended + 0x77;
inline constexpr Key kCtrlPageUp = kExtended + 0x84;
inline constexpr Key kCtrlBackspace = 127;

constexpr Key Function(int number) { return kF1 + number - 1; }
constexpr Key Ctrl(char capital) { return capital - 'A' + 1; }

// Alt with a capital letter or a digit; 0 for any other character.
constexpr Key Alt(char character) {
  struct KeyRow {
    std::string_view keys;
    Key first_scan_code;
  };
  constexpr KeyRow kRows[] = {
      {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}, {"1234567890", 0x78}};
  for (const KeyRow& row : kRows) {
    const size_t place = row.keys.find(character);
    if (place != row.keys.npos) return kExtended + row.first_scan_code + place;
  }
  return 0;
}

// Starts listening to standard input. Without this only Type() makes keys.
void Open();
// A terminal sends Alt-Y as Esc and Y. They stay two keys unless the program asks for this.
void UseAltKeys();

// The waiting key, which stays. It only looks at the buffer, and does not poll.
Key Peek();
// Takes the next key, polling until there is one. 0 when none can come any more: standard input
// has ended, or the program was asked to stop. It works before the display is open too.
Key Read();
// Polls once, for `longest` at most. False when no key or mouse event has come and none can.
bool Wait(pc::Duration longest = std::chrono::hours(1));

// Puts a key into the buffer, as if it had been typed.
void Type(Key key);

}  // namespace kbd
