/*
 * Checks the bookkeeping of events: the index sorted by date, the limits on event numbers, wiping
 * and cleaning, and the queue file that carries chains, flags and archive slots over a restart.
 * The state is held in global arrays indexed by event number, which many tests set directly. Where
 * a test needs two starts, the first server runs in a child process and leaves its files for the
 * second to read.
 */
#include "server/core/events/event_store.h"

#include "platform/pc/dos.h"
#include "platform/pc/faults.h"
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "server/core/events/queue_index.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/control_cache.h"
#include "server/core/files/names.h"
#include "server/core/pcl_job.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/boards/board_table.h"
#include "server/faxdoc/images/convert_schedule.h"
#include "tests/server/support/test_server.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;

class EventStore : public ServerTest {
 protected:
  static EventId Add(uint8_t type, DosDate date = kStartDate) {
    const EventId e = AllocEvent(type);
    if (!e) return 0;
    EvOwner[e] = kServerMailbox;
    // The date has to be set before IndexEvent, which places the event by it.
    EvDate[e] = PackDate(date);
    IndexEvent(e);
    return e;
  }

  static std::vector<EventId> Index() { return {&QueueIndex[1], &QueueIndex[1] + QueueCount}; }
};

TEST_F(EventStore, TheIndexKeepsOrderAndTheFirstTask) {
  Start();
  const EventId late = Add(kEvTask, {2003, 7, 9}), early = Add(kEvTask, {2003, 7, 1});
  const EventId same = Add(kEvMessageTask, {2003, 7, 1}), old = Add(kEvLogged | kEvReceivedFax);
  // Dates decide the order, with finished events and tasks mixed; early and same share a date and
  // stand in the order in which they were added.
  EXPECT_THAT(Index(), ElementsAre(old, early, same, late));
  // The counters are for tasks, received faxes and logged events, so the one logged fax that was
  // received counts in both of the last two.
  EXPECT_THAT(CtrlFiles.members, ElementsAre(3, 1, 1));
  IndexEvent(late);
  EXPECT_EQ(QueueCount, 4);

  // TaskStart is the position of the first task, and it has to move as events go. With no task
  // left, the entry it points to reads 0.
  for (auto [gone, first_task] : {std::pair{old, early}, {early, same}, {late, same}, {same, 0}}) {
    EXPECT_EQ(WipeEvent(gone), kDone);
    EXPECT_EQ(QueueIndex[TaskStart], first_task);
  }
  EXPECT_EQ(HighestEvent, 0);
}

TEST_F(EventStore, AFindMissesNothingWhileItsEventsAreDeleted) {
  Start();
  TestUser& user = Login("ANN", kRightSeeAll);
  for (uint16_t direction : {0, 1}) {
    for (int i = 0; i < 4; ++i) Add(kEvLogged);
    const workstation::Registers find{.cx = kFindAny, .dx = MakeWord(direction, kLogQueue)};
    int found = 0;
    for (auto answer = user.Call(Cas::kFindFirst, find); answer.ax == kDone; ++found) {
      // Wiping the event just found moves the entries behind it, so a search that merely kept its
      // position would skip some in one of the two directions.
      WipeEvent(answer.bx);
      answer = user.Call(Cas::kFindNext, find);
    }
    EXPECT_EQ(found, 4) << direction;
  }
}

TEST_F(EventStore, TheLastNumbersAreForReceivedFaxes) {
  Start("adm=ANN");
  Login("ANN");
  while (Add(kEvLogged)) continue;
  // Of the 2047 numbers the last 64 are refused to other events, which stop at 1983, while
  // received faxes can still use them up.
  EXPECT_EQ(QueueCount, 2047 - 64);
  EXPECT_EQ(ShutdownState, kShuttingDown);
  while (Add(kEvLogged | kEvReceivedFax)) continue;
  EXPECT_EQ(QueueCount, 2047);
  EXPECT_THAT(Notices, testing::Contains(testing::HasSubstr("has only 64 events left")).Times(1));
  EXPECT_THAT(LogText(), testing::HasSubstr("Talvex server DRUMO_QRX has only 64 events left"));
  EXPECT_THAT(Notices, testing::Contains("ANN\tTalvex server DRUMO_QRX has run out of events"));
}

