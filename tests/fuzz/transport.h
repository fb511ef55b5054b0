// What the three networks' targets share: the real transport on a loopback address, the target in
// the server's place, and bare sockets that send it whatever the input says.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <string>
#include <vector>

#include "platform/net/socket.h"
#include "platform/pc/clock.h"
#include "server/transport/xp.h"
#include "tests/fuzz/support/fuzz_target.h"
#include "tests/support/test_pc.h"

namespace fuzz {

inline constexpr char kServerName[] = "FAXHUB";

// TakeStep reduces a step's first byte modulo kSteps, and a serve's second byte modulo kResponses,
// so these two counts must stay last.
enum Step : uint8_t { kDatagram, kStream, kHangUp, kServe, kWait, kDisconnect, kSteps };
enum Response : uint8_t { kReply, kNoReply, kLogOut, kResponses };

// Seeds. There are four stations.
inline std::string Datagram(const std::string& bytes, int station = 0) {
  // The order is the one in which TakeStep reads: step byte, value byte, then the field.
  return Byte(kDatagram) + Byte(station) + Field(bytes);
}
inline std::string Stream(const std::string& bytes, int station = 0) {
  return Byte(kStream) + Byte(station) + Field(bytes);
}
inline std::string Serve(Response response = kReply) { return Byte(kServe) + Byte(response); }
inline std::string Wait(int ticks) { return Byte(kWait) + Byte(ticks); }

class Network {
 public:
  // A network without streams has no `tcp_port`.
  explicit Network(uint16_t udp_port, uint16_t tcp_port = 0)
      : udp_port_(udp_port), tcp_port_(tcp_port), commands_(Commands) {
    pc::UseVirtualClock({2003, 6, 2}, {10, 0, 0});
  }

  void Play(std::string_view input) {
    constexpr uint16_t kFewBuffers = 6;
    Commands = commands_;
    Require(XP_Init(kServerName, kFewBuffers), "the transport starts");
    for (Script script(input); !script.done(); pc::Poll()) TakeStep(script);
    // No packet may have cost a buffer for good.
    for (net::Descriptor& stream : streams_) stream = net::Descriptor();
    // Three virtual seconds give the transport time to finish with the closed streams, and taking
    // each waiting request with kNoReply relists its packet before the count below.
    for (int round = 0; round < 3; ++round) {
      pc::Delay(std::chrono::seconds(1));
      while (ServeOne(kNoReply)) continue;
    }
    Require(UnusedBuffers == kFewBuffers, "every buffer has come back");
    XP_Shutdown();
  }

 private:
  static constexpr int kStations = 4;

  static net::Descriptor Dial(int type, uint16_t port) {
    const net::Endpoint server = net::OwnEndpoint(port);
    const sockaddr_in address{AF_INET, htons(server.port), {htonl(server.address)}, {}};
    net::Descriptor descriptor(socket(AF_INET, type | SOCK_NONBLOCK, 0));
    // Or closed connections would use up the host's ports.
    const linger at_once{1, 0};
    setsockopt(descriptor.get(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    // The result is not looked at, since a non-blocking stream may still be connecting. For a
    // datagram socket this only fixes the peer, which lets Send do without an address.
    connect(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return descriptor;
  }

  static void Send(net::Descriptor& from, int type, uint16_t port, std::string_view bytes) {
    // Dialled at first use and then kept, so a station's packets share one source port until a
    // hang-up makes the next send dial again.
    if (!from) from = Dial(type, port);
    // Without MSG_NOSIGNAL, writing to a stream that the server has closed would end the process
    // with SIGPIPE.
    send(from.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pc::Poll();
  }

  static bool ServeOne(int response) {
    RequestPacket* const packet = XP_Receive();
    if (!packet) return false;
    Require(XP_Sender != 0, "a packet has a sender");
    // The packet's ax may be anything, so the remainder keeps the part added to kThroughAx from 0
    // to kPacketDataSize inclusive.
    if (response == kReply) XP_Report(*packet, kThroughAx + packet->ax % (kPacketDataSize + 1));
    if (response == kNoReply) XP_Relisten(*packet);
    if (response == kLogOut) XP_LogoutReport(*packet);
    return true;
  }

  void TakeStep(Script& script) {
    // Both bytes are taken whatever the step is. A value of 9 means station 1, response 0 or a
    // wait of 81 / 32 = 2 ticks; 255 waits 2032.
    const int step = script.Byte() % kSteps;
    const uint8_t value = script.Byte();
    const int station = value % kStations;
    if (step == kDatagram) Send(senders_[station], SOCK_DGRAM, udp_port_, script.Field());
    if (step == kStream && tcp_port_)
      Send(streams_[station], SOCK_STREAM, tcp_port_, script.Field());
    if (step == kHangUp) streams_[station] = net::Descriptor();
    if (step == kServe) ServeOne(value % kResponses);
    if (step == kWait) pc::Delay(pc::Ticks(value * value / 32));
    if (step == kDisconnect) XP_Disconnect(XP_Session + value % 2, XP_Sender);
  }

  TestPc machine_;
  const uint16_t udp_port_, tcp_port_;
  const uint8_t commands_;
  std::array<net::Descriptor, kStations> senders_, streams_;
};

}  // namespace fuzz
