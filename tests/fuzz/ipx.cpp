// IPX, SPX and SAP, under the server's transport.

#include "platform/ipx/packets.h"
#include "tests/fuzz/transport.h"

namespace fuzz {
namespace {

using namespace ipx;

// The check for a namesake has had the first dynamic socket.
constexpr uint16_t kSpxSocket = 0x5001;

Network* network;

// To every node, since the server's own address differs from run to run.
std::string To(uint16_t socket, PacketType type, const std::string& data, int station = 0) {
  // The length counts the header too: with its 30 bytes, "data" makes 34.
  const IpxHeader header{kNoChecksum, sizeof header + data.size(), 0,
                         type,        {0, kEveryNode, socket},     {0, {1, 2}, 0x4567}};
  return Datagram(Raw(header) + data, station);
}

std::string Spx(uint8_t control, uint16_t to, uint16_t sequence, uint16_t acknowledge,
                const std::string& data = "", uint8_t datastream = 0) {
  // The last field, the allocation number, stays 3 ahead of the acknowledgement, so the window
  // offered keeps its size.
  const SpxHeader header{control, datastream, 0x7777, to, sequence, acknowledge, acknowledge + 3};
  // Packets for connection 2 come from station 1, the others from station 0.
  return To(kSpxSocket, PacketType::kSpx, Raw(header) + data, to == 2);
}

}  // namespace

std::vector<std::string> SetUp() {
  network = new Network(kUdpPort);
  // The caller does not know the server's connection number yet. The packets that follow take it
  // to be 1.
  const std::string call = Spx(kSystemPacket | kAckWanted, kUnknownConnection, 0, 0);
  std::string flood = call, repeated_acks = call;
  // Sequence numbers run from 9 down to 0, so the one that the server expects first arrives last.
  for (int n = 9; n >= 0; --n) flood += Spx(0, 1, n, 0, "data");
  for (int n = 0; n < 5; ++n) repeated_acks += Spx(0, 1, n, 0, "data") + Serve();
  // The same acknowledgement five times over, after five data packets that were each followed by
  // Serve.
  for (int n = 0; n < 5; ++n) repeated_acks += Spx(kSystemPacket, 1, 5, 1);
  return {To(kSapSocket, PacketType::kUnknown, Raw(SapQuery{kNearestQuery, kFaxServerType})),
          call + Spx(kAckWanted, 1, 0, 0, "one") + Serve() + Wait(40) + Spx(0, 1, 1, 1, "two") +
              Serve(kLogOut) + Spx(0, 1, 2, 2, "", kEndAcknowledged),
          call + call + Spx(kAckWanted, 1, 0, 0, "", kEndOfConnection) + Wait(255),
          call + Spx(0, 1, 0, 0, std::string(600, 'x')) + Serve() + Wait(255),
          flood,
          repeated_acks};
}

void Run(std::string_view input) { network->Play(input); }

}  // namespace fuzz
