/*
 * Drives the shared transport fixture over Vines with one bare UDP socket: a test starts the
 * transport, sends datagrams to port 10573, and checks both the packets that Next() hands over and
 * the bytes that come back. Next() also lets the transport run, so Logged() calls it before
 * reading the log.
 */
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "tests/server/transport/transport_test.h"

const TransportFacts kTransport{workstation::Network::kVines,      573, false, 75,
                                "ERROR: Banyan SoSock failure 0x", 71,  72};

namespace {

using testing::HasSubstr;

constexpr uint16_t kPort = 10573;
const std::string kQuery = "DR" + Hex("0100 3412");
const std::string kData = "DR" + Hex("0200 7856");

class Vines : public TransportTest {
 protected:
  Vines() {
    Config.log = kLogEverything;
    OpenLogFile();
  }

  std::string Logged() {
    Next();
    return pc_.Read("ERROR.LOG");
  }

  Wire wire_ = Wire::Udp();
};

TEST_F(Vines, ItKeepsToTenBuffersAndNeverCountsThem) {
  Commands = 200;
  Start(200);
  EXPECT_EQ(Commands, 0);  // all ten are posted
  EXPECT_THAT(Logged(), HasSubstr("Server FAXHUB started with 10 buffers"));
  wire_.Send(kData + "ping", kPort);
  RequestPacket* packet = Next();
  EXPECT_EQ(UnusedBuffers, 10);
  EXPECT_EQ(XP_Session, 0);
  EXPECT_EQ(XP_Available(), 254);
  XP_Report(*packet, 3);
  EXPECT_EQ(wire_.Receive(), kData + "pin");
}

TEST_F(Vines, ItAnswersToItsOwnNameOnly) {
  Start(1);
  wire_.Send(kData + std::string(100, 'S'), kPort);
  // The S bytes dirty a buffer that is then given back, so the zero padding expected below has to
  // be written: 6 letters and 26 zeros make a 32-byte name.
  XP_Relisten(*Next());
  for (const char* name : {"FAXHU", "FAXHUB2", ""}) {
    wire_.Send(kQuery + name, kPort);
    EXPECT_EQ(wire_.Receive(), "") << name;
  }
  wire_.Send(kQuery + "faxHUB", kPort);
  EXPECT_EQ(wire_.Receive(), kQuery + "faxHUB" + std::string(26, '\0'));
  EXPECT_THAT(Logged(), HasSubstr("XP_Ban: FAX Server ARP"));
}

TEST_F(Vines, BogusPacketsAreLoggedAndCostNothing) {
  Commands = 3;
  Start();
  // Swapped letters, type words 0 and 3, a header one byte short of six, and an empty datagram.
  for (const std::string& bogus : {"RD" + Hex("0200 0000 01"), "DR" + Hex("0000 0000 01"),
                                   "DR" + Hex("0300 0000 01"), kData.substr(0, 5), std::string()}) {
    wire_.Send(bogus, kPort);
    EXPECT_FALSE(Next());
    EXPECT_EQ(Commands, 0);
  }
  EXPECT_THAT(Logged(), HasSubstr("XP_Ban: Bogus packet"));
  EXPECT_TRUE(Echoes(*Connect()));
}

}  // namespace
