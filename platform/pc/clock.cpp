#include "platform/pc/clock.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace pc {
namespace {

using std::chrono::seconds;

struct VirtualClock {
  Instant now;
  Duration local;
};
std::optional<VirtualClock> virtual_clock;
Duration skipped{};  // by virtual clocks, so that Now() does not go back after one

// The zone's offset can only change on a whole minute.
seconds ZoneOffset(std::time_t utc) {
  static std::time_t minute = -1;
  static seconds offset;
  if (utc / kSecondsPerMinute != minute) {
    minute = utc / kSecondsPerMinute;
    std::tm local{};
    localtime_r(&utc, &local);
    offset = seconds{local.tm_gmtoff};
  }
  return offset;
}

}  // namespace

Instant Now() {
  if (virtual_clock) return virtual_clock->now;
  return std::chrono::floor<Duration>(std::chrono::steady_clock::now()) + skipped;
}

Duration LocalTime() {
  if (virtual_clock) return virtual_clock->local;
  const auto utc = std::chrono::system_clock::now();
  return std::chrono::floor<Duration>(utc.time_since_epoch()) +
         ZoneOffset(std::chrono::system_clock::to_time_t(utc));
}

TickCount BiosTicks() {
  constexpr std::chrono::days kDay{1};
  const Duration now = LocalTime();
  const Duration today = now % kDay;
  const int64_t ticks = today * kTickDenominator / seconds{kTickNumerator};
  // A second seldom begins on a tick. Its first tick comes early, so that the seconds which are
  // worked out from the count change when the host's do.
  const int64_t first_of_second =
      (today / seconds{1} * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
  return {static_cast<uint32_t>(std::max(ticks, first_of_second)),
          static_cast<uint32_t>(now / kDay)};
}

void UseVirtualClock(DosDate date, DosTime time) {
  virtual_clock = VirtualClock{Now(), seconds{SecondsSince1970(date, time)}};
}

void UseHostClock() {
  const Instant reached = Now();
  virtual_clock.reset();
  skipped += std::max(reached - Now(), Duration{});
}

bool ClockIsVirtual() { return virtual_clock.has_value(); }

void AdvanceClock(Duration by) {
  if (!virtual_clock) return;
  virtual_clock->now += by;
  virtual_clock->local += by;
}

}  // namespace pc
