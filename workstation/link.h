// A workstation's connection to a server, on whichever network.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace workstation {

enum class Network { kIpx, kNetBios, kVines };

// "ipx", "netbios" or "vines".
std::optional<Network> ParseNetwork(std::string_view name);

// Destroying a link ends its connection.
class Link {
 public:
  virtual ~Link() = default;

  // Waits while the server holds the sender back. False when the connection is gone.
  virtual bool Send(ConstBytes packet) = 0;
  // The next packet; none when the time ran out or the connection is gone.
  virtual std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds limit) = 0;
};

struct Connected {
  std::unique_ptr<Link> link;  // null after a failure
  std::string server_name;     // as the server gave it
  std::string error;
};

// Looks for the server at this station's peers and at its own address, and connects to it. An
// empty name takes the first server that answers; on VINES, where only a name can be asked for, it
// takes the first of those addresses on trust. The addresses are pc::Host()'s, so pc::Boot() comes
// first. Links wait in pc::Poll(), on the PC's clock; a process may hold many.
Connected Connect(Network network, std::string_view server_name,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace workstation
