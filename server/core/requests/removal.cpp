#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/pcl_job.h"
#include "server/core/requests/access.h"
#include "server/core/requests/cas_calls.h"
#include "server/faxdoc/boards/board.h"

namespace {

// A reception is in two queues, and goes only when it has left both.
Result LeaveOneQueue(EventId e, uint8_t queue) {
  if (QueuePosition(e) == 0) return kEventInUse;  // its pages are still being joined
  UnindexEvent(e);
  EvType[e] &= ~(queue == kLogQueue ? kEvLogged : kEvReceived);
  IndexEvent(e);
  EvFlagsC[e] |= queue == kLogQueue ? kLeftLogQueue : kLeftReceiveQueue;
  MarkDirty(kDirtyFlags);
  FlushQueue();
  return kDone;
}

Result DeleteAttachment(EventId e, int n, FtrStatus status) {
  // What has yet to be sent keeps all its files.
  if (!InReceiveQueue(e) && !InLogQueue(e)) return kNoSuchEvent;
  const auto header = ReadHeader(e);
  const auto ftr = header && n <= header->ftr_count ? ReadFtr(e, *header, n) : std::nullopt;
  if (!ftr) return kDenied;
  const bool shared = IsChainSlave(e) || !ChainSlaves(e).empty();
  if (!shared && !UnlinkFile(AttachName(e, n))) return kDenied;

  const bool counted = ftr->status != FtrStatus::kMoved && ftr->status != FtrStatus::kDeleted;
  if (counted && IsReception(*header)) CountDown(ReceivedAttachments);
  SetFtrStatus(e, n, status);
  return kDone;
}

// The caller has been found to be allowed.
Result RemoveFromQueue(EventId e, uint8_t queue, uint16_t file, FtrStatus status) {
  if (OnBoard(e)) return kNoSuchEvent;
  // A second delete of the same reception must not take it from the queue that still shows it. An
  // event that is still being uploaded is the task queue's.
  const bool named = queue == kTaskQueue ? InTaskQueue(e) || EvType[e] == kEvBeingCreated
                                         : queue < kQueueCount && InQueue(e, Queue{queue});
  if (!named) return kNoSuchEvent;
  Trace("*DeleteFile: E=%u Q=%u F=%u S=%u", e, queue, file, static_cast<unsigned>(status));

  if (queue != kReceiveQueue) file = 0;
  if (file == 0 && InReceiveQueue(e) && InLogQueue(e)) return LeaveOneQueue(e, queue);
  if (EventHasHandles(e)) return kEventInUse;
  return file == 0 ? WipeEvent(e) : DeleteAttachment(e, file, status);
}

Result DeleteFile(const SessionRec& session, uint16_t e, uint8_t queue, uint16_t file,
                  FtrStatus status) {
  if (!EventExists(e) || OnBoard(e)) return kNoSuchEvent;
  if (!Sees(session, e) || !MayChange(session, e)) return kDenied;
  return RemoveFromQueue(e, queue, file, status);
}

bool IsLocked(EventId e) { return EvFlagsC[e] & kLocked; }

void SetLock(EventId e, bool locked) {
  EvFlagsC[e] = (EvFlagsC[e] & ~kLocked) | (locked ? kLocked : 0);
}

Result DeleteLocked(EventId e) {
  if (!IsLocked(e)) return kDenied;
  SetLock(e, false);
  const Result result = Cancel(e, true);
  if (EventExists(e)) SetLock(e, true);
  return result;
}

Result ChangeLock(const SessionRec& session, RequestPacket& packet) {
  enum : uint8_t { kAsk = 0, kSet = 1, kDelete = 2 };
  const EventId e = packet.bx;
  if (const Result refusal = CheckCommitted(session, e)) return refusal;
  if (packet.cx.low != kAsk && !MayChange(session, e)) return kDenied;
  switch (packet.cx.low) {
    case kAsk:
      break;
    case kSet:
      if (IsLocked(e) == (packet.cx.high != 0)) return kDenied;
      SetLock(e, packet.cx.high != 0);
      break;
    case kDelete:
      return DeleteLocked(e);
    default:
      return kBadFunction;
  }
  packet.cx.high = IsLocked(e);
  return kDone;
}

}  // namespace

Reply DeleteFileCall(SessionRec& session, RequestPacket& packet) {
  return DeleteFile(session, packet.bx, packet.dx.low, packet.cx, FtrStatus::kDeleted);
}

// The workstation has copied the file; what is left to do here is to let ours go.
Reply MoveFileCall(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  if (const Result refusal = CheckCommitted(session, e)) return refusal;
  if (MayChange(session, e)) {
    return DeleteFile(session, e, kReceiveQueue, packet.cx, FtrStatus::kMoved);
  }
  SetFtrStatus(e, packet.cx, FtrStatus::kOpened);
  return packet.ax.get();
}

Reply DeleteAll(SessionRec& session, RequestPacket& packet) {
  const Queue queue{packet.dx.low};
  // The work may take longer than a workstation waits.
  SendReply(packet, kDone);
  if (queue >= kQueueCount) return kReplied;

  const bool everybodys =
      HasRight(session, kRightEmptyQueues) ||
      (HasRight(session, kRightSeeAll) && HasRight(session, kRightManageOthers));
  for (EventId e = HighestEvent; e >= 1; --e) {
    if (!InQueue(e, queue) || !PassesBoardTest(session, e)) continue;
    if (everybodys || (Sees(session, e) && MayChange(session, e))) {
      RemoveFromQueue(e, queue, 0, FtrStatus::kDeleted);
    }
  }
  return kReplied;
}

Reply CancelCall(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  const bool wipe = packet.cx.low != 0;
  if (const Result refusal = CheckVisible(session, e)) return refusal;
  // Stopping the call of a fax on a board is the one thing that the right to abort lets a user do.
  const bool aborts = !wipe && OnBoard(e) && HasRight(session, kRightAbortAny);
  return MayChange(session, e) || aborts ? Cancel(e, wipe) : kDenied;
}

Reply EventLock(SessionRec& session, RequestPacket& packet) {
  return {ChangeLock(session, packet), kThroughDx};
}

Result Cancel(EventId e, bool wipe) {
  if (!EventExists(e)) return kNoSuchEvent;
  Trace("*Cancel: E=%u, D=%u", e, wipe);
  if (wipe) return OnBoard(e) ? kEventOnBoard : WipeEvent(e);
  if (OnBoard(e)) return AbortEventOnBoard(e);
  if (!InTaskQueue(e)) return kNotWaiting;
  if (e == PclJob) PclRunning = false;
  ThisFileDead(e, kStatusCancelled);
  return kDone;
}
