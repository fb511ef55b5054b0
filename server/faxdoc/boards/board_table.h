// The board table. Entries 1..BoardCount are fax boards; entry 0 carries the messages between this
// server's own mailboxes.
#pragma once

#include <array>
#include <cstdint>

#include "base/bytes.h"
#include "server/core/server_limits.h"

inline constexpr int kMessageBoard = 0;

// The CAS multiplex id kBoardIdBase + n names board n.
inline constexpr uint8_t kBoardIdBase = 0xCA;
inline constexpr uint8_t kAbsentBoardId = 0xFF;

inline constexpr uint8_t kBoardSends = 0x01;
inline constexpr uint8_t kBoardAnswers = 0x02;
inline constexpr uint8_t kBoardSendsAndAnswers = kBoardSends | kBoardAnswers;

// As it is stored in QUEUE.DAT.
struct BoardEntry {
  // Of the last submission: the board's number, or a negative status. For kMessageBoard, the
  // mailbox that the pending message goes to.
  sle16 result;
  le16 event;      // being sent; 0 while idle
  uint8_t cas_id;  // key brd
  uint8_t mode;    // key brb
  uint8_t board;
  uint8_t spare;
};
static_assert(sizeof(BoardEntry) == 8);

inline std::array<BoardEntry, kMaxBoards + 1> Boards{};
inline int BoardCount = 0;

// The board's bit in a user's board masks. Every mask but 0 lets board 0 through.
constexpr uint32_t BoardBit(int board) { return board == 0 ? ~0u : 1u << (board - 1); }
