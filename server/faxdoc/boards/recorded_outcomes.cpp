/*
 * Puts sends that a stop interrupted back on their boards when the driver has recorded how the
 * call ended. KeepForRecordedOutcome collects the candidates first; TakeUpRecordedOutcomes then
 * restores each one or undoes it. The second step needs BoardCount and the task queue to be set up
 * already, since it checks both.
 */
#include "server/faxdoc/boards/recorded_outcomes.h"

#include <utility>
#include <vector>

#include "server/core/events/event_tables.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/boards/send.h"
#include "server/faxdoc/gammafax/gfax_interface.h"

namespace {

struct KeptSend {
  EventId event;
  SendExtract extract;
};
std::vector<KeptSend> kept;

bool PutBackOnBoard(const KeptSend& send) {
  const EventId e = send.event;
  const int board = send.extract.tail.board;
  const auto header = ReadHeader(e);
  // The board may lie beyond the present count or be occupied, for instance by an earlier kept
  // send. In either case the send is undone instead.
  if (!header || board > BoardCount || Boards[board].event != 0 || !InTaskQueue(e) ||
      !GFaxOutcomeRecorded(e, send.extract.ticket)) {
    return false;
  }
  Log("Event #%u: the outcome of its call on board %d is taken up", e, board);
  BoardJobs[board] = {send.extract, *header};
  Boards[board].event = e;
  // A result equal to the board number stands for an accepted submission, which is also what
  // KeepForRecordedOutcome requires of the extract's tail.
  Boards[board].result = board;
  EvType[e] = kEvOnBoard;
  EvFlagsB[e] = 0;
  SetEventBoard(e, board);
  MarkDirty(kDirtyFlags | kDirtyBoards);
  GFaxAwaitOutcome(board, send.extract.ticket);
  GFaxSnapshot(board, BoardCache(board));
  return true;
}

}  // namespace

std::optional<SendExtract::Tail> KeepForRecordedOutcome(EventId e) {
  const auto header = ReadHeader(e);
  const auto extract = header ? ReadExtract(e, *header) : std::nullopt;
  // Only a call that the driver took can have an outcome.
  if (!extract || extract->ticket == 0 || extract->tail.board < 1 ||
      extract->tail.board > kMaxBoards || extract->tail.result != extract->tail.board) {
    return std::nullopt;
  }
  kept.push_back({e, *extract});
  return extract->tail;
}

void TakeUpRecordedOutcomes() {
  // The list is emptied first, so a second call finds nothing to do.
  for (const KeptSend& send : std::exchange(kept, {})) {
    if (!PutBackOnBoard(send)) UndoSend(send.event);  // else Send takes the extract up
  }
}
