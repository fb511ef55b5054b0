// Attachments in transit. While a board sends an event, its attachment files lie in the board's
// directory; TALVEX.TRF records which is which, so that they find their way back after a stop.
#pragma once

#include <functional>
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
// needs them or the event is on a board, wiping only sets kReleasePending.
void GiveUp(EventId e, int count, bool wipe);

// Gives the files of a chain, wherever they are, the names of `taker` in its owner's mailbox.
void MoveChainFiles(EventId master, EventId taker);

void FreeTransitRecs(EventId e);

// Where the attachment of a chain's master is, if it is in a board's directory.
std::optional<std::string> TransitName(EventId master, int attachment);

// A slave that becomes master while a board is sending it cannot rename the chain's files, and
// borrows the number that they carry until it leaves the board. Both give 0 when there is no loan.
EventId BorrowedNumber(EventId master);
EventId BorrowerOf(EventId number);

// At start-up: each file in transit goes to the event that `heir` names for the recorded one, or
// with 0 is deleted. The loans end.
void RecallTransitFiles(const std::function<EventId(EventId)>& heir);
