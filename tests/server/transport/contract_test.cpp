// What the server may rely on, whichever transport it is linked with.

#include <set>

#include "platform/pc/host.h"
#include "platform/pc/memory.h"
#include "server/core/memory.h"
#include "tests/server/transport/transport_test.h"

namespace {

using testing::HasSubstr;
using workstation::Link;

// Added to a transport's UDP port to give the port it has on the host.
constexpr uint16_t kPortBase = 10000;

class Contract : public TransportTest {};

// Byte i fills packet i, so its session reads i too, and the reply is i bytes shorter: link 3 must
// get 519 bytes of 3. A reply that went astray would differ in both length and content.
TEST_F(Contract, RepliesGoToThoseWhoAsked) {
  Start(200);
  std::vector<std::unique_ptr<Link>> links;
  for (uint8_t i = 0; i < 70; ++i) {
    links.push_back(Connect());
    ASSERT_TRUE(links.back());
  }
  for (uint8_t i = 0; i < links.size(); ++i) {
    ASSERT_TRUE(links[i]->Send(std::vector<uint8_t>(522, i)));
  }
  // Holding 0 from the start makes a sender of 0 fail like one seen twice.
  std::set<uint64_t> senders{0};
  while (RequestPacket* packet = Next()) {
    EXPECT_TRUE(senders.insert(XP_Sender).second);
    XP_Report(*packet, 522 - packet->session);
  }
  for (uint8_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(links[i]->Receive(10ms), std::vector<uint8_t>(522 - i, i));
  }
}

TEST_F(Contract, AServerIsFoundByItsNameOrByNone) {
  Start();
  const auto any = workstation::Connect(kTransport.network, "");
  ASSERT_TRUE(any.link);
  EXPECT_TRUE(Echoes(*any.link));
  const auto other = workstation::Connect(kTransport.network, "FAXHUB2");
  EXPECT_FALSE(other.link);
  EXPECT_EQ(other.error, "no server named FAXHUB2 answers");
}

TEST_F(Contract, AShortPacketShowsNothingOfAnEarlierOne) {
  // With one buffer, the second packet has to use the one that held the 522 letters; the 520 bytes
  // after "ab" must read as zero.
  Start(1);
  const auto link = Connect();
  link->Send(AsBytes(std::string(522, 'S')));
  XP_Relisten(*Next());
  link->Send(AsBytes("ab"));
  EXPECT_EQ(AsText(BytesOf(*Next())), "ab" + std::string(520, '\0'));
}

TEST_F(Contract, AnOversizedPacketIsNotServed) {
  Start(1);
  const auto link = Connect();
  // One byte over the 522 of a packet is already too many. The echo afterwards shows that the only
  // buffer was not lost.
  for (size_t size : {523, 534}) {
    ASSERT_TRUE(link->Send(AsBytes(std::string(size, 'x'))));
    EXPECT_FALSE(Next()) << size;
  }
  EXPECT_TRUE(Echoes(*link));
}

TEST_F(Contract, PacketsWaitInOrderWhileNoBufferIsFree) {
  Start(2);
  const auto link = Connect();
  // Nothing is taken until all 50 are sent, 48 more than there are buffers. The second byte is the
  // session, which shows the order.
  for (uint8_t i = 0; i < 50; ++i) ASSERT_TRUE(link->Send(std::vector<uint8_t>{5, i}));
  for (uint8_t i = 0; i < 50; ++i) {
    RequestPacket* packet = Next();
    ASSERT_TRUE(packet) << +i;
    EXPECT_EQ(packet->session, i);
    XP_Relisten(*packet);
  }
  EXPECT_FALSE(XP_Pending());
  EXPECT_EQ(UnusedBuffers, 2);
}

TEST_F(Contract, ALogoutIsAnsweredBeforeItsConnectionEnds) {
  Start(1);
  // Taken before the connection exists, so the count must come all the way back.
  const uint16_t available = XP_Available();
  const auto link = Connect();
  link->Send(AsBytes("good-bye, all"));
  XP_LogoutReport(*Next());
  EXPECT_THAT(link->Receive(10ms), testing::Optional(testing::SizeIs(10)));
  EXPECT_FALSE(link->Receive(1s));
  EXPECT_EQ(Echoes(*link), !kTransport.has_connections);
  pc::Poll();
  EXPECT_EQ(XP_Available(), available);
  EXPECT_TRUE(Echoes(*Connect()));
}

TEST_F(Contract, AReplyToOneWhoHasGoneLosesNoBufferAndReachesNobodyElse) {
  Start(1);
  const auto bystander = Connect();
  auto first = Connect();
  first->Send(AsBytes("secret"));
  RequestPacket* packet = Next();
  // Later packets overwrite both globals, and the old pair is needed for the late disconnect
  // below.
  const uint16_t connection = XP_Session;
  const uint64_t sender = XP_Sender;
  first.reset();
  pc::Delay(10ms);

  // Without connections, a newcomer cannot be answered while the only buffer is held.
  const auto second = kTransport.has_connections ? Connect() : nullptr;
  Link& later = second ? *second : *bystander;
  XP_Report(*packet, 6);
  EXPECT_FALSE(later.Receive(10ms));
  // The newcomer may have been given the same connection number; the old sender must keep this
  // from ending it.
  XP_Disconnect(connection, sender);
  EXPECT_TRUE(Echoes(later));
  EXPECT_NE(XP_Sender, sender);
}

TEST_F(Contract, OverlappingDisconnectsAllHappen) {
  Start();
  const uint16_t available = XP_Available();
  std::vector<std::unique_ptr<Link>> links;
  std::vector<std::pair<uint16_t, uint64_t>> connections;
  for (int i = 0; i < 4; ++i) {
    links.push_back(Connect());
    ASSERT_TRUE(Echoes(*links.back()));
    connections.emplace_back(XP_Session, XP_Sender);
  }
  // No poll comes between these, so each starts while the one before may be unfinished.
  for (int i = 0; i < 3; ++i) XP_Disconnect(connections[i].first, connections[i].second);
  XP_Disconnect(connections[3].first, connections[0].second);  // not that sender's connection
  pc::Delay(1s);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Echoes(*links[i]), i == 3 || !kTransport.has_connections);
  // Only link 3 still holds a connection; the bool takes off 1 with connections and 0 without.
  EXPECT_EQ(XP_Available(), available - kTransport.has_connections);
}

