#include "server/core/clock.h"

#include "platform/pc/clock.h"

uint32_t ServerTime() {
  // The day and the ticks are read together, so midnight cannot fall between them, and a host that
  // slept through a midnight does not leave the server on the day before.
  const pc::TickCount now = pc::BiosTicks();
  const uint32_t MidnightBase = now.day * kSecondsPerDay;
  return MidnightBase + now.ticks * pc::kTickNumerator / pc::kTickDenominator;
}

DosTime ServerGetTime() { return TimeOf(ServerTime()); }

DosDate ServerGetDate() { return DateOf(ServerTime()); }

void ReadClock() {
  const uint32_t now = ServerTime();
  TimeNow = TimeOf(now);
  DateNow = DateOf(now);
}
