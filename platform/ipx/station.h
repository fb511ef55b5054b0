// An IPX station: its sockets, and their packets carried in UDP (RFC 1234).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "platform/ipx/packets.h"
#include "platform/net/socket.h"

namespace ipx {

enum class Completion : uint8_t { kOk = 0, kConnectionFailed = 0xED, kOverflow = 0xFD };

// A connection's id, and a number that no other connection of this process has or will have.
struct ConnectionRef {
  uint16_t id = 0;
  uint64_t serial = 0;
};

// An event control block: one request, which the layer holds until its routine is called.
struct Ecb {
  void (*done)(Ecb&) = nullptr;
  Bytes buffer;       // for the data behind the headers; a listen clears what it does not fill
  uint16_t size = 0;  // of that data
  Completion completion = Completion::kOk;

  // Of a packet received by IPX.
  Address source{};
  net::Endpoint immediate;
  // Of a packet received by SPX, or to be sent by it.
  ConnectionRef connection;
  uint8_t datastream = 0;
};

// Whom a packet is for, and the UDP address through which it goes.
struct Target {
  Address address;
  net::Endpoint immediate;
};

class Station {
 public:
  static constexpr uint16_t kDynamicSocket = 0;

  // A server takes net::OwnEndpoint(kUdpPort), a workstation any port.
  explicit Station(net::Endpoint local);

  // A socket's packets go to its handler; without one, to its listens.
  using Handler = std::function<void(ConstBytes data, const Target& sender)>;
  // Returns the socket's number. The first to be opened binds the UDP port, and when that fails
  // net::HostReason() says why.
  std::optional<uint16_t> IpxSocketOpen(uint16_t number, Handler handler = {});
  // Its listens are forgotten.
  void IpxSocketClose(uint16_t number);
  Address IpxNetAddress(uint16_t socket) const;

  void IpxPacketListen(uint16_t socket, Ecb& ecb);

  // IPX promises nothing, so a send is over at once. Its data is `head`, then `tail`.
  void IpxPacketSend(uint16_t socket, const Target& to, PacketType type, ConstBytes head,
                     ConstBytes tail = {});
  void Broadcast(uint16_t socket, uint16_t to_socket, ConstBytes data);
  // How long a broadcast may take to arrive, in ticks.
  static int TransportTime();

  // Takes in one datagram.
  void Receive(ConstBytes datagram, net::Endpoint sender);

 private:
  struct Socket {
    Handler handler;
    std::deque<Ecb*> listens;
  };

  net::Endpoint local_;
  net::UdpSocket udp_;
  std::map<uint16_t, Socket> sockets_;
  uint16_t next_dynamic_;
};

}  // namespace ipx
