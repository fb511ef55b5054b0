// The archiver, which copies an event's files a chunk at a time: from the attachment library into
// its mailbox before it is sent, or from there into the archive after it has ended.
#pragma once

#include <cstdint>

#include "server/core/server_limits.h"

inline bool ArchiverBusy = false;
inline bool ArchiverFetches = false;    // the job is a library fetch
inline uint16_t ArchiveAttachment = 0;  // being copied

// Makes `e` the ArchiveEvent. The job is a library fetch when the event has kAwaitsLibraryFetch.
// The caller lowers the count of waiting work.
void StartArchiver(EventId e);

// Does nothing while the archiver is not busy. Only an archive run that copied everything leaves
// ArchiveEvent set, for EngineDone(). Any other job clears its own flags, and ArchiveEvent, so that
// no files are released because of it.
void ArchiveStep();

// Drops the job, if there is one, and clears ArchiveEvent. The event's flags stay.
void StopArchiver();

// Of the file that is being copied.
int ArchivePercentDone();
