// Receipts. A received event is on the disk before its source (the driver's record, or the sender
// of a message) can be told that it was taken. In between, a receipt beside the event keeps a stop
// from making a second event of the same source.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "server/core/server_limits.h"

struct ReceptionSource {
  le16 sender;  // of a message; 0 for a call
  le32 ticket;  // the call's, or the sender's QueueKey
};
ReceptionSource MessageSource(EventId sender);

// Before the event's control file gets its name.
bool WriteReceipt(EventId e, ReceptionSource source);
// The event that was made of this source, or 0.
EventId FindReceipt(ReceptionSource source);
// Drops the receipts of this sender, or with 0 those of calls.
void DropReceipts(EventId sender);

// At start-up, when the queues are loaded: takes up the event's receipt if it still means anything.
void AdoptReceipt(EventId e);
