#include "platform/ipx/spx_connection.h"

#include <algorithm>

namespace ipx {
namespace {

constexpr pc::Duration kAckDelay = std::chrono::milliseconds(50);
constexpr pc::Duration kFirstRetry = std::chrono::milliseconds(200);  // doubles each time
constexpr int kMostDoublings = 4;
constexpr pc::Duration kWatchdogPeriod = std::chrono::seconds(3);
// Tries are counted, not seconds, so that our own absence from the poll costs no connection.
// They come to about a minute: a simple peer says nothing while it waits for a fax to go out.
constexpr int kMostUnanswered = 21;
// One repeated acknowledgement may be the network's doing.
constexpr int kRepeatsThatMeanLoss = 2;
// After so many, what is held back for a peer's sake may go all the same.
constexpr int kPatientRetries = 2;
// How some peers say that they set no limit.
constexpr uint16_t kAnyRoom = 0xFFFF;

// Sequence numbers wrap.
bool IsAfter(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b) > 0; }
uint16_t Distance(uint16_t from, uint16_t to) { return static_cast<uint16_t>(to - from); }

}  // namespace

SpxConnection::Message::Message(uint8_t type, ConstBytes data)
    : datastream(type),
      size(static_cast<uint16_t>(std::min(data.size(), kLongestSpxData))),
      too_long(size < data.size()) {
  std::copy_n(data.begin(), size, bytes.begin());
}

SpxConnection::SpxConnection(uint16_t id, bool watchdog, Transmit transmit,
                             std::function<void()> on_close)
    : id_(id),
      watchdog_(watchdog),
      transmit_(std::move(transmit)),
      on_close_(std::move(on_close)),
      retry_timer_([this] { Retry(); }),
      ack_timer_([this] { EmitSystem(0); }) {}

// ---- Opening and closing

void SpxConnection::Call() {
  state_ = State::kCalling;
  EmitSystem(kAckWanted);
  RestartRetryTimer();
}

void SpxConnection::Answer(const SpxHeader& request) {
  if (state_ == State::kNew) Open(request);
  EmitSystem(0);
}

void SpxConnection::Open(const SpxHeader& header) {
  state_ = State::kOpen;
  peer_id_ = header.source_id;
  TakeAllocation(header);
  retries_ = 0;
  RestartRetryTimer();
}

void SpxConnection::End() {
  const bool was_open = open();
  ending_ = true;
  if (!was_open) {
    if (state_ != State::kOpen) Close();
    return;
  }
  outbox_.emplace_back(kEndOfConnection, ConstBytes{});
  SendWhatIsAllowed();
  RestartRetryTimer();
}

void SpxConnection::Abandon() {
  // Also when it was already ending: the end may still be held back behind a reply.
  if (state_ == State::kOpen) {
    const bool end_under_way =
        in_flight_ > 0 && outbox_[in_flight_ - 1].datastream == kEndOfConnection;
    Emit(kAckWanted, kEndOfConnection, NextSequence() - end_under_way, {});
  }
  Close();
}

void SpxConnection::Close() {
  state_ = State::kClosed;
  outbox_.clear();
  in_flight_ = 0;
  retry_timer_.Stop();
  ack_timer_.Stop();
  on_close_();
}

SpxHeader SpxConnection::EndAcknowledgement(const SpxHeader& end) {
  const auto next = static_cast<uint16_t>(end.sequence + 1);
  return {0, kEndAcknowledged, end.destination_id, end.source_id, end.acknowledge, next, next};
}

// ---- Receiving

void SpxConnection::Receive(const SpxHeader& header, ConstBytes data) {
  if (state_ == State::kCalling) Open(header);
  if (header.source_id != peer_id_) return;
  if (header.datastream == kEndOfConnection) return TakeEnd(header);
  if (state_ != State::kOpen) return;

  const bool progress = TakeAcknowledgement(header);
  if (ending_ && (outbox_.empty() || header.datastream == kEndAcknowledged)) return Close();
  // A peer cannot put off its disconnection by talking.
  if (progress || !ending_) unanswered_ = 0;
  if (progress) retries_ = 0;
  if (progress || outbox_.empty()) RestartRetryTimer();

  if (!(header.control & kSystemPacket)) {
    TakeData(header, data);
  } else if (header.control & kAckWanted) {
    EmitSystem(0);
  }
}

// Returns whether there is more room. A simple peer sends the same number for ever, and once that
// lies behind what the peer has taken, it is plainly no limit.
bool SpxConnection::TakeAllocation(const SpxHeader& header) {
  const bool no_limit = !peer_counts_room_ && (header.allocation == kAnyRoom ||
                                               IsAfter(header.acknowledge, header.allocation + 1));
  const uint16_t last = no_limit ? header.acknowledge + kWindow - 1 : header.allocation.get();
  if (!IsAfter(last, allowed_)) return false;
  allowed_ = last;
  if (!no_limit && header.acknowledge != 0) peer_counts_room_ = true;
  return true;
}

