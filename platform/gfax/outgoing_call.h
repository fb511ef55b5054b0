// A send, from its submission to the record of its outcome.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfax/call.h"
#include "platform/gfax/line.h"
#include "platform/gfax/send_list.h"

namespace gfax {

class OutgoingCall {
 public:
  // It shows its progress in `status`.
  OutgoingCall(const QueueRecord& submission, StatusMem& status)
      : record_(submission), status_(status) {}

  NextStep Step() { return (this->*step_)(); }
  // Too late once the call has an outcome.
  void Abort();

 private:
  NextStep Dial();
  NextStep Connect();
  NextStep SendPage();
  NextStep SendFilePart();
  NextStep CountPage();
  NextStep Deliver();
  NextStep Report();

  NextStep Then(NextStep (OutgoingCall::*step)(), pc::Duration wait = kAtOnce);
  NextStep End(uint16_t result);

  QueueRecord record_;
  StatusMem& status_;
  NextStep (OutgoingCall::*step_)() = &OutgoingCall::Dial;

  std::string number_;
  std::vector<SendItem> items_;
  size_t item_ = 0;                     // the one being sent...
  std::unique_ptr<Document> document_;  // ...for a fax,
  int32_t position_ = 0;                // or how far a file has got

  std::optional<pc::Instant> connected_at_;
  std::optional<line::Draft> draft_;
};

// The record that tells the server how a send ended.
QueueRecord OutcomeOf(QueueRecord submission, uint16_t result);

}  // namespace gfax
