#include "server/core/events/queue_index.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "base/dos_time.h"
#include "server/core/clock.h"
#include "server/core/failure.h"
#include "server/core/log.h"

namespace {

std::bitset<kEventSlots> indexed;  // spares a new event the search of the whole index
// Beside QueueIndex, so that a find passes over other users' events without looking each one up.
std::array<MailboxId, kEventSlots> owners{};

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
    owners[position] = owners[position - 1];
  }
  QueueIndex[position] = e;
  owners[position] = EvOwner[e];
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
  std::shift_left(owners.begin() + position, owners.begin() + QueueCount + 1, 1);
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

int NextPositionOwnedBy(int position, int step, MailboxId mailbox, MailboxId lowest) {
  const auto owned = [&](int at) { return owners[at] == mailbox || owners[at] >= lowest; };
  // Whole blocks first, in a form that the compiler does many at a time.
  constexpr int kBlock = 16;
  const auto block_owned = [&](int first) {
    const MailboxId* const block = &owners[first];
    int any = 0;
    for (int n = 0; n < kBlock; ++n) any |= (block[n] == mailbox) | (block[n] >= lowest);
    return any != 0;
  };
  if (step > 0) {
    if (position < 1) return position;
    for (; position + kBlock - 1 <= QueueCount && !block_owned(position); position += kBlock) {
    }
    for (; position <= QueueCount && !owned(position); ++position) {
    }
  } else {
    if (position > QueueCount) return position;
    for (; position - kBlock + 1 >= 1 && !block_owned(position - kBlock + 1); position -= kBlock) {
    }
    for (; position >= 1 && !owned(position); --position) {
    }
  }
  return position;
}

uint32_t QueueKeyAt(uint32_t seconds) {
  return QueueKey(PackDate(DateOf(seconds)), PackTime(TimeOf(seconds)));
}

void SetEventTime(EventId e, uint32_t seconds) {
  EvDate[e] = PackDate(DateOf(seconds));
  EvTime[e] = PackTime(TimeOf(seconds));
}
