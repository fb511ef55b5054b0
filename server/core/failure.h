// Assertions, and the record that a failed server leaves in TALVEX.ERR.
#pragma once

#include <cstdint>
#include <string_view>

// Closes everything and ends the program, but only while key zzz is set.
void AssertFail(uint16_t value, int line, std::string_view module);

// An assertion. It usually returns, so the caller must go on safely:
//   if (!Holds(EventExists(e), e)) return;
inline bool Holds(bool condition, uint16_t value = 0, int line = __builtin_LINE(),
                  const char* module = __builtin_FILE()) {
  if (!condition) AssertFail(value, line, module);
  return condition;
}

// Records a failure; the caller then ends the program. Each caller names its own codes.
void FatalError(uint16_t code, uint16_t detail);

// Records a failure and ends the program with its code.
[[noreturn]] void FatalExit(uint16_t code, uint16_t detail = 0);
// The same, unless the server was started with /override: then it returns.
void FatalUnlessOverridden(uint16_t code, uint16_t detail = 0);
