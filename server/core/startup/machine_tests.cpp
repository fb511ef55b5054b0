/*
 * Probes DOS, the file system and memory before the server depends on them. The handle and SHARE
 * tests both count, through CountOpenTogether, how many files stay open at once, and compare that
 * with FreeHandles. InitCache allocates the event cache and tests it with patterns before handing
 * it to the control cache. Some failures end the program outright, others can be overridden, and a
 * failed file move only sets a bit in Config.ohc.
 */
#include "server/core/startup/machine_tests.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/pc/file.h"
#include "platform/pc/memory.h"
#include "server/core/config/config_file.h"
#include "server/core/config/server_config.h"
#include "server/core/critical_error.h"
#include "server/core/events/control_file.h"
#include "server/core/failure.h"
#include "server/core/files/cache_memory.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/file_layer.h"
#include "server/core/files/names.h"
#include "server/core/log.h"
#include "server/core/memory.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/userdb/users.h"

namespace {

constexpr uint16_t kFatalNoMemoryManager = 2;
constexpr uint16_t kFatalShareSpace = 4;
constexpr uint16_t kFatalDosVersion = 7;
constexpr uint16_t kFatalTooFewHandles = 9;
constexpr uint16_t kFatalCacheAllocation = 12;
constexpr uint16_t kFatalCacheTest = 13;
constexpr uint16_t kFatalHeapDamaged = 18;
constexpr uint16_t kFatalNoLogo = 21;
constexpr uint16_t kFatalNoWidthFile = 57;

// EMS pages are 16 KB, so this asks for 1 MB.
constexpr int kEmsPagesWanted = 64;
constexpr int kStandardHandlesKept = 3;
// The setting is the highest slot number, since slot 0 is used too: 255 means 256 slots.
constexpr int16_t kMostCacheSlots = 255;
// Above kMaxEvent (2047), so the names made from it cannot be those of a real event's files.
constexpr EventId kScratchEvent = 2049;

// How many of the FreeHandles files can be open at once.
template <typename Open>
int CountOpenTogether(Open open) {
  // Holds each file open while the next is tried. The count stops at the first failure or at
  // FreeHandles, so it does not exceed what is needed.
  std::vector<dos::File> files;
  while (std::ssize(files) < FreeHandles) {
    dos::File file(open(files.size()));
    if (!file) break;
    files.push_back(std::move(file));
  }
  return files.size();
}

// The numbers appear in the log: "OHC error = 2" is a failed rename.
enum FileMoveResult { kMoved, kCreateFailed, kRenameFailed, kCloseFailed, kCriticalError };

// Renames a file into the root directory while its handle is still open, which is the case under
// test. A failed close replaces the earlier result, and a critical error outranks both.
FileMoveResult MoveAnOpenFile() {
  constexpr char kHere[] = "TEST.FIL";
  constexpr char kInRoot[] = "\\TEST.FIL";
  dos::Delete(kHere);
  dos::Delete(kInRoot);  // left by a stop in the middle of this test, it would fail it for good
  // Cleared so that the count read at the end belongs to this test alone.
  CritErrReport.failures = 0;
  dos::File file(dos::Create(kHere));
  FileMoveResult result = !file                         ? kCreateFailed
                          : dos::Rename(kHere, kInRoot) ? kMoved
                                                        : kRenameFailed;
  if (!file.Close()) result = kCloseFailed;
  dos::Delete(kInRoot);
  return CritErrReport.failures ? kCriticalError : result;
}

// 0, or the number of the test that the cache memory failed.
int TestCacheMemory() {
  using Pattern = std::array<uint16_t, kMaxCacheSlotSize / 2>;
  // The two patterns differ in all but one word, so neither can pass for the other. With 8 words
  // they would be 8, 7 .. 1 and 0, 1 .. 7, which agree only at index 4.
  Pattern falling, rising;
  for (size_t i = 0; i < rising.size(); ++i) {
    falling[i] = rising.size() - i;
    rising[i] = i;
  }
  const auto slot_holds = [](int slot, const Pattern& pattern) {
    // A slot may be smaller than kMaxCacheSlotSize, so only the part that fits is written and
    // compared.
    std::vector<uint8_t> read(CacheSlotSize());
    CacheRead(read, slot, 0);
    return std::ranges::equal(read, BytesOf(pattern).first(read.size()));
  };
  CacheWrite(0, 0, BytesOf(falling).first(CacheSlotSize()));
  if (!slot_holds(0, falling)) return 1;
  CacheWrite(Config.cac, 0, BytesOf(rising).first(CacheSlotSize()));
  if (!slot_holds(Config.cac, rising)) return 2;
  // Nothing was written to slot 1 unless it is the last slot. Finding a pattern there means that
  // two slot numbers reach the same memory. With Config.cac at 1 the rising pattern belongs there,
  // hence the condition on the next line.
  if (slot_holds(1, falling)) return 3;
  return Config.cac > 1 && slot_holds(1, rising) ? 4 : 0;
}

}  // namespace

