/*
 * Finds a fax server by broadcasting a query, and lets this server be found by answering such
 * queries and by broadcasting its entry on a timer. Answers and broadcasts both start from entry_,
 * which SapAdvertiseStart fills before it posts a listen or starts the timer.
 */
#include "server/transport/ipx/sap.h"

#include "platform/net/requests.h"

namespace {

constexpr pc::Duration kAdvertisingPeriod = pc::Ticks(1080);
constexpr uint16_t kOneHop = 1;
constexpr uint16_t kGoingDownHops = 16;
constexpr int kTransportTimesToWait = 5;

}  // namespace

bool SapFindServer(ipx::Station& station, std::string_view name) {
  bool found = false;
  // Every answer is looked at, however many other servers there are.
  const auto socket =
      station.IpxSocketOpen(ipx::Station::kDynamicSocket, [&](ConstBytes data, const ipx::Target&) {
        const auto server = ipx::ParseFaxServerResponse(data);
        if (server && EqualsNoCase(server->name.view(), name)) found = true;
      });
  if (!socket) return false;
  station.Broadcast(*socket, ipx::kSapSocket,
                    BytesOf(ipx::SapQuery{ipx::kNearestQuery, ipx::kFaxServerType}));
  // Lets the network run until the name turns up or the time is over. A transport time of 2 gives
  // 5 * 2 + 1 = 11 ticks.
  net::PollUntil(pc::Ticks(kTransportTimesToWait * ipx::Station::TransportTime() + 1),
                 [&] { return found; });
  station.IpxSocketClose(*socket);
  return found;
}

bool SapService::SapAdvertiseStart(std::string_view name, uint16_t spx_socket) {
  if (!station_.IpxSocketOpen(ipx::kSapSocket)) return false;
  entry_ = {
      ipx::kGeneralResponse, ipx::kFaxServerType, {}, station_.IpxNetAddress(spx_socket), kOneHop};
  entry_.name = name;
  for (Listen& listen : listens_) {
    listen.done = SapQueryAnswer;
    listen.buffer = BytesOf(listen.packet);
    listen.service = this;
    station_.IpxPacketListen(ipx::kSapSocket, listen);
  }
  // Twice at the start, since the next is a minute away.
  SapAdvertiseSend();
  SapAdvertiseTimer();
  return true;
}

void SapService::SapAdvertiseStop() {
  // A running timer is the mark of a start that succeeded, so after a failed start or an earlier
  // stop nothing is sent. The last broadcast needs the socket, which is therefore closed after it.
  if (!timer_.running()) return;
  timer_.Stop();
  entry_.hops = kGoingDownHops;
  SapAdvertiseSend();
  station_.IpxSocketClose(ipx::kSapSocket);
}

void SapService::SapQueryAnswer(ipx::Ecb& ecb) {
  const Listen& listen = static_cast<Listen&>(ecb);
  SapService& service = *listen.service;
  const ipx::SapPacket& query = listen.packet;
  const bool nearest = query.operation == ipx::kNearestQuery;
  const bool for_us =
      query.server_type == ipx::kFaxServerType || query.server_type == ipx::kEveryServerType;
  if (for_us && (nearest || query.operation == ipx::kGeneralQuery)) {
    // A copy, because the broadcasts go on sending entry_ as a general response.
    ipx::SapPacket answer = service.entry_;
    answer.operation = nearest ? ipx::kNearestResponse : ipx::kGeneralResponse;
    service.station_.IpxPacketSend(ipx::kSapSocket, {ecb.source, ecb.immediate},
                                   ipx::PacketType::kEcho, BytesOf(answer));
  }
  // Posted again whatever the query was; otherwise four queries would use up the listens.
  service.station_.IpxPacketListen(ipx::kSapSocket, ecb);
}

void SapService::SapAdvertiseSend() {
  station_.Broadcast(ipx::kSapSocket, ipx::kSapSocket, BytesOf(entry_));
}

void SapService::SapAdvertiseTimer() {
  SapAdvertiseSend();
  timer_.StartIn(kAdvertisingPeriod);
}
