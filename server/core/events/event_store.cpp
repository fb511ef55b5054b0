#include "server/core/events/event_store.h"

#include <algorithm>

#include "base/format.h"
#include "server/core/clock.h"
#include "server/core/config/error_map.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/failure.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/boards/reclaim.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "server/userdb/audit.h"
#include "server/userdb/notices.h"

namespace {

constexpr int kReservedEvents = 64;  // the last numbers are kept for received faxes

bool shortage_announced = false;

template <typename T>
bool Allocate(std::span<T>& table, size_t count) {
  T* block = static_cast<T*>(FarAlloc(count * sizeof(T)));
  if (block) table = {block, count};
  return block;
}

template <typename T>
void Free(std::span<T>& table) {
  if (!table.empty()) FarFree(std::exchange(table, {}).data());
}

void CleanSurplusEvents() {
  if (Config.cle <= 0 || QueueCount <= Config.cle) return;
  for (uint16_t position = 1; position < QueueCount && QueueCount > Config.cle; ++position) {
    if (MayClean(QueueIndex[position])) WipeEvent(QueueIndex[position]);
  }
  CheckDiskSpace(0);
}

bool RunningOutOfEvents() {
  const int left = kMaxEvent - QueueCount;
  if (left > kReservedEvents) return shortage_announced = false;
  if (!std::exchange(shortage_announced, true)) {
    const std::string notice =
        Format("Talvex server %s has only %d events left", Config.svn.c_str(), left);
    // The log says why the server shuts itself down, whether an administrator hears it or not.
    Log("!%s", notice.c_str());
    NotifyAdmins(notice);
    if (ShutdownState == kRunning) AdvanceShutdown();
  }
  return true;
}

EventId LowestFreeNumber() {
  for (auto type = EvType.begin();
       (type = std::find(type + 1, EvType.end(), kEvFree)) < EvType.end();) {
    const EventId e = type - EvType.begin();
    if (EvFlagsA[e] == 0 && !BorrowerOf(e)) return e;
  }
  return 0;
}

bool BeingPrepared(EventId e) {
  return (EvFlagsA[e] & (kAwaitsPcl | kAwaitsLibraryFetch)) || (EvFlagsB[e] & kAwaitsDcxToTiff) ||
         (EvFlagsC[e] & kCoverWanted);
}

// The event is about to go, so nothing may wait for it or hold its files back.
void DropEngineWork(EventId e) {
  while (ArchiveSlot* slot = FindArchiveSlot(e)) {
    *slot = {};
    MarkDirty(kDirtyArchiveSlots);
  }
  DropPreparations(e);
  if (!EngineNeedsFiles(e)) return;
  EvFlagsA[e] &= ~(kPrintQueued | kArchiveQueued);
  EvFlagsB[e] &= ~kAwaitsTiffToDcx;
  RecountWaitingWork();
}

// What is shared has gone with GiveUp, or is another event's by now.
void UnlinkOwnFiles(EventId e) {
  const std::string directory = MailboxDir(EvOwner[e]);
  for (const MailboxFile& file : ListEventFiles(EvOwner[e], e)) {
    if (!file.shared() || !BorrowerOf(e)) UnlinkFile(dos::JoinPath(directory, file.name));
  }
  UnlinkTempImages(e);
}

// In years of 365 days; negative for a date that is still to come.
int AgeInDays(EventId e) {
  static constexpr int kDaysBefore[16] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const auto days = [](DosDate date) {
    return date.year * 365 + kDaysBefore[date.month] + date.day;
  };
  return days(DateNow) - days(UnpackDate(EvDate[e]));
}

}  // namespace

int AllocCoreTables() {
  if (!Allocate(Sessions, kMaxSessions + 1)) return 1;
  if (!Allocate(EvOwner, kEventSlots)) return 2;
  if (!Allocate(QueueIndex, kEventSlots)) return 3;
  if (!Allocate(EvChain, kEventSlots)) return 4;
  if (!Allocate(EvTime, kEventSlots)) return 5;
  if (!Allocate(EvDate, kEventSlots)) return 6;
  return 0;
}

void FreeCoreTables() {
  ErrorMap.clear();
  Free(EvDate);
  Free(EvTime);
  Free(EvChain);
  Free(QueueIndex);
  Free(EvOwner);
  Free(Sessions);
}

EventId AllocEvent(uint8_t type) {
  CleanSurplusEvents();
  constexpr uint8_t kReceivedFax = kEvReceivedFax | kEvLogged;
  if (RunningOutOfEvents() && (type & kReceivedFax) != kReceivedFax) {
    LogMessage("!Rejected user event : about to run out of events");
    return 0;
  }
  const EventId e = LowestFreeNumber();
  if (!e) {
    const std::string notice = Format("Talvex server %s has run out of events", Config.svn.c_str());
    if (Config.usn & kUsnServerStatus) NotifyAllUsers(notice);
    NotifyAdmins(notice);
    LogMessage("!TOO MANY EVENTS -- OPERATION FAILED");
    return 0;
  }
  EvType[e] = type;
  EvChain[e] = kNotChained;
  EvFlagsB[e] = EvFlagsC[e] = 0;
  EvTime[e] = EvDate[e] = 0;
  HighestEvent = std::max(HighestEvent, e);
  return e;
}

