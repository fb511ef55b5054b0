// Start-up: the events come back from the mailboxes, and what a stop left half done is settled.
#pragma once

#include "server/core/server_limits.h"

// Reads QUEUE.DAT and the transit file, scans every mailbox, and leaves each event in its queue
// with its files at home and no board holding any. Needs the core tables, the control-file cache
// and the open databases.
void RestoreEvents();

// Takes in the files of one mailbox, making its directory if need be. For ScanQueue only.
void LoadUserEvents(MailboxId mailbox);