TEST_F(Contract, ConnectionsWithoutALoginMakeRoomAndEndInTime) {
  if (!kTransport.has_connections) GTEST_SKIP() << "datagrams need no room";
  Start();
  const auto ann = Connect();
  ASSERT_TRUE(LogsIn(*ann));
  const auto refused = Connect();
  ASSERT_TRUE(LogsIn(*refused, LoginResult::kWrongPassword));
  const uint16_t room = XP_Available();
  std::vector<std::unique_ptr<Link>> silent;
  // Twenty more than fit: those who never logged in have to give way, even to others like them.
  for (int i = 0; i < room + 20; ++i) {
    silent.push_back(Connect());
    ASSERT_TRUE(silent.back()) << i;
  }
  const auto bob = Connect();
  ASSERT_TRUE(bob);
  EXPECT_TRUE(LogsIn(*bob));

  pc::Delay(29s);
  // Alive after 29 seconds, but gone at 31: this echo must not prolong a connection that has no
  // login.
  EXPECT_TRUE(Echoes(*silent.back()));
  pc::Delay(2s);
  EXPECT_TRUE(Echoes(*ann));
  EXPECT_TRUE(Echoes(*bob));
  EXPECT_FALSE(Echoes(*refused));
  EXPECT_FALSE(std::ranges::any_of(silent, [&](auto& link) { return Echoes(*link); }));
  // `room` was taken with Ann and the refused one connected; now Ann and Bob are, which is two
  // again.
  EXPECT_EQ(XP_Available(), room);
}

TEST_F(Contract, APortInUseOrAForeignAddressFailsTheStartWithTheHostsReason) {
  // A copy, as setenv() may overwrite what getenv() returned. The variable must be set, for a null
  // pointer cannot make a string.
  const std::string own = getenv("TALVEX_ADDRESS");
  {
    // Holds the port until the block ends, so the start after it finds the port free.
    const Wire squatter = Wire::Udp(0, kPortBase + kTransport.udp_port);
    for (auto [address, reason] : {std::pair{own.c_str(), "Address already in use"},
                                   {"192.0.2.1", "Cannot assign requested address"}}) {
      setenv("TALVEX_ADDRESS", address, 1);
      pc::Boot();
      const std::string printed = FailToStart();
      EXPECT_THAT(printed, HasSubstr(kTransport.port_in_use_text));
      EXPECT_THAT(printed, HasSubstr(reason));
      EXPECT_THAT(printed, HasSubstr("TALVEX_ADDRESS"));
      EXPECT_EQ(RecordedFailure().first, kTransport.port_in_use_code) << address;
    }
  }
  setenv("TALVEX_ADDRESS", own.c_str(), 1);
  pc::Boot();
  Start();
  EXPECT_TRUE(Echoes(*Connect()));
}

TEST_F(Contract, AStartShortOfMemoryRecordsWhyAndGivesBackAllItTook) {
  // None for the request table; then room for the table and a few buffers.
  for (auto [limit, code] :
       {std::pair{0, kTransport.no_table_code}, {4000, kTransport.no_buffer_code}}) {
    pc::Fitted.heap_limit = limit;
    // Measured under the limit, so that it compares with what is left after the failed start.
    const int32_t free = HiCoreLeft();
    EXPECT_THAT(FailToStart(), HasSubstr("ERROR: Couldn't allocate enough buffers.\n"));
    EXPECT_EQ(RecordedFailure(), std::pair(int{code}, 0));
    EXPECT_EQ(HiCoreLeft(), free) << limit;
  }
  pc::Fitted.heap_limit = -1;
  Start();
  EXPECT_TRUE(Echoes(*Connect()));
}

TEST_F(Contract, ItStartsAgainRightAfterAShutdown) {
  XP_Shutdown();  // an assertion may call it before the start
  for (int life = 0; life < 2; ++life) {
    const uint8_t commands = Commands;
    Start();
    const auto link = Connect();
    EXPECT_TRUE(Echoes(*link));
    link->Send(AsBytes("last"));
    XP_LogoutReport(*Next());  // its completion is still to come when the transport goes
    XP_Shutdown();
    Commands = commands;
    EXPECT_THAT(link->Receive(10ms), testing::Optional(testing::SizeIs(10)));
    EXPECT_FALSE(link->Receive(10ms));
    // A datagram can be sent with nobody there to hear it; a connection has ended and refuses.
    EXPECT_EQ(link->Send(AsBytes("anybody?")), !kTransport.has_connections);
  }
}

TEST_F(Contract, RandomDatagramsLeaveItServing) {
  Start();
  const auto link = Connect();
  const uint8_t commands = Commands;
  Wire wire = Wire::Udp();
  for (size_t i = 0; i < 2000; ++i) {
    // The first is 60000 bytes long, the others 0 to 699, so they fall on both sides of a packet's
    // 522.
    wire.Send(RandomBytes(i == 0 ? 60000 : i % 700), kPortBase + kTransport.udp_port);
    ASSERT_FALSE(XP_Receive());
  }
  EXPECT_EQ(Commands, commands);
  EXPECT_TRUE(Echoes(*link));
}

}  // namespace
