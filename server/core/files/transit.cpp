#include "server/core/files/transit.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "base/text.h"
#include "server/core/config/server_config.h"
#include "server/core/events/chains.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/file_mgr.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board_table.h"

namespace {

constexpr int32_t kValidityMark = 0x504;

// The file's start record. Each array is by board.
struct TransitHeader {
  sle32 FNodes[kMaxBoards + 1];     // the first record; entry 0 is kValidityMark
  le16 TRevent[kMaxBoards + 1];     // whose files the board is sending
  le16 SlaveEvent[kMaxBoards + 1];  // the number which that event has borrowed
};
static_assert(sizeof(TransitHeader) == 264);

struct TransitRec {
  FixedText<13> name;
  uint8_t board;  // whose directory holds the file
  le16 event;
  le16 attachment;
  sle32 next;
};
static_assert(sizeof(TransitRec) == 22);

struct MovedFile {
  int32_t chunk;
  TransitRec record;
  std::string Path() const { return dos::JoinPath(BoardDir(record.board), record.name.view()); }
};
using MovedFiles = std::vector<MovedFile>;

std::optional<FileMgr> file;
TransitHeader header{};
// Each board's list, last record first. A file that could not be moved home keeps its record, and
// so is still found.
std::array<MovedFiles, kMaxBoards + 1> lists;

// ---- TALVEX.TRF

void TransitIoError(FileMgr::IoError code) { Log("!RWerr/FileMgr; err=%d", code); }

int32_t ListHead(int board) { return lists[board].empty() ? 0 : lists[board].back().chunk; }

bool SaveHeader() {
  header.FNodes[0] = kValidityMark;
  for (int board = 1; board <= kMaxBoards; ++board) header.FNodes[board] = ListHead(board);
  return file && file->Write(file->start(), BytesOf(header));
}

// Links the board's records as they now stand in memory.
void SaveList(int board) {
  int32_t next = 0;
  for (MovedFile& moved : lists[board]) {
    moved.record.next = std::exchange(next, moved.chunk);
    if (file) file->Write(moved.chunk, BytesOf(moved.record));
  }
}

bool IsSound(const TransitRec& record) {
  const std::string_view name = record.name.view();
  return record.board >= 1 && record.board <= kMaxBoards && record.event >= 1 &&
         record.event <= kMaxEvent && record.attachment >= 1 &&
         record.attachment <= kMaxAttachments && !name.empty() && BaseName(name) == name;
}

void LoadLists() {
  std::set<int32_t> seen;
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (header.TRevent[board] > kMaxEvent || header.SlaveEvent[board] > kMaxEvent) {
      header.TRevent[board] = header.SlaveEvent[board] = 0;
    }
    MovedFile moved{header.FNodes[board], {}};
    while (moved.chunk > 0 && seen.insert(moved.chunk).second &&
           file->Read(moved.chunk, BytesOf(moved.record)) && IsSound(moved.record)) {
      lists[board].push_back(moved);
      moved.chunk = moved.record.next;
    }
    std::ranges::reverse(lists[board]);
  }
}

// Without the file no attachment can go onto a board, and every send fails.
void ReportNoTransitFile() {
  const int error = static_cast<int>(dos::LastError());
  TransitIoError(FileMgr::kWriteFailed);
  Log("!Cannot create %s, error=%d", TransitFileName().c_str(), error);
}

// Only while no file is in transit.
bool CreateTransitFile() {
  file.reset();
  if (UnlinkIfPresent(TransitFileName())) {
    file.emplace(TransitFileName(), TransitIoError);
    if (file->Allocate(sizeof(header)) != FileMgr::kNoChunk && SaveHeader()) return true;
  }
  ReportNoTransitFile();
  file.reset();
  return false;
}

bool AddRecord(EventId e, int attachment, int board, std::string_view name) {
  if (!file && !CreateTransitFile()) return false;
  MovedFile moved{file->Allocate(sizeof(TransitRec)), {}};
  if (moved.chunk == FileMgr::kNoChunk) return false;
  moved.record.name = name;
  moved.record.board = board;
  moved.record.event = e;
  moved.record.attachment = attachment;
  moved.record.next = ListHead(board);
  lists[board].push_back(moved);
  if (file->Write(moved.chunk, BytesOf(moved.record)) && SaveHeader()) return true;
  lists[board].pop_back();
  file->Deallocate(moved.chunk);
  return false;
}

// Takes the records for which `chosen` is true out of every list.
MovedFiles TakeRecords(const std::function<bool(MovedFile&)>& chosen) {
  MovedFiles taken;
  for (int board = 1; board <= kMaxBoards; ++board) {
    const size_t taken_before = taken.size();
    for (MovedFile& moved : std::exchange(lists[board], {})) {
      (chosen(moved) ? taken : lists[board]).push_back(moved);
    }
    if (taken.size() != taken_before) SaveList(board);
  }
  return taken;
}

