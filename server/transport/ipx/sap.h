// The server's part in the Service Advertising Protocol, by which workstations find it.
#pragma once

#include <array>
#include <string_view>

#include "platform/ipx/station.h"

// Whether a fax server of this name answers a nearest service query.
bool SapFindServer(ipx::Station& station, std::string_view name);

// Answers queries and advertises the server.
class SapService {
 public:
  explicit SapService(ipx::Station& station) : station_(station) {}

  // False when the SAP socket cannot be opened.
  bool SapAdvertiseStart(std::string_view name, uint16_t spx_socket);
  // Announces that the server is going down, if it has been advertised.
  void SapAdvertiseStop();

 private:
  struct Listen : ipx::Ecb {
    SapService* service;
    ipx::SapPacket packet;
  };

  static void SapQueryAnswer(ipx::Ecb& ecb);
  void SapAdvertiseSend();
  void SapAdvertiseTimer();

  ipx::Station& station_;
  ipx::SapPacket entry_{};
  std::array<Listen, 4> listens_{};
  pc::Timer timer_{[this] { SapAdvertiseTimer(); }};
};