TEST_F(EventStore, WipingTakesEveryFileThoughEnginesWaitForThem) {
  Start();
  const EventId e = Add(kEvLogged), other = Add(kEvLogged);
  for (const std::string& path :
       {ControlFileName(e), AttachName(e, 1), AttachName(e, 7), PageName(e, 1, 1), CoverName(e),
        ImageName(e), TempImageName(e, 0, "TIF"), AttachName(other, 1)}) {
    pc.Write(path, "x");
  }
  QueueForArchiving(e);
  ArchiveSlots[5] = {e, 77};
  // The lock holds off the wipe; waiting engines do not, and the event just leaves their queue and
  // its archive slot.
  EvFlagsC[e] |= kLocked;
  EXPECT_EQ(WipeEvent(e), kDenied);
  EvFlagsC[e] &= ~kLocked;
  EXPECT_EQ(WipeEvent(e), kDone);
  EXPECT_THAT(dos::FindFiles(MailboxDir(kServerMailbox) + "\\*.*"), ElementsAre("QRX0002H.001"));
  EXPECT_EQ(ArchiveQueue, 0);
  EXPECT_EQ(ArchiveSlots[5].event, 0);
  // These are zero, the number just wiped, the first one past the limit of 2047 and the largest
  // that 16 bits hold.
  for (EventId bad : {0, 1, 2048, 65535}) EXPECT_EQ(WipeEvent(bad), kNoSuchEvent);
}

TEST_F(EventStore, CleaningTakesOnlyOldFinishedEvents) {
  Start("cld=2");
  const DosDate old{2002, 12, 31};
  const EventId locked = Add(kEvLogged, old), task = Add(kEvTask, old);
  const EventId failed = Add(kEvLogged | kEvFailed, old);
  EvFlagsC[locked] |= kLocked;
  Add(kEvLogged, old);
  Add(kEvLogged, {2003, 5, 31});
  const EventId future = Add(kEvLogged, {2003, 8, 1}), last = Add(kEvLogged, {2003, 9, 1});
  int calls = 0;
  do {
    CleanOldEvents();
  } while (++calls < 10 && CleaningInProgress);
  // One call does part of the work and CleaningInProgress asks for the next; the bound of ten
  // keeps a cleaning that does not finish from hanging the test.
  EXPECT_EQ(calls, 3);
  EXPECT_THAT(Index(), ElementsAre(locked, task, failed, future, last));
}

TEST_F(EventStore, TheQueueFileHasItsLayoutAndBringsTheWaitingWorkBack) {
  Start();
  for (int i = 0; i < 2; ++i) Add(kEvTask);
  EvChain[1] = kChainMaster;
  EvChain[2] = 1;
  // Event 3 does not exist, so its flags have to be dropped when the file is read, and must not be
  // counted.
  EvFlagsA[1] = EvFlagsA[2] = EvFlagsA[3] = 0xB8;
  EvFlagsB[1] = 0x62;
  EvFlagsC[2] = 0x05;
  ArchiveSlots[1] = {2, 0x01020304};
  MarkDirty(kDirtyChains | kDirtyFlags | kDirtyArchiveSlots);
  pc::FileHook = [](pc::FileOp op, std::string_view) {
    return op == pc::FileOp::kWrite ? pc::Fault::kDiskFull : pc::Fault::kNone;
  };
  // No MarkDirty comes before the second flush, so the failed one has to leave its marks in place
  // for the data to be written at all.
  EXPECT_FALSE(FlushQueue());
  pc::FileHook = nullptr;
  EXPECT_TRUE(FlushQueue());

  const std::string saved = pc.Read("QUEUE.DAT");
  ASSERT_EQ(saved.size(), 10888);
  // Chains take 2 bytes for each of 2048 numbers, so event 2 is at offset 4. The three flag arrays
  // follow at 4096, 6144 and 8192 with a byte for each event. The 64 archive slots start at 10240
  // with 2-byte event numbers and go on at 10368 with 4-byte audit numbers, which puts slot 1 at
  // 10242 and 10372.
  for (auto [offset, bytes] : {std::pair{2, "\xFF\xFF\1\0"s},
                               {4097, "\xB8"},
                               {6145, "\x62"},
                               {8194, "\5"},
                               {10242, "\2\0"s},
                               {10372, "\4\3\2\1"},
                               {10632, "\0\0\0\0\xCB\3\1\0"s}}) {
    EXPECT_EQ(saved.substr(offset, bytes.size()), bytes) << offset;
  }

  // In this layout the 384 bytes of the archive slots, 128 of events and 256 of audit numbers,
  // come after a longer stretch, at 14594.
  const std::string earlier =
      saved.substr(0, 10240) + std::string(14594 - 10240, 'x') + saved.substr(10240, 384);
  for (const std::string& file : {saved, earlier}) {
    pc.Write("QUEUE.DAT", file);
    ArchiveSlots = {};
    EvFlagsA = {};
    Boards[1].mode = kBoardAnswers;
    ReadQueueDat();
    EXPECT_EQ(ArchiveSlots[1].audit_number, 0x01020304);
    EXPECT_EQ(EvFlagsA[3], 0) << "no such event";
    EXPECT_EQ(EvFlagsC[2], kCoverWanted);
    EXPECT_EQ(Boards[1].mode, kBoardAnswers);
    // The test set the flags without queueing anything, so these counts come from the flags that
    // were read. Two events carry 0xB8, which gives the twos. The second pass through the loop
    // must count afresh instead of adding to the first.
    EXPECT_THAT((std::array{PrintQueue, ArchiveQueue, LibraryQueue, PclHeld}), testing::Each(2));
    EXPECT_THAT((std::array{CoverPages, PclQueued, D2TWaiting, T2DWaiting}), testing::Each(1));
  }
}

