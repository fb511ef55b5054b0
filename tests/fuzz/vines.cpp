// VINES datagrams, under the server's transport.

#include "platform/vines/socket.h"
#include "tests/fuzz/transport.h"

namespace fuzz {
namespace {

using vines::UserHeader;

Network* network;

std::string Of(uint16_t kind, const std::string& data) {
  return Datagram(Raw(UserHeader{UserHeader::kSignature, kind, 0}) + data);
}

}  // namespace

std::vector<std::string> SetUp() {
  network = new Network(vines::kUdpPort);
  std::string flood;
  // Nine requests before the first Serve are more than the six buffers that Play gives the
  // transport.
  for (int n = 0; n < 9; ++n) flood += Of(UserHeader::kData, "data");
  // The long request has 600 bytes of data after its header, and is served with a reply.
  return {Of(UserHeader::kNameQuery, kServerName), flood + Serve() + Serve(kLogOut) + Wait(9),
          Of(UserHeader::kData, std::string(600, 'x')) + Serve()};
}

void Run(std::string_view input) { network->Play(input); }

}  // namespace fuzz
