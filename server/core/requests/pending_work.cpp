#include "server/core/requests/pending_work.h"

#include "platform/pc/dos.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_tables.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "server/core/pcl_job.h"
#include "server/faxdoc/images/convert_schedule.h"

namespace {

void Await(uint8_t& flags, uint8_t bit, uint16_t& count) {
  flags |= bit;
  ++count;
}

Work AwaitedWork(EventId e) {
  return {
      .library = (EvFlagsA[e] & kAwaitsLibraryFetch) != 0,
      .pcl = (EvFlagsA[e] & kAwaitsPcl) != 0,
      .dcx = (EvFlagsB[e] & kAwaitsDcxToTiff) != 0,
  };
}

Work WorkOnAttachments(EventId e, const ControlFile& header) {
  Work work;
  for (int n = 1; n <= header.ftr_count; ++n) {
    const auto ftr = ReadFtr(e, header, n);
    if (!ftr) break;
    Work needs = WorkFor(header, *ftr);
    const bool present = dos::IsFile(AttachName(e, n));
    if (!present && !needs.library) continue;  // the send will fail for it
    needs.library = !present;
    needs.dcx = needs.dcx && !dos::IsFile(PageName(e, n, 1));
    work |= needs;
  }
  return work;
}

bool Covers(const Work& awaited, const Work& needed) {
  // Every PCL conversion is followed by one of DCX to TIFF.
  return (awaited.library || !needed.library) && (awaited.pcl || !needed.pcl) &&
         (awaited.dcx || awaited.pcl || !needed.dcx);
}

}  // namespace

Work& Work::operator|=(const Work& more) {
  library |= more.library;
  pcl |= more.pcl;
  dcx |= more.dcx;
  cover |= more.cover;
  return *this;
}

Work WorkFor(const ControlFile& header, const FTR& ftr) {
  const bool fax = header.transfer_type != TransferType::kFile;
  return {
      .library = NamesLibraryFile(ftr.path.view()),
      .pcl = fax && (ftr.type == FileType::kPcl || (ftr.type == FileType::kText && Config.cas)),
      .dcx = fax && ftr.type == FileType::kDcx,
  };
}

Work RemainingWork(EventId e, const ControlFile& header) {
  const Work needed = WorkOnAttachments(e, header);
  Work work = AwaitedWork(ChainMaster(e));
  work.borrowed = IsChainSlave(e) && Covers(work, needed);
  if (!work.borrowed) work |= needed;
  work.cover = header.cover_page != 0;
  return work;
}

bool AttachmentsGone(EventId e, const ControlFile& header) {
  for (int n = 1; n <= header.ftr_count; ++n) {
    const auto ftr = ReadFtr(e, header, n);
    if (!ftr) return true;
    if (!NamesLibraryFile(ftr->path.view()) && !dos::IsFile(AttachName(e, n))) return true;
  }
  return false;
}

bool TakeFilesFor(EventId e, const ControlFile& header, const Work& work) {
  if (work.borrowed || !IsChainSlave(e)) return true;
  TryTake(e, header.ftr_count);
  return !IsChainSlave(e);
}

void AddWork(EventId e, const Work& work) {
  if (work.pcl && !work.borrowed) ++PclQueued;
  if (work.library) Await(EvFlagsA[e], kAwaitsLibraryFetch, LibraryQueue);
  if (work.pcl) Await(EvFlagsA[e], kAwaitsPcl, PclHeld);
  if (work.dcx) Await(EvFlagsB[e], kAwaitsDcxToTiff, D2TWaiting);
  if (work.cover) Await(EvFlagsC[e], kCoverWanted, CoverPages);
  MarkDirty(kDirtyFlags);
}
