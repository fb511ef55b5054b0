#include "server/faxdoc/images/convert_schedule.h"

#include <algorithm>
#include <optional>
#include <string>

#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/requests/attachments.h"
#include "server/core/requests/dispatch.h"
#include "server/faxdoc/images/dcx_to_tiff.h"
#include "server/faxdoc/images/tiff_to_dcx.h"

namespace {

// A received fax's page table has room for at least this many pages.
constexpr int kLeastTablePages = 100;

EventId d2t_page_event = 0;  // whose number the pages of the D2T job carry
int d2t_pages = 0;           // that it has begun of the current attachment
EventId d2t_held_by = 0;     // the task whose library fetch held the last search up

int t2d_page = 0;  // the page file that was added last; 0 between attachments
int t2d_page_files = 0;

// The first attachment of this type behind number `after`, or 0. Nothing when the control file
// cannot be read.
std::optional<int> NextAttachment(EventId e, int after, FileType type) {
  const std::optional<ControlFile> header = ReadHeader(e);
  if (!header) return std::nullopt;
  if (header->transfer_type == TransferType::kFile) return 0;
  for (int n = after + 1; n <= header->ftr_count; ++n) {
    const std::optional<FTR> ftr = ReadFtr(e, *header, n);
    if (!ftr) return std::nullopt;
    if (ftr->type == type) return n;
  }
  return 0;
}

// ---- Outgoing faxes

void DropD2TJob() {
  D2TClose();
  D2TBusy = false;
  D2TEvent = D2TAttach = 0;
  D2TWaiting = std::max<uint16_t>(D2TWaiting, 1);  // only a search says that nothing waits
}

// The files change their names when a chain changes its master, and a task may be cancelled.
bool D2TJobStands() { return InTaskQueue(D2TEvent) && PageEvent(D2TEvent) == d2t_page_event; }

// The driver sends pages for as long as their names go on, so none may be left behind the last.
bool RemovePagesFrom(int first) {
  for (int page = first; page <= kMaxPages; ++page) {
    const std::string path = PageName(D2TEvent, D2TAttach, page);
    if (!dos::Exists(path)) break;
    if (!UnlinkFile(path)) return false;
  }
  return true;
}

// A fax must not go without one of its attachments.
void FailD2TJob(int16_t status) {
  const EventId e = D2TEvent;
  DropD2TJob();
  EndChainWithStatus(e, status);
}

void D2TFailed(uint16_t result) {
  Log("!D2T failed e#%u a#%u, stat=%x", D2TEvent, D2TAttach, result);
  D2TClose();
  RemovePagesFrom(1);
  FailD2TJob(kStatusConversionFailed);
}

std::string D2TPageName(int page) {
  d2t_pages = page + 1;
  return d2t_pages <= kMaxPages ? PageName(D2TEvent, D2TAttach, d2t_pages) : "";
}

// Opens the job's next DCX attachment, or ends the job.
void D2TStart() {
  const std::optional<int> next = NextAttachment(D2TEvent, D2TAttach, FileType::kDcx);
  if (!next) return FailD2TJob(kStatusConversionFailed);
  if (*next == 0) {
    ClearConvertFlag(ChainMaster(D2TEvent), kAwaitsDcxToTiff, D2TWaiting);
    return DropD2TJob();
  }

  D2TAttach = *next;
  const std::string path = AttachName(D2TEvent, D2TAttach);
  if (!dos::Exists(path)) {
    Log("D2T not exist e#%u a#%u '%s'", D2TEvent, D2TAttach, path.c_str());
    return FailD2TJob(kStatusFileMissing);
  }
  const OpenResult result = DcxToTiffBegin(path, D2TPageName, kFineResolution);
  if (Config.deb) Log("D2T e#%u, a#%u, '%s', stat=%x", D2TEvent, D2TAttach, path.c_str(), result);
  D2TBusy = Opened(result);
  if (!D2TBusy) D2TFailed(result);
}

void D2TStep() {
  const uint16_t result = DcxToTiffStep(D2TRowsLeft, D2TPagesLeft);
  if (result & kStepMore) return;
  D2TBusy = false;
  if (result & kStepFailed) {
    D2TFailed(result);
  } else if (!RemovePagesFrom(d2t_pages + 1)) {
    D2TFailed(kStepWriteError);
  }
}

// A slave waits for its master's conversion, unless that is not going to come.
bool ConvertedByItsMaster(EventId e) {
  const EventId master = ChainMaster(e);
  return master != e && InTaskQueue(master) && (EvFlagsB[master] & kAwaitsDcxToTiff);
}

// 0 when no task needs it, or when an earlier one has to fetch its library files first.
EventId NextD2TEvent() {
  d2t_held_by = 0;
  for (int position = FirstTaskPosition(); position != 0 && position <= QueueCount; ++position) {
    const EventId e = QueueIndex[position];
    if (!InTaskQueue(e) || ConvertedByItsMaster(e)) continue;
    if (EvFlagsA[e] & kAwaitsLibraryFetch) {
      d2t_held_by = e;
      break;
    }
    if (EvFlagsB[e] & kAwaitsDcxToTiff) return e;
  }
  return 0;
}

void D2TSchedule() {
  if (D2TEvent != 0) D2TStart();
  if (D2TBusy) return;
  D2TEvent = NextD2TEvent();
  if (D2TEvent != 0) {
    d2t_page_event = PageEvent(D2TEvent);
    D2TStart();
  } else if (d2t_held_by == 0) {
    D2TWaiting = 0;
  }
}

// ---- Received faxes

std::string T2DPageName(int page) { return PageName(T2DEvent, T2DAttach, page); }

int CountPageFiles() {
  int count = 0;
  while (count < kMaxPages && dos::Exists(T2DPageName(count + 1))) ++count;
  return count;
}

bool DescribeAttachment(FileType type, int pages, uint32_t size) {
  const std::optional<ControlFile> header = ReadHeader(T2DEvent);
  std::optional<FTR> ftr = header ? ReadFtr(T2DEvent, *header, T2DAttach) : std::nullopt;
  if (!ftr) return false;
  ftr->type = type;
  ftr->page_count = ftr->pages_sent = pages;
  ftr->file_size = ftr->bytes_sent = size;
  return WriteFtr(T2DEvent, *header, T2DAttach, *ftr);
}

// What the converter cannot read, nobody can: the page came in damaged. A write that failed leaves
// the pages as good as they were.
bool PageUnreadable(uint16_t result) {
  constexpr uint16_t kUnreadable = (kStepInvalid | kStepNotBilevel | kStepReadError) & ~kStepFailed;
  return result & kUnreadable;
}

// Its owner must not take the fax for whole when it says completed.
void MarkUnreadable() {
  Log("!Received fax e#%u: page %d (%s) cannot be read", T2DEvent, t2d_page,
      T2DPageName(t2d_page).c_str());
  std::optional<ControlFile> header = ReadHeader(T2DEvent);
  if (!header) return;
  header->status = kStatusUnreadable;
  WriteHeader(T2DEvent, *header);
}

// The attachment stays what it was, its TIFF page files, which a workstation can open one by one.
// A DCX file with some of the pages would pass for the whole fax.
void T2DFailed(uint16_t result) {
  Log("!T2D failed e#%u a#%u, page %d, stat=%x", T2DEvent, T2DAttach, t2d_page, result);
  uint32_t size = 0;
  for (int page = 1; page <= t2d_page_files; ++page) size += FileSizeByPath(T2DPageName(page));
  // Deleted outright, so that a full disk has the room again.
  if (t2d_page_files > 0) dos::Delete(AttachName(T2DEvent, T2DAttach));
  DescribeAttachment(FileType::kTiff, t2d_page_files, size);
  t2d_page = 0;
}

void T2DOpened(OpenResult result) {
  T2DBusy = Opened(result);
  if (!T2DBusy) T2DFailed(result);
}

// Adds the next page file, or records the finished attachment.
void T2DNextPage() {
  const std::string dcx_path = AttachName(T2DEvent, T2DAttach);
  if (t2d_page < t2d_page_files) {
    return T2DOpened(TiffToDcxAddPage(T2DPageName(++t2d_page), dcx_path));
  }
  TrackedFile dcx(TrackedOpen(dcx_path, dos::kRead));
  const int pages = dcx ? CountDcxPages(dcx.handle()) : 0;
  const int32_t size = dcx ? dos::Length(dcx.handle()) : 0;
  dcx.Close();
  if (pages < t2d_page_files || !DescribeAttachment(FileType::kDcx, pages, size)) {
    T2DFailed(kStepWriteError);
  }
  t2d_page = 0;
}

void DropT2DJob() {
  TiffToDcxClose();
  T2DBusy = false;
  T2DEvent = T2DAttach = t2d_page = 0;
}

// Opens the job's next TIFF attachment, or ends the job and hands the fax to its owner.
void T2DStart() {
  T2DAttach = NextAttachment(T2DEvent, T2DAttach, FileType::kTiff).value_or(0);
  if (T2DAttach == 0) {
    ClearConvertFlag(T2DEvent, kAwaitsTiffToDcx, T2DWaiting);
    if (QueuePosition(T2DEvent) == 0) IndexEvent(T2DEvent);
    return DropT2DJob();
  }

  t2d_page = 1;
  t2d_page_files = CountPageFiles();
  const std::string path = T2DPageName(1);
  const OpenResult result = TiffToDcxBegin(path, AttachName(T2DEvent, T2DAttach),
                                           std::max(t2d_page_files, kLeastTablePages));
  if (Config.deb) Log("T2D e#%u, a#%u, '%s', stat=%x", T2DEvent, T2DAttach, path.c_str(), result);
  T2DOpened(result);
}

void T2DStep() {
  const uint16_t result = TiffToDcxStep(T2DRowsLeft, T2DPagesLeft);
  T2DBusy = result & kStepMore;
  if (result & kStepFailed) {
    if (PageUnreadable(result)) MarkUnreadable();
    T2DFailed(result);
  }
}

// Received faxes are not in the queue index yet.
EventId NextT2DEvent() {
  for (EventId e = 1; e <= HighestEvent; ++e) {
    if (EventExists(e) && (EvFlagsB[e] & kAwaitsTiffToDcx) && !IsChainSlave(e)) return e;
  }
  return 0;
}

void T2DSchedule() {
  if (t2d_page != 0) T2DNextPage();
  while (!T2DBusy) {
    if (T2DEvent == 0) T2DEvent = NextT2DEvent();
    if (T2DEvent == 0) break;
    T2DStart();
  }
  if (!T2DBusy) T2DWaiting = 0;
}

}  // namespace

