#include "server/core/engines.h"

#include <optional>
#include <utility>

#include "server/core/config/server_config.h"
#include "server/core/critical_error.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/failure.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/pcl_job.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/dispatch.h"
#include "server/faxdoc/archive.h"
#include "server/faxdoc/cover_sheet.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "server/faxdoc/print/print_engine.h"

namespace {

// Backlogs above these get further steps in each turn.
constexpr int kT2DBacklogs[] = {2, 5};
constexpr int kArchiveBacklog = 32;

uint16_t PrintAttachCount = 0;  // of PrintEvent

bool StillToBeSent(EventId e) { return InTaskQueue(e) || OnBoard(e); }

void ReleaseFilesIfDue(EventId e) {
  if (!(EvFlagsA[e] & kReleasePending) || EngineNeedsFiles(e) || StillToBeSent(e)) return;
  const auto header = ReadHeader(e);
  if (!Holds(header.has_value(), e)) return;
  EvFlagsA[e] &= ~kReleasePending;
  MarkDirty(kDirtyFlags);
  GiveUp(e, header->ftr_count, /*wipe=*/true);
}

void Enqueue(EventId e, uint8_t flag, uint16_t& count) {
  if (EvFlagsA[e] & flag) return;
  EvFlagsA[e] |= flag;
  ++count;
  MarkDirty(kDirtyFlags);
}

// The event that a scheduler would take now, and whether it passed over one that must wait.
struct Choice {
  EventId event = 0;
  bool some_wait = false;

