/*
 * Drives a keyed table through the Table class and checks both the answers it gives and the SQLite
 * file it leaves behind. The fixture builds an empty "people" table, a test fills it through one
 * handle, and the helpers turn rows into short strings to compare. The sqlite tool reads and
 * changes the same file from outside, and forked children hold locks or die while writing. The
 * last tests turn to Paradox files, which can be read but not changed. Bare numbers are result
 * codes: 9 for a locked row, 89 for no match, 97 for a duplicate key, 101 for a search past the
 * last row.
 */
#include "platform/tables/table.h"

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/format.h"
#include "platform/pc/code_page.h"
#include "platform/pc/faults.h"
#include "platform/tables/engine.h"
#include "platform/tables/paradox.h"
#include "tests/support/table_files.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using enum SearchMode;

// An empty name makes a blank value, not an empty string. Other names go from UTF-8 to the PC's
// code page, the form in which rows hold text.
Row Person(const std::string& name, Value team = {}, Value born = {}) {
  return {name.empty() ? Value{} : Value{pc::FromUtf8(name)}, team, born};
}

class TableTest : public testing::Test {
 protected:
  TableTest() {
    const Field fields[] = {{"Name", Alpha(12)}, {"Team", kShort}, {"Born", kDate}};
    EXPECT_EQ(NetInit("", true), kOk);
    EXPECT_EQ(CreateTable("people", fields), kOk);
    EXPECT_EQ(AddPrimaryKey("people", 1), kOk);
    EXPECT_EQ(AddSecondaryIndex("people", 1), kOk);
  }

  // With an empty list this only opens the table. A failed ASSERT returns from Fill alone, and the
  // test that called it runs on.
  void Fill(std::initializer_list<Row> rows) {
    ASSERT_EQ(table.Open("people", false), kOk);
    for (const Row& row : rows) ASSERT_EQ(table.Append(row), kOk);
  }

  static std::string Name(Table& from) {
    Row row;
    if (from.Read(row)) return "?";
    return IsBlank(row[0]) ? "" : pc::ToUtf8(std::get<std::string>(row[0]));
  }

  // A space follows each name, so a row with a blank name shows as a lone space: " A D " is three
  // rows. The walk leaves the table on its last row, which later steps rely on.
  static std::string Names(Table& from) {
    std::string names;
    for (Code code = from.First(); code == kOk; code = from.Next()) names += Name(from) + ' ';
    return names;
  }

  // Stays 0 if the call fails, since its code is not looked at.
  int32_t Number() {
    int32_t number = 0;
    table.Number(number);
    return number;
  }

  std::string Sql(const std::string& sql) { return Sqlite3(pc.Host("PEOPLE.DB"), sql); }

  // Declared before the table, so it is built first and outlives the table's open files.
  TestPc pc;
  Table table;
};

TEST(Dates, CountFromTheYearOne) {
  EXPECT_EQ(EncodeDate({1, 1, 1}), 1);
  EXPECT_EQ(EncodeDate({1970, 1, 1}), 719163);
  EXPECT_EQ(DecodeDate(730179), (DosDate{2000, 2, 29}));
  // 1900 was no leap year, and months, days and years of zero are refused like those too large.
  for (DosDate bad :
       {DosDate{1900, 2, 29}, {1994, 13, 1}, {1994, 0, 0}, {0, 1, 1}, {65535, 1, 1}}) {
    EXPECT_FALSE(EncodeDate(bad));
  }
  EXPECT_FALSE(DecodeDate(0));
}

TEST_F(TableTest, KeepsRowsInKeyOrderAsTheyChange) {
  Fill({Person("C"), Person("A")});
  EXPECT_EQ(Names(table), "A C ");
  EXPECT_EQ(table.Next(), kEndOfTable);
  EXPECT_EQ(Name(table), "C");

  // An appended row becomes the current one at its place by key: B is number 2 of A B C. Renaming
  // it to A fails and leaves it as it was; renamed to D it moves behind C, to number 3.
  EXPECT_EQ(table.Append(Person("B")), kOk);
  EXPECT_EQ(Number(), 2);
  EXPECT_EQ(table.Update(Person("A")), 97);
  EXPECT_EQ(table.Update(Person("D")), kOk);
  EXPECT_EQ(Number(), 3);
  EXPECT_EQ(table.Append(Person("")), kOk);
  EXPECT_EQ(table.Append(Person("")), 97);
  EXPECT_EQ(table.Prev(), kStartOfTable);

  // The rows are now blank, A, C and D, so the third is C. Once it is gone three are left, and 4
  // is out of range.
  EXPECT_EQ(table.Goto(3), kOk);
  EXPECT_EQ(table.Delete(), kOk);
  EXPECT_EQ(table.Delete(), kRecordDeleted);
  EXPECT_EQ(Names(table), " A D ");
  EXPECT_EQ(table.Goto(4), kOutOfRange);
}

