// The start of a send, and what is remembered of it until it is reclaimed.
#pragma once

#include <array>

#include "server/faxdoc/boards/send_extract.h"

// Hands the next due task, if there is one, to an idle board.
void Send(int board);

struct BoardJob {
  SendExtract extract;
  ControlFile header;            // as it was sent; once the job has ended, with the outcome
  bool driver_reported = false;  // else the server itself ended it
  bool ended = false;            // but the outcome is not on the disk yet
  bool audited = false;          // its final audit row is written, its number in `header`
};
inline std::array<BoardJob, kMaxBoards + 1> BoardJobs;

// Lets go of the board's event, whose type the caller has changed.
void ClearBoard(int board);
