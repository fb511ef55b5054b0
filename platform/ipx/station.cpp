#include "platform/ipx/station.h"

#include <algorithm>
#include <array>

#include "platform/net/requests.h"
#include "platform/pc/host.h"

namespace ipx {
namespace {

// Analysers take the first few numbers from 4000h for other protocols.
constexpr uint16_t kFirstDynamicSocket = 0x5000;
constexpr int kTicksToAPeer = 2;

}  // namespace

Station::Station(net::Endpoint local)
    : local_(local),
      udp_([this](ConstBytes datagram, net::Endpoint sender) { Receive(datagram, sender); }),
      next_dynamic_(kFirstDynamicSocket) {}

std::optional<uint16_t> Station::IpxSocketOpen(uint16_t number, Handler handler) {
  if (!udp_.bound() && !udp_.Bind(local_)) return std::nullopt;
  if (number == kDynamicSocket) number = next_dynamic_++;
  if (!sockets_.try_emplace(number, Socket{std::move(handler), {}}).second) return std::nullopt;
  return number;
}

void Station::IpxSocketClose(uint16_t number) { sockets_.erase(number); }

Address Station::IpxNetAddress(uint16_t socket) const {
  const net::Endpoint own = udp_.local();
  const uint16_t port = own.port == net::OwnEndpoint(kUdpPort).port ? 0 : own.port;
  return {0, {port, own.address}, socket};
}

void Station::IpxPacketListen(uint16_t socket, Ecb& ecb) {
  sockets_.at(socket).listens.push_back(&ecb);
}

void Station::IpxPacketSend(uint16_t socket, const Target& to, PacketType type, ConstBytes head,
                            ConstBytes tail) {
  std::array<uint8_t, kLongestPacket> datagram;
  const size_t length = sizeof(IpxHeader) + head.size() + tail.size();
  if (length > datagram.size()) return;
  const IpxHeader header{kNoChecksum, static_cast<uint16_t>(length), 0, type,
                         to.address,  IpxNetAddress(socket)};
  auto end = datagram.begin();
  for (ConstBytes piece : {BytesOf(header), head, tail}) end = std::ranges::copy(piece, end).out;
  udp_.Send(to.immediate, {datagram.data(), length});
}

void Station::Broadcast(uint16_t socket, uint16_t to_socket, ConstBytes data) {
  for (net::Endpoint peer : net::PeerEndpoints(kUdpPort)) {
    IpxPacketSend(socket, {{0, kEveryNode, to_socket}, peer}, PacketType::kUnknown, data);
  }
}

int Station::TransportTime() { return pc::Host().peers.empty() ? 0 : kTicksToAPeer; }

void Station::Receive(ConstBytes datagram, net::Endpoint sender) {
  const std::optional<Packet> packet = ParsePacket(datagram);
  if (!packet) return;
  const auto found = sockets_.find(packet->header.destination.socket);
  if (found == sockets_.end()) return;
  Socket& socket = found->second;
  if (socket.handler) return socket.handler(packet->data, {packet->header.source, sender});
  if (socket.listens.empty()) return;

  Ecb& ecb = *net::PopFront(socket.listens);
  ecb.size = net::FillBuffer(ecb.buffer, packet->data);
  ecb.completion = ecb.size == packet->data.size() ? Completion::kOk : Completion::kOverflow;
  ecb.source = packet->header.source;
  ecb.immediate = sender;
  ecb.done(ecb);
}

}  // namespace ipx
