// A call as the driver reports it: its figures, and for a received one its files.
#pragma once

#include <string_view>

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"
#include "server/faxdoc/gammafax/gfax_queue.h"

// The time, the result and the state of the line.
void CopyCallFigures(const GFaxQueueRecord& record, ControlFile& header);
void SetConnectTime(ControlFile& header, int32_t seconds);

// Writes the control file of a received call, and copies the call's files to the event's names.
bool ImportCall(const GFaxQueueRecord& record, std::string_view path, EventId e);
// Deletes the driver's own copies.
void DeleteCallFiles(const GFaxQueueRecord& record);
