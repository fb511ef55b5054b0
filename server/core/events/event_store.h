// The life of an event number: taking one, ending its event, and giving it back with all its files.
#pragma once

#include <cstdint>

#include "server/core/events/event_tables.h"
#include "server/core/requests/results.h"

// The session table, the event tables and the queue index. Returns 0, or the number of the first
// allocation that failed.
int AllocCoreTables();
void FreeCoreTables();

// 0 when refused. The caller sets the owner and the time.
EventId AllocEvent(uint8_t type);

// Frees the number and everything that refers to it. Files and the queue index are the caller's.
void DelEvent(EventId e);

// Removes the event, queued or still being created, with its files. Safe for any number.
// kDone, kNoSuchEvent (or on a board), kEventInUse, or kDenied (locked, or not deletable).
Result WipeEvent(EventId e);

// The event will not be sent: it waits for no conversion, library file or cover page any more.
void DropPreparations(EventId e);

// Ends a waiting task as failed: it gets the status, drops its preparations and moves to the log
// queue. It keeps its attachments and its chain. Any other event is left alone.
void EndEventWithStatus(EventId e, int16_t status);
// The same for every waiting task that shares its files with `e`, itself included.
void EndChainWithStatus(EventId e, int16_t status);

bool MayClean(EventId e);
// Removes at most one event that is older than key cld.
void CleanOldEvents();
inline bool CleaningInProgress = false;  // the last call removed one
