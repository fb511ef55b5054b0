/*
 * Drives the server's IPX transport from the wire side: it builds raw IPX, SAP and SPX packets,
 * sends them over UDP on loopback and compares the answers byte for byte. The server runs in the
 * test's own process and gets on with its work while something polls, as Wire::Receive, Next and
 * pc::Delay do. A test typically calls Start, opens a connection with Call or Connect, takes
 * requests with Next or XP_Receive, and answers them with XP_Report, XP_Relisten or
 * XP_LogoutReport. Peers that the start itself must see have to be named before Start. Some tests
 * also have an outside analyser read the packets, through Decode.
 */
#include <random>

#include "platform/ipx/notices.h"
#include "platform/ipx/station.h"
#include "platform/pc/host.h"
#include "server/core/config/server_config.h"
#include "server/core/startup/options.h"
#include "tests/server/transport/transport_test.h"

const TransportFacts kTransport{workstation::Network::kIpx,     213, true, 49,
                                "ERROR: Couldn't open socket.", 44,  45};

namespace {

using testing::HasSubstr;

constexpr uint16_t kPort = 10213;

// High byte first, the order on the wire: Word(30) is 00 1e.
std::string Word(size_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }

// The name check has had socket 5000h.
std::string ServerAddress(std::string_view socket = "5001") {
  // Four bytes of network, six of node, whose last four are the IP address, and two of socket.
  return Hex("00000000 0000") + AddressBytes() + Hex(socket);
}
const std::string kEverySapSocket = Hex("00000000 ffffffffffff 0452");
// It is not where the test is: answers must go to the UDP sender all the same.
const std::string kOwnAddress = Hex("00000000 1234 0a000001 4567");

std::string Packet(std::string_view type, const std::string& to, const std::string& from,
                   const std::string& data) {
  // The length counts the 30-byte header too: 2 of checksum, 2 of length, 1 of hops, 1 of type and
  // two addresses of 12. With 4 bytes of data it is 34, sent as 00 22.
  return Hex("ffff") + Word(30 + data.size()) + '\0' + Hex(type) + to + from + data;
}

std::string SapEntry(std::string_view operation, std::string name, std::string_view hops = "0001") {
  // The name field is 48 bytes wide whatever the name; resize fills it with zeros.
  name.resize(48);
  return Hex(operation) + Hex("0171") + name + ServerAddress() + Hex(hops);
}

class Ipx : public TransportTest {
 protected:
  // `kind` is the control byte and the datastream type; `numbers` are sequence, acknowledge and
  // allocation. The test's connection id is 7777h and the server's is 1.
  static std::string Spx(std::string_view kind, std::string_view numbers, std::string data = "",
                         std::string_view to = "0001") {
    // The SPX header follows the 30 IPX bytes: control at 30, type at 31, the two ids at 32 and
    // 34, sequence at 36, acknowledge at 38 and allocation at 40. Tests that patch a finished
    // packet with replace(36, ...) rely on these offsets.
    return Packet("05", ServerAddress(), kOwnAddress,
                  Hex(kind) + Hex("7777") + Hex(to) + Hex(numbers) + data);
  }
  static std::string FromServer(std::string_view kind, std::string_view numbers,
                                std::string data = "") {
    return Packet("05", kOwnAddress, ServerAddress(),
                  Hex(kind) + Hex("0001 7777") + Hex(numbers) + data);
  }

  void Send(const std::string& packet) { wire_.Send(packet, kPort); }
  // The destination id is ffffh because the caller cannot know the server's id yet; the answer
  // brings it.
  std::string Call() {
    Send(Spx("c000", "0000 0000 0000", "", "ffff"));
    return wire_.Receive();
  }
  // The connection's first packet, which the test answers as an accepted login, and the
  // acknowledgement of the answer.
  void LogIn() {
    Send(Spx("4000", "0000 0000 0000", "\x02"));
    RequestPacket* login = Next();
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(login);
    login->ax = static_cast<uint16_t>(LoginResult::kAccepted);
    XP_Report(*login, kThroughDx);
    wire_.Receive();
    // Acknowledge 1 confirms the reply numbered 0, which the server would otherwise repeat.
    Send(Spx("8000", "0001 0001 0000"));
  }

