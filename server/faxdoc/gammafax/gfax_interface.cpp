#include "server/faxdoc/gammafax/gfax_interface.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/gfax/incoming_call.h"
#include "server/core/clock.h"
#include "server/core/config/error_map.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/log.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/gammafax/call_import.h"
#include "server/faxdoc/gammafax/gfax_queue.h"
#include "server/faxdoc/gammafax/submission.h"
#include "server/faxdoc/images/convert_schedule.h"

namespace {

// A channel that has been idle for this long has just finished, and its list is worth a look.
constexpr int32_t kJustIdleSeconds = 2;
constexpr int32_t kLastLookSeconds = 3;  // before the grace runs out

struct Channel {
  uint32_t ticket = 0;  // of the last submission
  bool aborted = false;
  uint32_t send_start = 0;
  uint32_t last_active = 0;
  uint32_t first_page_counter = 0;
  ChannelReading reading;
  bool unreadable = false;  // its status memory, and the log has said so
};
std::array<Channel, kMaxBoards + 1> channels;

enum class Hand {
  kEmpty,
  kHolding,
  kDoneWith,
  kCallAccepted,  // done with, and the driver's files go too
};

// Each list is read on its own, so that trouble in one does not hold up the other.
struct ListReader {
  gfax::List list;
  uint32_t next_poll = 0;
  Hand hand = Hand::kEmpty;
  GFaxQueueRecord record{};
};
ListReader sent{gfax::kSentList};
ListReader received{gfax::kReceivedList};

bool IsBoard(int board) { return board >= 1 && board <= BoardCount; }

// The event's number alone does not do: after a restart or a retry, the list may still hold the
// outcome of an earlier attempt.
bool IsOutcomeOfSend(const GFaxQueueRecord& record, int board) {
  return ParseDecimal(record.event.view()) == Boards[board].event && Boards[board].result >= 0 &&
         record.ticket == channels[board].ticket;
}

bool OutcomeWaits(int board) {
  GFaxQueueRecord record;
  gfax::QueueResult result = GFaxQueueRead(GFaxQueuePath, record, gfax::kSentList);
  while (result == gfax::kQueueOk && !IsOutcomeOfSend(record, board)) {
    result = GFaxQueueReadNext(GFaxQueuePath, record);
  }
  return result == gfax::kQueueOk;
}

// A send whose outcome only waits its turn in the list has not failed.
void GiveUpSend(int board, bool channel_dead) {
  if (ForcedReclaimBoard != 0) return;
  if (OutcomeWaits(board)) {
    sent.next_poll = 0;
    return;
  }
  if (Boards[board].result >= 0) {
    Boards[board].result = channels[board].aborted ? kStatusCancelled : kStatusNoResult;
  }
  ForcedReclaimBoard = board;
  if (channel_dead) RequestBoardReset(board);
}

void WatchIdleChannel(int board, bool channel_dead) {
  uint32_t& last_active = channels[board].last_active;
  last_active = std::min(last_active, ServerTime());  // the clock may have been put back
  const int32_t idle = ServerTime() - last_active;
  const bool just_idle = idle >= 1 && idle <= kJustIdleSeconds;
  if (Boards[board].event == 0) {
    if (just_idle) received.next_poll = 0;
  } else if (idle > kSendGraceSeconds) {
    GiveUpSend(board, channel_dead);
  } else if (just_idle || idle > kSendGraceSeconds - kLastLookSeconds) {
    sent.next_poll = 0;
  }
}

int16_t StatusOfFlags(uint16_t flags) {
  if (flags & gfax::kSending) return kStatusSending;
  if (flags & gfax::kReceiving) return kStatusReceiving;
  return flags & gfax::kCallFailed ? kStatusAborted : kStatusDialled;
}

void ShowProgress(const Channel& channel, const GFaxStatusMem& memory, ControlFile& header) {
  header.status = StatusOfFlags(memory.flags);
  SetConnectTime(header, ServerTime() - channel.send_start);
  if (header.transfer_type != TransferType::kFile) {
    header.transfer_type =
        memory.flags & gfax::kFineCall ? TransferType::kFineFax : TransferType::kNormalFax;
  }
  header.files_sent = channel.first_page_counter - memory.page_counter;
  header.pages_sent = header.files_sent.get();
}

// What is wrong with a queue file that cannot be worked with, or null.
const char* QueueTrouble(gfax::QueueResult result) {
  switch (result) {
    case gfax::kBadHeader:
      return "is damaged: its header is not a queue file's";
    case gfax::kQueueNotCreated:
      return "cannot be created";
    case gfax::kQueueNotOpened:
      return "cannot be opened";
    case gfax::kQueueNotWritten:
      return "cannot be written";
    case gfax::kNoHandles:
      return "cannot be opened: no file handle is free";
    default:
      return nullptr;
  }
}

// Each trouble with the queue file is logged once, while it lasts: the lists are read every second.
void NoteQueueResult(gfax::QueueResult result) {
  static gfax::QueueResult logged = gfax::kQueueOk;
  const char* trouble = QueueTrouble(result);
  if (!trouble) {
    logged = gfax::kQueueOk;
  } else if (std::exchange(logged, result) != result) {
    Log("!GFax: queue file %s %s (%d)", GFaxQueuePath.c_str(), trouble, result);
  }
}

void GFaxPurge(ListReader& reader) {
  // The driver no longer owes the server this call, once its record has gone.
  if (reader.hand == Hand::kCallAccepted) gfax::ForgetStoredCall(reader.record);
  const gfax::QueueResult result = GFaxQueueRemove(GFaxQueuePath, reader.record);
  NoteQueueResult(result);
  if (result != gfax::kQueueOk && !QueueTrouble(result)) Log("!GFAX/Purge: stat=%d", result);
  if (result != gfax::kQueueOk && result != gfax::kRecordMoved) return;
  if (reader.hand == Hand::kCallAccepted) DeleteCallFiles(reader.record);
  reader.hand = Hand::kEmpty;
}

// Takes the list's first record in hand, to be purged unless the caller holds on to it. One that
// was held and never done with is offered again.
bool ReadHead(ListReader& reader) {
  if (reader.hand == Hand::kHolding) reader.hand = Hand::kEmpty;
  if (reader.hand != Hand::kEmpty) GFaxPurge(reader);
  if (reader.hand != Hand::kEmpty || BoardCount == 0) return false;

  // The wait is never longer than key pol, even when the clock is put back.
  const uint32_t now = ServerTime();
  if (now < reader.next_poll && reader.next_poll - now <= Config.pol) return false;
  const gfax::QueueResult result = GFaxQueueRead(GFaxQueuePath, reader.record, reader.list);
  NoteQueueResult(result);
  if (result != gfax::kQueueOk) {
    reader.next_poll = now + Config.pol;
    return false;
  }
  reader.hand = Hand::kDoneWith;
  return true;
}

// The board that waits for the outcome in hand, or 0.
int BoardOfOutcome() {
  const int event = ParseDecimal(sent.record.event.view());
  if (event == 0) {
    Log("!Sent event id = 0 -- deleting");
    return 0;
  }
  const std::string name = sent.record.modem_id.str();
  bool known = false;
  for (int board = 1; board <= BoardCount; ++board) {
    if (Config.brn[board].substr(0, sizeof sent.record.modem_id - 1) != name) continue;
    if (IsOutcomeOfSend(sent.record, board)) return board;
    known = true;
  }
  if (known) {
    Log("!Sent event id mismatch brd='%s' zor=%d -- deleting", name.c_str(), event);
  } else {
    Log("!GFax/Sent: Unknown MODEM_ID=%s", name.c_str());
  }
  return 0;
}

}  // namespace

