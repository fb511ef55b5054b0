// One end of an SPX connection: every packet once and in order, whatever the network does to
// them. It knows no socket; it is handed what arrives, and a function through which to send.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/ipx/packets.h"
#include "platform/pc/poll.h"

namespace ipx {

class SpxConnection {
 public:
  // How far a sender may be ahead of the packets that have been popped.
  static constexpr uint16_t kWindow = 32;

  struct Message {
    Message(uint8_t type, ConstBytes data);
    ConstBytes data() const { return {bytes.data(), size}; }

    uint8_t datastream;
    uint16_t size;
    bool too_long;  // for SPX; only its beginning is kept
    std::array<uint8_t, kLongestSpxData> bytes;
  };

  using Transmit = std::function<void(const SpxHeader& header, ConstBytes data)>;
  // With the watchdog, a silent peer is probed and at last given up. `on_close` must not destroy
  // the connection.
  SpxConnection(uint16_t id, bool watchdog, Transmit transmit, std::function<void()> on_close);

  void Call();
  // Answers a connection request, or a repetition of it.
  void Answer(const SpxHeader& request);
  void Receive(const SpxHeader& header, ConstBytes data);

  bool open() const { return state_ == State::kOpen && !ending_; }
  bool closed() const { return state_ == State::kClosed; }
  bool used() const { return used_; }  // data has come

  // Keeps the data until it is acknowledged. False when the connection is not open.
  bool Send(ConstBytes data);
  size_t backlog() const { return outbox_.size(); }

  // The next message in order. Those that came before the peer ended the connection stay.
  const Message* Peek() const;
  void Pop();
  // An acknowledgement waits a little for a reply to carry it. This says that none will come.
  void AcknowledgeSoon();

  // Ends the connection behind what has been sent. Nothing more is delivered.
  void End();
  // Tells the peer once, and does not wait to hear of it.
  void Abandon();

  // The answer to an end of connection.
  static SpxHeader EndAcknowledgement(const SpxHeader& end);

 private:
  enum class State { kNew, kCalling, kOpen, kClosed };

  void Open(const SpxHeader& header);
  void Close();
  bool TakeAllocation(const SpxHeader& header);
  bool TakeAcknowledgement(const SpxHeader& header);
  void TakeData(const SpxHeader& header, ConstBytes data);
  void TakeEnd(const SpxHeader& header);
  bool SendWhatIsAllowed();
  void SendNext();
  void SendAgain();
  bool HeldBackInVain() const;
  void Emit(uint8_t control, uint8_t datastream, uint16_t sequence, ConstBytes data);
  void EmitSystem(uint8_t control);
  void OweAcknowledgement();
  void RestartRetryTimer();
  void Retry();
  uint16_t NextSequence() const { return static_cast<uint16_t>(oldest_ + in_flight_); }

  const uint16_t id_;
  const bool watchdog_;
  Transmit transmit_;
  std::function<void()> on_close_;
  uint16_t peer_id_ = kUnknownConnection;
  State state_ = State::kNew;
  bool ending_ = false;
  bool used_ = false;

  std::deque<Message> outbox_;
  uint16_t oldest_ = 0;            // the sequence number of the outbox's first
  uint16_t in_flight_ = 0;         // how many of the outbox have been sent
  uint16_t allowed_ = 0;           // the peer's allocation number
  uint16_t suspect_ = 0;           // how many of those in flight were so when one was found lost
  bool peer_counts_room_ = false;  // it has been seen to move its allocation number on
  int repeated_acks_ = 0;
  int retries_ = 0;     // since the last progress
  int unanswered_ = 0;  // since the peer was last heard
  pc::Timer retry_timer_;

  std::array<std::optional<Message>, kWindow> inbox_;  // by sequence number
  uint16_t popped_ = 0;
  uint16_t expected_ = 0;
  pc::Timer ack_timer_;  // runs while the peer has not been told all
};

}  // namespace ipx
