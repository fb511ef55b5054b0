// A call that a board answers: from the line into the driver's own files and its queue file.
//
// The call is stored whole and entered in kAnsweredList while it is still on the line. Only then
// is it taken off, and moved to kReceivedList. Whenever the program stops, the line tells which of
// the two has the call: so none is lost, and none comes twice.
#pragma once

#include <memory>
#include <string>

#include "platform/gfax/call.h"
#include "platform/gfax/line.h"

namespace gfax {

// False while the server has enough calls waiting, or the queue file is not to be had.
bool RoomForCall();

class IncomingCall {
 public:
  // Null when the call cannot be read.
  static std::unique_ptr<IncomingCall> Answer(const std::string& call, int board);

  IncomingCall(std::string call, line::Contents contents, int board);
  IncomingCall(const IncomingCall&) = delete;
  IncomingCall& operator=(const IncomingCall&) = delete;
  // One that ends early stays on the line.
  ~IncomingCall();

  // When the call is over, SettleAnsweredCalls() is due.
  NextStep Step();
  const std::string& call() const { return call_; }
  bool taken() const { return taken_; }

 private:
  NextStep StorePart();
  bool WriteFileList();
  bool Enter();

  std::string call_;
  line::Contents contents_;
  QueueRecord record_;
  pc::Instant connected_at_ = pc::Now();
  size_t file_ = 0;  // the one being stored, and how far it has got
  int32_t position_ = 0;
  bool taken_ = false;
};

// Gives the server the calls of kAnsweredList that are off the line, and forgets the others.
// False when it must be tried again.
bool SettleAnsweredCalls();

// Enters again each call that was taken off the line and that the queue file no longer holds. With
// `remove_strays`, also clears away what receptions that were interrupted have left: then no call
// may be in progress.
bool RecoverStoredCalls(bool remove_strays);

// The answer to a queue file that has been damaged while the driver runs: it is set aside, and the
// calls that it held are entered in a new one. Calls in progress go on. False when it was sound.
bool MendQueueFile();

// The server has taken the call in: the driver owes it no more. Before the record is removed.
void ForgetStoredCall(const QueueRecord& record);

}  // namespace gfax
