// The board scheduler: which task goes out on which board, and when.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/text.h"
#include "server/core/requests/session.h"
#include "server/faxdoc/boards/board_table.h"

// One turn: takes in a reception, takes back a finished send, and offers the next board a task.
void BoardPoll();

// Whether the task still waits for a conversion, a library file or its cover page. Makes its next
// PCL attachment the PCL job when there is none.
bool PickConversion(EventId e);
// Looks through the tasks for the next PCL job.
void Idleconvert();

// The task to send on this board now, or 0.
EventId NextDueEvent(int board);
// A task that cannot be started just now lets the others pass for a few seconds. One whose control
// file is gone or damaged fails.
void SetTaskAside(EventId e);

// Whether the board is busy. Its status block is refreshed at most once a second, and copied into
// `copy` as far as that has room.
bool BoardStatus(int board, Bytes copy = {});
// BoardCount + 1 when every board is idle: the message board counts too.
int IdleBoardCount();

// 0, or a negative status.
int16_t AbortEventOnBoard(EventId e);

// Records in the session which event of its mailbox is on a board.
void FindSessionBoard(SessionRec& session);

// What a workstation is told of a board.
struct BoardInfoRecord {
  char mode;   // one of "nsrb"; "i" for a board that does not exist
  char state;  // "i" idle, "e" error, or one of "pwdsra" for the status
  FixedText<32> from_name;
  uint8_t reserved1[48];
  FixedText<32> to_name;
  uint8_t reserved2[48];
  FixedText<47> destination;
  uint8_t reserved3[3];
  le16 connect_seconds;
};
static_assert(sizeof(BoardInfoRecord) == 214);
BoardInfoRecord BoardInfo(int board, const SessionRec& session);

// How long tasks waited for a board after they were due.
struct SendLag {
  uint32_t seconds = 0;
  uint16_t count = 0;
};
inline SendLag LagSinceStart, LagThisHour, LagLastHour;