void DelEvent(EventId e) {
  if (!Holds(e >= 1 && e <= kMaxEvent, e)) return;
  StopEnginesFor(e);
  CacheDrop(e);
  ForgetRetries(e);
  for (EventId slave : ChainSlaves(e)) EvChain[slave] = kNotChained;
  EvChain[e] = kNotChained;
  EvType[e] = kEvFree;
  EvFlagsA[e] = EvFlagsB[e] = EvFlagsC[e] = 0;
  MarkDirty(kDirtyChains | kDirtyFlags);
  while (HighestEvent > 0 && !EventExists(HighestEvent)) --HighestEvent;
  FreeTransitRecs(e);
  Trace("*DelEvent: E=%u", e);
}

Result WipeEvent(EventId e) {
  Trace("*WipeEvent: E=%u", e);
  if (!EventExists(e) || OnBoard(e)) return kNoSuchEvent;
  if (EventHasHandles(e)) return kEventInUse;
  if (EvFlagsC[e] & kLocked) return kDenied;

  StopEnginesFor(e);
  std::optional<ControlFile> header;
  if (dos::IsFile(ControlFileName(e))) header = ReadHeader(e);
  if (!header) Trace("*WipeEvent/BadTCF: E=%u", e);
  CacheDrop(e);

  // The control file goes first: from then on a stop leaves only files that start-up clears away,
  // and never an event with some of its pages.
  const bool unlinked = UnlinkIfPresent(ControlFileName(e));
  Trace("*WipeEvent/Unlink=%d: E=%u", unlinked ? 0 : -1, e);
  if (!unlinked) return kDenied;

  const int count = header ? header->ftr_count.get() : 0;
  if (header && IsReception(*header))
    ReceivedAttachments -= std::min<int>(count, ReceivedAttachments);
  const bool chained = EvChain[e] != kNotChained;
  DropEngineWork(e);
  GiveUp(e, count, true);
  UnlinkOwnFiles(e);
  if (QueuePosition(e)) UnindexEvent(e);
  DelEvent(e);
  // The saved chain must not name this number when another event's files begin to carry it.
  if (chained) FlushQueue();
  CheckDiskSpace(0);
  return kDone;
}

void DropPreparations(EventId e) {
  if (!BeingPrepared(e)) return;
  // Pages that a conversion has begun would pass for the whole document.
  const bool converts = !IsChainSlave(e) || e == D2TEvent;
  if ((EvFlagsB[e] & kAwaitsDcxToTiff) && converts && !BoardOfChainMate(e)) {
    StopImageConversion(e);
    const EventId namesake = PageEvent(e);
    for (const MailboxFile& file : ListEventFiles(EvOwner[namesake], namesake)) {
      if (file.page) UnlinkFile(file.NameFor(EvOwner[namesake], namesake));
    }
  }
  EvFlagsA[e] &= ~(kAwaitsPcl | kAwaitsLibraryFetch);
  EvFlagsB[e] &= ~kAwaitsDcxToTiff;
  EvFlagsC[e] &= ~kCoverWanted;
  MarkDirty(kDirtyFlags);
  RecountWaitingWork();
}

// A send that ends before a board takes it is told and audited like one that failed on the line.
void EndEventWithStatus(EventId e, int16_t status) {
  if (!EventExists(e) || !InTaskQueue(e)) return;
  std::optional<ControlFile> header = ReadHeader(e);
  if (Holds(header.has_value(), e)) {
    header->status = status;
    WriteAudit(*header, 0, 0, EvOwner[e], e, false);
    WriteHeader(e, *header);
  }
  UnindexEvent(e);
  EvType[e] = kEvLogged | kEvFailed;
  ++FailedCount;
  DropPreparations(e);
  IndexEvent(e);
  if (header) NotifyOfOutcome(e, *header);
}

void EndChainWithStatus(EventId e, int16_t status) {
  if (!EventExists(e)) return;
  const EventId master = ChainMaster(e);
  for (EventId slave : ChainSlaves(master)) EndEventWithStatus(slave, status);
  EndEventWithStatus(master, status);
}

bool MayClean(EventId e) {
  if (InTaskQueue(e) || OnBoard(e) || EngineNeedsFiles(e)) return false;
  const bool failed = EvType[e] & kEvFailed;
  return ((Config.clr & kClrDone) && !failed && !InReceiveQueue(e)) ||
         ((Config.clr & kClrPrintedOrArchived) && (EvFlagsB[e] & kPrintedOrArchived)) ||
         ((Config.clr & kClrFailed) && failed) ||
         ((Config.clr & kClrReceived) && InReceiveQueue(e));
}

void CleanOldEvents() {
  CleaningInProgress = false;
  if (Config.cld <= 0) return;
  for (uint16_t position = 1; position < QueueCount; ++position) {
    const EventId e = QueueIndex[position];
    if (AgeInDays(e) < Config.cld) break;
    CleaningInProgress = MayClean(e) && WipeEvent(e) == kDone;
    if (CleaningInProgress) return;
  }
  CheckDiskSpace(0);
}
