#include "server/faxdoc/boards/board.h"

#include <algorithm>
#include <array>

#include "server/core/clock.h"
#include "server/core/events/queue_index.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/boards/receive.h"
#include "server/faxdoc/boards/reclaim.h"
#include "server/faxdoc/boards/send.h"

namespace {

// What BoardStatus found, when, and with which event on the board.
struct Reading {
  uint32_t second = 0;
  EventId event = 0;
  bool busy = false;
};
std::array<Reading, kMaxBoards + 1> readings;

int cursor = 0;  // the entry that was offered a task last

bool IsFaxBoard(int board) {
  return board >= 1 && board <= kMaxBoards && Boards[board].cas_id != kAbsentBoardId;
}

// A fax board whose send has ended, but that the driver's list will not name (again); or 0.
int BoardToReclaim() {
  for (int board = 1; board <= BoardCount; ++board) {
    if (Boards[board].event && (Boards[board].result < 0 || BoardJobs[board].ended)) return board;
  }
  return 0;
}

void CarryMessage() {
  const BoardEntry& entry = Boards[kMessageBoard];
  const EventId e = entry.event;
  if (entry.result <= 0 || DeliverMessage()) return ReClaim(kMessageBoard);

  // Neither delivered nor bounced: it is a task again.
  UndoSend(e);
  UnindexEvent(e);
  EvType[e] = kEvMessageTask;
  IndexEvent(e);
  ClearBoard(kMessageBoard);
  SetTaskAside(e);
}

bool MayStartSend(int board) {
  const BoardEntry& entry = Boards[board];
  if (entry.cas_id == 0 || (board != kMessageBoard && !IsFaxBoard(board))) return false;
  // Asking for the status comes first: that is also the watch on a send that is running.
  return !BoardStatus(board) && TaskStart != 0 && !entry.event && (entry.mode & kBoardSends) &&
         ShutdownState == kRunning && !BoardSuspended(board);
}

char StateLetter(int16_t status) {
  constexpr std::string_view kLetters = "pwdsra";
  if (status < 0) return 'e';
  return status < std::ssize(kLetters) ? kLetters[status] : '?';
}

}  // namespace

void BoardPoll() {
  GFaxYield();
  cursor = cursor < BoardCount ? cursor + 1 : 0;
  if (const int board = GFaxRecvPoll()) Receive(board);
  if (!ForcedReclaimBoard) ForcedReclaimBoard = BoardToReclaim();
  if (const int board = GFaxSentPoll()) ReClaim(board);
  if (Boards[kMessageBoard].event) CarryMessage();
  if (MayStartSend(cursor)) Send(cursor);
}

bool BoardStatus(int board, Bytes copy) {
  if (!IsFaxBoard(board)) return false;
  BoardStatusBlock& block = BoardCache(board);
  Reading& reading = readings[board];
  if (reading.second != ServerTime() || reading.event != Boards[board].event) {
    // Between two pages the channel reads as dialling.
    const bool was_sending = block.header.status == kStatusSending;
    reading = {ServerTime(), Boards[board].event, GFaxStatus(board, block)};
    if (was_sending && block.header.status == kStatusDialled) block.header.status = kStatusSending;
  }
  Store(copy, 0, block);
  return reading.busy;
}

int IdleBoardCount() {
  int idle = 0;
  for (int board = 0; board <= BoardCount; ++board) idle += !BoardStatus(board);
  return idle;
}

int16_t AbortEventOnBoard(EventId e) {
  for (int board = 1; board <= BoardCount; ++board) {
    if (Boards[board].event == e) return GFaxAbort(board);
  }
  return kStatusBoardIdle;
}

void FindSessionBoard(SessionRec& session) {
  session.BoardEvent = session.BoardNo = 0;
  for (int board = 0; board <= BoardCount; ++board) {
    const EventId e = Boards[board].event;
    if (!e || EvOwner[e] != session.Mailbox) continue;
    session.BoardEvent = e;
    session.BoardNo = board;
    if (board != kMessageBoard) return;
  }
}

BoardInfoRecord BoardInfo(int board, const SessionRec& session) {
  BoardInfoRecord info{};
  info.mode = 'i';
  if (board < 0 || board > BoardCount) return info;
  info.mode = "nsrb"[Boards[board].mode & kBoardSendsAndAnswers];

  BoardStatusBlock block{};
  const ControlFile& header = block.header;
  info.state = BoardStatus(board, BytesOf(block)) ? StateLetter(header.status) : 'i';
  if (header.status == kStatusCompleted) return info;

  info.from_name = header.from_name.view();
  const EventId e = Boards[board].event;
  if ((e && EvOwner[e] == session.Mailbox) || (session.Rights & kRightSeeAll)) {
    info.to_name = header.to_name.view();
    info.destination = header.destination.view();
    info.connect_seconds = ConnectSeconds(header);
  } else {
    info.to_name = "Not available";
    info.destination = "Not available";
  }
  return info;
}
