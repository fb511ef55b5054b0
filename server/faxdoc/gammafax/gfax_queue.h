// The server's operations on the driver's queue file. Each locks the file, works, and unlocks it.
//
// A filter is tags separated by ";". An empty one matches every record.
#pragma once

#include <string>
#include <string_view>

#include "platform/gfax/locations.h"
#include "platform/gfax/queue_file.h"

using GFaxQueueRecord = gfax::QueueRecord;

// Where start-up found the file.
inline std::string GFaxQueuePath;

// A record with its defaults, created now.
inline GFaxQueueRecord GFaxInitRecord() { return gfax::NewRecord(); }
inline gfax::Location GFaxFindFile(int kind, std::string_view name) {
  return gfax::FindFile(kind, name);
}

enum class ListEnd { kHead, kTail };
enum class Walk { kAgain, kTowardsTail, kTowardsHead };

// The first record from that end of the list that matches.
gfax::QueueResult GFaxQueueRead(std::string_view path, GFaxQueueRecord& record, int list,
                                ListEnd from = ListEnd::kHead, std::string_view filter = {});
// Goes from `record`, which must still be in its place, to the next that matches, or reads it
// again.
gfax::QueueResult GFaxQueueReadNext(std::string_view path, GFaxQueueRecord& record,
                                    Walk direction = Walk::kTowardsTail,
                                    std::string_view filter = {});
gfax::QueueResult GFaxQueueCount(std::string_view path, int list, int& count,
                                 std::string_view filter = {});

// Queues a send for a channel without going through the pipe. Of `request` it takes the type, the
// schedule and the document. It waits up to ten seconds for a file that is locked.
gfax::QueueResult GFaxQueueSubmit(std::string_view path, int channel,
                                  const GFaxQueueRecord& request);

// Hands the record to the channel through the pipe, or by way of the file when that fails.
gfax::QueueResult GFaxSubmitOrQueue(std::string_view path, int channel,
                                    const GFaxQueueRecord& record);

// Stores a record that was read earlier in its old place in its list.
gfax::QueueResult GFaxQueueRewrite(std::string_view path, const GFaxQueueRecord& record);

// Neither removes a record that the driver is using.
gfax::QueueResult GFaxQueueRemove(std::string_view path, const GFaxQueueRecord& record);
gfax::QueueResult GFaxQueuePurge(std::string_view path, int list, std::string_view filter = {});
