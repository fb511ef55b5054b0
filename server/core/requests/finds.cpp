/*
 * Walks the queue index for a workstation and reports on events and queues. A session keeps a
 * direction and a cursor for each queue: FindFirst sets the direction, Search moves the cursor,
 * and FindNext goes on one step beyond it. The old and the new find calls share these, so they
 * disturb each other on the same queue; they differ in their filter and in what they send back.
 * The new ones end in EventInfo, which reads the found event from BX.
 */
#include "server/core/events/queue_index.h"
#include "server/core/files/control_cache.h"
#include "server/core/requests/access.h"
#include "server/core/requests/cas_calls.h"
#include "server/faxdoc/boards/board.h"

namespace {

using Filter = bool (*)(const SessionRec& session, Queue queue, EventId e);

bool HasWantedStatus(const SessionRec& session, Queue queue, EventId e) {
  if (!InQueue(e, queue)) return false;
  // The filter was stored by the last old find-first on this queue; a value not listed lets
  // everything in the queue through.
  switch (session.FindFilter[queue]) {
    case kFindFinished:
      return InLogQueue(e) && !OnBoard(e);
    case kFindWaiting:
      return InTaskQueue(e);
    case kFindFailed:
      // The whole state is compared, so an event with any further bit set does not match.
      return EvType[e] == (kEvFailed | kEvLogged);
    default:
      return true;
  }
}

// Here the three queues stand for sends, receptions and everything, whatever their state.
bool HasWantedType(const SessionRec&, Queue queue, EventId e) {
  const CasEventType type = CasTypeOf(e);
  if (queue == kLogQueue) return EvType[e] != kEvBeingCreated;
  if (queue == kTaskQueue) return type == CasEventType::kSend || type == CasEventType::kPolledSend;
  return type == CasEventType::kReceive || type == CasEventType::kPolledReceive;
}

int Step(const SessionRec& session, Queue queue) { return session.FindDir[queue] != 0 ? -1 : 1; }

// Looks from `position` on, and leaves what it finds in BX.
Result Search(SessionRec& session, Queue queue, int position, Filter wanted,
              RequestPacket& packet) {
  const int step = Step(session, queue);
  const MailboxId lowest = LowestSeenMailbox(session);
  for (; position >= 1 && position <= QueueCount; position += step) {
    // Only the events that the user sees are looked at; the cursor passes over the rest.
    const int seen = NextPositionOwnedBy(position, step, session.Mailbox, lowest);
    if (seen < 1 || seen > QueueCount) {
      // Parks the cursor at the end of the walk. Going up with 10 events it stays at 10, so the
      // next call starts at 11 and finds nothing, unless the index has grown to 11 by then.
      session.FindPos[queue] = step > 0 ? QueueCount : 1;
      break;
    }
    position = seen;
    // Saved before the tests, so that the next call does not look again at an event that they turn
    // down.
    session.FindPos[queue] = position;
    const EventId e = QueueIndex[position];
    if (Sees(session, e) && PassesBoardTest(session, e) && wanted(session, queue, e)) {
      packet.bx = e;
      return kDone;
    }
  }
  return kNoMoreEvents;
}

// A `start` of 0 is the end of the index at which the direction begins.
Result FindFirst(SessionRec& session, Queue queue, uint8_t direction, int start, Filter wanted,
                 RequestPacket& packet) {
  // Returns before the direction is stored, so an empty index does not count as a first find.
  if (QueueCount == 0) return kNoMoreEvents;
  // A caller's direction equal to kNoFindYet is stored as 1; otherwise FindNext would hold that no
  // search had begun. Both values walk backwards.
  session.FindDir[queue] = direction == kNoFindYet ? 1 : direction;
  if (start == 0) start = direction != 0 ? QueueCount : 1;
  return Search(session, queue, start, wanted, packet);
}

Result FindNext(SessionRec& session, Queue queue, Filter wanted, RequestPacket& packet) {
  if (session.FindDir[queue] == kNoFindYet) return kNoFindFirst;
  return Search(session, queue, session.FindPos[queue] + Step(session, queue), wanted, packet);
}

void PutEventPlace(EventId e, uint8_t& place) {
  for (const Queue queue : {kLogQueue, kTaskQueue, kReceiveQueue}) {
    if (InQueue(e, queue)) place = queue;
  }
  // Comes last, so that being on a board overrides any queue found above.
  if (OnBoard(e)) place = kNoQueue;
}

void PutEventHeader(EventId e, Bytes info) {
  if (EvType[e] == kEvBeingCreated) return;
  // What the board itself reports is preferred, and the control file is read only when it gives
  // nothing.
  if (OnBoard(e) && BoardStatus(EventBoard(e), info)) return;
  auto header = ReadHeader(e);
  if (!header) return;
  // An event still on a board is shown as waiting even if its file says completed. Only the copy
  // sent out is altered.
  if (OnBoard(e) && header->status == kStatusCompleted) header->status = kStatusWaiting;
  header->time = EvTime[e];
  header->date = EvDate[e];
  Store(info, 0, *header);
}

// A count in AX stays clear of the top bit, which every failure word has.
constexpr uint16_t kCountBits = 0x7FFF;

// A count of 0x8001 is told as 1, so callers can compare two counts for a difference but not for
// order.
uint16_t ChangeCount(Queue queue) { return CtrlFiles.changes[queue] & kCountBits; }

uint16_t VisibleMembers(const SessionRec& session, Queue queue) {
  uint16_t count = 0;
  for (EventId e = 1; e <= HighestEvent; ++e) count += InQueue(e, queue) && Sees(session, e);
  return count;
}

}  // namespace

