// Chains: events that share one set of attachment files, which carry the name of their master.
#pragma once

#include <vector>

#include "server/core/events/event_tables.h"

// The events whose master is `master`, highest number first.
std::vector<EventId> ChainSlaves(EventId master);

// Makes a slave the master of its chain. The files are the caller's to move.
void MakeChainMaster(EventId e);

// The highest fax board that is sending another event of this one's chain, or 0.
int BoardOfChainMate(EventId e);

// Whether a converter or the library fetch has yet to write the attachments of this master.
bool FilesInPreparation(EventId master);

// Gives `target` the FTRs and total pages of `source`, and makes it a slave of that one's master.
// The control file of `target` is read through the cache: see UseDraftControlFile.
bool Chain(EventId target, EventId source);

// A slave takes its chain's `count` attachments over and becomes the master, unless the files are
// in use where they are.
void TryTake(EventId e, int count);
