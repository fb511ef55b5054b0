// The PC's clocks. All time in the programs comes from here, so a test can take it in hand.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/dos_time.h"

namespace pc {

using Duration = std::chrono::microseconds;
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// For intervals and deadlines: it never goes back.
Instant Now();

// Local time since 1 January 1970.
Duration LocalTime();

// A BIOS tick is 900/16384 s, about 55 ms.
inline constexpr uint32_t kTickNumerator = 900;
inline constexpr uint32_t kTickDenominator = 16384;
constexpr Duration Ticks(int64_t count) {
  return Duration{count * kTickNumerator * 1'000'000 / kTickDenominator};
}

struct TickCount {
  uint32_t ticks;  // since midnight
  uint32_t day;    // since 1 January 1970
};
TickCount BiosTicks();

// ---- For tests

// Stops the clocks at this local time. They then move only by AdvanceClock(), and by Poll(),
// which skips the time that it would have slept.
void UseVirtualClock(DosDate date, DosTime time);
void UseHostClock();
bool ClockIsVirtual();
void AdvanceClock(Duration by);

}  // namespace pc
