#include "server/core/events/queue_index.h"

#include <algorithm>
#include <bitset>

#include "base/dos_time.h"
#include "server/core/clock.h"
#include "server/core/failure.h"
#include "server/core/log.h"

namespace {

std::bitset<kEventSlots> indexed;  // spares a new event the search of the whole index

// An event on a board keeps its place, and counts as a task until it is reclaimed.
bool InQueue(EventId e, Queue queue) {
  if (queue == kTaskQueue) return InTaskQueue(e) || OnBoard(e);
  return queue == kReceiveQueue ? InReceiveQueue(e) : InLogQueue(e);
}

void Count(EventId e, int delta) {
  for (Queue queue : {kTaskQueue, kReceiveQueue, kLogQueue}) {
    if (!InQueue(e, queue)) continue;
    ++CtrlFiles.changes[queue];
    if (delta > 0 || CtrlFiles.members[queue] > 0) {
      CtrlFiles.members[queue] += delta;
    } else if (queue == kTaskQueue) {
      Log("!unexpected : CtrlFiles[TASK_QUEUE] == 0 : (%d)", OnBoard(e) ? 1 : 2);
    }
  }
}

// Keeps each find where it was. One that runs backwards goes on below its position, so a change at
// that very position must not move it.
void FixSessionCursors(uint16_t position, int delta) {
  for (SessionRec& session : Sessions) {
    if (!session.Mailbox) continue;
    for (int queue = 0; queue < kQueueCount; ++queue) {
      uint16_t& cursor = session.FindPos[queue];
      const bool backwards = session.FindDir[queue] != 0;
      if (cursor > position || (cursor == position && !backwards)) cursor += delta;
    }
  }
}

uint16_t TaskPositionFrom(uint16_t position) {
  if (CtrlFiles.members[kTaskQueue] == 0) return 0;
  for (; position <= QueueCount; ++position) {
    if (InTaskQueue(QueueIndex[position])) return position;
  }
  return 0;
}

}  // namespace

void IndexEvent(EventId e) {
  if (!Holds(EventExists(e) && (InTaskQueue(e) || InReceiveQueue(e) || InLogQueue(e)), e)) return;
  if (QueuePosition(e)) return Log("!Indexing event #%u AGAIN!", e);
  if (QueueKey(e) == 0) SetEventTime(e, ServerTime());

  uint16_t position = ++QueueCount;
  for (; position > 1 && QueueKey(QueueIndex[position - 1]) > QueueKey(e); --position) {
    QueueIndex[position] = QueueIndex[position - 1];
  }
  QueueIndex[position] = e;
  indexed[e] = true;
  FixSessionCursors(position, +1);

  if (position <= TaskStart) ++TaskStart;
  if (InTaskQueue(e) && (TaskStart == 0 || position < TaskStart)) TaskStart = position;
  Count(e, +1);
}

void UnindexEvent(EventId e) {
  const uint16_t position = QueuePosition(e);
  if (!Holds(position != 0, e)) return;
  std::shift_left(QueueIndex.begin() + position, QueueIndex.begin() + QueueCount + 1, 1);
  --QueueCount;
  indexed[e] = false;
  FixSessionCursors(position, -1);
  Count(e, -1);

  if (position < TaskStart) {
    --TaskStart;
  } else if (position == TaskStart) {
    TaskStart = TaskPositionFrom(position);
  }
}

uint16_t QueuePosition(EventId e) {
  if (e > kMaxEvent || !indexed[e]) return 0;
  uint16_t position = QueueCount;
  while (position > 0 && QueueIndex[position] != e) --position;
  return position;
}

uint16_t FirstTaskPosition() { return TaskPositionFrom(1); }

uint32_t QueueKeyAt(uint32_t seconds) {
  return QueueKey(PackDate(DateOf(seconds)), PackTime(TimeOf(seconds)));
}

void SetEventTime(EventId e, uint32_t seconds) {
  EvDate[e] = PackDate(DateOf(seconds));
  EvTime[e] = PackTime(TimeOf(seconds));
}
