// What the server knows of each event while it runs, indexed by event number. The rest of an event
// is in its control file.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "server/core/server_limits.h"

// EvType: one of these values...
inline constexpr uint8_t kEvFree = 0x00;
inline constexpr uint8_t kEvBeingCreated = 0x01;
inline constexpr uint8_t kEvTask = 0x02;
inline constexpr uint8_t kEvMessageTask = 0x03;  // for a mailbox of this server
inline constexpr uint8_t kEvOnBoard = 0x08;
// ...or some of these bits.
inline constexpr uint8_t kEvLogged = 0x10;
inline constexpr uint8_t kEvReceivedFile = 0x20;
inline constexpr uint8_t kEvReceivedFax = 0x40;
inline constexpr uint8_t kEvFailed = 0x80;
inline constexpr uint8_t kEvReceived = kEvReceivedFile | kEvReceivedFax;

// EvFlagsA
inline constexpr uint8_t kCasTypeMask = 0x07;  // the header's event type
inline constexpr uint8_t kAwaitsLibraryFetch = 0x08;
inline constexpr uint8_t kPrintQueued = 0x10;
inline constexpr uint8_t kArchiveQueued = 0x20;
inline constexpr uint8_t kReleasePending = 0x40;  // its files go once no engine needs them
inline constexpr uint8_t kAwaitsPcl = 0x80;

// EvFlagsB
inline constexpr uint8_t kBoardMask = 0x1F;
inline constexpr uint8_t kAwaitsTiffToDcx = 0x20;
inline constexpr uint8_t kAwaitsDcxToTiff = 0x40;
inline constexpr uint8_t kPrintedOrArchived = 0x80;

// EvFlagsC
inline constexpr uint8_t kCoverWanted = 0x01;
inline constexpr uint8_t kLocked = 0x04;  // against deletion
// A reception that was deleted from one of its two queues; its header does not show that.
inline constexpr uint8_t kLeftReceiveQueue = 0x08;
inline constexpr uint8_t kLeftLogQueue = 0x10;
inline constexpr uint8_t kBoard32 = 0x80;  // the one board that kBoardMask has no room for

// EvChain: one of these, or the number of the master whose files the event shares.
inline constexpr int16_t kNotChained = 0;
inline constexpr int16_t kChainMaster = -1;

inline std::array<uint8_t, kEventSlots> EvType{}, EvFlagsA{}, EvFlagsB{}, EvFlagsC{};

// These four come from AllocCoreTables.
inline std::span<MailboxId> EvOwner;
inline std::span<int16_t> EvChain;
inline std::span<uint16_t> EvTime, EvDate;  // packed; the order of the queues

inline EventId HighestEvent = 0;  // in use

// Safe for any number, a workstation's too.
inline bool EventExists(int e) { return e >= 1 && e <= kMaxEvent && EvType[e] != kEvFree; }

inline bool InTaskQueue(EventId e) { return EvType[e] == kEvTask || EvType[e] == kEvMessageTask; }
inline bool InReceiveQueue(EventId e) { return EvType[e] & kEvReceived; }
inline bool InLogQueue(EventId e) { return EvType[e] & kEvLogged; }
inline bool OnBoard(EventId e) { return EvType[e] & kEvOnBoard; }

inline bool IsChainSlave(EventId e) { return EvChain[e] > 0; }
inline EventId ChainMaster(EventId e) { return IsChainSlave(e) ? EvChain[e] : e; }

inline bool EngineNeedsFiles(EventId e) {
  return (EvFlagsA[e] & (kPrintQueued | kArchiveQueued)) ||
         (EvFlagsB[e] & (kAwaitsTiffToDcx | kAwaitsDcxToTiff)) || (EvFlagsC[e] & kCoverWanted);
}

// The board that the event used; 0 is none.
inline int EventBoard(EventId e) {
  return EvFlagsC[e] & kBoard32 ? kMaxBoards : EvFlagsB[e] & kBoardMask;
}
inline void SetEventBoard(EventId e, int board) {
  EvFlagsB[e] = (EvFlagsB[e] & ~kBoardMask) | (board & kBoardMask);
  EvFlagsC[e] = (EvFlagsC[e] & ~kBoard32) | (board == kMaxBoards ? kBoard32 : 0);
}