  // Returns whether the search is over.
  bool Offer(EventId e, bool must_wait) {
    some_wait |= must_wait;
    if (!must_wait) event = e;
    return !must_wait;
  }
};

// ---- Cover pages

Choice NextCoverPage() {
  Choice choice;
  for (int position = 1; position <= QueueCount; ++position) {
    const EventId e = QueueIndex[position];
    if (!(EvFlagsC[e] & kCoverWanted) || !InTaskQueue(e)) continue;
    // The cover page tells the number of pages, which these two may still change.
    if (choice.Offer(e, EvFlagsA[e] & (kAwaitsPcl | kAwaitsLibraryFetch))) break;
  }
  return choice;
}

// ---- Printing

bool NotReadyToPrint(EventId e) {
  return (EvFlagsA[e] & (kAwaitsPcl | kAwaitsLibraryFetch)) ||
         (EvFlagsB[e] & (kAwaitsTiffToDcx | kAwaitsDcxToTiff)) || (EvFlagsC[e] & kCoverWanted);
}

Choice NextToPrint() {
  Choice choice;
  for (EventId e = 1; e <= HighestEvent; ++e) {
    if ((EvFlagsA[e] & kPrintQueued) && choice.Offer(e, NotReadyToPrint(e))) break;
  }
  return choice;
}

bool SummaryIsOpen() { return SheetEvent != 0 && OpenSheetKind == SheetKind::kSummary; }

bool MaySchedulePrinting() {
  return ShutdownState == kRunning && !PrinterHalted && PrintState == kPrintIdle &&
         !SummaryIsOpen();
}

// The event stays queued if it was.
void PutPrintEventDown() {
  PrintAbort();
  if (SummaryIsOpen()) CloseCoverSheet();
  PrintEvent = PrintAttach = 0;
  SummaryPrinting = false;
}

// Starts on the first attachment from `first` on that can be printed. False when none is left.
bool PrintFrom(EventId e, int first) {
  const auto header = ReadHeader(e);
  if (!Holds(header.has_value(), e)) return false;
  PrintAttachCount = header->ftr_count;
  if (PrintAttachCount == 0) Log("Print: event#%u/no attachments", e);
  for (int n = first; n <= PrintAttachCount && !PrinterHalted; ++n) {
    const auto ftr = ReadFtr(e, *header, n);
    if (!ftr || (ftr->type != FileType::kPcx && ftr->type != FileType::kDcx)) {
      Log("Print: event#%u/not PCX/DCX", e);
    } else if (print_sched(AttachName(e, n), Config.prf) != kPrintStarted) {
      Log("!Print: status=%d/%d", e, n);
    } else {
      PrintEvent = e;
      PrintAttach = n;
      Log("Printing event#%u, attachment#%u", e, n);
      return true;
    }
  }
  return false;
}

bool StartSummary(EventId e) {
  if (!(Config.prs & kPrsSummaryFirst) || !OpenCoverSheet(e, Config.prf, SheetKind::kSummary)) {
    return false;
  }
  const auto header = ReadHeader(e);
  PrintAttachCount = header ? header->ftr_count.get() : 0;
  PrintEvent = e;
  SummaryPrinting = true;
  Log("Printing event#%u summary sheet", e);
  return true;
}

// Whether more of PrintEvent is to be printed after the piece that has just ended.
bool PrintEventHasMore() {
  return PrintAttach < PrintAttachCount && !(SummaryPrinting && (Config.prs & kPrsSummaryOnly));
}

// Goes on with the event in hand, or ends it. Returns whether the printer has work.
bool ContinuePrintEvent() {
  const EventId e = PrintEvent;
  const bool more = PrintEventHasMore();
  const bool only_summary_so_far = std::exchange(SummaryPrinting, false);
  if (more && PrintFrom(e, PrintAttach + 1)) return true;
  PutPrintEventDown();
  if (PrinterHalted) return false;
  if (more && only_summary_so_far) {
    PrintUnqueue(e);  // files of which nothing was printed are not released as printed
  } else {
    EngineDone(e, kPrintQueued);
  }
  return false;
}

// ---- Archiving and library fetches

Choice NextToArchive() {
  // The pages are archived as TIFF files or as a DCX file, and must exist in that form.
  const uint8_t conversion = Config.afo ? kAwaitsDcxToTiff : kAwaitsTiffToDcx;
  Choice choice;
  for (EventId e = HighestEvent; e >= 1; --e) {
    const bool fetch = EvFlagsA[e] & kAwaitsLibraryFetch;
    if (!fetch && !(EvFlagsA[e] & kArchiveQueued)) continue;
    if (choice.Offer(e, !fetch && (EvFlagsB[e] & conversion))) break;
  }
  return choice;
}

bool ArchiverMayStart() { return (ArchiveQueue || LibraryQueue) && ShutdownState == kRunning; }

// What could let an archive candidate go that had to wait: a conversion's end, an event that goes,
// or one that is queued anew.
struct ArchiveOutlook {
  uint16_t t2d_waiting, d2t_waiting, events, archive_queue, library_queue;
  bool operator==(const ArchiveOutlook&) const = default;
};
ArchiveOutlook ArchiveOutlookNow() {
  return {T2DWaiting, D2TWaiting, QueueCount, ArchiveQueue, LibraryQueue};
}
// As it stood when the last scan took nothing, though some had to wait.
std::optional<ArchiveOutlook> ArchiveSnapshot;

void FinishArchiveEvent() { EngineDone(std::exchange(ArchiveEvent, 0), kArchiveQueued); }

// One fetch serves a whole chain.
void CountFetchTaken(EventId e) {
  for (EventId other = 1; other <= HighestEvent; ++other) {
    const bool served = ChainMaster(other) == ChainMaster(e);
    if (served && (EvFlagsA[other] & kAwaitsLibraryFetch)) CountDown(LibraryQueue);
  }
}

}  // namespace

void ImageTurn() {
  ImageConvertStep();
  for (int backlog : kT2DBacklogs) {
    if (T2DWaiting <= backlog) break;
    ImageConvertStep();
    ServeNextPacket(false);
    ImageConvertStep();
  }
}

void CoverTurn() {
  if (SheetEvent == 0) {
    MakeCoverPages();
  } else if (CritErrReport.failures == 0) {
    CoverSheetStep();
  }
}

void PrintTurn() {
  if (PrintState == kPrintIdle) {
    if (PrintQueue || PrintEvent) PrintSchedule();
  } else if (CritErrReport.failures == 0) {
    PrintStep();
    ServeNextPacket(false);
    PrinterCheck();
  }
}

void ArchiveTurn() {
  if (ArchiverBusy) {
    if (ArchiveQueue > kArchiveBacklog) {
      ArchiveStep();
      ServeNextPacket(false);
    }
    ArchiveStep();
  } else if (ArchiverMayStart()) {
    ArchiveSelect();
  } else {
    FinishArchiveEvent();
  }
}

bool EnginesHaveWork() {
  if (SheetEvent || PrintState != kPrintIdle || ArchiverBusy || ArchiveEvent) return true;
  return ImageConvertHasWork() || (PclJob && !PclRunning && ShutdownState == kRunning) ||
         (CoverPages && NextCoverPage().event) ||
         (MaySchedulePrinting() && (PrintEvent || (PrintQueue && NextToPrint().event))) ||
         (ArchiverMayStart() && NextToArchive().event);
}

