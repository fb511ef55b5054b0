// The CAS calls and the server's extensions to them. A handler takes its arguments from the
// packet's registers, and leaves its answers there.
#pragma once

#include <cstdint>

#include "server/core/events/control_file.h"
#include "server/core/requests/reply.h"
#include "server/core/requests/session.h"

// Picks the handler by the function in AL.
Reply CasRequest(SessionRec& session, RequestPacket& packet);

// ---- finds.cpp: looking into the queues

Reply FindEntryOld(SessionRec& session, RequestPacket& packet);
Reply FindEntryNew(SessionRec& session, RequestPacket& packet);
Reply EventInfo(SessionRec& session, RequestPacket& packet);
Reply QueueStatus(SessionRec& session, RequestPacket& packet);

// ---- schedule.cpp: when an event is sent, and whether it is printed

Reply GetDate(SessionRec& session, RequestPacket& packet);
Reply GetTime(SessionRec& session, RequestPacket& packet);
Reply SetDate(SessionRec& session, RequestPacket& packet);
Reply SetTime(SessionRec& session, RequestPacket& packet);
Reply Reschedule(SessionRec& session, RequestPacket& packet);
Reply PrintHold(SessionRec& session, RequestPacket& packet);

enum PrintQueueState : uint8_t { kNotToBePrinted = 0, kWaitsForPrinter = 1, kBeingPrinted = 2 };
PrintQueueState PrintStateOf(EventId e);

// ---- event_files.cpp: an event's files, and the library's

Reply OpenFile(SessionRec& session, RequestPacket& packet);
Reply OpenByPath(SessionRec& session, RequestPacket& packet);
Reply AttachmentsPresent(SessionRec& session, RequestPacket& packet);
Reply CoverStatus(SessionRec& session, RequestPacket& packet);

// Does nothing for an attachment that the event does not have.
void SetFtrStatus(EventId e, int attachment, FtrStatus status);

// ---- removal.cpp: taking events and files away

Reply DeleteFileCall(SessionRec& session, RequestPacket& packet);
Reply MoveFileCall(SessionRec& session, RequestPacket& packet);
Reply DeleteAll(SessionRec& session, RequestPacket& packet);
Reply CancelCall(SessionRec& session, RequestPacket& packet);
Reply EventLock(SessionRec& session, RequestPacket& packet);

// With `wipe` the event goes altogether. Without, it ends as cancelled in the log queue.
Result Cancel(EventId e, bool wipe);

// ---- board_calls.cpp: the fax boards

Reply AbortCurrent(SessionRec& session, RequestPacket& packet);
Reply BoardAnswering(SessionRec& session, RequestPacket& packet);
Reply CurrentEventStatus(SessionRec& session, RequestPacket& packet);
Reply BoardInfoPage(SessionRec& session, RequestPacket& packet);
Reply BoardMode(SessionRec& session, RequestPacket& packet);

// ---- session_calls.cpp: the caller's own session, and the console

Reply WhoAmI(SessionRec& session, RequestPacket& packet);
Reply TakeClaim(SessionRec& session, RequestPacket& packet);
Reply RecordExchange(SessionRec& session, RequestPacket& packet);
Reply WatchdogSettings(SessionRec& session, RequestPacket& packet);
Reply RemoteConsole(SessionRec& session, RequestPacket& packet);
