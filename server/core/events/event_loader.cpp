#include "server/core/events/event_loader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/core/events/chains.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/receipts.h"
#include "server/faxdoc/boards/receive.h"
#include "server/faxdoc/boards/recorded_outcomes.h"
#include "server/faxdoc/boards/send_extract.h"
#include "server/userdb/initdb.h"
#include "server/userdb/users.h"

namespace {

constexpr char kBackOverNumber[] = "\b\b\b\b\b";

struct FoundFile {
  MailboxId mailbox;
  MailboxFile file;

  std::string Path() const { return dos::JoinPath(MailboxDir(mailbox), file.name); }
  bool HasEvent() const { return EventExists(file.event) && EvOwner[file.event] == mailbox; }
};
std::vector<FoundFile> found;  // by the scan

// ---- The scan

// False for a number that is impossible, or another mailbox's already.
bool ClaimNumber(uint16_t e, MailboxId mailbox) {
  if (e < 1 || e > kMaxEvent) return false;
  if (EventExists(e)) return EvOwner[e] == mailbox;
  if (Config.deb) Print("-%04u%s", e, kBackOverNumber);
  EvType[e] = kEvBeingCreated;
  EvOwner[e] = mailbox;
  HighestEvent = std::max(HighestEvent, e);
  return true;
}

// A control file without a whole header is no event. One that cannot be read just now may be.
void DropIfHeaderless(EventId e) {
  if (ReadHeader(e)) return;
  const auto contents = dos::ReadWholeFile(ControlFileName(e));
  if (!contents || contents->size() >= sizeof(ControlFile)) return;
  Log("!Damaged control file %s removed", ControlFileName(e).c_str());
  CacheDrop(e);
  EvType[e] = kEvFree;
}

// ---- The files

// By the number of a master that is gone, the slave that took its place.
std::array<EventId, kEventSlots> successors{};

void MendChains() {
  for (EventId e = HighestEvent; e > 0; --e) {
    if (!IsChainSlave(e)) continue;
    const EventId master = ChainMaster(e);
    if (!EventExists(master)) {
      if (!successors[master]) successors[master] = e;
      EvChain[e] = successors[master] == e ? kChainMaster : successors[master];
    } else if (IsChainSlave(master)) {
      EvChain[e] = kNotChained;
    } else {
      EvChain[master] = kChainMaster;
    }
  }
  // Files are only ever renamed within a chain. Two of one kind show that the saved link is false.
  for (const FoundFile& held : found) {
    const EventId e = held.file.event, master = ChainMaster(e);
    if (!held.file.shared() || !held.HasEvent() || master == e) continue;
    if (dos::IsFile(held.file.NameFor(EvOwner[master], master))) EvChain[e] = kNotChained;
  }
}

// The event that is to hold the attachments and pages that carry this number, or 0.
EventId HeirOf(EventId number) {
  if (const EventId borrower = BorrowerOf(number)) number = borrower;
  return EventExists(number) ? ChainMaster(number) : successors[number];
}

// A send writes each attachment's place on the board into its FTR, and its extract puts the old one
// back: so before the extracts are undone, the FTRs tell whose a file on a board is, whatever has
// become of the transit file.
std::map<std::string, std::pair<EventId, int>> BoardFileOwners() {
  std::map<std::string, std::pair<EventId, int>> owners;
  for (EventId e = 1; e <= HighestEvent; ++e) {
    const auto header = EventExists(e) ? ReadHeader(e) : std::nullopt;
    for (int n = 1; header && n <= std::min<int>(header->ftr_count, kMaxAttachments); ++n) {
      const auto ftr = ReadFtr(e, *header, n);
      if (!ftr) break;
      owners.try_emplace(ToUpper(ftr->path.view()), e, n);
    }
  }
  return owners;
}

// The list of documents and the number that a send writes there are made anew for each.
bool IsWorkingFile(std::string_view name, int board) {
  return name == Format("DOCLIST.B%02d", board) || name == Format("PHONE.B%02d", board);
}

// Nothing stays on a board unseen: a file goes back to its event, or into the recycle directory.
void GatherBoardFiles() {
  std::optional<std::map<std::string, std::pair<EventId, int>>> owners;
  for (int board = 1; board <= kMaxBoards; ++board) {
    for (const std::string& name : dos::FindFiles(BoardDir(board) + "\\*.*")) {
      const std::string path = dos::JoinPath(BoardDir(board), name);
      if (!owners) owners = BoardFileOwners();
      const auto owner = owners->find(ToUpper(path));
      const EventId heir = owner != owners->end() ? HeirOf(owner->second.first) : 0;
      const int n = heir ? owner->second.second : 0;
      if (heir && !dos::IsFile(AttachNameOf(EvOwner[heir], heir, n))) {
        // One that cannot be moved now stays, to be found at the next start.
        if (RenameFile(path, AttachNameOf(EvOwner[heir], heir, n))) {
          Log("%s is attachment %d of event #%u again", path.c_str(), n, heir);
        }
        continue;
      }
      if (heir) {
        Log("!%s: event #%u has its attachment %d already; moved into DELETED", path.c_str(), heir,
            n);
      } else if (!IsWorkingFile(name, board)) {
        Log("!%s belongs to no event: moved into DELETED", path.c_str());
      }
      UnlinkFile(path);
    }
  }
}

// Brings each chain's files together under its master's name, and removes those of no event:
// uploads that were never committed, and what a stop left of a reception or a deletion.
void GatherFiles() {
  for (const FoundFile& held : found) {
    const EventId e = held.file.event;
    const bool stray = EventExists(e) && !held.HasEvent();
    const EventId heir = held.file.shared() && !stray ? HeirOf(e) : 0;
    if (held.HasEvent() && (!held.file.shared() || heir == e)) continue;

    const std::string target = heir ? held.file.NameFor(EvOwner[heir], heir) : "";
    if (heir && !dos::IsFile(target)) {
      RenameFile(held.Path(), target);
    } else {
      UnlinkFile(held.Path());
    }
  }
  RecallTransitFiles(HeirOf);
  GatherBoardFiles();
}

// ---- The queues

int ReceivingBoard(const ControlFile& header) {
  const int board = BytesOf(header)[ControlFile::kReceivingBoardOffset];
  return header.event_type == CasEventType::kReceive && board <= kMaxBoards ? board : 0;
}

// A call that broke off is in the receive queue too, with the pages that came.
bool WasReceived(const ControlFile& header) {
  return IsReception(header) && (header.status == kStatusCompleted || ReceivingBoard(header) != 0);
}

void TypeByHeader(EventId e, const ControlFile& header) {
  if (header.status == kStatusWaiting) {
    EvType[e] = NamesMailbox(header.destination.view()) ? kEvMessageTask : kEvTask;
  } else if (WasReceived(header)) {
    TypeAsReception(e, header);
    if (EvFlagsC[e] & kLeftLogQueue) {
      EvType[e] &= ~kEvLogged;
    } else if (EvFlagsC[e] & kLeftReceiveQueue) {
      EvType[e] &= ~kEvReceived;
    }
    if (header.event_type == CasEventType::kReceive) SetEventBoard(e, ReceivingBoard(header));
  } else if (IsFailure(header.status)) {
    EvType[e] = kEvLogged | kEvFailed;
    ++FailedCount;
  } else {
    EvType[e] = kEvLogged;
    ++SentCount;
  }
}

// The flags may have been saved before the event's last change; none may wait for what no engine
// will do.
void SettleFlags(EventId e, bool received) {
  if (!received || InTaskQueue(e) || IsChainSlave(e)) EvFlagsB[e] &= ~kAwaitsTiffToDcx;
  if (InTaskQueue(e)) {
    EvFlagsA[e] &= ~kReleasePending;
  } else {
    DropPreparations(e);
  }
}

// A count that runs past the end of the file would send every engine after attachments that are
// not there, tens of thousands of them. The count is cut to the records that the file holds.
void CutFtrCount(EventId e, const ControlFile& header) {
  const uint32_t size = ControlFileSize(e);
  const bool placed = header.ftr_offset >= sizeof(ControlFile) && header.ftr_offset <= size;
  const uint32_t held = placed ? (size - header.ftr_offset) / sizeof(FTR) : 0;
  const le16 count = std::min<uint32_t>({header.ftr_count, held, kMaxAttachments});
  if (count == header.ftr_count) return;
  Log("!Control file %s has %u of its %u attachments", ControlFileName(e).c_str(), count.get(),
      header.ftr_count.get());
  WriteControlBytes(e, offsetof(ControlFile, ftr_count), BytesOf(count));
}

void LoadEvent(EventId e) {
  const std::optional<SendExtract::Tail> kept = KeepForRecordedOutcome(e);
  const bool undone = !kept && UndoSend(e);
  auto header = ReadHeader(e);
  if (!header) {
    // Its number and its files are kept for the next start.
    Log("!Control file %s cannot be read", ControlFileName(e).c_str());
    return;
  }
  if (!undone) header->status = kStatusWaiting;  // Send takes the extract up
  if (kept) {
    header->time = kept->time;  // as it was submitted
    header->date = kept->date;
  }
  EvFlagsA[e] &= ~kCasTypeMask;
  EvFlagsA[e] |= static_cast<uint8_t>(header->event_type) & kCasTypeMask;
  EvTime[e] = header->time;
  EvDate[e] = header->date;
  TypeByHeader(e, *header);
  SettleFlags(e, WasReceived(*header));
  if (!(EvFlagsB[e] & kAwaitsTiffToDcx)) IndexEvent(e);  // else the converter does
  if (!FtrsFit(*header, ControlFileSize(e))) {
    CutFtrCount(e, *header);
    EndEventWithStatus(e, kStatusNotSubmitted);
  }
  CacheCloseFile(e);
}

void ForEachEvent(void (*step)(EventId)) {
  for (EventId e = 1; e <= HighestEvent; ++e) {
    if (EventExists(e)) step(e);
  }
}

void FinishRelease(EventId e) {
  if ((EvFlagsA[e] & kReleasePending) && InLogQueue(e) && !IsChainSlave(e)) GiveUp(e, 0, true);
}

}  // namespace

