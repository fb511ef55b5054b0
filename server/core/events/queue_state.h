// QUEUE.DAT, which keeps what the control files do not: the chains, the events' flags, the archive
// slots and the board table. And COREDUMP.DAT, a few counts for whoever looks into a stop.
#pragma once

#include <array>
#include <cstdint>

#include "server/core/server_limits.h"

inline constexpr char kQueueFile[] = "QUEUE.DAT";
inline constexpr char kCoreDumpFile[] = "COREDUMP.DAT";

// The audit number after which an event's archived files are named.
struct ArchiveSlot {
  EventId event = 0;  // 0 while the slot is free
  uint32_t audit_number = 0;
};
inline constexpr int kArchiveSlotCount = 64;  // slot 0 is not used
inline std::array<ArchiveSlot, kArchiveSlotCount> ArchiveSlots{};

// The slot that names the event, or with 0 the first free one. Null when there is none.
ArchiveSlot* FindArchiveSlot(EventId e);

// Whoever changes one of the tables marks it for the next FlushQueue.
inline constexpr uint8_t kDirtyChains = 0x02;
inline constexpr uint8_t kDirtyFlags = 0x04;
inline constexpr uint8_t kDirtyArchiveSlots = 0x08;
inline constexpr uint8_t kDirtyBoards = 0x10;
void MarkDirty(uint8_t parts);

// Writes what is marked. Returns whether all of it was written; the rest stays marked.
bool FlushQueue();
// FlushQueue, and returns only when the file is on the disk itself.
bool CommitQueue();

void ReadQueueDat();
// Sets each count of waiting work from the events' flags.
void RecountWaitingWork();

void WriteCoreDump();
