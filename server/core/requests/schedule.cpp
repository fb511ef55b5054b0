#include "base/dos_time.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/requests/access.h"
#include "server/core/requests/cas_calls.h"
#include "server/core/requests/destination.h"
#include "server/core/requests/pending_work.h"
#include "server/core/requests/submit.h"

namespace {

Result CheckTaskToMove(const SessionRec& session, uint16_t e) {
  if (e == kServerClock) return kDenied;
  if (const Result refusal = CheckVisible(session, e)) return refusal;
  if (!InTaskQueue(e)) return kNoSuchEvent;
  return MayChange(session, e) ? kDone : kDenied;
}

// Makes the event a task with this send time. Nothing changes unless its header can be written.
Result PlaceTask(const SessionRec& session, EventId e, ControlFile header, uint16_t date,
                 uint16_t time) {
  header.status = kStatusWaiting;
  header.date = date;
  header.time = time;
  RushReschedule(header, session.Mailbox, session.Rights);
  if (!WriteHeader(e, header)) return kNoDiskSpace;
  UnindexEvent(e);
  IndexTask(e, header);
  return kDone;
}

Result MoveTask(const SessionRec& session, EventId e, uint16_t date, uint16_t time) {
  const auto header = ReadHeader(e);
  return header ? PlaceTask(session, e, *header, date, time) : kNoSuchEvent;
}

// A poll that failed may go again; what a poll brought in may not.
bool CameIn(EventId e, const ControlFile& header) {
  return InReceiveQueue(e) || (EvFlagsC[e] & kLeftReceiveQueue) ||
         header.event_type == CasEventType::kReceive || header.event_type == CasEventType::kUnknown;
}

// Brings a finished send back from the log queue.
Result SendAgain(const SessionRec& session, EventId e, uint16_t date, uint16_t time) {
  const auto header = ReadHeader(e);
  if (!header || CameIn(e, *header)) return kNoSuchEvent;
  // Queued again, it could only fail; as it stands it still tells how it ended.
  if (AttachmentsGone(e, *header)) return kFileNotFound;
  // An event that these tests refused at its commit lies in the log queue too.
  if (const Result refusal = CheckSend(*header)) return refusal;

  const Work work = RemainingWork(e, *header);
  if (!TakeFilesFor(e, *header, work)) return kEventOnBoard;
  // The flags reach the disk first, so that no restart finds the task without them.
  EvFlagsA[e] &= ~kReleasePending;
  AddWork(e, work);
  const Result result = FlushQueue() ? PlaceTask(session, e, *header, date, time) : kNoDiskSpace;
  if (result != kDone) DropPreparations(e);
  return result;
}

}  // namespace

Reply GetDate(SessionRec& session, RequestPacket& packet) {
  DosDate date = ServerGetDate();
  if (packet.bx != kServerClock) {
    if (const Result refusal = CheckVisible(session, packet.bx)) return refusal;
    date = UnpackDate(EvDate[packet.bx]);
  }
  packet.cx = date.year;
  packet.dx = MakeWord(date.month, date.day);
  return {kDone, kThroughDx};
}

Reply GetTime(SessionRec& session, RequestPacket& packet) {
  DosTime time = ServerGetTime();
  if (packet.bx != kServerClock) {
    if (const Result refusal = CheckVisible(session, packet.bx)) return refusal;
    time = UnpackTime(EvTime[packet.bx]);
  }
  packet.cx = MakeWord(time.hour, time.minute);
  packet.dx = MakeWord(time.second, 0);
  return {kDone, kThroughDx};
}

Reply SetDate(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  if (const Result refusal = CheckTaskToMove(session, e)) return refusal;
  const DosDate asked{packet.cx, packet.dx.high, packet.dx.low};
  // A day that the calendar lacks would pack into some other day, or none.
  if (!DateExists(asked)) return kBadFunction;
  const uint16_t date = PackDate(asked);
  return date == EvDate[e] ? kDone : MoveTask(session, e, date, EvTime[e]);
}

Reply SetTime(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  if (const Result refusal = CheckTaskToMove(session, e)) return refusal;
  const DosTime asked{packet.cx.high, packet.cx.low, packet.dx.high};
  if (!TimeExists(asked)) return kBadFunction;
  const uint16_t time = PackTime(asked);
  return time == EvTime[e] ? kDone : MoveTask(session, e, EvDate[e], time);
}

Reply Reschedule(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  if (e == kServerClock) return kDenied;
  if (const Result refusal = CheckChangeable(session, e)) return refusal;
  if (OnBoard(e)) return kEventOnBoard;
  // Nought for both is "as soon as may be"; any other day and time must exist.
  const uint16_t date = packet.dx, time = packet.cx;
  if (QueueKey(date, time) != 0 &&
      !(DateExists(UnpackDate(date)) && TimeExists(UnpackTime(time)))) {
    return kBadFunction;
  }
  return InTaskQueue(e) ? MoveTask(session, e, packet.dx, packet.cx)
                        : SendAgain(session, e, packet.dx, packet.cx);
}

PrintQueueState PrintStateOf(EventId e) {
  if (!(EvFlagsA[e] & kPrintQueued)) return kNotToBePrinted;
  return e == PrintEvent ? kBeingPrinted : kWaitsForPrinter;
}

Reply PrintHold(SessionRec& session, RequestPacket& packet) {
  enum : uint8_t { kQueue = 1, kUnqueue = 2 };
  const EventId e = packet.bx;
  if (const Result refusal = CheckCommitted(session, e)) return refusal;
  if (packet.cx.low == kQueue) {
    if (PrintStateOf(e) != kNotToBePrinted) return kAlreadyPrinting;
    if (Config.prt == 0) return kNoPrinter;
    QueueForPrinting(e);
    return kWaitsForPrinter;
  }
  // Whoever may read a fax may have it printed, but only its owner's side may call that off.
  if (packet.cx.low == kUnqueue) {
    if (PrintStateOf(e) != kNotToBePrinted && !MayChange(session, e)) return kDenied;
    PrintUnqueue(e);
  }
  return PrintStateOf(e);
}