void FreeRecords(const std::function<bool(MovedFile&)>& done_with) {
  const MovedFiles done = TakeRecords(done_with);
  // A chunk is given back only when nothing on the disk leads to it.
  if (done.empty() || !SaveHeader()) return;
  for (const MovedFile& moved : done) file->Deallocate(moved.chunk);
}

// ---- The files

// True when the file is out of the board's directory afterwards.
bool MoveHome(MovedFile& moved, EventId heir) {
  moved.record.event = heir;
  return !dos::IsFile(moved.Path()) ||
         RenameFile(moved.Path(), AttachNameOf(EvOwner[heir], heir, moved.record.attachment));
}

void LeaveBoard(EventId e) {
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (header.TRevent[board] != e) continue;
    header.TRevent[board] = header.SlaveEvent[board] = 0;
    SaveHeader();
  }
}

// Page 1 goes first, so that what a stop leaves never looks like a shorter document.
void DeleteChainFiles(EventId master) {
  const EventId namesake = PageEvent(master);
  Trace("*WipeMoveFTRs: E=%u DE=%u F=%u W=%u", master, 0, 0, 1);
  const EventId borrower = BorrowerOf(namesake);
  if (!borrower || borrower == master) {
    for (const MailboxFile& held : ListEventFiles(EvOwner[namesake], namesake)) {
      if (held.shared()) UnlinkFile(held.NameFor(EvOwner[namesake], namesake));
    }
  }
  FreeRecords([&](MovedFile& moved) {
    return moved.record.event == master && UnlinkIfPresent(moved.Path());
  });
}

// The board has been given the files' names, so the slave that it is sending takes them as they
// are.
void HandOverInPlace(EventId master, int board) {
  const EventId slave = Boards[board].event;
  header.SlaveEvent[board] = PageEvent(master) == slave ? 0 : PageEvent(master);
  header.TRevent[board] = slave;
  for (MovedFile& moved : TakeRecords([&](auto& held) { return held.record.event == master; })) {
    moved.record.event = slave;
    lists[board].push_back(moved);
  }
  SaveList(board);
  SaveHeader();
  MakeChainMaster(slave);
  if (Config.deb) LogMessage("GiveUp=Committed");
}

// The highest slave that has not let go of the files, or 0.
EventId NextHolder(EventId master) {
  for (EventId slave : ChainSlaves(master)) {
    const bool released = EvFlagsA[slave] & kReleasePending;
    if (!released || EngineNeedsFiles(slave) || InTaskQueue(slave) || OnBoard(slave)) return slave;
  }
  return 0;
}

void GiveUpAsMaster(EventId e, bool wipe) {
  if (const int board = BoardOfChainMate(e)) return HandOverInPlace(e, board);
  if (!wipe) return MoveChainFiles(e, e);
  if (const EventId holder = NextHolder(e)) {
    MoveChainFiles(e, holder);
    return MakeChainMaster(holder);
  }
  DeleteChainFiles(e);
  if (EvChain[e] == kNotChained) return;
  for (EventId slave : ChainSlaves(e)) EvChain[slave] = kNotChained;
  EvChain[e] = kNotChained;
  MarkDirty(kDirtyChains);
}

// A plain 8.3 name that the board driver cannot take for an option, a list or a device.
std::string PlainName(std::string_view proposed) {
  const auto plain = [](std::string_view part, size_t width) {
    std::string kept;
    for (char c : part) {
      if (kept.size() < width && (IsLetter(c) || IsDigit(c) || c == '_')) kept += ToUpper(c);
    }
    return kept;
  };
  const std::string_view name = BaseName(proposed);
  const size_t dot = std::min(name.rfind('.'), name.size());
  std::string stem = plain(name.substr(0, dot), 8);
  if (stem.empty() || stem == "DOCLIST") stem = "FILE";
  const std::string extension = plain(name.substr(dot), 3);
  return extension.empty() ? stem : stem + '.' + extension;
}

}  // namespace

std::string TransitFileName() { return WorkingFileName(kVdfTransitFile, "", "TALVEX.TRF"); }

void InitTransit() {
  lists = {};
  file.emplace(TransitFileName(), TransitIoError);
  if (file->valid() && file->start() > 0 && file->Read(file->start(), BytesOf(header)) &&
      header.FNodes[0] == kValidityMark) {
    return LoadLists();
  }
  header = {};
  CreateTransitFile();
}

void CloseTransit() {
  SaveHeader();
  file.reset();
}