void CheckMemoryManager() {
  Print("- Testing memory manager\n");
  if (HaveXms() || HaveEms(kEmsPagesWanted)) return;
  Print("ERROR: No EMS4/XMS2 memory manager found\n");
  FatalUnlessOverridden(kFatalNoMemoryManager);
}

void CheckDosAndHandles() {
  Print("- Testing file handles\n");
  constexpr int kOldestDos = 320;  // 3.20: the major version times 100, plus the minor
  // DOS 3.10 gives 310 and is refused, 3.20 gives 320 and passes.
  if (const auto [major, minor] = dos::GetVersion(); major * 100 + minor < kOldestDos) {
    Print("ERROR: Server's DOS must be over 3.2 and below or equal to 5.0.\n");
    FatalExit(kFatalDosVersion);
  }
  // Opens the same existing file again and again, so the test needs no files of its own. A count
  // of 0 is not taken for a shortage of handles.
  const int opened = CountOpenTogether([](int) { return dos::OpenOwnProgram(); });
  if (opened > 0 && opened < FreeHandles) {
    // The message counts the standard handles as well: 50 files opened are reported as 53.
    Print("ERROR: Specify FILES=255 in CONFIG.SYS, %u is not enough.\n",
          opened + kStandardHandlesKept);
    FatalExit(kFatalTooFewHandles);
  }
}

void CheckLogoAndWidthFiles() {
  // The mark that makes it a library name is one leading character, which is not part of the path.
  const std::string logo = Config.lgo.substr(NamesLibraryFile(Config.lgo) ? 1 : 0);
  if (dos::IsFile(logo)) {
    dos::SetAttributes(logo, dos::kReadOnly);
  } else if (!Config.lgo.empty()) {
    Print("ERROR: Logo file %s missing\n", logo.c_str());
    FatalUnlessOverridden(kFatalNoLogo);
  }
  if (!CheckWidthFile()) {
    Print("ERROR: soft fonts/width table not found.\n");
    FatalUnlessOverridden(kFatalNoWidthFile);
  }
}

void CreateDirectories() {
  Print("- Creating directories\n");
  // No mailbox 0 belongs to anyone; each user's own is made with the user.
  for (MailboxId mailbox : {kServerMailbox, kPublicMailbox, kScratchMailbox}) {
    // Only the scratch mailbox is emptied; the other two keep their files.
    MakeMailboxDir(mailbox, /*clean=*/mailbox == kScratchMailbox);
  }
  // The other boards' directories may hold attachments that were in transit.
  UnlinkMatching(dos::JoinPath(BoardDir(kMessageBoard), "*.*"));
  for (int board = 0; board <= BoardCount; ++board) dos::MakeDir(BoardDir(board));

  Print("- Testing size of SHARE filespace\n");
  // Unlike the handle test this needs a different name for each file, because SHARE's file space
  // holds the names of open files.
  const int created = CountOpenTogether(
      [](int n) { return dos::Create(AttachNameOf(kScratchMailbox, kScratchEvent, n)); });
  MakeMailboxDir(kScratchMailbox, /*clean=*/true);
  if (created < FreeHandles) {
    Print("ERROR: Increase SHARE filespace or remove if running DOS 5.0\n");
    FatalExit(kFatalShareSpace);
  }
}

void TestFileMove() {
  // A bit that is already set settles the matter, and the test is not repeated.
  if (Config.ohc) return;
  LogMessage("- Testing DOS file move");
  if (const FileMoveResult result = MoveAnOpenFile(); result != kMoved) {
    Log("!OHC error = %d", result);
    Config.ohc |= kOhcMovesFail;
  }
}

void InitCache() {
  Print("- Initializing & testing memory\n");
  Config.cac = std::min(Config.cac, kMostCacheSlots);
  // The first kind that can hold all the slots wins. Conventional memory is tried last and needs
  // no bit in Config.mem.
  const bool allocated = ((Config.mem & kMemEms) && AllocCache(Config.cac, CacheKind::kEms)) ||
                         ((Config.mem & kMemXms) && AllocCache(Config.cac, CacheKind::kXms)) ||
                         AllocCache(Config.cac, CacheKind::kConventional);
  if (!allocated) {
    Print("ERROR: Out of memory while allocating Cache\n");
    FatalExit(kFatalCacheAllocation);
  }
  if (const int failed = TestCacheMemory()) {
    // Indexed by the test number less one: tests 1 and 2 share a detail, and test 3 gives 1102.
    constexpr uint16_t kDetails[] = {1101, 1101, 1102, 1103};
    Print("ERROR: Cache memory error %d\n", failed);
    FatalExit(kFatalCacheTest, kDetails[failed - 1]);
  }
  // Only now, because the test has written its patterns over the first and last slots.
  InitCtrlCache(Config.cac);
}

void TestHeap() {
  Print("- Testing memory heap\n");
  // Both checks run before either is judged, so that the message can show the two results.
  const bool first = heap::Check(), second = heap::Check();
  if (first && second) return;
  Print("ERROR: Memory overwritten: %d/%d/%d.\n", first, second, HiCoreLeft());
  FreeCache();
  FatalExit(kFatalHeapDamaged);
}