void ImageConvertStep() {
  if (D2TEvent != 0 && !D2TJobStands()) StopImageConversion(D2TEvent);
  if (D2TBusy) {
    D2TStep();
    ServeNextPacket(false);
  } else if (D2TEvent != 0 || D2TWaiting != 0) {
    D2TSchedule();
  }

  if (T2DBusy) {
    T2DStep();
    ServeNextPacket(false);
  } else if (T2DEvent != 0 || T2DWaiting != 0) {
    T2DSchedule();
  }
}

bool ImageConvertHasWork() {
  const bool held = d2t_held_by != 0 && (EvFlagsA[d2t_held_by] & kAwaitsLibraryFetch);
  return D2TEvent != 0 || (D2TWaiting != 0 && !held) || T2DEvent != 0 || T2DWaiting != 0;
}

void StopImageConversion(EventId e) {
  if (e == D2TEvent) DropD2TJob();
  if (e == T2DEvent) DropT2DJob();
}

void ClearConvertFlag(EventId e, uint8_t bit, uint16_t& count) {
  const auto clear = [&](EventId member) {
    if (EvFlagsB[member] & bit) CountDown(count);
    EvFlagsB[member] &= ~bit;
  };
  clear(e);
  std::ranges::for_each(ChainSlaves(e), clear);
  MarkDirty(kDirtyFlags);
}