// ---- Requests

int16_t GFaxSubmit(EventId e, int board, uint32_t ticket) {
  int16_t failure;
  const std::optional<GFaxQueueRecord> record = MakeSubmission(e, board, ticket, failure);
  if (!record) return failure;
  GFaxRequest request = GFaxMakeRequest(board, gfax::kSubmitRecord, 0, 1, BytesOf(*record));
  const uint16_t error = GFaxPipeRequest(request);

  Boards[board].result = board;
  channels[board].ticket = record->ticket;
  channels[board].aborted = false;
  channels[board].last_active = ServerTime();
  Log("%sGFax/SUBMIT: brd=%u stat=%u parm=%d", error ? "!" : "", board, error,
      request.result.get());

  // When the request did not get through, the watch on the channel ends the send.
  switch (request.result) {
    case gfax::kBadRecord:
      return kStatusNotSubmitted;
    case gfax::kChannelOccupied:
    case gfax::kNoSuchChannel:
      return kStatusBoardRefused;
    default:
      return board;
  }
}

bool GFaxOutcomeRecorded(EventId e, uint32_t ticket) {
  GFaxQueueRecord record;
  gfax::QueueResult result = GFaxQueueRead(GFaxQueuePath, record, gfax::kSentList);
  for (; result == gfax::kQueueOk; result = GFaxQueueReadNext(GFaxQueuePath, record)) {
    if (ParseDecimal(record.event.view()) == e && record.ticket == ticket) return true;
  }
  return false;
}

