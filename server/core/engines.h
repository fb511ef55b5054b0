// The schedulers that choose the next event for the cover-page, print and archive engines, and
// the counts of the work that waits for them.
#pragma once

#include <cstdint>

#include "server/core/server_limits.h"

inline uint16_t CoverPages = 0;    // events with kCoverWanted
inline uint16_t PrintQueue = 0;    // events with kPrintQueued
inline uint16_t ArchiveQueue = 0;  // events with kArchiveQueued
inline uint16_t LibraryQueue = 0;  // events with kAwaitsLibraryFetch

inline EventId PrintEvent = 0;
inline uint16_t PrintAttach = 0;  // 0 is its summary sheet, or nothing
inline bool SummaryPrinting = false;
inline bool PrinterHalted = false;  // until the operator restarts the engines

inline EventId ArchiveEvent = 0;  // the archiver is working on it, or has finished it

// Counts of waiting work never go below 0.
inline void CountDown(uint16_t& count) {
  if (count > 0) --count;
}

// Each engine's share of a main-loop turn.
void ImageTurn();
void CoverTurn();
void PrintTurn();
void ArchiveTurn();
// Whether the next turn would move any of them on.
bool EnginesHaveWork();
// Winds them up after the last turn.
void StopEngines();

void MakeCoverPages();
void PrintSchedule();
void PrinterCheck();
void ArchiveSelect();

// Queue an event once, however often they are called.
void QueueForPrinting(EventId e);
void QueueForArchiving(EventId e);
void PrintUnqueue(EventId e);

// `engine` is the EvFlagsA bits of the engine that has finished with the event.
void EngineDone(EventId e, uint8_t engine);

// The event is going: every engine that is working on it lets go.
void StopEnginesFor(EventId e);
