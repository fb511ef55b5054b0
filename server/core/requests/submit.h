// The commit, which turns a set of uploaded files into a waiting task.
#pragma once

#include <string_view>

#include "server/core/events/control_file.h"
#include "server/core/requests/results.h"
#include "server/core/requests/session.h"
#include "server/core/server_limits.h"

// Both return the new event's number, or a refusal. An event whose number they return is safe on
// the disk.
Result SubmitTask(SessionRec& session);
// The session's upload is only a control file; it shares the attachments of `source`.
Result ForwardEvent(SessionRec& session, EventId source);

// Queues a send of the server's own mailbox, due now, with a copy of the file at `path` as its one
// attachment. The caller fills in the header's destination, names, tag and cover-page flag.
// Returns 0, and leaves nothing behind, when there is no event number, no such file or no room.
EventId SubmitServerEvent(ControlFile header, std::string_view cover_text, FileType type,
                          std::string_view path);

// A send time of 0 becomes now. So does one in the past, unless the user may rush jobs.
void RushReschedule(ControlFile& header, MailboxId mailbox, uint16_t rights);

// Puts the event into the task queue at its header's time.
void IndexTask(EventId e, const ControlFile& header);
