// An event as the driver takes it: a queue record, and the small files for what does not fit in it.
#pragma once

#include <optional>

#include "server/core/server_limits.h"
#include "server/faxdoc/gammafax/gfax_queue.h"

// Nothing when the driver could not be told of the whole event; `failure` then says whether that
// was for good (kStatusNotSubmitted) or only for now (kStatusNoResult: a small file was not
// written).
std::optional<GFaxQueueRecord> MakeSubmission(EventId e, int board, uint32_t ticket,
                                              int16_t& failure);

// The record that tells a board the server's CSID, and to listen for an NSF.
GFaxQueueRecord MakeNsfSetUp();