TEST_F(TableTest, SearchesInThreeModes) {
  Fill({Person("DEE", 1), Person("BOB", 1), Person("CY", 7), Person("ANN", 1), Person("ED")});
  EXPECT_EQ(table.SearchKey(Person("CY"), 1, kClosest), kOk);
  // A miss with kFirst leaves the current row alone, so the table is still on CY two searches
  // later. With kClosest the same miss moves to the next higher key, from BO to BOB.
  EXPECT_EQ(table.SearchKey(Person("BO"), 1, kFirst), 89);
  EXPECT_EQ(table.SearchKey(Person("' OR 1 --"), 1, kFirst), 89);
  EXPECT_EQ(Name(table), "CY");
  EXPECT_EQ(table.SearchKey(Person("BO"), 1, kClosest), 89);
  EXPECT_EQ(Name(table), "BOB");
  EXPECT_EQ(table.SearchKey(Person("F"), 1, kClosest), 101);
  // Fields count from 0, so 1 is Team, whereas SearchKey's 1 is how many key fields to compare. No
  // team is 2, and the next higher is CY's 7.
  EXPECT_EQ(table.SearchField(Person("", 2), 1, kClosest), 89);
  EXPECT_EQ(Name(table), "CY");
  EXPECT_EQ(table.SearchField(Person("", 8), 1, kClosest), 101);
  EXPECT_EQ(table.SearchField(Person(""), 1, kFirst), kOk);
  EXPECT_EQ(Name(table), "ED");

  std::string deleted;
  // kNext has to go on from a row that was just deleted. Equal teams come in key order.
  for (SearchMode mode = kFirst; !table.SearchField(Person("", 1), 1, mode); mode = kNext) {
    deleted += Name(table) + ' ';
    ASSERT_EQ(table.Delete(), kOk);
  }
  EXPECT_EQ(deleted, "ANN BOB DEE ");
  EXPECT_EQ(Names(table), "CY ED ");
}

TEST_F(TableTest, SortsInFiveOrdersWithoutTheFileKnowing) {
  Fill({Person("Öst"), Person("Zoe"), Person("Åke"), Person("adam"), Person("Äb"), Person("Æz"),
        Person("Bo"), Person("Adam")});
  for (const auto& [order, names] : {
           std::pair{SortOrder::kAscii, "Adam Bo Zoe adam Äb Åke Æz Öst "},
           {SortOrder::kIntl, "Äb adam Adam Åke Æz Bo Öst Zoe "},
           {SortOrder::kNorDan, "adam Adam Bo Zoe Äb Æz Öst Åke "},
           {SortOrder::kSwedFin, "adam Adam Bo Zoe Åke Äb Æz Öst "},
           {SortOrder::kNorDan40, "adam Adam Bo Zoe Æz Äb Öst Åke "},
       }) {
    // The order counts for tables opened afterwards, hence a new Table each time round. The tool
    // still finds Öst first, the row that was appended first, and a sound file.
    SetDefaults(32, order);
    Table sorted;
    ASSERT_EQ(sorted.Open("people", false), kOk);
    EXPECT_EQ(Names(sorted), names);
    EXPECT_EQ(Sql("PRAGMA integrity_check; SELECT Name FROM PEOPLE LIMIT 1"), "ok\nÖst\n");
  }
}