void StopEngines() {
  // What was not printed or archived to its end stays queued, and is done again at the next start.
  const bool printed = PrintState == kPrintIdle && !SummaryIsOpen() && !PrintEventHasMore();
  const EventId last_printed = printed ? PrintEvent : 0;
  PutPrintEventDown();
  CloseCoverSheet();
  EngineDone(last_printed, kPrintQueued);
  if (ArchiverBusy) StopArchiver();
  FinishArchiveEvent();
  StopImageConversion(D2TEvent);
  StopImageConversion(T2DEvent);
}

void MakeCoverPages() {
  if (SheetEvent != 0 || CoverPages == 0) return;
  const Choice next = NextCoverPage();
  if (next.event) {
    OpenCoverSheet(next.event, CoverName(next.event), SheetKind::kCoverPage);
  } else if (!next.some_wait) {
    LogMessage("!Discrepancy: CoverPages not zero");
    CoverPages = 0;
  }
}

void PrintSchedule() {
  if (!MaySchedulePrinting() || (PrintEvent && ContinuePrintEvent())) return;
  // A summary sheet and a cover page cannot be open together.
  if (SheetEvent != 0 && (Config.prs & kPrsSummaryFirst)) return;

  while (PrintQueue != 0 && !PrinterHalted) {
    const auto [e, some_wait] = NextToPrint();
    if (e == 0 && !some_wait) {
      if (Config.deb) LogMessage("!Print: count incorrect");
      PrintQueue = 0;
    }
    if (e == 0 || StartSummary(e) || PrintFrom(e, 1)) return;
    if (!PrinterHalted) PrintUnqueue(e);
  }
}

void PrinterCheck() {
  if (!PrinterHalted) PrintFlush();
  if (!std::exchange(CritErrReport.device_error, false)) return;
  LogMessage("!Printer error -- halting print engine");
  PrinterHalted = true;
  if (PrintEvent) QueueForPrinting(PrintEvent);
  PutPrintEventDown();
}

void ArchiveSelect() {
  FinishArchiveEvent();
  // The scan would pass over the same events again; the conversions they wait for go on instead.
  if (ArchiveSnapshot == ArchiveOutlookNow()) return ImageConvertStep();
  const auto [e, some_wait] = NextToArchive();
  if (e == 0) {
    if (!some_wait) ArchiveQueue = LibraryQueue = 0;
    ArchiveSnapshot = some_wait ? std::optional(ArchiveOutlookNow()) : std::nullopt;
    return;
  }
  ArchiveSnapshot.reset();
  if (EvFlagsA[e] & kAwaitsLibraryFetch) {
    CountFetchTaken(e);
  } else {
    CountDown(ArchiveQueue);
  }
  StartArchiver(e);
}

void QueueForPrinting(EventId e) { Enqueue(e, kPrintQueued, PrintQueue); }

void QueueForArchiving(EventId e) { Enqueue(e, kArchiveQueued, ArchiveQueue); }

void PrintUnqueue(EventId e) {
  if (!(EvFlagsA[e] & kPrintQueued)) return;
  EvFlagsA[e] &= ~kPrintQueued;
  MarkDirty(kDirtyFlags);
  CountDown(PrintQueue);
  if (e != PrintEvent) ReleaseFilesIfDue(e);
}

void EngineDone(EventId e, uint8_t engine) {
  if (!EventExists(e)) return;
  const bool printing = engine == kPrintQueued;
  const bool releases = printing
                            ? (Config.rte & kRteAfterPrinting) && !(Config.prs & kPrsSummaryOnly)
                            : Config.rte & kRteAfterArchiving;
  if (releases && !StillToBeSent(e)) EvFlagsA[e] |= kReleasePending;
  if (printing && (EvFlagsA[e] & kPrintQueued)) CountDown(PrintQueue);
  EvFlagsA[e] &= ~engine;
  EvFlagsB[e] |= kPrintedOrArchived;
  MarkDirty(printing ? kDirtyFlags : kDirtyFlags | kDirtyArchiveSlots);
  ReleaseFilesIfDue(e);
}

void StopEnginesFor(EventId e) {
  if (e == PclJob) PclRunning = false;
  if (e == PrintEvent) PutPrintEventDown();
  if (e == SheetEvent) CloseCoverSheet();
  if (e == ArchiveEvent) StopArchiver();
  StopImageConversion(e);
}
