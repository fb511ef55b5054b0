#include "platform/gfax/driver.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfax/channel.h"
#include "platform/gfax/queue_file.h"
#include "platform/pc/host.h"
#include "platform/pc/poll.h"

namespace gfax {
namespace {

constexpr PipeHandle kThePipe = 1;

// A send does not outlast the run that it was given to: its sender is told so.
bool FailPendingSends() {
  QueueFile queue(QueuePath());
  for (const QueueRecord& record : queue.Records(kPendingList)) {
    if (!(record.flags & kRecordInUse))
      queue.MoveToTail(OutcomeOf(record, kCallNotMade), kSentList);
  }
  return queue.Tidy() == kQueueOk;
}

class Driver {
 public:
  Driver() : status_(pc::Host().numbers.size() + 1) {
    for (size_t board = 1; board < status_.size(); ++board) {
      channels_.emplace_back(board, status_[board]);
    }
    if (const std::string queue = QueuePath(); !queue.empty()) {
      ClearLock(queue);
      SetAsideIfDamaged(queue);  // the calls that it held are entered again from their files
    }
    line::RemoveOldDrafts();
    PutQueueInOrder();
    Schedule();
  }

  std::span<const StatusMem> status() const { return status_; }
  Channel* ChannelOf(int board) {
    return board >= 1 && board <= std::ssize(channels_) ? &channels_[board - 1] : nullptr;
  }

  void Serve(Request& request) {
    const Request asked = request;
    request.status = kRequestDone;
    request.result = 0;
    if (Channel* channel = ChannelOf(asked.channel)) {
      ServeChannel(*channel, asked, request);
    } else if (asked.function == kStartUpWait) {
      FailPendingSends();
    } else {
      request.status = kUnknownChannel;
      if (asked.function == kSubmitRecord) request.result = kNoSuchChannel;
    }
    Schedule();
  }

  // One step, of the channel that has waited longest.
  void Turn() {
    if (!due_ || pc::Now() < *due_) return;
    if (!queue_in_order_) {
      PutQueueInOrder();
    } else if (Channel* channel = FirstDue(); channel && channel->Step()) {
      PutQueueInOrder();
    }
    Schedule();
  }

  void Schedule() {
    const Channel* first = FirstDue();
    due_ = !queue_in_order_ ? next_attempt_ : first ? first->due() : std::nullopt;
    if (due_) {
      alarm_.StartAt(*due_);
    } else {
      alarm_.Stop();
    }
  }

 private:
  static uint16_t Submit(Channel& channel, const QueueRecord& record) {
    if (record.type == kSetUpRecord) return 0;  // every board listens for an NSF anyway
    if (record.type != kSendRecord && record.type != kPolledSendRecord &&
        record.type != kPollRecord) {
      return kBadRecord;
    }
    return channel.Submit(record) ? 0 : kChannelOccupied;
  }

  static void ServeChannel(Channel& channel, const Request& request, Request& reply) {
    switch (request.function) {
      case kAbortCall:
        return channel.Abort();
      case kSetAnswerMode:
        return channel.SetAnswering(request.parameter2 == kAnswer);
      case kInitChannel:
        return channel.Init();
      case kSubmitRecord:
        reply.result = Submit(channel, Load<QueueRecord>(request.data));
        return;
      // These tune a modem, which this line does without.
      case kSetWait:
      case kSetCsid:
      case kSetEcm:
      case kSetDtmfTimeout:
      case kSetModemControl:
      case kSetFaxControl:
      case kSetForm:
      case kSetExtend:
      case kSetReceiveEcm:
      case kSetSendEcm:
      case kLoadFirmware:
      case kSetBoardType:
        return;
      default:
        reply.status = kUnknownFunction;
    }
  }

  Channel* FirstDue() {
    Channel* first = nullptr;
    for (Channel& channel : channels_) {
      if (channel.due() && (!first || channel.due() < first->due())) first = &channel;
    }
    return first;
  }

  // Until this succeeds the boards stand still: they would have nowhere to report to.
  void PutQueueInOrder() {
    queue_in_order_ = SettleAnsweredCalls();
    if (!recovered_) recovered_ = queue_in_order_ = queue_in_order_ && RecoverStoredCalls(true);
    next_attempt_ = pc::Now() + kRetryPause;
  }

  std::vector<StatusMem> status_;
  std::deque<Channel> channels_;
  bool recovered_ = false;  // from the end of the last run
  bool queue_in_order_ = false;
  pc::Instant next_attempt_;

  // The alarm only ends the server's sleep: the work is done when the server next yields.
  std::optional<pc::Instant> due_;
  pc::Timer alarm_{[] {}};
};

// Like a resident program it is never taken down at exit, when what it stands on may have gone.
Driver* driver = nullptr;

bool pipe_open = false;
std::optional<Request> pipe_reply;
PipeFault pipe_fault = PipeFault::kNone;

}  // namespace

bool Installed(uint8_t multiplex_id) {
  if (multiplex_id != kMultiplexId) return false;
  if (!driver && !DriverDir().empty()) driver = new Driver;
  return driver != nullptr;
}

std::span<const StatusMem> StatusMemory() { return driver->status(); }

PipeStatus OpenPipe(std::string_view name, PipeHandle& handle) {
  if (!EqualsNoCase(name, kPipeName)) return kNoSuchPipe;
  if (pipe_open || pipe_fault == PipeFault::kStaysBusy) return kPipeBusy;
  pipe_open = true;
  handle = kThePipe;
  return kPipeOk;
}

PipeStatus WritePipe(PipeHandle handle, ConstBytes request) {
  if (!pipe_open || handle != kThePipe) return kBadPipeHandle;
  if (pipe_reply) return kPipeBusy;
  if (pipe_fault == PipeFault::kNeverAnswers) return kPipeOk;
  pipe_reply = Load<Request>(request);
  driver->Serve(*pipe_reply);
  return kPipeOk;
}

PipeStatus ReadPipe(PipeHandle handle, Bytes reply, size_t& count) {
  if (!pipe_open || handle != kThePipe) return kBadPipeHandle;
  count = pipe_reply ? std::min(reply.size(), sizeof(Request)) : 0;
  if (pipe_reply) Store(reply, 0, *pipe_reply);
  pipe_reply.reset();
  return kPipeOk;
}

PipeStatus ClosePipe(PipeHandle handle) {
  if (!pipe_open || handle != kThePipe) return kBadPipeHandle;
  pipe_open = false;
  pipe_reply.reset();
  return kPipeOk;
}

void Run(pc::Duration duration) {
  if (driver) driver->Turn();
  if (duration == kAtOnce) return;
  for (const pc::Instant end = pc::Now() + duration; pc::Now() < end;) {
    pc::Poll(end - pc::Now());
    if (driver) driver->Turn();
  }
}

void KillChannel(int board) {
  driver->ChannelOf(board)->Kill();
  driver->Schedule();
}

void SetPipeFault(PipeFault fault) { pipe_fault = fault; }

}  // namespace gfax
