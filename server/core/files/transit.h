// Attachments in transit. While a board sends an event, its attachment files lie in the board's
// directory; TALVEX.TRF records which is which, so that they find their way back after a stop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/core/server_limits.h"

std::string TransitFileName();

void InitTransit();
void CloseTransit();

// Moves an attachment into the board's directory, under a name like `proposed`. A chain slave's
// stays where it is. Returns where the board finds it.
std::optional<std::string> SubmitFtr(EventId e, int attachment, int board,
                                     std::string_view proposed);

// The event no longer needs its `count` attachments on a board and, with `wipe`, not at all. The
// files go back to the mailbox, on to another event of the chain, or are deleted. While an engine
// needs them, wiping only sets kReleasePending.
void GiveUp(EventId e, int count, bool wipe);

void FreeTransitRecs(EventId e);
