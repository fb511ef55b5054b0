#include "server/faxdoc/boards/reclaim.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/dos_time.h"
#include "base/format.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/boards/receipts.h"
#include "server/faxdoc/boards/receive.h"
#include "server/faxdoc/boards/send.h"
#include "server/faxdoc/gammafax/gfax_interface.h"
#include "server/userdb/audit.h"
#include "server/userdb/notices.h"

namespace {

// ---- Retries

constexpr size_t kMaxRetryRows = 511;
constexpr uint8_t kTransmissionErrorClass = 4;

struct RetryEntry {
  EventId event = 0;  // 0 while the row is free
  uint8_t retries = 0;
};
std::vector<RetryEntry> retry_table;

RetryEntry* RowOf(EventId e) {
  const auto row = std::ranges::find(retry_table, e, &RetryEntry::event);
  return row == retry_table.end() ? nullptr : &*row;
}

// When no row is free, that of an event which has ended serves.
RetryEntry* NewRow(EventId e) {
  if (retry_table.size() < kMaxRetryRows) return &retry_table.emplace_back(RetryEntry{e});
  RetryEntry* row = RowOf(0);
  for (RetryEntry& other : retry_table) {
    if (!row && InLogQueue(other.event)) row = &other;
  }
  if (row) *row = {e};
  return row;
}

int RetriesDone(EventId e) {
  const RetryEntry* row = RowOf(e);
  return row ? row->retries : 0;
}

bool IsRetriedFailure(int16_t status) {
  return status < 0 && HighByte(-status) == kTransmissionErrorClass &&
         std::ranges::count(Config.rtr, LowByte(-status)) > 0;
}

// The event's row, when it is to be tried again.
RetryEntry* RetryRow(EventId e, int16_t status) {
  if (!IsRetriedFailure(status) || RetriesDone(e) >= std::ssize(Config.ret)) return nullptr;
  RetryEntry* row = RowOf(e);
  if (!row) row = NewRow(e);
  if (!row) LogMessage("!Out of retry space");
  return row;
}

// ---- The outcome

// False while the driver says that the call is still going on.
bool TakeOutcome(EventId e, int board) {
  BoardJob& job = BoardJobs[board];
  ControlFile header = ReadHeader(e).value_or(job.header);
  if (Boards[board].result < 0) {
    header.status = Boards[board].result;
    header.connect_hours = header.connect_minutes = header.connect_seconds = 0;
  } else if (board == kMessageBoard) {
    header.status = kStatusCompleted;
  } else {
    GFaxReClaim(board, header);
    job.driver_reported = true;
  }
  if (header.status > 0 && header.status != kStatusAborted) return false;
  job.header = header;
  job.ended = true;
  return true;
}

void RescheduleEvent(EventId e, uint32_t due) {
  UnindexEvent(e);
  EvType[e] = kEvTask;
  SetEventTime(e, due);
  IndexEvent(e);
}

// The next two return false when the control file could not be written. The event then stays on
// its board, and they are called again.

bool Retry(EventId e, int board, RetryEntry& row) {
  ControlFile& outcome = BoardJobs[board].header;
  const uint32_t next_try = ServerTime() + Config.ret[row.retries] * kSecondsPerMinute;
  const auto write_waiting = [&] {
    ControlFile waiting = outcome;
    waiting.status = kStatusWaiting;
    waiting.date = PackDate(DateOf(next_try));
    waiting.time = PackTime(TimeOf(next_try));
    return WriteHeader(e, waiting);
  };
  if (!write_waiting()) return false;
  ++row.retries;
  if (ConnectSeconds(outcome) > Config.aud) {
    WriteAudit(outcome, row.retries, board, EvOwner[e], e, false);
    write_waiting();
  }
  UnlinkFile(ExtractName(e));
  RescheduleEvent(e, next_try);
  GiveUp(e, outcome.ftr_count, false);
  return true;
}

void QueueSendForEngines(EventId e, bool sent) {
  if ((Config.prs & kPrsSent) && (sent || !(Config.prs & kPrsOnlySuccessful))) QueueForPrinting(e);
  if (Config.art & kArtSent) QueueForArchiving(e);
}

void MoveToLog(EventId e, const ControlFile& header) {
  const bool sent = header.status == kStatusCompleted;
  UnindexEvent(e);
  EvType[e] = IsFailure(header.status) ? kEvLogged | kEvFailed : kEvLogged;
  if (sent && header.event_type == CasEventType::kPolledReceive) TypeAsReception(e, header);
  IndexEvent(e);
  ++(sent ? SentCount : FailedCount);
}

// A delivered message and a poll that received keep their files: somebody has yet to read them.
bool ReleasesFiles(const ControlFile& header, int board) {
  if (header.status != kStatusCompleted) return Config.rte & kRteAfterFailure;
  return (Config.rte & kRteAfterSuccess) && board != kMessageBoard &&
         header.event_type != CasEventType::kPolledReceive;
}

bool Finish(EventId e, int board, bool has_control_file) {
  BoardJob& job = BoardJobs[board];
  ControlFile& header = job.header;
  const bool sent = header.status == kStatusCompleted;
  if (!sent || board == kMessageBoard) {
    header.time = EvTime[e];
    header.date = EvDate[e];
  }
  if (has_control_file) {
    if (sent && board == kMessageBoard && !MarkMessageTransferred(e, header)) return false;
    if (!WriteHeader(e, header)) return false;
  }
  if (job.driver_reported) QueueSendForEngines(e, sent);
  // Called again after a failed write, the audit row is not written twice.
  if (!std::exchange(job.audited, true)) {
    WriteAudit(header, RetriesDone(e), board, EvOwner[e], e, true);
  }
  // The header keeps the audit number, after which the archived files are named.
  if (has_control_file && !WriteHeader(e, header)) return false;
  if (IsRetriedFailure(header.status)) ForgetRetries(e);

  // With the extract gone, the outcome stands. The flags tell start-up what is left to do after
  // that, and no file is deleted before.
  const bool releases = ReleasesFiles(header, board);
  const bool wipe = releases && !EngineNeedsFiles(e);
  if (wipe) EvFlagsA[e] |= kReleasePending;
  MarkDirty(kDirtyFlags);
  FlushQueue();
  const bool stands = UnlinkIfPresent(ExtractName(e));
  if (stands) DropReceipts(e);

  MoveToLog(e, header);
  GiveUp(e, header.ftr_count, wipe && stands);
  const bool bounced = board == kMessageBoard && !sent;
  if (stands && (releases || bounced)) UnlinkFile(ImageName(e));
  if (stands && bounced) {
    UnlinkTempImages(e);
    UnlinkFile(CoverName(e));
  }
  NotifyOfOutcome(e, header);
  return true;
}

}  // namespace

