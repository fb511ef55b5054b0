#include "server/userdb/audit.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "base/format.h"
#include "platform/pc/poll.h"
#include "platform/tables/engine.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/events/queue_state.h"
#include "server/core/log.h"
#include "server/userdb/initdb.h"
#include "server/userdb/schema.h"

namespace {

constexpr const char* kModeNames[] = {"Fine", "Fax", "File"};  // by TransferType
constexpr const char* kTypeNames[] = {"Send", "Recv", "PSnd", "PRcv", "GPSn", "GPRc"};
// Any other tag is stored behind blanks, where one of these would stand.
constexpr std::string_view kApplicationTags[] = {"QX2", "HM2", "VB2", "APP"};

constexpr std::chrono::milliseconds kLockRetryPause{10};

// The number of the last row that could not be written. Its event carries it all the same, and is
// archived under it, so it is not given out again.
uint32_t unwritten_number = 0;

const char* NameIn(std::span<const char* const> names, size_t index) {
  return index < names.size() ? names[index] : "?";
}

std::string Clock(DosTime time) {
  return Format("%02d:%02d:%02d", time.hour, time.minute, time.second);
}

// Returns whether another user holds the last row.
bool TryLock(std::optional<RecordLock>& lock) {
  lock.reset();
  return !Audit.Last() && lock.emplace(Audit).LastError() == tables::kLocked;
}

void LockLastRow(std::optional<RecordLock>& lock) {
  if (!tables::CurrentSettings().shared || Config.lti == 0 || !TryLock(lock)) return;
  LogMessage("!Waiting for Audit database lock to resolve");
  const pc::Instant deadline = pc::Now() + std::chrono::seconds{Config.lti};
  while (pc::Now() < deadline) {
    pc::Delay(kLockRetryPause);
    if (!TryLock(lock)) return;
  }
  LogMessage("!Lock did not resolve -- violating ID's");
}

void PutHeader(const ControlFile& header) {
  const std::string tag = header.tag.str();
  const bool is_file = header.transfer_type == TransferType::kFile;
  Audit.PutDate(Audit.date, UnpackDate(header.date));
  Audit.PutAlpha(Audit.time, Clock(UnpackTime(header.time)));
  Audit.PutAlpha(Audit.duration,
                 Clock({header.connect_hours, header.connect_minutes, header.connect_seconds}));
  Audit.PutText(Audit.mode, NameIn(kModeNames, static_cast<size_t>(header.transfer_type)));
  Audit.PutText(Audit.type, NameIn(kTypeNames, static_cast<size_t>(header.event_type)));
  Audit.PutShort(Audit.status, header.status);
  Audit.PutShort(Audit.pages, is_file ? header.files_sent.get() : header.pages_sent.get());
  Audit.PutAlpha(Audit.to, header.to_name.view());
  Audit.PutAlpha(Audit.from, header.from_name.view());
  Audit.PutAlpha(Audit.phone, header.destination.view());
  Audit.PutAlpha(Audit.tag, std::ranges::count(kApplicationTags, tag) ? tag : "   " + tag);
  Audit.PutAlpha(Audit.csid, header.remote_csid.view());
  Audit.PutShort(Audit.errors, header.error_count);
  Audit.PutShort(Audit.noise, header.noise);
  Audit.PutShort(Audit.speed, header.speed);
  Audit.PutShort(Audit.quality, header.line_errors);
  Audit.PutShort(Audit.strength, header.signal_level);
  Audit.PutShort(Audit.driver_status, header.board_result);
}

// Returns the row's audit number.
uint32_t AppendRow(const ControlFile& header, int retries, int board, MailboxId mailbox) {
  // The record lock alone would not keep the numbers apart: an empty table has no last row, and
  // the row that was locked may have ceased to be the last.
  Transaction transaction(Audit);
  const uint32_t last = Audit.Last() ? 0 : ParseDecimal(Audit.GetAlpha(Audit.id));
  const uint32_t number = std::max(last, unwritten_number) + 1;
  tables::Code result = transaction.LastError();
  if (!result && Audit.LastError() != tables::kEndOfTable) result = Audit.LastError();

  Audit.Empty();
  PutHeader(header);
  Audit.PutShort(Audit.retries, retries);
  Audit.PutShort(Audit.board, board);
  Audit.PutShort(Audit.mailbox, mailbox);
  Audit.PutShort(Audit.posted, 0);
  Audit.PutAlpha(Audit.id, Format("%08u", number));
  if (!result) result = Audit.Append();
  if (!result) result = transaction.Commit();
  if (!result) result = Audit.Save();
  if (result) {
    Log("!Audit row %08u of mailbox %u not written: %d", number, mailbox, result);
    unwritten_number = number;
  }
  return number;
}

void TakeArchiveSlot(EventId e, uint32_t audit_number) {
  // An event that is finished again after a restart has its slot already.
  ArchiveSlot* slot = FindArchiveSlot(e);
  if (!slot) slot = FindArchiveSlot(0);
  if (!slot) return;
  *slot = {e, audit_number};
  MarkDirty(kDirtyArchiveSlots);
}

}  // namespace

void WriteAudit(ControlFile& header, int retries, int board, MailboxId mailbox, EventId e,
                bool archive) {
  SyncTables();
  std::optional<RecordLock> lock;
  LockLastRow(lock);
  const uint32_t number = AppendRow(header, retries, board, mailbox);
  if (lock && lock->Unlock()) Log("!PXNetRecUnlock=%d", lock->LastError());

  if (archive && (EvFlagsA[e] & kArchiveQueued)) TakeArchiveSlot(e, number);
  header.audit_number = number;
  header.board = board;
  header.retries = retries;
}
