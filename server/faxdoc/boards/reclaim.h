// The end of a send: its outcome, the decision to try again, and the finishing of the event.
#pragma once

#include <cstdint>

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

// Takes the event back from a board that has finished with it.
void ReClaim(int board);

// Tells the owner how the send ended, as key usn asks.
void NotifyOfOutcome(EventId e, const ControlFile& header);

// The retry table is not saved: every start begins with an empty one.
void ForgetRetries(EventId e);
uint16_t RetryRowCount();
