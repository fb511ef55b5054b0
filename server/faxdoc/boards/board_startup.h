// Bringing the boards into service, their answer modes, and the reset of a board that has died.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "server/faxdoc/gammafax/gfax_interface.h"

// Ends the program when the driver's directory or its parameter file is missing.
void CheckGfaxEnv();

// `wipe` also empties the driver's lists.
void StartBoards(bool wipe);
void FreeBoardCache();

// The board's block of the status cache. A board that has none gets a blank one.
BoardStatusBlock& BoardCache(int board);

void BoardsAnswerOff();
void BoardsAnswerOn();

// After a few resets in a row that leave the board as dead as it was, it is disabled instead.
void RequestBoardReset(int board);
// The board's channel reads as working: any resets that came before have done their work.
void NoteBoardWorking(int board);
// Whether the board may not start a send: some board's reset is pending, or this one is disabled.
bool BoardSuspended(int board);
// Called on each turn of the main loop.
void RstBrdHook();

// What workstations get for the CAS external-data request.
struct ExternalDataBlock {
  uint8_t major_version, minor_version;
  FixedText<68> directory;
  FixedText<13> phone_book;
  FixedText<13> logo;
  FixedText<32> sender;
  FixedText<21> csid;
  uint8_t reserved[107];
};
static_assert(sizeof(ExternalDataBlock) == 256 && offsetof(ExternalDataBlock, csid) == 128);
inline ExternalDataBlock ExternalData{};
