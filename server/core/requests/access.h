// Who may see an event, and who may take it away.
#pragma once

#include "server/core/events/control_file.h"
#include "server/core/events/event_tables.h"
#include "server/core/requests/results.h"
#include "server/core/requests/session.h"

inline bool HasRight(const SessionRec& session, uint16_t right) { return session.Rights & right; }
inline bool IsSupervisor(const SessionRec& session) { return HasRight(session, kRightSupervisor); }

// Besides their own, a user sees the events of the mailboxes from this one up.
inline MailboxId LowestSeenMailbox(const SessionRec& session) {
  return HasRight(session, kRightSeeAll)      ? 1
         : HasRight(session, kRightSeeServer) ? kServerMailbox
                                              : kPublicMailbox;
}

inline bool Sees(const SessionRec& session, EventId e) {
  return EvOwner[e] == session.Mailbox || EvOwner[e] >= LowestSeenMailbox(session);
}

// Seeing an event is not owning it: changing, moving or taking it away is for its owner, for a
// user who may manage other users' events, and for a supervisor.
inline bool MayChange(const SessionRec& session, EventId e) {
  return EvOwner[e] == session.Mailbox || HasRight(session, kRightManageOthers) ||
         IsSupervisor(session);
}

// Whether the user has the board that the event used.
inline bool PassesBoardTest(const SessionRec& session, EventId e) {
  const int board = EventBoard(e);
  const uint32_t boards = InReceiveQueue(e) ? session.InBoard : session.OutBoard;
  return board == 0 || (boards >> (board - 1) & 1);
}

inline bool InQueue(EventId e, Queue queue) {
  return queue == kTaskQueue      ? InTaskQueue(e)
         : queue == kReceiveQueue ? InReceiveQueue(e)
                                  : InLogQueue(e);
}

inline CasEventType CasTypeOf(EventId e) {
  return static_cast<CasEventType>(EvFlagsA[e] & kCasTypeMask);
}

// The first test of a number that came in a packet.
inline Result CheckVisible(const SessionRec& session, uint16_t e) {
  if (!EventExists(e)) return kNoSuchEvent;
  return Sees(session, e) ? kDone : kDenied;
}

// The same, for calls that make no sense on an event that is still being uploaded.
inline Result CheckCommitted(const SessionRec& session, uint16_t e) {
  if (const Result refusal = CheckVisible(session, e)) return refusal;
  return EvType[e] == kEvBeingCreated ? kNoSuchEvent : kDone;
}

// The test of a number that came in a packet, for a call that changes the event.
inline Result CheckChangeable(const SessionRec& session, uint16_t e) {
  if (const Result refusal = CheckCommitted(session, e)) return refusal;
  return MayChange(session, e) ? kDone : kDenied;
}
