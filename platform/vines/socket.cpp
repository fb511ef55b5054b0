/*
 * Carries requests over UDP, each datagram being a UserHeader with the data behind it. Receive
 * queues requests, and Take gives each arriving datagram to the oldest one and makes its upcall.
 * The queue's length is passed on to the UDP socket whenever it changes.
 */
#include "platform/vines/socket.h"

#include <algorithm>
#include <array>

namespace vines {
namespace {

constexpr size_t kLongestData = 1450;

}  // namespace

Socket::Socket()
    : udp_([this](ConstBytes datagram, net::Endpoint sender) { Take(datagram, sender); }) {}

Error Socket::Open(net::Endpoint local) {
  if (!udp_.Bind(local)) return kNoSocket;
  udp_.TakeAtMost(0);
  return kOk;
}

Error Socket::Receive(Request& request) {
  if (!udp_.bound()) return kSocketNotOpen;
  receives_.push_back(&request);
  udp_.TakeAtMost(receives_.size());
  return kOk;
}

Error Socket::Send(Request& request) {
  if (!SendDatagram(udp_, request.peer, request.header, request.buffer.first(request.size))) {
    return kUnreachable;
  }
  request.status = kOk;
  sent_.Add(request);
  return kOk;
}

void Socket::Take(ConstBytes datagram, net::Endpoint sender) {
  if (receives_.empty()) return;
  Request& request = *net::PopFront(receives_);
  // Comes before the upcall, which may post a new receive and raise the limit again.
  udp_.TakeAtMost(receives_.size());

  request.peer = sender;
  request.header = Load<UserHeader>(datagram);
  const ConstBytes data = datagram.subspan(std::min(datagram.size(), sizeof(UserHeader)));
  request.size = net::FillBuffer(request.buffer, data);
  // Of a 106-byte datagram, 100 data bytes must have been taken in; a smaller buffer gives
  // kWrongSize, and so does a datagram shorter than the header.
  request.status = sizeof(UserHeader) + request.size == datagram.size() ? kOk : kWrongSize;
  request.done(request);
}

bool SendDatagram(net::UdpSocket& udp, net::Endpoint to, const UserHeader& header,
                  ConstBytes data) {
  if (data.size() > kLongestData) return false;
  std::array<uint8_t, sizeof header + kLongestData> datagram;
  Store(datagram, 0, header);
  std::ranges::copy(data, datagram.begin() + sizeof header);
  return udp.Send(to, {datagram.data(), sizeof header + data.size()});
}

}  // namespace vines
