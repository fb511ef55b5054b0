#include "server/faxdoc/boards/send.h"

#include <algorithm>

#include "base/dos_time.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/events/chains.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/files/transit.h"
#include "server/core/log.h"
#include "server/core/requests/attachments.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/boards/dialling.h"
#include "server/userdb/users.h"

namespace {

constexpr int kExpectedLagSeconds = 5;
constexpr int kLongestLagSeconds = 7200;  // beyond that, it was not for want of a board

void AddSendLag(EventId e) {
  const uint32_t due = SecondsSince1970(UnpackDate(EvDate[e]), UnpackTime(EvTime[e]));
  int64_t lag = int64_t{ServerTime()} - due - kExpectedLagSeconds;
  if (lag < 0 || lag > kLongestLagSeconds) lag = 0;
  for (SendLag* figures : {&LagThisHour, &LagSinceStart}) {
    figures->seconds += lag;
    ++figures->count;
  }
}

// Nothing has been changed when it fails.
std::optional<BoardJob> BeginJob(EventId e, int board) {
  if (!UndoSend(e)) return std::nullopt;
  const auto header = ReadHeader(e);
  if (!header) return std::nullopt;
  const auto extract = MakeExtract(e, *header, board);
  if (!extract || !WriteExtract(e, *extract)) return std::nullopt;
  return BoardJob{*extract, *header};
}

// Returns the mailbox that the message goes to, or a negative status.
int16_t AddressMessage(EventId e, std::string_view destination) {
  if (!HasEveryAttachment(e)) return kStatusFileMissing;
  const std::string_view name = TrimLeft(destination.substr(0, destination.find('}')), "{");
  const MailboxId mailbox = name == "*" ? kPublicMailbox : FindRecipient(name);
  if (!mailbox) {
    Log("Bouncing IPM from %03u", EvOwner[e]);
    return kStatusNoSuchAddressee;
  }
  Log("Sending IPM %03u -> %03u", EvOwner[e], mailbox);
  return mailbox;
}

bool WriteDialledNumber(EventId e, ControlFile header, int board) {
  const std::string submitted = header.destination.str();
  const auto dialled = TranslateNumber(submitted, board);
  if (!dialled) Log("!Error in parsing international phone number %s", submitted.c_str());
  header.destination = dialled.value_or(submitted);
  // A number that was cut to fit is somebody else's.
  return header.destination.view() == dialled.value_or(submitted) && WriteHeader(e, header);
}

void PresentImage(EventId e, std::string_view image_path) {
  if (NamesLibraryFile(image_path) || BaseName(image_path).empty()) return;
  if (dos::IsFile(ImageName(e))) RenameFile(ImageName(e), BoardImageName(e));
}

// Returns the attachments' pages, or a negative status: only an attachment that is not there fails
// the fax; one that could not be moved onto the board waits for the next try, as a busy line does.
int SubmitAttachments(EventId e, const BoardJob& job, int board) {
  int pages = 0;
  for (int n = 1; n <= job.header.ftr_count; ++n) {
    auto ftr = ReadFtr(e, job.header, n);
    const auto path = ftr ? SubmitFtr(e, n, board, job.extract.paths[n].view()) : std::nullopt;
    if (!path) {
      Log("!Send: attachment %d of event #%u is not to be had", n, e);
      return ftr && dos::IsFile(AttachName(e, n)) ? kStatusNoResult : kStatusNotSubmitted;
    }
    ftr->path = *path;
    if (!WriteFtr(e, job.header, n, *ftr)) return kStatusNoResult;
    pages += ftr->page_count;
  }
  return pages;
}

// Returns the board's number, or a negative status.
int16_t SubmitCall(EventId e, const BoardJob& job, int board) {
  if (!WriteDialledNumber(e, job.header, board)) return kStatusNotSubmitted;
  if (!job.extract.paths.empty()) {
    PresentImage(e, job.header.image_path.view());
    TryTake(e, job.header.ftr_count);
    const int pages = SubmitAttachments(e, job, board);
    if (pages < 0) return pages;
    // The limit is on what goes down the line, and a cover page goes too.
    const int sent = pages + (job.header.cover_page ? 1 : 0);
    if (Config.bfs > 0 && sent > Config.bfs && !(UserRights(EvOwner[e]) & kRightNoPageLimit)) {
      return kStatusTooManyPages;
    }
  }
  CacheCloseFile(e);
  return GFaxSubmit(e, board, job.extract.ticket);
}

}  // namespace

void Send(int board) {
  const EventId e = NextDueEvent(board);
  if (!e) return;
  Trace("Send: E=%u B=%u", e, board);
  auto begun = BeginJob(e, board);
  if (!begun) return SetTaskAside(e);
  BoardJob& job = BoardJobs[board] = std::move(*begun);
  AddSendLag(e);

  BoardEntry& entry = Boards[board];
  entry.event = e;
  entry.result = board == kMessageBoard ? AddressMessage(e, job.header.destination.view())
                                        : SubmitCall(e, job, board);
  if (entry.result != job.extract.tail.result) {
    job.extract.tail.result = entry.result;
    WriteExtractTail(e, job.extract);
  }

  EvType[e] = kEvOnBoard;
  EvFlagsA[e] &= ~kReleasePending;
  EvFlagsB[e] = 0;
  SetEventBoard(e, board);
  MarkDirty(kDirtyFlags | kDirtyBoards);
  GFaxSnapshot(board, BoardCache(board));
  if (const uint8_t slot = SessionOfMailbox(EvOwner[e]); slot && !Sessions[slot].BoardEvent) {
    FindSessionBoard(Sessions[slot]);
  }
}

void ClearBoard(int board) {
  const EventId e = Boards[board].event;
  Boards[board].event = 0;
  Boards[board].result = 0;
  BoardJobs[board] = {};
  MarkDirty(kDirtyBoards);
  if (ForcedReclaimBoard == board) ForcedReclaimBoard = 0;
  ClearBoardStatus(board);
  for (SessionRec& session : Sessions) {
    if (session.Mailbox && session.BoardEvent == e) FindSessionBoard(session);
  }
}
