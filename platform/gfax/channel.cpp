#include "platform/gfax/channel.h"

#include <algorithm>

#include "platform/pc/host.h"

namespace gfax {
namespace {

// Idle boards look at the line when the clock's second turns, when the server wakes anyway.
pc::Duration UntilNextRing() {
  constexpr pc::Duration kSecond = std::chrono::seconds(1);
  return kSecond - pc::LocalTime() % kSecond;
}

}  // namespace

Channel::Channel(int board, StatusMem& status) : board_(board), status_(status) {
  status_.channel = board;
  Init();
}

bool Channel::Submit(const QueueRecord& record) {
  if (outgoing_) return false;
  if (status_.state == kChannelDead) return true;  // and nothing is ever heard of it
  outgoing_ = std::make_unique<OutgoingCall>(record, status_);
  ShowBetweenCalls();
  return true;
}

void Channel::Abort() {
  incoming_.reset();
  if (outgoing_) outgoing_->Abort();
  if (!outgoing_) ShowBetweenCalls();
  due_ = pc::Now();
}

void Channel::SetAnswering(bool answering) {
  answering_ = answering;
  if (!outgoing_) ShowBetweenCalls();
}

void Channel::Kill() {
  incoming_.reset();
  outgoing_.reset();
  status_.state = kChannelDead;
  ShowBetweenCalls();
}

void Channel::Init() {
  status_.state = kChannelReady;
  if (!outgoing_) ShowBetweenCalls();
}

std::optional<pc::Instant> Channel::due() const {
  const bool listening = answering_ && status_.state == kChannelReady;
  return incoming_ || outgoing_ || listening ? std::optional(due_) : std::nullopt;
}

bool Channel::Step() {
  const bool receiving = incoming_ != nullptr;
  const NextStep next = receiving ? Receive() : outgoing_ ? Send() : Listen();
  due_ = pc::Now() + next.value_or(kAtOnce);
  return receiving && !incoming_;
}

NextStep Channel::Listen() {
  const std::vector<std::string> calls = line::WaitingCalls(pc::Host().numbers[board_ - 1]);
  const auto next = std::ranges::upper_bound(calls, troubled_call_);
  if (next == calls.end()) {
    troubled_call_.clear();
    return UntilNextRing();
  }
  if (!RoomForCall()) return kRetryPause;
  incoming_ = IncomingCall::Answer(*next, board_);
  if (!incoming_) {
    troubled_call_ = *next;
    return kRetryPause;
  }
  status_.phase = kTransferring;
  status_.flags = kReceiving;
  return kAtOnce;
}

NextStep Channel::Receive() {
  if (const NextStep next = incoming_->Step()) return next;
  const bool taken = incoming_->taken();
  if (!taken) troubled_call_ = incoming_->call();
  incoming_.reset();
  ShowBetweenCalls();
  return taken || outgoing_ ? kAtOnce : kRetryPause;
}

NextStep Channel::Send() {
  if (const NextStep next = outgoing_->Step()) return next;
  outgoing_.reset();
  ShowBetweenCalls();
  return kAtOnce;
}

// The status of a channel that is idle, or about to dial. A send that has ended stays in the flags
// until the next, since the server goes on showing it until it has the outcome.
void Channel::ShowBetweenCalls() {
  if (incoming_) return;
  due_ = pc::Now();
  if (outgoing_) {
    status_.flags = 0;
    status_.phase = kDialling;
  } else if (status_.state == kChannelDead) {
    status_.phase = kOutOfService;
  } else {
    status_.phase = answering_ ? kAwaitingRing : kOnHook;
  }
  if (status_.flags & kReceiving) status_.flags = 0;
}

}  // namespace gfax