void GFaxAwaitOutcome(int board, uint32_t ticket) {
  channels[board] = {};
  channels[board].ticket = ticket;
  channels[board].last_active = ServerTime();
  sent.next_poll = 0;
}

int16_t GFaxAbort(int board) {
  if (board < 1 || board > kMaxBoards) return kStatusBoardIdle;
  GFaxRequest request = GFaxMakeRequest(board, gfax::kAbortCall, 0, 1);
  const uint16_t error = GFaxPipeRequest(request);
  if (error == 0) {
    channels[board].aborted = true;
    return 0;
  }
  Log("!GFax/ABORT: %d -> stat=%d res=%d", board, error, request.result.get());
  return kStatusBoardIdle;
}

int16_t GFaxShutdown(int board) {
  if (board < 1 || board > kMaxBoards) return kStatusAnswerModeRefused;
  const GFaxReply reply = GFaxRemoteFunction(board, gfax::kSetAnswerMode, 0, AnswerModeOf(board));
  if (reply.status == 0) return 0;
  Log("!GFax/SHUTDOWN: %d -> status=%d result=%d", board, reply.status, reply.result);
  return kStatusAnswerModeRefused;
}

gfax::AnswerMode AnswerModeOf(int board) {
  return Boards[board].mode & kBoardAnswers ? gfax::kAnswer : gfax::kDoNotAnswer;
}

int16_t GFaxHwStatus() { return kStatusNoHardwareStatus; }

// ---- Watching a channel

bool GFaxSnapshot(int board, BoardStatusBlock& block) {
  if (!IsBoard(board)) return true;
  block = {};
  if (const EventId e = Boards[board].event; EventExists(e)) {
    block.header = ReadHeader(e).value_or(ControlFile{});
    if (block.header.ftr_count > 0) block.ftr = ReadFtr(e, block.header, 1).value_or(FTR{});
  }
  const GFaxStatusMem memory = GFaxReadStatusMem(board).value_or(GFaxStatusMem{});
  channels[board].send_start = ServerTime();
  channels[board].first_page_counter = memory.page_counter;
  return memory.state != gfax::kChannelDead;
}

