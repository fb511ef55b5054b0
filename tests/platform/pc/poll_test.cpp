/*
 * Checks that Poll advances a virtual clock to the next timer, and that it calls a watch on a file
 * descriptor when that is ready.
 */
#include "platform/pc/poll.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(Poll, SleepsUntilTheNextTimerAndServesThemInOrder) {
  pc::UseVirtualClock({2003, 6, 2}, {});
  const pc::Instant start = pc::Now();
  std::string served;
  pc::Timer again([&] { served += 'a'; });
  auto doomed = std::make_unique<pc::Timer>([&] { served += 'd'; });
  // Both timers are due at 3s. The first destroys the second before its turn and starts another,
  // which has to wait for the next Poll.
  pc::Timer first([&] {
    served += 'f';
    doomed.reset();
    again.StartIn(0s);
  });
  first.StartIn(3s);
  doomed->StartIn(3s);

  EXPECT_FALSE(pc::Poll(1s));
  EXPECT_TRUE(pc::Poll(1h));
  EXPECT_EQ(served, "f");
  EXPECT_EQ(pc::Now() - start, 3s);
  EXPECT_TRUE(pc::Poll());
  EXPECT_EQ(served, "fa");
}

TEST(Poll, CallsAWatchOnlyWhileItWaitsAndIsReady) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  int calls = 0;
  pc::Watch watch(ends[0], [&] { ++calls; });
  EXPECT_FALSE(pc::Poll());
  // Closing the writing end makes the reading end ready, with end of file. It stays so, which
  // makes the last Poll a real test of WaitFor.
  close(ends[1]);
  EXPECT_TRUE(pc::Poll(10s));
  watch.WaitFor(false, false);
  EXPECT_FALSE(pc::Poll());
  EXPECT_EQ(calls, 1);
}

}  // namespace