std::optional<std::string> SubmitFtr(EventId e, int attachment, int board,
                                     std::string_view proposed) {
  const std::string source = AttachName(e, attachment);
  if (!dos::IsFile(source)) return std::nullopt;
  if (header.TRevent[board] != e) header.SlaveEvent[board] = 0;
  header.TRevent[board] = e;
  const bool stays = IsChainSlave(e) || BoardOfChainMate(e) || (Config.ohc & kOhcMovesFail) ||
                     TransitName(e, attachment);
  if (stays) return source;

  Trace("*SubmitFtr: E=%u F=%u B=%u N=%s", e, attachment, board, std::string(proposed).c_str());
  if (!dos::IsDirectory(BoardDir(board))) dos::MakeDir(BoardDir(board));
  auto target = UniqueBoardName(dos::JoinPath(BoardDir(board), PlainName(proposed)));
  // An event can have more attachments of one name than that name has variants.
  if (!target) target = UniqueBoardName(dos::JoinPath(BoardDir(board), BaseName(source)));

  // The record comes first: a stop must not find a moved file that nothing accounts for.
  if (!target || !AddRecord(e, attachment, board, BaseName(*target))) return std::nullopt;
  if (RenameFile(source, *target)) return target;
  FreeRecords([chunk = ListHead(board)](MovedFile& moved) { return moved.chunk == chunk; });
  return std::nullopt;
}

void GiveUp(EventId e, int count, bool wipe) {
  Trace("*GiveUp: E=%u F=%u W=%u", e, count, wipe);
  const bool release_now = wipe && !EngineNeedsFiles(e) && !OnBoard(e);
  if (!OnBoard(e)) {
    if (!IsChainSlave(e)) {
      GiveUpAsMaster(e, release_now);
    } else if (Config.deb) {
      LogMessage("GiveUp=Not master");
    }
    LeaveBoard(e);
  }
  if (!wipe) return;
  if (release_now) UnlinkFile(ImageName(e));
  // On a slave the flag stays, to say that the chain need not keep the files for it.
  EvFlagsA[e] &= ~kReleasePending;
  if (!release_now || IsChainSlave(e)) EvFlagsA[e] |= kReleasePending;
  MarkDirty(kDirtyFlags);
}

// Page 1 goes last, and not at all after a failure: a send then fails, where otherwise it would
// deliver a part of the document. Start-up gathers what was left behind.
void MoveChainFiles(EventId master, EventId taker) {
  Trace("*WipeMoveFTRs: E=%u DE=%u F=%u W=%u", master, taker, 0, 0);
  FreeRecords(
      [&](MovedFile& moved) { return moved.record.event == master && MoveHome(moved, taker); });
  const EventId namesake = PageEvent(master);
  if (namesake == taker) return;
  const MailboxId owner = EvOwner[namesake];
  std::vector<MailboxFile> files = ListEventFiles(owner, namesake);
  std::ranges::reverse(files);
  for (const MailboxFile& held : files) {
    if (!held.shared()) continue;
    const std::string path = held.NameFor(owner, namesake);
    const std::string taken = held.NameFor(EvOwner[taker], taker);
    // The files are the taker's only copy once the master has gone.
    if (!RenameFile(path, taken) && !(CopyFile(taken, path) && UnlinkFile(path))) {
      return Log("!Could not pass %s on to event #%u", path.c_str(), taker);
    }
  }
}

void FreeTransitRecs(EventId e) {
  FreeRecords([&](MovedFile& moved) { return moved.record.event == e; });
  LeaveBoard(e);
}

std::optional<std::string> TransitName(EventId master, int attachment) {
  for (const MovedFiles& list : lists) {
    for (const MovedFile& moved : list) {
      if (moved.record.event == master && moved.record.attachment == attachment) {
        return moved.Path();
      }
    }
  }
  return std::nullopt;
}

EventId BorrowedNumber(EventId master) {
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (header.TRevent[board] == master) return header.SlaveEvent[board];
  }
  return 0;
}

EventId BorrowerOf(EventId number) {
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (header.SlaveEvent[board] == number) return header.TRevent[board];
  }
  return 0;
}

void RecallTransitFiles(const std::function<EventId(EventId)>& heir) {
  TakeRecords([&](MovedFile& moved) {
    const EventId e = heir(moved.record.event);
    return e ? MoveHome(moved, e) : UnlinkIfPresent(moved.Path());
  });
  header = {};
  // A stop may have left the free list in any state, so the file starts afresh when it can.
  if (std::ranges::all_of(lists, &MovedFiles::empty)) {
    CreateTransitFile();
  } else {
    SaveHeader();
  }
}
