/*
 * Checks the server's NetBIOS transport at both of its ports: name queries as UDP datagrams, and
 * sessions as a TCP stream of messages, each behind a four-byte header. Session makes the call and
 * consumes its acceptance, after which a test writes messages, takes them as requests with Next or
 * XP_Receive and reads the replies from the same Wire. Raw wires supply the malformed, silent and
 * slow callers, while links from Connect show that others are still served. Since the server runs
 * within the test's process, it moves on during calls that poll.
 */
#include "tests/server/transport/transport_test.h"

const TransportFacts kTransport{workstation::Network::kNetBios,
                                137,
                                true,
                                52,
                                "ERROR: NetBIOS couldn't ADD NAME 'FAXHUB'.",
                                53,
                                54};

namespace {

using testing::HasSubstr;

constexpr uint16_t kNamePort = 10137;
constexpr uint16_t kSessionPort = 10139;

// "FAXHUB" and ten more bytes, each given as its two letters.
std::string ServerName(std::string_view filler = "CA") {
  std::string name = " EGEBFIEIFFEC";
  for (int i = 0; i < 10; ++i) name += filler;
  return name + '\0';
}
const std::string kFred = std::string(" EGFCEFEECACACACACACACACACACACACA") + '\0';

std::string Query(const std::string& name, std::string_view flags = "0110",
                  std::string_view type = "0020") {
  return Hex("1234") + Hex(flags) + Hex("0001 0000 0000 0000") + name + Hex(type) + Hex("0001");
}
// The length 44h is 68, two encoded names of 34 bytes: the one called and the caller's.
std::string Call(const std::string& name) { return Hex("81 00 0044") + name + kFred; }

class NetBios : public TransportTest {
 protected:
  Wire Session() {
    Wire wire = Wire::Tcp(kSessionPort);
    wire.Send(Call(ServerName()));
    // Consumed here, so that the next Receive in a test starts with the reply to its own message.
    EXPECT_EQ(wire.Receive(), Hex("82 00 0000"));
    return wire;
  }

