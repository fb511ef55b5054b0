// Sends that a stop interrupted after the call had ended: the driver has their outcome, and the
// server takes it up after the restart instead of making the call again.
#pragma once

#include <optional>

#include "server/faxdoc/boards/send_extract.h"

// At the reload: when the event's send extract names a call whose outcome may be waiting, the
// extract's tail, which holds the time that the event was due. The extract is then kept until
// TakeUpRecordedOutcomes() has looked.
std::optional<SendExtract::Tail> KeepForRecordedOutcome(EventId e);

// Once the driver is found: an event whose outcome is there goes back onto its board, to be
// reclaimed as the outcome says; any other is the task that it was.
void TakeUpRecordedOutcomes();
