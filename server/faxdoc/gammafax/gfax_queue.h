// The server's operations on the driver's queue file. Each locks the file, works, and unlocks it.
//
// A filter is tags separated by ";". An empty one matches every record.
#pragma once

#include <string>
#include <string_view>

#include "platform/gfax/queue_file.h"

using GFaxQueueRecord = gfax::QueueRecord;

// Where start-up found the file.
inline std::string GFaxQueuePath;

enum class ListEnd { kHead, kTail };

// The first record from that end of the list that matches.
gfax::QueueResult GFaxQueueRead(std::string_view path, GFaxQueueRecord& record, int list,
                                ListEnd from = ListEnd::kHead, std::string_view filter = {});
// The same, starting beyond `record` and going away from that end.
gfax::QueueResult GFaxQueueReadNext(std::string_view path, GFaxQueueRecord& record,
                                    ListEnd from = ListEnd::kHead, std::string_view filter = {});
gfax::QueueResult GFaxQueueCount(std::string_view path, int list, int& count,
                                 std::string_view filter = {});

// Queues a send for a channel without going through the pipe. Of `request` it takes the type, the
// schedule and the document. It waits up to ten seconds for a file that is locked.
gfax::QueueResult GFaxQueueSubmit(std::string_view path, int channel,
                                  const GFaxQueueRecord& request);

// Neither removes a record that the driver is using.
gfax::QueueResult GFaxQueueRemove(std::string_view path, const GFaxQueueRecord& record);
gfax::QueueResult GFaxQueuePurge(std::string_view path, int list, std::string_view filter = {});
