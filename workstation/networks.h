// What the links of the three networks share, and the way to each.
#pragma once

#include <deque>
#include <string_view>
#include <vector>

#include "platform/net/socket.h"
#include "workstation/link.h"

namespace workstation {

// A link whose packets arrive inside the poll.
class PolledLink : public Link {
 public:
  std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds limit) override;

 protected:
  // A server that takes nothing for this long is given up.
  static constexpr pc::Duration kLongestHoldUp = std::chrono::seconds(60);

  virtual bool Gone() const = 0;
  void Arrived(ConstBytes packet) { arrived_.emplace_back(packet.begin(), packet.end()); }

 private:
  std::deque<std::vector<uint8_t>> arrived_;
};

// Where a server may be: at this station's own address, or at a peer's.
std::vector<net::Endpoint> PlacesToLook(uint16_t well_known_port);

Connected Failed(std::string error);
Connected NotFound(std::string_view server_name);
Connected NotAccepted(std::string_view server_name);

Connected ConnectByIpx(std::string_view server_name, pc::Duration limit);
Connected ConnectByNetBios(std::string_view server_name, pc::Duration limit);
Connected ConnectByVines(std::string_view server_name, pc::Duration limit);

}  // namespace workstation
