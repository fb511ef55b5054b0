#include "server/transport/login_wait.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "server/core/requests/results.h"

namespace {

constexpr pc::Duration kTimeToLogIn = std::chrono::seconds(30);
// Connections kept free for callers. An ended connection may give its room back only once the
// peer has heard of it, so this is more than one.
constexpr int kRoomKept = 4;
// More than the network has room for: the oldest beyond these have ended already, or are ended.
constexpr size_t kMostWaiting = 256;

bool AcceptsLogin(const RequestPacket& reply) {
  const LoginResult result{reply.ax.get()};
  return reply.packet_class == PacketClass::kLogin &&
         (result == LoginResult::kAccepted || result == LoginResult::kAcceptedClockOff);
}

}  // namespace

LoginWait::LoginWait(End end, std::function<uint16_t()> room)
    : end_(std::move(end)), room_(std::move(room)) {}

// The transport hears of a connection inside the network's completion, so it is reviewed later.
void LoginWait::Opened(uint16_t connection, uint64_t sender) {
  waiting_.push_back({connection, sender, pc::Now() + kTimeToLogIn});
  timer_.StartIn({});
}

void LoginWait::Replying(const RequestPacket& reply, uint64_t sender) {
  if (AcceptsLogin(reply)) Forget(sender);
}

void LoginWait::Forget(uint64_t sender) {
  std::erase_if(waiting_, [sender](const Waiting& waiting) { return waiting.sender == sender; });
}

void LoginWait::Review() {
  const pc::Instant now = pc::Now();
  int short_of_room = kRoomKept - room_();
  while (!waiting_.empty() && (waiting_.size() > kMostWaiting || waiting_.front().deadline <= now ||
                               short_of_room-- > 0)) {
    const Waiting oldest = waiting_.front();
    waiting_.pop_front();
    end_(oldest.connection, oldest.sender);
  }
  if (!waiting_.empty()) timer_.StartAt(waiting_.front().deadline);
}
