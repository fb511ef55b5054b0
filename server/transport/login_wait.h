// Connections on which no login has been accepted yet. A station that connects and never logs in
// must not keep out those who do: each such connection has a short time to log in, and while the
// network is nearly full the oldest of them makes room for the next caller.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/pc/poll.h"
#include "server/core/requests/packet.h"

class LoginWait {
 public:
  using End = std::function<void(uint16_t connection, uint64_t sender)>;
  // `end` ends a connection; `room` is how many more the network would take.
  LoginWait(End end, std::function<uint16_t()> room);

  void Opened(uint16_t connection, uint64_t sender);
  // What goes out on a connection: an accepted login lets it stay.
  void Replying(const RequestPacket& reply, uint64_t sender);
  // It has ended, or is ending, for another reason.
  void Forget(uint64_t sender);

 private:
  struct Waiting {
    uint16_t connection;
    uint64_t sender;
    pc::Instant deadline;
  };

  void Review();

  End end_;
  std::function<uint16_t()> room_;
  std::deque<Waiting> waiting_;  // the oldest first
  pc::Timer timer_{[this] { Review(); }};
};
