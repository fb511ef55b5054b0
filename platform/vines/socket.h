// A VINES datagram socket, carried in UDP: the user header, then the data.
#pragma once

#include <cstdint>
#include <deque>

#include "base/bytes.h"
#include "platform/net/requests.h"
#include "platform/net/socket.h"

namespace vines {

inline constexpr uint16_t kUdpPort = 573;

// What workstations and servers put in front of every datagram.
struct UserHeader {
  static constexpr uint16_t kSignature = MakeWord('R', 'D');  // "DR"
  static constexpr uint16_t kNameQuery = 1;
  static constexpr uint16_t kData = 2;

  le16 signature;
  le16 kind;
  le16 unused;
};
static_assert(sizeof(UserHeader) == 6);

// A name query holds the name, filled up with NULs; the answer is the query again.
inline constexpr size_t kNameSize = 16;
inline constexpr size_t kNameAnswerSize = 32;

enum Error : uint16_t {
  kOk = 0,
  kSocketNotOpen = 151,
  kNoSocket = 153,
  kUnreachable = 155,
  kWrongSize = 161,
};

struct Request {
  void (*done)(Request&) = nullptr;  // the upcall
  Error status = kOk;
  net::Endpoint peer;  // a receive leaves the sender here, so a send goes back to it
  UserHeader header{};
  Bytes buffer;       // a receive clears what it does not fill
  uint16_t size = 0;  // of the data
};

// A request that is refused gets no upcall. Those that the socket holds when it goes are forgotten.
class Socket {
 public:
  Socket();

  // After kNoSocket, net::HostReason() says why.
  Error Open(net::Endpoint local);
  // While none is posted, datagrams wait with the host.
  Error Receive(Request& request);
  Error Send(Request& request);

  // Takes in one datagram.
  void Take(ConstBytes datagram, net::Endpoint sender);

 private:
  net::UdpSocket udp_;
  std::deque<Request*> receives_;
  net::Completions<Request> sent_;
};

// Sends one datagram without a request record.
bool SendDatagram(net::UdpSocket& udp, net::Endpoint to, const UserHeader& header, ConstBytes data);

}  // namespace vines
