// Receptions: a call that a board took, or a message from another mailbox, becomes an event.
#pragma once

#include <string>

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

// For the driver's record in hand, which came in on `board`. A call that cannot be stored now stays
// in the driver's list.
void Receive(int board);

// Gives the message on kMessageBoard to its addressee. Returns whether they have it.
bool DeliverMessage();

// Gives a received event the type that its header calls for, and counts it.
void TypeAsReception(EventId e, const ControlFile& header);

// Enters a message as wholly transferred: in the FTRs, and in `header`, which the caller writes.
bool MarkMessageTransferred(EventId e, ControlFile& header);

// The other end's identification, for a notice.
std::string CsidText(const ControlFile& header);