  Wire wire_ = Wire::Udp();
};

TEST_F(Ipx, SapQueriesForFaxServersAreAnswered) {
  Start();
  // Operations 1 and 3 ask, 2 and 4 are their answers, and type ffffh matches any server. Silence
  // is due to a query that stops before its type, one for another type, and a packet that is
  // itself an answer.
  for (auto [query, response] : {std::pair{"0001 0171", "0002"},
                                 {"0003 0171", "0004"},
                                 {"0003", ""},
                                 {"0001 ffff", "0002"},
                                 {"0003 0004", ""},
                                 {"0002 0171", ""}}) {
    Send(Packet("00", kEverySapSocket, kOwnAddress, Hex(query)));
    const std::string answer =
        Packet("02", kOwnAddress, ServerAddress("0452"), SapEntry(response, kName));
    EXPECT_EQ(wire_.Receive(), *response ? answer : "") << query;
  }
}

TEST_F(Ipx, ItAsksForANamesakeThenAdvertisesUntilItGoesDownAndAnAnalyserReadsIt) {
  Wire peer = Wire::Udp(1, kPort);
  // The peer must be known before Start, because the search for a namesake and the first
  // advertisement go out as the server starts.
  NamePeer(1);
  Start();
  const auto advertisement = [](const char* hops) {
    return Packet("00", kEverySapSocket, ServerAddress("0452"), SapEntry("0002", kName, hops));
  };
  std::vector<std::string> sent;
  const auto expect = [&](pc::Duration within, const std::string& packet) {
    sent.push_back(peer.Receive(within));
    EXPECT_EQ(sent.back(), packet) << "packet " << sent.size();
  };
  expect(10ms, Packet("00", kEverySapSocket, ServerAddress("5000"), Hex("0003 0171")));
  expect(10ms, advertisement("0001"));
  expect(10ms, advertisement("0001"));
  for (int minute = 0; minute < 2; ++minute) {
    // Silence for 59 seconds and a packet within the next one pin the interval to a minute.
    EXPECT_EQ(peer.Receive(59s), "");
    expect(1s, advertisement("0001"));
  }
  XP_Shutdown();
  // Hop count 10h is 16, which in SAP says that the server is no longer reachable.
  expect(10ms, advertisement("0010"));
  EXPECT_EQ(peer.Receive(120s), "");

  const std::string entry = "0x00,0x0452,2,0x0171,FAXHUB,0x5001,";
  EXPECT_EQ(
      Decode("-u 213,213", {sent[0], sent[1], sent.back()},
             {"ipx.packet_type", "ipx.dst.socket", "ipxsap.packet_type", "ipxsap.server.type",
              "ipxsap.server.name", "ipxsap.server.socket", "ipxsap.server.intermediate_networks"}),
      "0x00,0x0452,3,0x0171,,,,\n" + entry + "1,\n" + entry + "16,\n");
}

TEST_F(Ipx, ANamesakeAmongThePeersIsRefusedUnlessRestarting) {
  StartOtherServer("FaxHub");
  NamePeer(1);
  // The other server was started as FaxHub, so names have to be compared without regard to case.
  EXPECT_THAT(FailToStart(), HasSubstr("ERROR: Server FAXHUB already exists on network.\n"));
  EXPECT_EQ(RecordedFailure(), std::pair(48, 0));
  Options.restart = true;
  Start();
}

TEST_F(Ipx, WithNoNamesakeTheCheckWaitsFiveTransportTimes) {
  const Wire silent_peer = Wire::Udp(1, kPort);
  NamePeer(1);
  const pc::Instant before = pc::Now();
  Start();
  const pc::Duration waited = pc::Now() - before;
  EXPECT_GE(waited, pc::Ticks(5 * ipx::Station::TransportTime()));
  EXPECT_LE(waited, pc::Ticks(5 * ipx::Station::TransportTime() + 2));
}

TEST_F(Ipx, OtherServersAnswersDoNotHideANamesake) {
  // FailToStart returns only when the check is over, so the answers must come from a timer that
  // fires while the check polls. The namesake comes last: a check that settled for the first
  // answer would miss it.
  pc::Timer answers([&] {
    for (const char* name : {"ONE", "TWO", "THREE", kName}) {
      Send(Packet("02", ServerAddress("5000"), kOwnAddress, SapEntry("0004", name)));
    }
  });
  answers.StartIn(1ms);
  EXPECT_THAT(FailToStart(), HasSubstr("already exists"));
}

TEST_F(Ipx, AConversationIsOneDatagramEachWayAndAnAnalyserReadsIt) {
  Start();
  std::vector<std::string> sent;
  const auto expect = [&](const std::string& packet) {
    sent.push_back(wire_.Receive());
    EXPECT_EQ(sent.back(), packet) << "packet " << sent.size();
  };
  Send(Packet("00", kEverySapSocket, kOwnAddress, Hex("0003 0171")));
  // A braced list is evaluated from left to right, so the SAP answer is off the wire before the
  // call is made.
  sent = {wire_.Receive(), Call()};
  // Throughout this conversation the allocation is 31 ahead of the acknowledge number: 0 and 1fh
  // here, 3 and 22h at the end.
  EXPECT_EQ(sent[1], FromServer("8000", "0000 0000 001f"));
  EXPECT_EQ(Call(), sent[1]);  // a repeated request opens no second connection

  Send(Spx("4000", "0000 0000 0000", "ping"));
  XP_Report(*Next(), 3);
  expect(FromServer("4000", "0000 0001 0020", "pin"));

  Send(Spx("4000", "0001 0001 0001", "no reply"));
  XP_Relisten(*Next());
  // With no reply to carry it, the acknowledgement goes in a packet of its own. That uses up no
  // sequence number: the next reply is numbered 1 as well.
  expect(FromServer("8000", "0001 0002 0021"));

  Send(Spx("4000", "0002 0001 0001", "0123456789"));
  XP_LogoutReport(*Next());
  // The logout reply is the ten request bytes with bytes 4 and 5 replaced by 01 00. The end of the
  // connection, type feh, follows once the peer has acknowledged it.
  expect(FromServer("4000", "0001 0003 0022", "0123" + Hex("0100") + "6789"));
  Send(Spx("8000", "0003 0002 0001"));
  expect(FromServer("40fe", "0002 0003 0022"));
  Send(Spx("00ff", "0003 0003 0003"));
  EXPECT_EQ(wire_.Receive(60s), "");

  EXPECT_EQ(Decode("-u 213,213", sent,
                   {"ipxsap.packet_type", "ipxsap.server.name", "ipxsap.server.socket",
                    "spx.ctl.sys", "spx.ctl.send_ack", "spx.type", "spx.src", "spx.dst", "spx.seq",
                    "spx.ack", "spx.alloc"}),
            "4,FAXHUB,0x5001,,,,,,,,,\n"
            ",,,1,0,0x00,1,30583,0,0,31,\n"
            ",,,0,1,0x00,1,30583,0,1,32,\n"
            ",,,1,0,0x00,1,30583,1,2,33,\n"
            ",,,0,1,0x00,1,30583,1,3,34,\n"
            ",,,0,1,0xfe,1,30583,2,3,34,\n");
}

TEST_F(Ipx, OnlyNewDataFromTheCallerReachesTheServer) {
  Start();
  Call();
  // This one comes from another UDP socket. The next two come from the caller and use up sequences
  // 0 and 1 without being delivered, one for its stream type and one for its 3000 bytes, so that
  // A, numbered 2, is the first request served.
  Wire::Udp().Send(Spx("4000", "0000 0000 0000", "impostor"), kPort);
  Send(Spx("4007", "0000 0000 0000", "another stream"));
  Send(Spx("4000", "0001 0000 0000", std::string(3000, 'x')));
  // B is ahead of its turn. It is sent just once and still served after A, so it must be kept
  // until the gap closes, yet it takes none of the 30 buffers meanwhile.
  Send(Spx("4000", "0003 0000 0000", "B"));
  EXPECT_FALSE(Next());
  EXPECT_EQ(UnusedBuffers, 30);
  for (int i = 0; i < 2; ++i) Send(Spx("4000", "0002 0000 0000", "A"));
  Send(Spx("40fe", "0004 0000 0000"));

  std::string served;
  while (RequestPacket* packet = Next()) {
    served += static_cast<char>(packet->packet_class);
    XP_Relisten(*packet);
  }
  EXPECT_EQ(served, "AB");
  std::string last;
  for (std::string packet; !(packet = wire_.Receive()).empty();) last = packet;
  // The loop has skipped the plain acknowledgements. The end was numbered 4, so its answer
  // acknowledges 5, and repeating the end brings the same answer again.
  EXPECT_EQ(last, FromServer("00ff", "0000 0005 0005"));
  Send(Spx("40fe", "0004 0000 0000"));
  EXPECT_EQ(wire_.Receive(), last);
}

TEST_F(Ipx, RepliesAreRepeatedAndKeepWithinThePeersAllocation) {
  Start();
  Call();
  Send(Spx("4000", "0000 0000 0000", "A"));
  Send(Spx("4000", "0001 0000 0000", "B"));
  // The peer's allocation is 0, which lets out the reply numbered 0 but not the one numbered 1. A
  // is therefore repeated until acknowledged, while B waits.
  for (int i = 0; i < 2; ++i) XP_Report(*Next(), 1);
  const std::string first = FromServer("4000", "0000 0002 0021", "A");
  EXPECT_EQ(wire_.Receive(), first);
  EXPECT_EQ(wire_.Receive(1s), first);
  Send(Spx("8000", "0002 0001 0000"));
  // Sequence 1 is still beyond the allocation, so the server sends an empty packet that asks for
  // an acknowledgement. The answer raises the allocation to 1 and releases B.
  EXPECT_EQ(wire_.Receive(1s), FromServer("c000", "0001 0002 0021"));
  Send(Spx("8000", "0002 0001 0001"));
  EXPECT_EQ(wire_.Receive(), FromServer("4000", "0001 0002 0021", "B"));
}

TEST_F(Ipx, AnAllocationNumberThatNeverMovesCostsOnePauseAtMost) {
  // Allocation 7 covers replies 0 to 7, so reply 8 is the first that can be delayed. After that
  // one pause the replies must flow although the number stays put.
  for (const auto& [allocation, pauses] : {std::pair{0xFFFF, 0}, {0x9000, 0}, {0, 1}, {7, 1}}) {
    Start();
    Call();
    int paused = 0;
    for (int i = 0; i < 50; ++i) {
      // Offset 36 is where sequence, acknowledge and allocation start. Request i also acknowledges
      // the i replies before it, so the allocation is all that can hold a reply back.
      Send(Spx("4000", "0000 0000 0000", "x").replace(36, 6, Word(i) + Word(i) + Word(allocation)));
      XP_Report(*Next(), 1);
      std::string reply = wire_.Receive();
      paused += !reply.ends_with('x');
      for (int second = 0; second < 5 && !reply.ends_with('x'); ++second) reply = wire_.Receive(1s);
      ASSERT_TRUE(reply.ends_with('x')) << allocation << ", reply " << i;
    }
    EXPECT_EQ(paused, pauses) << allocation;
    XP_Shutdown();
    wire_.Receive();  // the end of the connection
  }
}

TEST_F(Ipx, TheEndComesEvenIfTheLogoutReplyIsNeverAcknowledged) {
  Start();
  Call();
  Send(Spx("4000", "0000 0000 0000", "x"));
  XP_LogoutReport(*Next());
  const std::string reply = wire_.Receive();
  std::string next = reply;
  // Repeats of the reply are passed over. Two seconds of silence would give an empty string, which
  // ends the loop and fails the comparison.
  for (int i = 0; i < 5 && next == reply; ++i) next = wire_.Receive(2s);
  EXPECT_EQ(next, FromServer("40fe", "0001 0001 0020"));
}

TEST_F(Ipx, EveryBufferIsPostedWhateverCommandsSays) {
  Commands = 0;
  Start(3);
  std::vector<std::unique_ptr<workstation::Link>> links;
  for (int i = 0; i < 3; ++i) {
    links.push_back(Connect());
    links.back()->Send(AsBytes("x"));
  }
  pc::Delay(10ms);
  // Three requests fill three buffers although Commands is 0, and Commands is neither needed nor
  // changed.
  EXPECT_EQ(UnusedBuffers, 0);
  EXPECT_EQ(Commands, 0);
}

TEST_F(Ipx, BroadcastsAreHeldWhileItRunsAndTheModeIsPutBack) {
  EXPECT_EQ(ipx::NetBroadcastModeSet(1), 0);
  // Mode 4 is refused with 7Dh and leaves mode 1 in force, the one that must be back after the
  // shutdown.
  EXPECT_EQ(ipx::NetBroadcastModeSet(4), 0x7D);
  Start();
  EXPECT_EQ(ipx::NetBroadcastModeGet(), 3);
  XP_Shutdown();
  EXPECT_EQ(ipx::NetBroadcastModeGet(), 1);
}

TEST_F(Ipx, APeerThatDoesNotAcknowledgeIsHeldBackAndAtLastGivenUp) {
  Start(4);
  const uint16_t available = XP_Available();
  Call();
  int served = 0;
  for (int i = 0; i < 200; ++i) {
    // Allocation 100h has room for far more replies than are served here, so it is the acknowledge
    // number, stuck at 0, that holds the server back.
    std::string request = Spx("4000", "0000 0000 0100", "x");
    Send(request.replace(36, 2, Word(i)));
    for (RequestPacket* packet; (packet = XP_Receive()); ++served) XP_Report(*packet, 522);
  }
  EXPECT_LT(served, 30);
  EXPECT_TRUE(Echoes(*Connect()));
  for (int second = 0; second < 100; ++second) {
    if (RequestPacket* packet = Next(1s)) XP_Report(*packet, 522);
  }
  // The count was taken before the call, so equality means that the connection has been given up
  // and its place is free again.
  EXPECT_EQ(XP_Available(), available);
  EXPECT_EQ(UnusedBuffers, 4);
}

TEST_F(Ipx, TheWatchdogDropsASilentPeerUnlessItIsOff) {
  for (int lli : {1, 0}) {
    Config.lli = lli;
    Start(300);
    EXPECT_EQ(UnusedBuffers, 255);
    const uint16_t available = XP_Available();
    Call();
    LogIn();
    const auto alive = Connect();
    ASSERT_TRUE(LogsIn(*alive));
    // Acknowledge 1 and allocation 20h: the window stays at 31 even with 255 buffers.
    EXPECT_EQ(wire_.Receive(5s), lli ? FromServer("c000", "0001 0001 0020") : "");
    pc::Delay(50s);
    // Some 55 seconds after the silent peer's last packet both connections still stand. Another 30
    // seconds later it is gone if lli is 1, while the live link remains.
    EXPECT_EQ(XP_Available(), available - 2);
    pc::Delay(30s);
    EXPECT_EQ(XP_Available(), available - (lli ? 1 : 2));
    EXPECT_TRUE(Echoes(*alive));
    XP_Shutdown();
    while (!wire_.Receive().empty()) continue;
  }
}

TEST_F(Ipx, RandomSpxPacketsLeaveItServing) {
  Start();
  const auto link = Connect();
  ASSERT_TRUE(LogsIn(*link));
  for (size_t i = 0; i < 5000; ++i) {
    // Small ids and numbers, so that most find a connection and many its window.
    std::string spx = RandomBytes(12);
    // A packet starting a group of fifty calls id ffffh. The others aim at i / 50 + 1 or, for
    // remainders 20 to 39, at one less: 105 gives 3 and 120 gives 2.
    spx.replace(2, 4, Word(1) + (i % 50 == 0 ? Hex("ffff") : Word(i / 50 + 1 - i % 50 % 40 / 20)));
    for (int at : {6, 8, 10}) spx.replace(at, 2, Word(spx[at] & 7));
    if (i % 50 == 0) spx[0] = '\xc0';
    if (i % 4 != 0) spx[1] = 0;
    // The sender's socket changes with each group of fifty, so each group looks like a new caller.
    // Calls are a whole 12-byte header; the rest have 0 to 610 bytes and may break off inside it.
    Send(Packet("05", ServerAddress(), kOwnAddress.substr(0, 10) + Word(i / 50),
                (spx + RandomBytes(600)).substr(0, i % 50 == 0 ? 12 : i % 611)));
    while (RequestPacket* packet = XP_Receive()) {
      i % 9 == 0 ? XP_LogoutReport(*packet) : XP_Report(*packet, i % 523);
    }
  }
  while (RequestPacket* packet = Next(60s)) XP_Relisten(*packet);
  EXPECT_EQ(UnusedBuffers, 30);
  EXPECT_TRUE(Echoes(*link));
}

// Stands at station 1 for the server, and drops, repeats and reorders a tenth of all datagrams
// each.
class BadRelay {
 public:
  BadRelay() {
    EXPECT_TRUE(socket_.Bind({Load<be32>(AsBytes(AddressBytes(1))), kPort}));
    NamePeer(1);
  }
  int carried() const { return carried_; }