  Wire udp_ = Wire::Udp();
};

TEST_F(NetBios, ItAnswersQueriesForItsNameHoweverThatIsFilledUp) {
  Start();
  // Cutting at 33 drops the closing zero, so that a second label, LAN, can follow the first. The
  // answer must repeat the name just as it was asked.
  const std::string scoped = ServerName().substr(0, 33) + Hex("03") + "LAN" + '\0';
  for (const std::string& name : {ServerName("CA"), ServerName("AA"), scoped}) {
    udp_.Send(Query(name), kNamePort);
    EXPECT_EQ(udp_.Receive(), Hex("1234 8500 0000 0001 0000 0000") + name +
                                  Hex("0020 0001 0000012c 0006 0000") + AddressBytes());
  }
  // Neither a query for another name nor a packet whose flags mark it as a response may be
  // answered.
  for (const std::string& packet : {Query(kFred), Query(ServerName(), "8500")}) {
    udp_.Send(packet, kNamePort);
    EXPECT_EQ(udp_.Receive(), "");
  }
}

TEST_F(NetBios, AnAnalyserReadsWhatItSends) {
  Wire peer = Wire::Udp(1, kNamePort);
  NamePeer(1);
  Start();
  // The first packet is the server's own query for its name, sent as it starts, so the peer has to
  // be bound and named before that.
  std::vector<std::string> packets{peer.Receive()};
  for (const std::string& request :
       {Query(ServerName()), Query(ServerName(), "2910"), Query(ServerName(), "0000", "0021")}) {
    udp_.Send(request, kNamePort);
    packets.push_back(udp_.Receive());
  }
  const std::string address = LoopbackAddress();
  EXPECT_EQ(Decode("-u 137,137", packets,
                   {"nbns.flags.response", "nbns.flags.opcode", "nbns.flags.rcode", "nbns.addr",
                    "nbns.netbios_name"}),
            "0,0,,,,\n1,0,0," + address + ",,\n1,5,6," + address + ",,\n1,0,0,,FAXHUB,\n");

  Wire wire = Wire::Tcp(kSessionPort);
  // The call and the first message arrive in one piece, so what follows the call in the stream
  // must not be lost.
  wire.Send(Call(ServerName()) + Hex("00 00 0002 0101"));
  packets = {wire.Receive()};
  XP_Report(*Next(), 300);
  packets.push_back(wire.Receive());
  EXPECT_EQ(Decode("-T 139,5000", packets, {"nbss.type", "nbss.length"}), "0x82,0,\n0x00,300,\n");
}

TEST_F(NetBios, WrongCallsAreRefused) {
  Start();
  // Code 82h says that the called name is not here. A call whose name is malformed and a message
  // sent before any call get 8fh.
  for (const auto& [request, refusal] : {std::pair{Call(kFred), "83 00 0001 82"},
                                         {Hex("81 00 0002 2041"), "83 00 0001 8f"},
                                         {Hex("00 00 0002 0101"), "83 00 0001 8f"}}) {
    Wire wire = Wire::Tcp(kSessionPort);
    wire.Send(request);
    EXPECT_EQ(wire.Receive(), Hex(refusal));
    // The refusal was read by the call above; this one reads the end of the stream, which is what
    // sets ended().
    wire.Receive();
    EXPECT_TRUE(wire.ended());
    EXPECT_FALSE(Next());
  }
}

TEST_F(NetBios, MessagesAreFoundHoweverTheStreamIsCut) {
  Start();
  Wire wire = Session();
  const auto other = Connect();
  // A four-byte keep-alive, which must be passed over, then a message of three bytes that stays
  // incomplete until 0b arrives. The other link must be served at each stage in between.
  for (char byte : Hex("85 00 0000  00 00 0003 0709")) {
    wire.Send({&byte, 1});
    EXPECT_TRUE(Echoes(*other));
  }
  // After 0b comes the header of the next message. Its flag byte 01 is the top bit of the length,
  // so it announces 10000h, 65536 bytes.
  wire.Send(Hex("0b  00 01 0000"));
  XP_Report(*Next(), 3);
  EXPECT_EQ(wire.Receive(), Hex("00 00 0003 07090b"));

  // The 64 KB that were announced look like messages, and are none.
  for (int i = 0; i < 64; ++i) {
    // Each round sends 4 + 508 + 512 = 1024 bytes, so 64 rounds are exactly the 65536 announced.
    // Taking up the stream too early would find a valid header here and deliver a request.
    ASSERT_TRUE(wire.Send(Hex("00 00 01fc") + std::string(508, 'x') + std::string(512, '\0')));
    ASSERT_FALSE(Next());
  }
  wire.Send(Hex("00 00 0001 2a"));
  XP_Report(*Next(), 1);
  EXPECT_EQ(wire.Receive(), Hex("00 00 0001 2a"));
}

TEST_F(NetBios, CommandsLimitsThePostedReceives) {
  Start(300);
  EXPECT_EQ(UnusedBuffers, 255);
  // At the start the buffers outnumber the commands, which are used up. After 240 unread messages
  // 255 - 240 = 15 buffers are left, and commands remain over instead.
  EXPECT_EQ(Commands, 0);
  Wire wire = Session();
  for (int i = 0; i < 240; ++i) wire.Send(Hex("00 00 0001 05"));
  pc::Delay(10ms);
  EXPECT_EQ(UnusedBuffers, 15);
  EXPECT_EQ(Commands, 5);
}

TEST_F(NetBios, APeerThatDoesNotReadHoldsUpNobodyElse) {
  Start(4);
  Wire deaf = Session();
  const std::string request = Hex("00 00 020a") + std::string(522, 'x');
  int served = 0;
  // Send fails once the stream takes no more, which happens because the server stops reading from
  // a peer whose replies pile up.
  while (served < 5000 && deaf.Send(request)) {
    for (RequestPacket* packet; (packet = XP_Receive()); ++served) XP_Report(*packet, 522);
  }
  EXPECT_LT(served, 1000);
  EXPECT_TRUE(Echoes(*Connect()));
  EXPECT_FALSE(Next());

  // When it does read, it is served again.
  while (!deaf.Receive(1s).empty() && !XP_Pending()) continue;
  EXPECT_TRUE(XP_Pending());
}

TEST_F(NetBios, SilentAndBabblingCallersLeaveItServing) {
  Start();
  std::vector<Wire> callers;
  for (size_t i = 0; i < 300; ++i) {
    // Callers take turns: one in three makes a proper call and then sends random bytes, one
    // connects and stays silent, and one sends random bytes without a call.
    callers.push_back(i % 3 == 0 ? Session() : Wire::Tcp(kSessionPort));
    if (i % 3 != 1) callers.back().Send(RandomBytes(i * 20));
    const std::string query = Query(ServerName());
    // The query has 50 bytes, of which 0 to 49 are sent, followed by up to 6 random ones.
    udp_.Send(query.substr(0, i % query.size()) + RandomBytes(i % 7), kNamePort);
    while (RequestPacket* packet = Next()) XP_Relisten(*packet);
  }
  EXPECT_TRUE(Echoes(*Connect()));
  callers.clear();
  pc::Delay(1s);
  EXPECT_EQ(XP_Available(), 254);
}

TEST_F(NetBios, ASessionPortInUseFailsTheListenAndGivesUpTheName) {
  const Wire squatter = Wire::TcpListener(kSessionPort);
  EXPECT_THAT(FailToStart(), HasSubstr("ERROR: NetBIOS error 0x40 on LISTEN."));
  // The second number is 3000 plus the NetBIOS error, 40h being 64.
  EXPECT_EQ(RecordedFailure(), std::pair(56, 3064));
  udp_.Send(Query(ServerName()), kNamePort);
  // No answer means that the name, added before the listen failed, was given up again.
  EXPECT_EQ(udp_.Receive(), "");
}

TEST_F(NetBios, ANamesakeAmongThePeersIsRefused) {
  StartOtherServer(kName);
  NamePeer(1);
  EXPECT_THAT(FailToStart(), HasSubstr(kTransport.port_in_use_text));
  EXPECT_EQ(RecordedFailure(), std::pair(52, 3022));
  // A refused start must leave the transport usable, so that another name can be tried at once.
  EXPECT_TRUE(XP_Init("FAXHUB2", 10));
}

}  // namespace