Reply FindEntryOld(SessionRec& session, RequestPacket& packet) {
  const Queue queue{packet.dx.low};
  // Must come before the queue number indexes the session's arrays.
  if (queue >= kQueueCount) return kBadQueue;
  if (Cas{packet.ax.low} == Cas::kFindNext) {
    return IfDone(FindNext(session, queue, HasWantedStatus, packet), kThroughBx);
  }
  session.FindFilter[queue] = packet.cx;
  return IfDone(FindFirst(session, queue, packet.dx.high, 0, HasWantedStatus, packet), kThroughBx);
}

Reply FindEntryNew(SessionRec& session, RequestPacket& packet) {
  const Queue queue{packet.cx.low};
  if (queue >= kQueueCount) return kBadQueue;
  Result result;
  if (Cas{packet.ax.low} == Cas::kFindNextInfo) {
    result = FindNext(session, queue, HasWantedType, packet);
  } else {
    // BX may name an event to start from, and the search includes it: from position 7 the same
    // event can be found again. An event that the caller may not see counts as no start.
    const int start = CheckVisible(session, packet.bx) == kDone ? QueuePosition(packet.bx) : 0;
    result = FindFirst(session, queue, packet.cx.high, start, HasWantedType, packet);
  }
  return result == kDone ? EventInfo(session, packet) : result;
}

Reply EventInfo(SessionRec& session, RequestPacket& packet) {
  const EventId e = packet.bx;
  // Also guards direct calls, in which BX comes straight from the workstation.
  if (const Result refusal = CheckVisible(session, e)) return refusal;
  packet.cx.low = PrintStateOf(e);
  PutEventPlace(e, packet.cx.high);
  PutEventHeader(e, Bytes(packet.data, kEventInfoSize));
  return {kDone, WithData(kEventInfoSize)};
}

// Queue numbers and the four special selectors share DL, and the meaning of AX, BX and CX changes
// with it. Sends and receptions give CX back as it came.
Reply QueueStatus(SessionRec& session, RequestPacket& packet) {
  enum : uint8_t { kSends = 3, kReceptions = 4, kLoad = 0x80, kChanges = 0x81 };
  const auto answer = [&packet](uint16_t ax, uint16_t bx, uint16_t cx) {
    packet.bx = bx;
    packet.cx = cx;
    return Reply(ax, kThroughDx);
  };

  switch (const uint8_t selector = packet.dx.low) {
    case kTaskQueue:
    case kReceiveQueue:
    case kLogQueue:
      return answer(ChangeCount(Queue{selector}), VisibleMembers(session, Queue{selector}),
                    selector == kReceiveQueue ? ReceivedAttachments : 0);
    case kSends:
      return answer(SentCount, FailedCount, packet.cx);
    case kReceptions:
      return answer(ReceivedFileCount, ReceivedFaxCount, packet.cx);
    case kLoad:
      // This member count is taken as it stands, whereas the queue selectors count only the events
      // that the session sees.
      return answer(CtrlFiles.members[kTaskQueue], ReceivedFaxCount, IdleBoardCount());
    case kChanges:
      return answer(ChangeCount(kTaskQueue), ChangeCount(kReceiveQueue), ChangeCount(kLogQueue));
    default:
      return {kBadQueue, kThroughDx};
  }
}