 private:
  void Carry(ConstBytes datagram, net::Endpoint sender) {
    ++carried_;
    if (sender != server_) client_ = sender;
    const net::Endpoint to = sender == server_ ? client_ : server_;
    // Each direction holds back one datagram at most: element 1 is for those going to the server,
    // element 0 for those to the client.
    std::string& held = held_[to == server_];
    const unsigned fate = random_() % 10;
    if (fate == 0) return;
    // If one is held already, fate 1 sends the new datagram after all, and the held one follows
    // it, so that the two change places.
    if (fate == 1 && held.empty()) {
      held = AsText(datagram);
      return;
    }
    socket_.Send(to, datagram);
    if (fate == 2) socket_.Send(to, datagram);
    if (!held.empty()) socket_.Send(to, AsBytes(std::exchange(held, "")));
  }

  // Fixed when the relay is made, so that must happen while the own address is still the server's,
  // before the test moves to station 2.
  const net::Endpoint server_ = net::OwnEndpoint(213);
  net::Endpoint client_;
  net::UdpSocket socket_{[this](ConstBytes data, net::Endpoint sender) { Carry(data, sender); }};
  std::mt19937 random_;
  std::string held_[2];
  int carried_ = 0;
};

TEST_F(Ipx, AMegabyteCrossesABadRelayIntactAndComesBack) {
  Start();
  const BadRelay relay;
  setenv("TALVEX_ADDRESS", LoopbackAddress(2).c_str(), 1);  // or the link would go direct
  pc::Boot();
  const auto link = Connect();
  ASSERT_TRUE(link);

  const std::string data = RandomBytes(1 << 20);
  std::string echoed;
  const pc::Instant deadline = pc::Now() + 600s;
  for (size_t sent = 0; echoed.size() < data.size() && pc::Now() < deadline;) {
    // At most 24 packets of 512 bytes, 12288 bytes in all, are out and not yet echoed.
    for (; sent < data.size() && sent - echoed.size() < 24 * 512; sent += 512) {
      ASSERT_TRUE(link->Send(AsBytes(data).subspan(sent, 512)));
    }
    while (RequestPacket* packet = XP_Receive()) XP_Report(*packet, 512);
    if (const auto reply = link->Receive(5ms)) echoed += AsText(*reply);
  }
  EXPECT_TRUE(echoed == data) << echoed.size() << " bytes came back";
  // The data makes 2048 requests and as many replies, 4096 datagrams before any acknowledgement or
  // repeat.
  EXPECT_GT(relay.carried(), 4096);
}

TEST_F(Ipx, EachNoticeIsOneLineOfAPrivateFile) {
  XP_Message("ANNA", "Fax sent");
  // A tab ends the name and a newline ends the notice, so inside either text both must become
  // spaces; otherwise this message would add a second line, addressed to ANNA.
  XP_Message("B\tOB", "Fax from 12\nANNA\tForged");
  EXPECT_EQ(ReadHostFile(pc_.root() / "NOTICES"),
            "ANNA\tFax sent\nB OB\tFax from 12 ANNA Forged\n");
  EXPECT_EQ(std::filesystem::status(pc_.root() / "NOTICES").permissions(),
            std::filesystem::perms{0600});
}

}  // namespace
