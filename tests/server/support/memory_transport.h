// A transport for tests: workstations in the server's own process, and no network.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "workstation/link.h"

class MemoryLink : public workstation::Link {
 public:
  MemoryLink();
  ~MemoryLink() override;

  // Only queues the packet: the server's next turn serves it.
  bool Send(ConstBytes packet) override;
  // Turns the server's main loop until it has replied, or has no packet left to serve.
  std::optional<std::vector<uint8_t>> Receive(std::chrono::milliseconds limit) override;

  bool connected = true;  // until the server ends the connection
  std::deque<std::vector<uint8_t>> replies;

 private:
  uint16_t connection_;
};

// What the server has sent: the user's name, a tab and the text.
inline std::vector<std::string> Notices;
// What XP_Available answers.
inline uint16_t FreeTransportSessions = 64;
