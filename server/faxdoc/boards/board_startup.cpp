#include "server/faxdoc/boards/board_startup.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/gfax/locations.h"
#include "platform/pc/file.h"
#include "platform/pc/host.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/failure.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/core/qrxmain.h"
#include "server/core/startup/options.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_parameters.h"
#include "server/faxdoc/gammafax/gfax_queue.h"
#include "server/faxdoc/gammafax/submission.h"

namespace {

enum BoardFailure : uint16_t {
  kNoBoardCache = 22,
  kAnswerModeRefused = 59,
  kTooFewBoards = 60,
  kNoStatusMemory = 61,
  kNoDriver = 62,
  kNoQueueFile = 63,
  kBoardDead = 65,
  kDriverFrozen = 67,
};
constexpr uint16_t kDriverDetail = 10000;  // added to the driver's own value

constexpr uint16_t kWaitBegins = 5;
constexpr uint16_t kWaitEnds = 0;
constexpr int kLongestStandstill = 60;  // seconds
constexpr int kLongestWait = 180;

constexpr uint8_t kAnsSwitches = 2;
constexpr uint32_t kResetSeconds = 1800;
// A board that asks for so many resets in a row, without working in between, cannot be revived.
constexpr int kMostFailedResets = 3;
// How often a disabled board is brought back. Older servers counted 65,536 turns of their main
// loop, about a minute on the PC; here the loop sleeps while it waits, and turns are no measure of
// time.
constexpr uint32_t kRefreshSeconds = 60;

std::span<BoardStatusBlock> status_cache;

struct PendingReset {
  int board;
  uint32_t deadline;
};
std::optional<PendingReset> pending_reset;
uint32_t dead_board_mask = 0;
uint32_t next_refresh = 0;

// The resets of a board since it was last seen working.
struct Revival {
  int resets = 0;
  uint32_t began = 0;     // when the first was asked for
  bool given_up = false;  // and the log says so
};
std::array<Revival, kMaxBoards + 1> revivals;

// ---- Start-up

void AllocBoardCache() {
  void* memory = FarAlloc(BoardCount * sizeof(BoardStatusBlock));
  if (!memory) {
    Print("Could not allocate board cache");
    FatalExit(kNoBoardCache);
  }
  status_cache = {static_cast<BoardStatusBlock*>(memory), static_cast<size_t>(BoardCount)};
}

gfax::Location FindQueueFile() { return GFaxFindFile(gfax::kQueueFileKind, Config.gfq); }

void FindDriver() {
  // Both must keep the same file. The driver makes only its usual one, so that a mistyped name does
  // not hide the calls that wait there.
  if (FindQueueFile().result == gfax::kFound) gfax::SetQueueName(Config.gfq);
  if (!GFaxInstalled()) {
    Print("ERROR: Incorrect GammaFax multiplex number 0x%02x\n", Config.gfk);
    FatalUnlessOverridden(kNoDriver);
  }
  const gfax::Location queue = FindQueueFile();
  GFaxQueuePath = queue.path;
  if (queue.result != gfax::kFound) {
    Print("ERROR: Could not locate GammaFax queue file\n");
    FatalUnlessOverridden(kNoQueueFile);
  }
}

// Until the driver has no sends left over. With /override, a frozen one is waited for no longer.
void WaitForDriver() {
  int left = -1;  // until a count succeeds
  GFaxQueueCount(GFaxQueuePath, gfax::kPendingList, left);
  if (left == 0) return;
  GFaxRemoteFunction(0, gfax::kStartUpWait, kWaitBegins, kWaitBegins);

  int last_change = 0;
  for (int waited = 1; left != 0; ++waited) {
    const int before = left;
    GFaxDelay(1000);
    GFaxQueueCount(GFaxQueuePath, gfax::kPendingList, left);
    if (left != before) last_change = waited;
    Print("Waiting for GammaFax to initialize %03d sec %02d recs\r", waited, std::max(left, 0));
    if (left != 0 && (waited - last_change > kLongestStandstill || waited > kLongestWait)) {
      Print("ERROR: GammaFax initialization is frozen\n");
      FatalUnlessOverridden(kDriverFrozen);
      break;
    }
  }
  if (last_change != 0) Print("\n");
}

void CheckBoardCount() {
  const int found = GFaxBoardCount();
  if (found >= BoardCount) return;
  Print("ERROR: Only %u GammaFax boards of %u found\n", std::max(found, 0), BoardCount);
  FatalUnlessOverridden(kTooFewBoards);
}

void InitNsf(int board) {
  const GFaxReply reply = GFaxRemoteData(board, gfax::kSubmitRecord, 0, 1, BytesOf(MakeNsfSetUp()));
  if (reply.status != 0) {
    Log("!GFax/InitNSF: brd=%u stat=%u parm=%d", board, reply.status, reply.result);
  }
}

void TestBoard(int board) {
  Print("%02u", board);
  if (!GFaxReadStatusMem(board)) {
    Print("GFax/ReadStatusMem: ch=%d stat=%d\n", board, gfax::kChannelDead);
    FatalUnlessOverridden(kNoStatusMemory, kDriverDetail + gfax::kChannelDead);
  }
  const GFaxReply reply = GFaxRemoteFunction(board, gfax::kSetAnswerMode, 0, AnswerModeOf(board));
  if (reply.status != 0) {
    Print("GFax/RemoteFunction: ch=%d Res=%d Stat=%d\n", board, reply.result, reply.status);
    FatalUnlessOverridden(kAnswerModeRefused, kDriverDetail + reply.status);
  }
  if (!GFaxSnapshot(board, BoardCache(board))) {
    Print("ERROR: GammaFax board %u reports DEAD\n", board);
    FatalUnlessOverridden(kBoardDead, board);
  }
  InitNsf(board);
}

void WipeDriverLists() {
  const int last = Config.deb ? gfax::kAnsweredList : gfax::kOtherList;
  for (int list = gfax::kScheduledList; list <= last; ++list) GFaxQueuePurge(GFaxQueuePath, list);
}

void FillExternalData() {
  ExternalData = {};
  ExternalData.major_version = 1;
  ExternalData.minor_version = 1;
  ExternalData.directory = ServerDir;
  ExternalData.phone_book = "DEFAULT.PB";
  ExternalData.logo = BaseName(Config.lgo);
  ExternalData.csid = Config.csi;
}

// ---- Answering and resets

void SwitchAnswering(bool on) {
  if (Config.ans < kAnsSwitches) return;
  for (int board = BoardCount; board >= 1; --board) {
    GFaxRemoteFunction(board, gfax::kSetAnswerMode, 0,
                       on ? AnswerModeOf(board) : gfax::kDoNotAnswer);
  }
}

bool AllBoardsIdle() { return IdleBoardCount() == BoardCount + 1; }

void DisableBoard(int board) {
  dead_board_mask |= BoardBit(board);
  const GFaxReply reply = GFaxRemoteData(board, gfax::kSetAnswerMode, 0, gfax::kDoNotAnswer);
  if (Config.deb) Log("GFXSHUTDOWN : %d : %d", reply.status, reply.result);
}

void FollowReset() {
  const int board = pending_reset->board;
  if (ServerTime() > pending_reset->deadline) {
    Log("!Reset request timeout : disabling board %d", board);
    DisableBoard(board);
    pending_reset.reset();
    BoardsAnswerOn();
  } else if (AllBoardsIdle()) {
    pending_reset.reset();
    LoadBoardParams(board);
    BoardsAnswerOn();
    Log("Reset request processed : resuming normal operation");
  }
}

// Once a board has failed often enough, each further request disables it again without a reset,
// which would hold up every board's sends.
bool CannotBeRevived(int board) {
  const Revival& revival = revivals[board];
  return revival.resets >= kMostFailedResets ||
         (revival.resets > 0 && ServerTime() >= revival.began + kResetSeconds);
}

void GiveUpOnBoard(int board) {
  Revival& revival = revivals[board];
  if (!std::exchange(revival.given_up, true)) {
    Log("!Board %d cannot be revived after %d resets : disabling board %d", board, revival.resets,
        board);
  }
  DisableBoard(board);
}

// A board that comes back gets one more reset before it is disabled again.
void RefreshBoards() {
  BoardsAnswerOn();
  if (Config.deb) Log("RstBrdHook : _deadBoardMask : 0x%.8x", dead_board_mask);
  if (dead_board_mask == 0 || !AllBoardsIdle()) return;
  for (int board = 1; board <= kMaxBoards; ++board) {
    if (dead_board_mask & BoardBit(board)) {
      revivals[board].resets = std::min(revivals[board].resets, kMostFailedResets - 1);
      revivals[board].began = ServerTime();
    }
  }
  dead_board_mask = 0;
}

}  // namespace