void LoadUserEvents(MailboxId mailbox) {
  Print("%05u", mailbox);
  if (!dos::IsDirectory(MailboxDir(mailbox))) MakeMailboxDir(mailbox, false);

  std::vector<MailboxFile> files;
  std::set<uint16_t> refused;  // their files are left as they are
  for (const std::string& name : dos::FindFiles(MailboxDir(mailbox) + "\\*.*")) {
    const auto file = ParseMailboxFile(name);
    if (!file) continue;
    files.push_back(*file);
    if (name.starts_with("QRX") && name.ends_with(".TCF") && !ClaimNumber(file->event, mailbox)) {
      Log("!Control file %s\\%s not loaded", MailboxDir(mailbox).c_str(), name.c_str());
      refused.insert(file->event);
    }
  }
  for (MailboxFile& file : files) {
    if (file.event >= 1 && file.event <= kMaxEvent && !refused.contains(file.event)) {
      found.push_back({mailbox, std::move(file)});
    }
  }
  Print("%s", kBackOverNumber);
}

void RestoreEvents() {
  InitTransit();
  ScanQueue();
  ForEachEvent(DropIfHeaderless);
  while (HighestEvent > 0 && !EventExists(HighestEvent)) --HighestEvent;
  ReadQueueDat();

  MendChains();
  GatherFiles();
  ForEachEvent(LoadEvent);
  ForEachEvent(FinishRelease);
  for (const FoundFile& held : std::exchange(found, {})) {
    if (held.HasEvent() && held.file.name.ends_with(".RCV")) AdoptReceipt(held.file.event);
  }

  RecountWaitingWork();
  MarkDirty(kDirtyChains | kDirtyFlags);
  FlushQueue();
}
