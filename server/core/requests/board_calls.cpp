#include "server/core/config/server_config.h"
#include "server/core/events/queue_state.h"
#include "server/core/requests/access.h"
#include "server/core/requests/cas_calls.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/gammafax/gfax_interface.h"

namespace {

constexpr int kNoBoard = 0;
constexpr int kDefaultBoard = 1;

bool BoardExists(int board) { return board >= 1 && board <= BoardCount; }

// By the multiplex id in AH.
int NamedBoard(const RequestPacket& packet) {
  const int board = packet.ax.high - kBoardIdBase;
  return board >= 1 && board <= kMaxBoards ? board : kNoBoard;
}

// The board that is sending the caller's event.
int OwnBoard(const SessionRec& session) {
  const bool sending = session.BoardEvent != 0 && BoardExists(session.BoardNo) &&
                       Boards[session.BoardNo].event == session.BoardEvent;
  return sending ? session.BoardNo : kNoBoard;
}

bool Answers(int board) { return Boards[board].mode & kBoardAnswers; }

Result ApplyMode(int board, uint8_t mode) {
  Boards[board].mode = mode;
  MarkDirty(kDirtyBoards);
  return GFaxShutdown(board);
}

}  // namespace

Reply AbortCurrent(SessionRec& session, RequestPacket& packet) {
  int board = HasRight(session, kRightAbortAny) ? NamedBoard(packet) : kNoBoard;
  if (board == kNoBoard) board = OwnBoard(session);
  if (board == kNoBoard) return kDenied;
  return BoardExists(board) ? GFaxAbort(board) : kStatusBoardIdle;
}

Reply BoardAnswering(SessionRec& session, RequestPacket& packet) {
  const int board = NamedBoard(packet);
  if (packet.dx.low == 0) return Answers(board == kNoBoard ? kDefaultBoard : board);

  if (!IsSupervisor(session) || !BoardExists(board)) return kDenied;
  const uint8_t mode = (Boards[board].mode & ~kBoardAnswers) | (packet.dx.high ? kBoardAnswers : 0);
  if (const Result refusal = ApplyMode(board, mode)) return refusal;
  return Answers(board);
}

Reply CurrentEventStatus(SessionRec& session, RequestPacket& packet) {
  int board = OwnBoard(session);
  if (board == kNoBoard && IsSupervisor(session)) board = NamedBoard(packet);
  if (!BoardExists(board) || !BoardStatus(board, packet.data)) {
    packet.bx = kNoSuchEvent;
    return {kNoSuchEvent, kThroughBx};
  }
  packet.bx = session.BoardEvent;
  return {kDone, WithData(sizeof(BoardStatusBlock))};
}

Reply BoardInfoPage(SessionRec& session, RequestPacket& packet) {
  const int first = 2 * packet.cx.low + 1;
  packet.cx = BoardCount;
  return ReplyWith(packet, std::array{BoardInfo(first, session), BoardInfo(first + 1, session)});
}

Reply BoardMode(SessionRec& session, RequestPacket& packet) {
  constexpr uint16_t kSet = 1;
  const int board = packet.cx.low;
  if (packet.bx != kSet) {
    if (!BoardExists(board)) return kBadSetting;
    packet.cx.high = Boards[board].mode;
    return {packet.ax, kThroughDx};
  }
  if (!IsSupervisor(session) || Config.ans == 0) return kDenied;
  if (!BoardExists(board) || packet.cx.high > kBoardSendsAndAnswers) return kBadSetting;
  return ApplyMode(board, packet.cx.high);
}
