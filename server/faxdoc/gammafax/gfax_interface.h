// The board scheduler's operations as traffic with the board driver: submitting and aborting a
// send, watching a channel, and taking finished sends and received calls from the driver's lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "server/core/events/control_file.h"
#include "server/core/server_limits.h"
#include "server/faxdoc/gammafax/gfax_link.h"

// ---- Requests

// Returns the board's number, or a negative status. The control file must be closed, and its FTRs
// must hold the paths that SubmitFtr gave them. The driver's outcome carries `ticket`.
int16_t GFaxSubmit(EventId e, int board, uint32_t ticket);

// After a restart: whether the driver's "Sent_list" holds the outcome of that call of the event.
bool GFaxOutcomeRecorded(EventId e, uint32_t ticket);
// The board's send is that call again, and its outcome is taken as if it had never stopped.
void GFaxAwaitOutcome(int board, uint32_t ticket);

// These return 0 or a negative status.
int16_t GFaxAbort(int board);
int16_t GFaxShutdown(int board);  // makes the board answer, or not, as its mode says
int16_t GFaxHwStatus();

gfax::AnswerMode AnswerModeOf(int board);

// ---- Watching a channel

// What a board is sending. GFaxStatus keeps the header's status, resolution, connect time and
// pages current.
struct BoardStatusBlock {
  ControlFile header;
  FTR ftr;
  uint8_t spare;
};
static_assert(sizeof(BoardStatusBlock) == 512);

// How long a channel may be idle without a result before its send is given up (key tce).
inline constexpr int32_t kSendGraceSeconds = 120;

// A send starts. Returns false when the channel is dead.
bool GFaxSnapshot(int board, BoardStatusBlock& block);
// Returns whether the channel is in use.
bool GFaxStatus(int board, BoardStatusBlock& block);
void ClearBoardStatus(int board);

// The raw values that GFaxStatus read last.
struct ChannelReading {
  uint16_t flags = 0;
  uint16_t phase = 0;
};
ChannelReading LastChannelReading(int board);

// ---- The driver's lists
//
// A poll that returns a record takes it in hand. When the server has done with it, the next poll
// purges it; a purge that fails is tried again, and no other record of that list is read meanwhile.

// Its send has a negative result, and is reclaimed at the next poll.
inline int ForcedReclaimBoard = 0;

// A board whose send has finished, or 0.
int GFaxSentPoll();
// Completes the event's header from the record in hand, and has done with the record.
void GFaxReClaim(int board, ControlFile& header);

// The channel of a received fax or file, or 0. After a channel, call GFaxAcceptCall or
// GFaxLeaveCall before the next poll.
int GFaxRecvPoll();
// Tells the call in hand from every other, also after a restart; 0 when it cannot be told.
uint32_t GFaxCallTicket();
// Writes the call's control file to `path`, and its files to the names that the event's owner
// gives them; all are on the disk itself when it returns the call's channel. It only copies, so
// after a failure or a stop the call can be imported again.
std::optional<int> ImportReceivedFax(std::string_view path, EventId e);
// The call's event is safely on disk: purges the record, and then the driver's files.
// Returns whether the record is gone.
bool GFaxAcceptCall();
// The call stays in the driver's list, and is offered again later.
void GFaxLeaveCall();

// The status that a result code of the driver stands for.
int16_t GammaErrorStatus(uint16_t code);
