// One board: it makes the call that it is given, and between calls it listens to its number.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfax/incoming_call.h"
#include "platform/gfax/outgoing_call.h"

namespace gfax {

class Channel {
 public:
  // It keeps `status` current.
  Channel(int board, StatusMem& status);

  // False while it has a send already. One that is given during a reception waits for its end.
  bool Submit(const QueueRecord& record);
  void Abort();
  void SetAnswering(bool answering);
  void Kill();
  void Init();

  // When Step() is to be called next, if at all.
  std::optional<pc::Instant> due() const;
  // Returns whether a reception has ended.
  bool Step();

 private:
  NextStep Listen();
  NextStep Receive();
  NextStep Send();
  void ShowBetweenCalls();

  int board_;
  StatusMem& status_;
  bool answering_ = false;
  pc::Instant due_{};
  std::unique_ptr<IncomingCall> incoming_;
  std::unique_ptr<OutgoingCall> outgoing_;
  std::string troubled_call_;  // the last that could not be taken; those behind it go first
};

}  // namespace gfax
