// The events of the task, receive and log queues in one order of date and time, and their counts.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "server/core/events/event_tables.h"
#include "server/core/requests/session.h"

// Positions 1..QueueCount, oldest first; position 0 holds 0. From AllocCoreTables.
inline std::span<EventId> QueueIndex;
inline uint16_t QueueCount = 0;
inline uint16_t TaskStart = 0;  // no task lies before this position; 0 when there is none

struct QueueCounters {
  std::array<uint16_t, kQueueCount> changes;  // insertions and removals, by Queue
  std::array<uint16_t, kQueueCount> members;
};
inline QueueCounters CtrlFiles{};

inline uint16_t ReceivedAttachments = 0;  // files that received events hold
inline uint16_t SentCount = 0, FailedCount = 0;
inline uint16_t ReceivedFileCount = 0, ReceivedFaxCount = 0;

// An event's type, owner, date and time change only while it is out of the index. One without a
// date and time gets the present ones.
void IndexEvent(EventId e);
void UnindexEvent(EventId e);

// 0 when the event is not in the index.
uint16_t QueuePosition(EventId e);
// The first position from `position` on, going by `step` (1 or -1), whose event belongs to
// `mailbox` or to one numbered `lowest` or above. Outside 1..QueueCount when there is none.
int NextPositionOwnedBy(int position, int step, MailboxId mailbox, MailboxId lowest);
// 0 when no task is waiting.
uint16_t FirstTaskPosition();

// A packed date and time as one number that orders them.
constexpr uint32_t QueueKey(uint16_t date, uint16_t time) { return uint32_t{date} << 16 | time; }
inline uint32_t QueueKey(EventId e) { return QueueKey(EvDate[e], EvTime[e]); }
// `seconds` is a ServerTime.
uint32_t QueueKeyAt(uint32_t seconds);
void SetEventTime(EventId e, uint32_t seconds);