void ReClaim(int board) {
  const EventId e = Boards[board].event;
  if (!e) return;
  Trace("*ReClaim: E=%u B=%u", e, board);
  BoardJob& job = BoardJobs[board];
  if (!job.ended && !TakeOutcome(e, board)) return;

  const bool has_control_file = dos::IsFile(ControlFileName(e));
  if (!RestoreSubmitted(e, job.extract, job.header) && has_control_file) return;
  RetryEntry* row = has_control_file ? RetryRow(e, job.header.status) : nullptr;
  if (row ? Retry(e, board, *row) : Finish(e, board, has_control_file)) {
    CacheCloseFile(e);
    ClearBoard(board);
  }
}

void ForgetRetries(EventId e) {
  if (RetryEntry* row = RowOf(e)) *row = {};
}

uint16_t RetryRowCount() { return retry_table.size(); }

void NotifyOfOutcome(EventId e, const ControlFile& header) {
  const std::string addressee = header.to_name.str();
  if (header.status != kStatusCompleted) {
    if (!(Config.usn & kUsnSendFailed)) return;
    NotifyUser(EvOwner[e], Format("Talvex: Fax transmit to %s failed", addressee.c_str()));
  } else if (Config.usn & kUsnSent) {
    NotifyUser(EvOwner[e], Format("Talvex: Fax sent to %s, CSID=%s", addressee.c_str(),
                                  CsidText(header).c_str()));
  }
}
