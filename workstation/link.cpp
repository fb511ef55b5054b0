/*
 * Chooses the network and holds what its links share: the wait for arrived packets, the list of
 * addresses to ask, and the results that report a failure. Connect passes the work to one
 * network's connector.
 */
#include "workstation/link.h"

#include <algorithm>

#include "platform/net/requests.h"
#include "workstation/networks.h"

namespace workstation {

std::optional<Network> ParseNetwork(std::string_view name) {
  if (name == "ipx") return Network::kIpx;
  if (name == "netbios") return Network::kNetBios;
  if (name == "vines") return Network::kVines;
  return std::nullopt;
}

Connected Connect(Network network, std::string_view server_name, std::chrono::milliseconds limit) {
  if (network == Network::kIpx) return ConnectByIpx(server_name, limit);
  if (network == Network::kNetBios) return ConnectByNetBios(server_name, limit);
  return ConnectByVines(server_name, limit);
}

std::optional<std::vector<uint8_t>> PolledLink::Receive(std::chrono::milliseconds limit) {
  net::PollUntil(limit, [this] { return !arrived_.empty() || Gone(); });
  // Looks at the queue, not at the connection, so packets that arrived before the connection ended
  // are still handed out.
  if (arrived_.empty()) return std::nullopt;
  return net::PopFront(arrived_);
}

std::vector<net::Endpoint> PlacesToLook(uint16_t well_known_port) {
  std::vector<net::Endpoint> places = net::PeerEndpoints(well_known_port);
  const net::Endpoint own = net::OwnEndpoint(well_known_port);
  // The server may run at this station's own address. It is added once, so that a peer list that
  // already has it does not get it asked twice.
  if (std::ranges::find(places, own) == places.end()) places.push_back(own);
  return places;
}

// The null link is what marks a failure; callers test it before they use the rest.
Connected Failed(std::string error) { return {nullptr, "", std::move(error)}; }

Connected NotFound(std::string_view server_name) {
  if (server_name.empty()) return Failed("no server answers");
  return Failed("no server named " + std::string(server_name) + " answers");
}

Connected NotAccepted(std::string_view server_name) {
  return Failed("server " + std::string(server_name) + " does not accept the connection");
}

}  // namespace workstation
