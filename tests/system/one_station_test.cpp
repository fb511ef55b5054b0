// What one station can do to the others and to the operator's record, on each real network.
#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net/socket.h"

#include "tests/support/server_process.h"
#include "tests/support/test_pc.h"
#include "workstation/client.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

struct Flavour {
  const char* program;
  const char* network;
};

class OneStation : public testing::TestWithParam<Flavour> {
 protected:
  OneStation() { pc.InstallServer("zzz=1\nbrd=203\nbrb=3\nbrn=GFAX1.01"); }

  void StartServer() {
    server.emplace(pc, GetParam().program);
    ASSERT_TRUE(server->WaitUntilReady()) << server->Output();
  }

  std::unique_ptr<workstation::Link> Connect() {
    auto connected = workstation::Connect(*workstation::ParseNetwork(GetParam().network), "");
    EXPECT_TRUE(connected.link) << connected.error;
    return std::move(connected.link);
  }

  TestPc pc;
  std::optional<ServerProcess> server;
};

// Each packet is a call on a session that nobody has: on VINES, a datagram of 16 bytes.
TEST_P(OneStation, AFloodOfDeadSessionPacketsLeavesTheLogSmall) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const auto link = Connect();
  ASSERT_TRUE(link);
  RequestPacket dead{};
  dead.packet_class = PacketClass::kCasCall;
  dead.ax = MakeWord(0, static_cast<uint8_t>(Cas::kWhoAmI));

  // Without its limit, the log would have a line of some 60 bytes for each.
  constexpr int kPackets = 5000;
  for (int sent = 0; sent < kPackets; ++sent) {
    dead.session = 1 + sent % 25;
    ASSERT_TRUE(link->Send(BytesOf(dead).first(kThroughDx)));
    const auto reply = link->Receive(std::chrono::seconds(5));
    ASSERT_TRUE(reply);
    ASSERT_EQ(Load<RequestPacket>(*reply).ax, kNotServed);
  }

  // A station that logs in afterwards finds the server as it was.
  const auto own_link = Connect();
  ASSERT_TRUE(own_link);
  workstation::Client ann(*own_link);
  EXPECT_EQ(ann.Login({.name = "ANN"}), LoginResult::kAccepted);
  EXPECT_TRUE(ann.Logout());
  EXPECT_EQ(server->Stop(), 0);

  const std::string log = pc.Read("ERROR.LOG");
  EXPECT_LT(log.size(), 100'000u);
  EXPECT_THAT(log, ContainsRegex("Dead user packet \\(session #[0-9]+\\) \\([0-9]+ more like it "
                                 "left out\\)"));
}

// Datagrams that are not of the protocol at all, from a station that is nobody.
TEST_P(OneStation, AFloodOfBogusDatagramsLeavesTheLogSmall) {
  if (GetParam().network != std::string("vines")) GTEST_SKIP() << "only VINES takes datagrams";
  ASSERT_NO_FATAL_FAILURE(StartServer());
  net::UdpSocket socket([](ConstBytes, net::Endpoint) {});
  const net::Endpoint server_port = net::OwnEndpoint(573);
  ASSERT_TRUE(socket.Bind({server_port.address, 0}));
  const std::string bogus = "XX" + std::string(14, '\x02');
  int sent = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < end) {
    sent += socket.Send(server_port, AsBytes(bogus));
    // The server's socket holds only so many.
    if (sent % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_EQ(server->Stop(), 0);
  const std::string log = pc.Read("ERROR.LOG");
  EXPECT_LT(log.size(), 100'000u) << sent << " datagrams";
  EXPECT_THAT(log, ContainsRegex("XP_Ban: Bogus packet \\([0-9]+ more like it left out\\)"));
}

// Stations that connect and never log in make room for those who do.
TEST_P(OneStation, SilentConnectionsKeepNoWorkstationOut) {
  if (GetParam().network == std::string("vines")) GTEST_SKIP() << "datagrams need no room";
  ASSERT_NO_FATAL_FAILURE(StartServer());
  std::vector<std::unique_ptr<workstation::Link>> silent;
  for (int n = 0; n < 300; ++n) {
    silent.push_back(Connect());
    ASSERT_TRUE(silent.back()) << n;
  }
  const auto link = Connect();
  ASSERT_TRUE(link);
  workstation::Client ann(*link);
  EXPECT_EQ(ann.Login({.name = "ANN"}), LoginResult::kAccepted);
  EXPECT_TRUE(ann.Logout());
}

INSTANTIATE_TEST_SUITE_P(Each, OneStation,
                         testing::Values(Flavour{"ZOR_IPX", "ipx"}, Flavour{"ZOR_BAN", "vines"},
                                         Flavour{"ZOR_NB", "netbios"}),
                         [](const auto& test) { return test.param.network; });

}  // namespace
