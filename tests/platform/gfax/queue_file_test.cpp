// The queue file: its bytes, its lock, and what a stop or a failed write leaves of it.
#include "platform/gfax/queue_file.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include "platform/gfax/locations.h"
#include "platform/pc/clock.h"
#include "platform/pc/faults.h"
#include "tests/support/test_pc.h"

namespace gfax {
namespace {

constexpr char kPath[] = "C:\\TALVEX\\GFAX.$QU";

// The remaining fields are zero. Tags are single letters here, because TagsByLinks reads one byte
// of each.
QueueRecord Tagged(std::string_view tag, uint32_t created = 0, uint16_t order = 0) {
  QueueRecord record{};
  record.tag = tag;
  record.created = created;
  record.order = order;
  return record;
}

// An empty result can also mean that the file was locked, which the lock test makes use of.
std::string Tags(List list) {
  std::string tags;
  for (const QueueRecord& record : QueueFile(kPath).Records(list)) tags += record.tag.view();
  return tags;
}

// The same as another program would read it: by the header and the links alone, in both directions.
std::string TagsByLinks(const std::string& file, int list) {
  // All numbers are little-endian. The header has 16-bit counts from byte 8, first records from 22
  // and last records from 50, for seven lists, and so ends at 50 + 4 * 7 = 78.
  const ConstBytes bytes = AsBytes(file);
  std::string tags;
  uint32_t previous = 0;
  for (uint32_t at = Load<le32>(bytes, 22 + 4 * list); at != 0; at = Load<le32>(bytes, at + 8)) {
    // A record starts with the offsets of the one before it, of itself and of the next, then the
    // number of its list. The first has 0 before it.
    if (Load<le32>(bytes, at) != previous || Load<le32>(bytes, at + 4) != at ||
        Load<le16>(bytes, at + 12) != list) {
      return "bad record";
    }
    tags += file[at + 16];
    previous = at;
  }
  // After the loop `previous` is the last record, or 0 for an empty list. One letter per record
  // makes the length of `tags` the count.
  const bool header_agrees = Load<le32>(bytes, 50 + 4 * list) == previous &&
                             Load<le16>(bytes, 8 + 2 * list) == tags.size();
  return header_agrees ? tags : "bad header";
}

void Fill(List list, std::string_view tags) {
  ClearLock(kPath);
  for (char tag : tags) ASSERT_EQ(QueueFile(kPath).Append(list, Tagged({&tag, 1})), kQueueOk);
}

TEST(QueueFile, IsMadeEmptyOnceItsLockExists) {
  const TestPc pc;
  // With no lock there yet, the first open is refused. The second, right after it, succeeds and
  // makes the file.
  EXPECT_EQ(QueueFile(kPath).result(), kQueueBusy);
  EXPECT_EQ(QueueFile(kPath).result(), kQueueOk);
  EXPECT_EQ(pc.Read(kPath), std::string("51\0\0\7\0\4\2", 8) + std::string(70, '\0'));
  // The dot in the directory does not count. The lock files take their name from the queue file
  // and need its extension to replace.
  EXPECT_EQ(QueueFile("C:\\A.B\\QUEUE").result(), kNoExtension);
}

TEST(QueueFile, ReusesFreedRecordsAndShrinksWhenEmpty) {
  const TestPc pc;
  Fill(kSentList, "abc");
  QueueFile queue(kPath);
  const QueueRecord b = queue.Records(kSentList)[1];
  EXPECT_EQ(queue.Remove(b), kQueueOk);
  EXPECT_EQ(TagsByLinks(pc.Read(kPath), kSentList), "ac");
  // A removed record stays in the file and moves to the list of free ones.
  EXPECT_EQ(TagsByLinks(pc.Read(kPath), kFreeList), "b");

  QueueRecord d = Tagged("d", 1);
  d.flags = kRecordInUse;
  queue.Append(kSentList, d);
  // Still three records: d took the place of b instead of making the file longer.
  EXPECT_EQ(pc.Read(kPath).size(), 78u + 3 * 516);
  // `b` is now a stale copy, whose place in the file belongs to d. Removing by place alone would
  // delete the wrong record.
  EXPECT_EQ(queue.Remove(b), kRecordMoved);
  for (const QueueRecord& record : queue.Records(kSentList)) {
    EXPECT_EQ(queue.Remove(record), record.flags ? kInUse : kQueueOk);
  }
  // The record in use is still there, so tidying must keep it.
  queue.Tidy();
  EXPECT_EQ(TagsByLinks(pc.Read(kPath), kSentList), "d");

  d = queue.Records(kSentList)[0];
  d.flags = 0;
  EXPECT_EQ(queue.Rewrite(d), kQueueOk);
  EXPECT_EQ(queue.Remove(d), kQueueOk);
  queue.Tidy();
  // With the last record gone only the header remains, and the free list must no longer point past
  // the end.
  EXPECT_EQ(pc.Read(kPath).size(), 78u);
  EXPECT_EQ(TagsByLinks(pc.Read(kPath), kFreeList), "");
}

TEST(QueueFile, OrderedListHasTheNewestFirst) {
  const TestPc pc;
  ClearLock(kPath);
  // Newer creation times come first. Within the same time the lower order wins, and with both
  // equal the later insertion goes in front: b before c.
  for (const QueueRecord& record : {Tagged("c", 20, 2), Tagged("e", 10), Tagged("a", 30),
                                    Tagged("d", 20, 3), Tagged("b", 20, 2)}) {
    QueueFile(kPath).InsertInOrder(kPendingList, record);
  }
  EXPECT_EQ(TagsByLinks(pc.Read(kPath), kPendingList), "abcde");
}

TEST(QueueFile, RefusesAnotherFormatEveryTime) {
  const TestPc pc;
  Fill(kSentList, "a");
  pc.Write(kPath, pc.Read(kPath).replace(6, 2, "\0\2", 2));
  // Asked twice, because a refusal must neither rewrite the file nor keep the lock.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(QueueFile(kPath).result(), kBadHeader);
  EXPECT_TRUE(pc.Has("GFAX.$ON"));
}

TEST(QueueFile, LockKeepsOthersOutButNotForEver) {
  const TestPc pc;
  pc::UseVirtualClock({2003, 6, 2}, {});
  Fill(kSentList, "a");
  // The temporary is still alive when _exit runs, so the child ends holding the lock and its
  // destructor never releases it.
  ASSERT_EQ(InChildProcess([] { _exit(QueueFile(kPath).result()); }), 0);
  EXPECT_TRUE(pc.Has("GFAX.$OF"));
  EXPECT_EQ(QueueFile(kPath).result(), kQueueBusy);
  pc::AdvanceClock(std::chrono::seconds(29));
  // Still locked after 29 seconds. Two tries are made, so that a first one that broke the lock
  // would show in the second.
  EXPECT_EQ(Tags(kSentList) + Tags(kSentList), "");
  pc::AdvanceClock(std::chrono::seconds(2));
  // After 31 seconds one of the two tries still finds the queue busy and the other reads "a". If
  // both succeeded, this would be "aa".
  EXPECT_EQ(Tags(kSentList) + Tags(kSentList), "a");

  pc.Write("GFAX.$MP", "");
  const QueueFile shared(kPath);
  EXPECT_EQ(shared.result(), kQueueOk);
  // With GFAX.$MP present the lock file keeps its name while the queue is held, yet a second open
  // is refused all the same.
  EXPECT_TRUE(pc.Has("GFAX.$ON"));
  EXPECT_EQ(QueueFile(kPath).result(), kQueueBusy);
}

TEST(QueueFile, EachChangeHappensOrNotWhereverItIsInterrupted) {
  const auto change = [] {
    QueueFile(kPath).Append(kReceivedList, Tagged("d"));
    QueueFile queue(kPath);
    // The append may have failed, but a, b and c are there before it, so index 1 is b in any case.
    if (queue.result() == kQueueOk) queue.Remove(queue.Records(kReceivedList)[1]);
  };
  for (pc::Fault fault : {pc::Fault::kNone, pc::Fault::kIoError, pc::Fault::kDiskFull}) {
    constexpr int kReached = 9;
    for (int step = 0, outcome = kReached; outcome == kReached; ++step) {
      const TestPc pc;
      Fill(kReceivedList, "abc");
      outcome = InChildProcess([&] {
        int count = 0;
        pc::FileHook = [&](pc::FileOp, std::string_view) {
          // Counts every file operation, reads included.
          if (count++ != step) return pc::Fault::kNone;
          if (fault == pc::Fault::kNone) _exit(kReached);
          return fault;
        };
        change();
        pc::FileHook = nullptr;
        // 1 means that the queue could not be opened afterwards, kReached that the fault fell due,
        // and 0 that the change was over before this step.
        _exit(QueueFile(kPath).result() != kQueueOk ? 1 : count > step ? kReached : 0);
      });
      ASSERT_THAT(outcome, testing::AnyOf(0, kReached)) << "the lock was kept at " << step;
      // Appending once more proves that the file can still be used and not merely read.
      Fill(kReceivedList, "e");
      const std::string tags = TagsByLinks(pc.Read(kPath), kReceivedList);
      // The append of d and the removal of b may each have happened or not. A broken link or count
      // would give another text.
      EXPECT_THAT(tags, testing::MatchesRegex("ab?cd?e")) << step;
      if (outcome == 0) {
        // Nothing was interrupted in the last round, so both changes must be there.
        EXPECT_EQ(tags, "acde");
        EXPECT_GT(step, 10);
      }
    }
  }
}

TEST(DriverFiles, AreFoundThroughTheEnvironment) {
  const TestPc pc;
  for (const char* file : {"C:\\GFAX\\A", "C:\\GFAX\\DIR\\X", "C:\\Q\\A", "A"}) pc.Write(file, "");
  // Small letters and trailing spaces, to show that the variable is trimmed and put into capitals.
  setenv("GFAXQ", "c:\\q  ", 1);
  const std::tuple<int, const char*, int, const char*> cases[] = {
      {1, "a", 0, "C:\\Q\\A"},           {202, "a", 0, "C:\\GFAX\\A"}, {3, "a", 0, "C:\\TALVEX\\A"},
      {1, "C:a", 0, "C:\\TALVEX\\A"},    {1, "b", 1033, "C:\\Q\\B"},   {1, "C:\\NO\\a", 1034, ""},
      {2, "dir", 1036, "C:\\GFAX\\DIR"}, {8, "a", 1035, ""},
  };
  // A drive in the name turns the search by variable off: "C:a" is found in the current directory.
  // A missing file (1033) and a directory (1036) still give their path, while 1034 and 1035 give
  // none.
  for (const auto& [kind, name, result, path] : cases) {
    EXPECT_EQ(FindFile(kind, name).result, result) << kind << name;
    EXPECT_EQ(FindFile(kind, name).path, path);
  }
  unsetenv("GFAX");
  EXPECT_EQ(FindFile(2, "a").result, 1032);
}

}  // namespace
}  // namespace gfax