// Returns whether the sending has moved on.
bool SpxConnection::TakeAcknowledgement(const SpxHeader& header) {
  const uint16_t acknowledged = Distance(oldest_, header.acknowledge);
  if (acknowledged > in_flight_) return false;  // overtaken by a later one
  const bool more_room = TakeAllocation(header);

  if (acknowledged > 0) {
    outbox_.erase(outbox_.begin(), outbox_.begin() + acknowledged);
    oldest_ += acknowledged;
    in_flight_ -= acknowledged;
    repeated_acks_ = 0;
    // Had the rest arrived, this would have covered them: another one is lost.
    suspect_ -= std::min(suspect_, acknowledged);
    if (suspect_ > 0) SendAgain();
  } else if (in_flight_ > 1 && !more_room && header.control == kSystemPacket &&
             ++repeated_acks_ == kRepeatsThatMeanLoss) {
    suspect_ = in_flight_;
    SendAgain();
  }
  const bool was_held_back = in_flight_ == 0;
  return (SendWhatIsAllowed() && was_held_back) || acknowledged > 0;
}

void SpxConnection::TakeData(const SpxHeader& header, ConstBytes data) {
  used_ = true;
  const uint16_t next = expected_ + 1;
  const auto in_window = [&](uint16_t sequence) { return Distance(popped_, sequence) < kWindow; };
  std::optional<Message>& slot = inbox_[header.sequence % kWindow];
  if (in_window(header.sequence) && !slot) slot.emplace(header.datastream, data);
  while (in_window(expected_) && inbox_[expected_ % kWindow]) ++expected_;

  if (expected_ == next) {
    OweAcknowledgement();
  } else {
    EmitSystem(0);  // a repetition, a gap or the end of one: the peer should know at once
  }
}

void SpxConnection::TakeEnd(const SpxHeader& header) {
  // Data that it has overtaken comes first.
  if (open() && IsAfter(header.sequence, expected_)) return EmitSystem(0);
  transmit_(EndAcknowledgement(header), {});
  Close();
}

const SpxConnection::Message* SpxConnection::Peek() const {
  return ending_ || popped_ == expected_ ? nullptr : &*inbox_[popped_ % kWindow];
}

void SpxConnection::Pop() {
  inbox_[popped_++ % kWindow].reset();
  if (!closed()) OweAcknowledgement();  // for the new allocation number
}

void SpxConnection::OweAcknowledgement() {
  if (!ack_timer_.running()) ack_timer_.StartIn(kAckDelay);
}

void SpxConnection::AcknowledgeSoon() {
  // At the next poll, so that one packet answers for all that are served until then.
  if (ack_timer_.running()) ack_timer_.StartIn({});
}

// ---- Sending

bool SpxConnection::Send(ConstBytes data) {
  if (!open() || data.size() > kLongestSpxData) return false;
  outbox_.emplace_back(0, data);
  SendWhatIsAllowed();
  if (outbox_.size() == 1) {
    retries_ = 0;
    RestartRetryTimer();
  }
  return true;
}

// Returns whether it sent any.
bool SpxConnection::SendWhatIsAllowed() {
  const uint16_t before = in_flight_;
  while (in_flight_ < outbox_.size() && in_flight_ < kWindow) {
    // The end needs no room, but must not overtake the data.
    const bool is_end = outbox_[in_flight_].datastream == kEndOfConnection;
    if (is_end ? in_flight_ > 0 : IsAfter(NextSequence(), allowed_)) break;
    SendNext();
  }
  return in_flight_ != before;
}

void SpxConnection::SendNext() {
  const Message& message = outbox_[in_flight_];
  Emit(kAckWanted, message.datastream, NextSequence(), message.data());
  ++in_flight_;
}

// Whether the next packet waits for what a simple peer never sends: a new allocation number, or
// the acknowledgement of the last reply before the end. A peer that has no room just drops it.
bool SpxConnection::HeldBackInVain() const {
  if (retries_ < kPatientRetries || in_flight_ == outbox_.size()) return false;
  if (outbox_[in_flight_].datastream == kEndOfConnection) return true;
  return in_flight_ == 0 && !peer_counts_room_;
}

void SpxConnection::SendAgain() {
  Emit(kAckWanted, outbox_.front().datastream, oldest_, outbox_.front().data());
}

void SpxConnection::Emit(uint8_t control, uint8_t datastream, uint16_t sequence, ConstBytes data) {
  const auto allocation = static_cast<uint16_t>(popped_ + kWindow - 1);
  transmit_({control, datastream, id_, peer_id_, sequence, expected_, allocation}, data);
  ack_timer_.Stop();
}

void SpxConnection::EmitSystem(uint8_t control) {
  Emit(kSystemPacket | control, 0, NextSequence(), {});
}

void SpxConnection::RestartRetryTimer() {
  if (state_ == State::kCalling || !outbox_.empty()) {
    retry_timer_.StartIn(kFirstRetry * (1 << retries_));
  } else if (watchdog_) {
    retry_timer_.StartIn(kWatchdogPeriod);
  } else {
    retry_timer_.Stop();
  }
}

void SpxConnection::Retry() {
  if (++unanswered_ > kMostUnanswered) return Close();
  if (in_flight_ > 0) {
    suspect_ = in_flight_;
    SendAgain();
  }
  if (HeldBackInVain()) {
    SendNext();
  } else if (in_flight_ == 0) {
    EmitSystem(kAckWanted);  // the connection request, a plea for room, or the watchdog's probe
  }
  retries_ = std::min(retries_ + 1, kMostDoublings);
  RestartRetryTimer();
}

}  // namespace ipx
