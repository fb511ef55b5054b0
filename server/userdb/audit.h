// The audit trail: a numbered row for every finished transmission and every reception.
#pragma once

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"

// Also stores the audit number, board and retries in `header`, which the caller writes back.
// With `archive`, an event that is queued for archiving gets an archive slot.
void WriteAudit(ControlFile& header, int retries, int board, MailboxId mailbox, EventId e,
                bool archive);
