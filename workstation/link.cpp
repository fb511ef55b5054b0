#include "workstation/link.h"

namespace workstation {

std::optional<Network> ParseNetwork(std::string_view name) {
  if (name == "ipx") return Network::kIpx;
  if (name == "netbios") return Network::kNetBios;
  if (name == "vines") return Network::kVines;
  return std::nullopt;
}

}  // namespace workstation