void CheckGfaxEnv() {
  if (!pc::GetEnv("GFAX")) {
    Print("\nError : environment variable GFAX not defined\n");
    std::exit(EXIT_FAILURE);
  }
  const std::string path = ParameterFileName();
  if (!dos::File(dos::Open(path, dos::kRead))) {
    Print("\nError : cannot access : %s\n", path.c_str());
    Print("The environment variable GFAX must give the DOS path of that file's directory.\n");
    std::exit(EXIT_FAILURE);
  }
}

void StartBoards(bool wipe) {
  if (BoardCount > 0) {
    AllocBoardCache();
    FindDriver();
    WaitForDriver();
    GFaxRemoteFunction(0, gfax::kStartUpWait, kWaitEnds, kWaitEnds);
    CheckBoardCount();
    Print("- Testing GammaLink boards: ");
    for (int board = BoardCount; board >= 1; --board) TestBoard(board);
    if (wipe) WipeDriverLists();
  }
  FillExternalData();
  BoardsAnswerOn();
  Print("\n");
}

void FreeBoardCache() {
  if (!status_cache.empty()) FarFree(status_cache.data());
  status_cache = {};
}

BoardStatusBlock& BoardCache(int board) {
  if (board >= 1 && board <= std::ssize(status_cache)) return status_cache[board - 1];
  static BoardStatusBlock blank;
  blank = {};
  return blank;
}

void BoardsAnswerOff() { SwitchAnswering(false); }
void BoardsAnswerOn() { SwitchAnswering(true); }

void RequestBoardReset(int board) {
  if (pending_reset || (dead_board_mask & BoardBit(board))) return;
  if (CannotBeRevived(board)) return GiveUpOnBoard(board);
  Revival& revival = revivals[board];
  if (revival.resets++ == 0) revival.began = ServerTime();
  Log("!Reset request : board %d : suspending transmission", board);
  pending_reset = {board, ServerTime() + kResetSeconds};
  BoardsAnswerOff();
}

bool BoardSuspended(int board) {
  return pending_reset || (board != kMessageBoard && (dead_board_mask & BoardBit(board)));
}

void RstBrdHook() {
  if (ShutdownState != kRunning) return;
  if (pending_reset) {
    FollowReset();
  } else if (ServerTime() >= next_refresh) {
    if (next_refresh != 0) RefreshBoards();
    next_refresh = ServerTime() + kRefreshSeconds;
  }
}

void NoteBoardWorking(int board) {
  if (board >= 1 && board <= kMaxBoards) revivals[board] = {};
}