// A read-only file is in the way, and goes; a directory cannot, and the log says why sends are
// refused, once.
TEST_F(EventStore, AQueueFileInTheWayIsRecycledOrNamedInTheLog) {
  const workstation::Fax next_year{.destination = "5551234", .date = PackDate({2004, 1, 1})};
  ASSERT_EQ(InChildProcess([&] {
              pc.Write("QUEUE.DAT", std::string(10888, '\0'));
              std::filesystem::permissions(pc.Host("QUEUE.DAT"),
                                           std::filesystem::perms::owner_read);
              Start();
              EXPECT_TRUE(workstation::IsEvent(Login("ANN").Submit(next_year)));
              EXPECT_EQ(pc.Read("QUEUE.DAT").size(), 10888);
              EXPECT_EQ(dos::GetAttributes("QUEUE.DAT"), 0);
              EXPECT_THAT(LogText(), testing::Not(testing::HasSubstr("QUEUE.DAT")));
              Stop();
            }),
            0);
  std::filesystem::remove(pc.Host("QUEUE.DAT"));
  std::filesystem::create_directory(pc.Host("QUEUE.DAT"));
  Start();
  EXPECT_EQ(Login("BOB").Submit(next_year), 0xF9F0);
  RunFor(5s);
  const std::string log = LogText();
  const std::string line = "!Cannot write C:\\TALVEX\\QUEUE.DAT, error=5";
  ASSERT_THAT(log, testing::HasSubstr(line));
  // The first and last match coincide, so the line was logged once although the server ran on for
  // five seconds.
  EXPECT_EQ(log.find(line), log.rfind(line));
}

// Whatever QUEUE.DAT says, the server starts, and each chain has one master that is no slave.
TEST_F(EventStore, AQueueFileThatIsShortOrLoopsIsTakenSafely) {
  const workstation::Fax next_year{.destination = "5551234", .date = PackDate({2004, 1, 1})};
  ASSERT_EQ(InChildProcess([&] {
              Start();
              TestUser& ann = Login("ANN");
              for (int i = 0; i < 6; ++i) ann.Submit(next_year);
              Stop();
            }),
            0);
  std::string rings(sizeof(EvChain), '\0');
  // Events 1, 2 and 3 form a ring, 4 is its own master, and 5 and 6 point at each other, so no
  // chain has a master until the start breaks it.
  for (auto [e, chain] : {std::pair{1, 2}, {2, 3}, {3, 1}, {4, 4}, {5, 6}, {6, 5}}) {
    rings[2 * e] = static_cast<char>(chain);
  }
  // The cut at 13 bytes falls inside the entry of event 6, which takes up bytes 12 and 13.
  for (const std::string& queue : {rings, rings.substr(0, 13), std::string(12000, '\xFF')}) {
    pc.Write("QUEUE.DAT", queue);
    EXPECT_EQ(InChildProcess([&] {
                Start();
                EXPECT_EQ(QueueCount, 6);
                for (EventId e = 1; e <= 6; ++e) {
                  if (IsChainSlave(e)) {
                    EXPECT_EQ(EvChain[EvChain[e]], kChainMaster) << e;
                  }
                }
                Stop();
              }),
              0)
        << queue.size() << " bytes";
  }
}

// A damaged count of attachments must not send the print engine and the archiver after thousands.
TEST_F(EventStore, ACountOfAttachmentsBeyondTheControlFileIsCutToWhatItHolds) {
  const workstation::Fax next_year{.destination = "5551234",
                                   .attachments = {{.contents = "text"}},
                                   .date = PackDate({2004, 1, 1})};
  EventId e = 0;
  ASSERT_EQ(InChildProcess([&] {
              Start();
              e = Login("ANN").Submit(next_year);
              EvFlagsA[e] |= kPrintQueued | kArchiveQueued;
              MarkDirty(kDirtyFlags);
              Stop();
            }),
            0);
  // The assignment in the child process does not reach this one, so the number of the first event
  // is set here.
  e = 1;
  const std::string control_file = "GRP00\\USR00001\\QRX0001H.TCF";
  // The count of attachments is at offset 8, low byte first, so it now reads 0xFF00, or 65280, for
  // an event that has one.
  pc.Write(control_file, pc.Read(control_file).replace(8, 2, "\x00\xFF"s));
  Start();
  RunFor(30s);
  EXPECT_EQ(ReadHeader(e)->ftr_count, 1);
  EXPECT_EQ(ReadHeader(e)->status, kStatusNotSubmitted);
  EXPECT_LT(std::ranges::count(LogText(), '\n'), 200);
}

}  // namespace
