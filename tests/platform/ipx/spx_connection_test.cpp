/*
 * Runs two SpxConnection objects against each other over a simulated network on a virtual clock.
 * Whatever either end transmits lands in one shared queue. Carry hands a round of it to the
 * receivers and then polls, so that timers can run. The fixture's constructor places the call and
 * answers it before a test body begins.
 */
#include "platform/ipx/spx_connection.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ipx::SpxConnection;

// Two ends with a network between them that the test moves by hand.
class SpxPair : public testing::Test {
 protected:
  struct Datagram {
    SpxConnection* to;
    ipx::SpxHeader header;
    std::vector<uint8_t> data;
  };

  SpxPair() {
    pc::UseVirtualClock({1994, 5, 17}, {9, 0, 0});
    // Call leaves its request at the front of the queue. Answer is given that header directly, so
    // the datagram is taken out before Carry delivers the rest.
    caller_.Call();
    called_.Answer(under_way_.front().header);
    under_way_.erase(under_way_.begin());
    Carry(0);
  }

  SpxConnection::Transmit To(SpxConnection& end) {
    return [this, &end](const ipx::SpxHeader& header, ConstBytes data) {
      under_way_.push_back({&end, header, {data.begin(), data.end()}});
    };
  }

  // That many in a hundred are lost, as many repeated, and as many held for the next round.
  void Carry(unsigned percent) {
    // The queue is emptied first because Receive may transmit answers, which then wait for the
    // next round. With percent at 10, a fate of 0 to 9 is lost, 10 to 19 held, 20 to 29 delivered
    // and queued again, and 30 to 99 delivered once.
    for (const Datagram& datagram : std::exchange(under_way_, {})) {
      const unsigned fate = random_() % 100;
      if (fate >= 2 * percent) datagram.to->Receive(datagram.header, datagram.data);
      if (fate >= percent && fate < 3 * percent) under_way_.push_back(datagram);
    }
    pc::Poll(under_way_.empty() ? 100ms : 0ms);
  }

  std::mt19937 random_;
  std::vector<Datagram> under_way_;
  // To stores the address of called_ before that member is constructed, so nothing may be
  // transmitted until both ends exist.
  SpxConnection caller_{1, true, To(called_), [] {}};
  SpxConnection called_{2, true, To(caller_), [] {}};
};

TEST_F(SpxPair, EveryPacketComesOnceAndInOrderAcrossTheWrap) {
  // More than 65,536 packets, so a 16-bit sequence number has to wrap.
  constexpr uint32_t kCount = 70'000;
  uint32_t sent = 0, received = 0;
  while (!called_.closed()) {
    while (sent < kCount && caller_.backlog() < 40)
      ASSERT_TRUE(caller_.Send(BytesOf(le32(sent++))));
    if (sent == kCount) caller_.End();
    Carry(10);
    for (; called_.Peek(); called_.Pop()) ASSERT_EQ(Load<le32>(called_.Peek()->data()), received++);
  }
  EXPECT_EQ(received, kCount);
}

TEST_F(SpxPair, ASenderIsHeldBackForAsLongAsNothingIsTaken) {
  for (uint32_t i = 0; i < 100; ++i) caller_.Send(BytesOf(le32(i)));
  for (const pc::Instant end = pc::Now() + 300s; pc::Now() < end;) Carry(0);
  // One window's worth has left the backlog, and the rest waits until the receiver pops something.
  EXPECT_EQ(caller_.backlog(), 100 - SpxConnection::kWindow);

  uint32_t received = 0;
  for (int round = 0; round < 20; ++round) {
    for (; called_.Peek(); called_.Pop()) ASSERT_EQ(Load<le32>(called_.Peek()->data()), received++);
    Carry(0);
  }
  EXPECT_EQ(received, 100);
}

}  // namespace