TEST_F(TableTest, IsSharedWithTheSqliteTool) {
  Fill({Person("007", -5, int64_t{*EncodeDate({1994, 3, 21})}), Person("MÜLLER")});
  EXPECT_EQ(Names(table), "007 MÜLLER ");
  EXPECT_EQ(Sql("SELECT * FROM PEOPLE"), "007|-5|1994-03-21\nMÜLLER|NULL|NULL\n");
  bool changed;
  // The table's own writes do not count as a change; those of another program do, until Refresh.
  table.Changed(changed);
  EXPECT_FALSE(changed);

  EXPECT_EQ(Sql("INSERT INTO PEOPLE VALUES ('KЖ', '', 'soon'); "
                "UPDATE PEOPLE SET Name = 'Z' WHERE Team = -5"),
            "");
  table.Changed(changed);
  EXPECT_TRUE(changed);
  table.Refresh();
  table.Changed(changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Names(table), "K? MÜLLER Z ");

  Row row;
  table.First();
  table.Read(row);
  EXPECT_EQ(row, Person("K?"));
  // The row was read as K? with a blank date, but only the team is written: the letter that the
  // code page lacks and the text that is no date both survive.
  EXPECT_EQ(table.Update(Person("K?", 3)), kOk);
  EXPECT_EQ(Sql("SELECT * FROM PEOPLE WHERE Team = 3"), "KЖ|3|soon\n");

  int files = 0;
  for (const auto& entry : fs::directory_iterator(pc.Host("PEOPLE.DB").parent_path())) {
    if (!IsTableFile(entry.path().filename().string())) continue;
    ++files;
    EXPECT_EQ(entry.status().permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << entry;
  }
  EXPECT_EQ(files, 4);
}

TEST_F(TableTest, AFailedWriteChangesNothing) {
  Fill({Person("A")});
  ASSERT_EQ(Names(table), "A ");
  ASSERT_EQ(table.Begin(), kOk);
  ASSERT_EQ(table.Append(Person("B")), kOk);
  // Only EXPECTs stand between here and the reset, as a failing ASSERT would leave the test with
  // the hook still set.
  pc::FileHook = [](pc::FileOp op, std::string_view) {
    return pc::ChangesDisk(op) ? pc::Fault::kDiskFull : pc::Fault::kNone;
  };
  EXPECT_EQ(table.Commit(), kDiskFull);
  EXPECT_EQ(Names(table), "A ");
  EXPECT_EQ(table.Append(Person("C")), kDiskFull);
  EXPECT_EQ(table.Update(Person("C")), kDiskFull);
  EXPECT_EQ(table.Delete(), kDiskFull);
  EXPECT_EQ(table.Save(), kDiskFull);
  pc::FileHook = nullptr;
  // With the disk working again, nothing of the failed writes may come through late.
  EXPECT_EQ(table.Save(), kOk);
  EXPECT_EQ(Names(table), "A ");
}

// A child process that reports numbers until it is killed.
class Victim {
 public:
  explicit Victim(const std::function<void(const std::function<void(int)>& report)>& life) {
    EXPECT_EQ(pipe(pipe_), 0);
    if ((pid_ = fork()) == 0) {
      // Ends a child that nobody kills. _exit then keeps it from running the parent's cleanup and
      // the rest of the tests.
      alarm(60);
      life([&](int number) { std::ignore = write(pipe_[1], &number, sizeof number); });
      _exit(0);
    }
    // Without this the parent's own writing end would keep the pipe open, and Hear would wait for
    // ever after the child's death instead of returning false.
    close(pipe_[1]);
  }
  ~Victim() { close(pipe_[0]); }

  bool Hear(int& number) { return read(pipe_[0], &number, sizeof number) == sizeof number; }
  void Kill() {
    // SIGKILL gives the child no chance to tidy up, and waiting for it makes sure that it is gone
    // before the test goes on.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  int pipe_[2];
  pid_t pid_;
};

TEST_F(TableTest, ARecordLockKeepsOthersOutAndDiesWithItsProcess) {
  Victim holder([&](const auto& report) {
    Fill({Person("B"), Person("A")});
    Place lock;
    // The current row is A, the last appended, so A is locked and B stays free.
    report(table.Lock(lock));
    pause();
  });
  int result = -1;
  holder.Hear(result);
  EXPECT_EQ(result, kOk);

  // Opened only after the fork, so each process has a handle of its own.
  Fill({});
  Place lock;
  table.First();
  EXPECT_EQ(table.Lock(lock), 9);
  EXPECT_EQ(table.Update(Person("A", 1)), 9);
  EXPECT_EQ(table.Delete(), 9);
  table.Next();
  EXPECT_EQ(table.Update(Person("B", 1)), kOk) << "the holder's buffered rows keep nobody waiting";
  holder.Kill();
  table.First();
  EXPECT_EQ(table.Lock(lock), kOk);
}

TEST_F(TableTest, AProcessKilledInMidWriteLosesNoRow) {
  int written = 0;
  for (int round = 1; round <= 5; ++round) {
    Victim writer([&](const auto& report) {
      Fill({});
      for (int n = 1; !table.Append(Person(Format("%d-%d", round, n), round)); ++n) report(n);
    });
    while (writer.Hear(written) && written < 90 * round) continue;
    // Reports still in the pipe are read after the kill, so written ends as the last row whose
    // Append had returned. Each of those must be found; a row cut off in the middle is not asked
    // for. The limit grows from 90 to 450 so that the kills fall at different sizes of the table.
    writer.Kill();
    while (writer.Hear(written)) continue;
    ASSERT_GE(written, 90 * round);

    Table reopened;
    ASSERT_EQ(reopened.Open("people", false), kOk);
    for (int n = 1; n <= written; ++n) {
      ASSERT_EQ(reopened.SearchKey(Person(Format("%d-%d", round, n)), 1, kFirst), kOk);
    }
  }
  EXPECT_EQ(Sql("PRAGMA integrity_check"), "ok\n");
}

TEST_F(TableTest, ReadsParadoxFilesButNeverWritesThem) {
  std::vector<std::string> keys;
  // Even numbers only, which leaves gaps to search in: K05997 is missing, and the closest is the
  // last row, K05998, with serial 2998.
  for (int n = 0; n < 3000; ++n) keys.push_back(Format("K%05d", 2 * n));
  WriteParadoxTable(pc.Host("CODES.DB"), "Code", 10, keys);
  const std::string before = pc.Read("CODES.DB");

  ASSERT_EQ(table.Open("codes", true), kOk);
  EXPECT_EQ(table.fields()[1].name, "Serial");
  Row row;
  table.First();
  table.Read(row);
  EXPECT_EQ(row, (Row{"K00000", -1}));
  EXPECT_EQ(table.SearchKey({"K05997", {}}, 1, kClosest), 89);
  table.Read(row);
  EXPECT_EQ(row, (Row{"K05998", 2998}));
  EXPECT_EQ(Number(), 3000);
  EXPECT_EQ(table.Append({"NEW", {}}), kReadOnly);
  EXPECT_EQ(table.Delete(), kReadOnly);
  EXPECT_EQ(pc.Read("CODES.DB"), before);

  WriteParadoxTable(pc.Host("CODES.DB"), "Code", 10, {"ONLY"});
  bool changed;
  table.Changed(changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(table.Refresh(), kOk);
  EXPECT_EQ(Names(table), "ONLY ");
}

TEST_F(TableTest, RefusesDamagedParadoxFiles) {
  WriteParadoxTable(pc.Host("CODES.DB"), "Code", 10, {"A", "B"});
  const std::string good = pc.Read("CODES.DB");
  // The undamaged file must be readable, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(ReadParadox(AsBytes(good)));
  constexpr size_t kBlock = 0x800;

  const auto with = [&](std::initializer_list<std::pair<size_t, char>> changes) {
    std::string file = good;
    for (const auto& [offset, byte] : changes) file[offset] = byte;
    return file;
  };
  for (const auto& [what, file] : {
           std::pair{"cut short", good.substr(0, kBlock + 20)},
           {"record size", with({{0, 13}})},
           {"encrypted", with({{0x5C, 1}})},
           {"rows past the block's end", with({{kBlock + 5, 0x7F}})},
           {"blocks in a circle", with({{9, 0x7F}, {kBlock, 1}})},
           {"some text", std::string(3000, 'x')},
       }) {
    pc.Write("BAD.DB", file);
    EXPECT_EQ(Table().Open("bad", true), kNotATable) << what;
  }
  EXPECT_EQ(Table().Open("none", true), kNoSuchTable);
}

}  // namespace
}  // namespace tables
