// Which task is ready for a board, and which needs the PCL converter first.
#include <array>

#include "platform/pc/clock.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/failure.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/pcl_job.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "server/userdb/users.h"

namespace {

constexpr auto kAsideTime = std::chrono::seconds(5);

std::array<pc::Instant, kEventSlots> aside_until{};

bool AwaitsConversion(EventId e) {
  return (EvFlagsA[e] & kAwaitsPcl) || (EvFlagsB[e] & kAwaitsDcxToTiff);
}

// Only a chain's master is converted, so a slave waits for it; and one that needs what the master
// does not, takes the files over.
bool WaitsForMaster(EventId e) {
  if (!IsChainSlave(e)) return false;
  const EventId master = ChainMaster(e);
  if (FilesInPreparation(master)) {
    if (InTaskQueue(master) && !IsChainSlave(master)) PickConversion(master);
    return true;
  }
  if (!AwaitsConversion(e)) return false;
  TryTake(e, 0);
  RecountWaitingWork();
  return IsChainSlave(e);
}

// The first attachment that is still PCL, or 0. Nothing when the control file cannot be read.
std::optional<int> FirstPclAttachment(EventId e, const ControlFile& header) {
  for (int n = 1; n <= header.ftr_count; ++n) {
    const auto ftr = ReadFtr(e, header, n);
    if (!ftr) return std::nullopt;
    if (ftr->type == FileType::kPcl || (ftr->type == FileType::kText && Config.cas)) return n;
  }
  return 0;
}

void MakePclJob(EventId e, int attachment) {
  PclJob = e;
  PclAttach = attachment;
  PclPath = AttachName(e, attachment);
  Log("Converting %s", PclPath.c_str());
}

void PassOnToDcxToTiff(EventId master) {
  std::vector<EventId> chain = ChainSlaves(master);
  chain.push_back(master);
  for (EventId e : chain) {
    EvFlagsA[e] &= ~kAwaitsPcl;
    if (!InTaskQueue(e)) continue;
    EvFlagsB[e] |= kAwaitsDcxToTiff;
    ++D2TWaiting;
  }
  MarkDirty(kDirtyFlags);
}

}  // namespace

bool PickConversion(EventId e) {
  if (!Holds(EventExists(e), e)) return true;
  if (e == PclJob || (EvFlagsA[e] & kAwaitsLibraryFetch) || WaitsForMaster(e)) return true;
  if (EvFlagsB[e] & kAwaitsDcxToTiff) return true;
  const bool awaits_pcl = EvFlagsA[e] & kAwaitsPcl;
  const bool awaits_cover = EvFlagsC[e] & kCoverWanted;
  if (!awaits_pcl) return awaits_cover;

  const auto header = ReadHeader(e);
  if (header && header->transfer_type == TransferType::kFile) {
    EvFlagsA[e] &= ~kAwaitsPcl;
    MarkDirty(kDirtyFlags);
    return awaits_cover;
  }
  const auto attachment = header ? FirstPclAttachment(e, *header) : std::nullopt;
  if (!attachment) {
    SetTaskAside(e);
  } else if (*attachment == 0) {
    PassOnToDcxToTiff(e);
  } else if (!PclJob) {
    MakePclJob(e, *attachment);
  }
  return true;
}

void Idleconvert() {
  if (Config.deb > 1) LogMessage("Idleconvert");
  for (uint16_t position = TaskStart; position && position <= QueueCount && !PclJob; ++position) {
    const EventId e = QueueIndex[position];
    if (InTaskQueue(e) && !IsChainSlave(e)) PickConversion(e);
  }
  if (!PclJob) PclQueued = PclHeld = 0;
}

EventId NextDueEvent(int board) {
  const uint8_t type = board == kMessageBoard ? kEvMessageTask : kEvTask;
  const uint32_t now = QueueKeyAt(ServerTime());
  for (uint16_t position = TaskStart; position && position <= QueueCount; ++position) {
    const EventId e = QueueIndex[position];
    if (QueueKey(e) > now) break;
    if (EvType[e] != type || pc::Now() < aside_until[e] || PickConversion(e)) continue;
    if (UserSendBoards(EvOwner[e]) & BoardBit(board)) return e;
  }
  return 0;
}

void SetTaskAside(EventId e) {
  const uint32_t size = ControlFileSize(e);
  const auto header = ReadHeader(e);
  const bool damaged = header ? !FtrsFit(*header, size) : size > 0 && size < sizeof(ControlFile);
  if (damaged || !dos::IsFile(ControlFileName(e))) {
    EndEventWithStatus(e, kStatusNotSubmitted);
  } else {
    aside_until[e] = pc::Now() + kAsideTime;
  }
}
