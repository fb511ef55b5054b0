/*
 * Checks that BIOS ticks convert back to the right second throughout a day and past midnight,
 * sampling the first and last microsecond of every second.
 */
#include "platform/pc/clock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(BiosTicks, GiveTheRightSecondAllDayAndAcrossMidnight) {
  pc::UseVirtualClock({1999, 12, 31}, {0, 0, 0});
  const uint32_t start = SecondsSince1970({1999, 12, 31});
  for (uint32_t second = start; second < start + kSecondsPerDay + 5; ++second) {
    for (pc::Duration step : {pc::Duration{999'999us}, pc::Duration{1us}}) {
      const pc::TickCount count = pc::BiosTicks();
      // Integer division: ticks 19 to 36 all give second 1, and tick 37 gives second 2.
      ASSERT_EQ(count.day * 86400 + count.ticks * 900 / 16384, second);
      pc::AdvanceClock(step);
    }
  }
}

}  // namespace