bool GFaxStatus(int board, BoardStatusBlock& block) {
  if (!IsBoard(board)) return true;
  const std::optional<GFaxStatusMem> read = GFaxReadStatusMem(board);
  const GFaxStatusMem memory = read.value_or(GFaxStatusMem{});  // then it counts as dead
  // Once for each run of failed reads: the status is read every second.
  if (!read && !std::exchange(channels[board].unreadable, true)) {
    Log("!GFax/STATUS: chan=%d, stat=%d", board, memory.state.get());
  }
  if (read) channels[board].unreadable = false;

  const bool dead = memory.state == gfax::kChannelDead || memory.state == gfax::kChannelLoading;
  const bool sending = Boards[board].event != 0;
  if (dead && !sending) {
    RequestBoardReset(board);
    return false;
  }
  if (!dead) NoteBoardWorking(board);

  Channel& channel = channels[board];
  channel.reading = {memory.flags, memory.phase};
  if (dead || gfax::IsIdlePhase(memory.phase)) {
    WatchIdleChannel(board, dead);
    if (!sending) return false;
  } else {
    channel.last_active = ServerTime();
  }
  ShowProgress(channel, memory, block.header);
  return true;
}

void ClearBoardStatus(int board) { BoardCache(board) = {}; }

ChannelReading LastChannelReading(int board) { return channels[board].reading; }

// ---- The driver's lists

int GFaxSentPoll() {
  if (ForcedReclaimBoard != 0) return std::exchange(ForcedReclaimBoard, 0);
  if (!ReadHead(sent)) return 0;

  if (sent.record.type != gfax::kSendRecord && sent.record.type != gfax::kPolledSendRecord) {
    Log("!Sent_list: type %d record", sent.record.type.get());
  }
  const int board = BoardOfOutcome();
  if (board != 0) sent.hand = Hand::kHolding;
  return board;
}

void GFaxReClaim(int board, ControlFile& header) {
  if (board == kMessageBoard) return;
  Log("ReClaim b=%d", board);
  if (sent.hand != Hand::kHolding) {
    header.status = kStatusNoResult;
    return;
  }
  CopyCallFigures(sent.record, header);
  // A call that had already failed when it was aborted must not be tried again either.
  if (header.status < 0 && channels[board].aborted) header.status = kStatusAborted;
  header.pages_sent = sent.record.pages_sent.get();
  header.files_sent = header.ftr_count;
  if (sent.record.result != gfax::kCallDone) {
    Log("GFax: brd#%u, evt#%u, cas#%x, gfax#%u", board, Boards[board].event.get(),
        static_cast<uint16_t>(header.status), sent.record.result.get());
  }
  sent.hand = Hand::kDoneWith;
}

int GFaxRecvPoll() {
  if (!ReadHead(received)) return 0;
  if (received.record.type != gfax::kReceivedRecord) return 0;
  if (received.record.channel == 0) {
    Log("!Removing a zero-ID event from RECV_LIST");
    return 0;
  }
  received.hand = Hand::kHolding;
  return std::min<int>(received.record.channel, kMaxBoards);
}

uint32_t GFaxCallTicket() { return received.record.ticket; }

std::optional<int> ImportReceivedFax(std::string_view path, EventId e) {
  if (!ImportCall(received.record, path, e)) return std::nullopt;
  if (received.record.file_transfer != 1) {
    EvFlagsB[e] |= kAwaitsTiffToDcx;
    ++T2DWaiting;
    MarkDirty(kDirtyFlags);
  }
  return std::min<int>(received.record.channel, kMaxBoards);
}

bool GFaxAcceptCall() {
  received.hand = Hand::kCallAccepted;
  GFaxPurge(received);
  return received.hand == Hand::kEmpty;
}

void GFaxLeaveCall() {
  received.hand = Hand::kEmpty;
  received.next_poll = ServerTime() + Config.pol;
}

int16_t GammaErrorStatus(uint16_t code) {
  if (code == gfax::kCallDone) return kStatusCompleted;
  for (const ErrorMapEntry& entry : ErrorMap) {
    if (entry.board_code == code) return entry.status;
  }
  Log("!Unknown Gamma error=%d", code);
  return kStatusUnknownResult;
}
