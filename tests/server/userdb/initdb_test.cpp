/*
 * Covers how the user tables are created, opened, repaired and settled at start, and how the audit
 * trail numbers its rows. Tests either start the whole server or create only the tables, then
 * damage or inspect the files with SQL from outside and look at the results, the log and
 * TALVEX.ERR. Work that must end like a crash, or run beside another server, is done in a child
 * process.
 */
#include "server/userdb/initdb.h"

#include "base/format.h"
#include "platform/pc/faults.h"
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/startup/options.h"
#include "server/userdb/audit.h"
#include "server/userdb/schema.h"
#include "server/userdb/users.h"
#include "tests/server/userdb/userdb_test.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

class SetUpTest : public UserDbTest {
 protected:
  // Only the tables, with no server around them.
  void CreateTables() {
    Config.dbu = Config.dba = Config.dbp = "C:\\TALVEX\\DB\\";
    ServerDir = "C:\\TALVEX\\";
    std::filesystem::create_directories(pc.Host("DB"));
    ASSERT_EQ(CreateDatabases(), 0);
  }
};

TEST_F(SetUpTest, CreatesFourTablesThatSqliteReadsWhileTheyAreOpen) {
  // The codes 46 and 8 show up twice in the server's own phone entry below, once for each of its
  // two numbers.
  Start("svn=FAX1\ncco=46\naco=8\ndeu=2\npxs=S");
  const auto columns = [&](const std::string& table) {
    return Sql(table, "SELECT group_concat(name, ' ') FROM pragma_table_info('" + table + "')");
  };
  EXPECT_EQ(Sql("USERS", ".tables\nSELECT * FROM USERS"),
            "USERS\nFAX1|8001|NULL|NULL|NULL|-1|-1|2|NULL|2003-06-02|2003-06-02\n");
  EXPECT_EQ(Sql("PHONE", "SELECT * FROM PHONE"),
            "FAX1|0|32767|1|1|NULL|46|8|NULL|46|8|NULL|NULL|NULL|NULL|NULL|2003-06-02\n");
  EXPECT_EQ(columns("AUDIT"),
            "Date Time Duration Mode Type Status Pages To From Phone Tag CSID Errors Retries Board "
            "MBox Posted ID Noise Speed Quality Strength GFaxStat\n");
  EXPECT_EQ(columns("GROUP"), "ID Seq M1 M2 M3 M4 M5 M6 M7 M8\n");
}

TEST_F(SetUpTest, ReindexAfterACrashKeepsTheRowsInTheJournal) {
  // The child leaves without Stop(), so ANN's row is still in the write-ahead log. The size check
  // below makes sure of that; without it the test could pass with nothing left to recover.
  ASSERT_EQ(InChildProcess([&] {
              Start();
              Login("ANN");
            }),
            0);
  ASSERT_GT(std::filesystem::file_size(pc.Host("DB\\USERS.DB").string() + "-wal"), 0u);
  pc.Write("DB\\USERS.PX", "an old index");
  Start("", {"/reindex"});
  EXPECT_EQ(FindUser("ANN"), 1);
  EXPECT_FALSE(pc.Has("DB\\USERS.PX"));
  EXPECT_EQ(Sql("PHONE", "SELECT Name FROM PHONE WHERE Owner = 1"), "ANN\n");
}

TEST_F(SetUpTest, OpeningBuildsMissingIndexesUnlessToldNotTo) {
  CreateTables();
  Sql("USERS", "DROP INDEX ByMBox");
  const std::string indexes = "SELECT count(*) FROM sqlite_master WHERE type = 'index'";
  // The round with no_keys has to come first, since the other one rebuilds the dropped index and
  // the count would then be 3 in both.
  for (const auto& [no_keys, count] : {std::pair{true, "2\n"}, {false, "3\n"}}) {
    Options.no_keys = no_keys;
    ASSERT_EQ(OpenDatabases(), 0);
    CloseDatabases();
    EXPECT_EQ(Sql("USERS", indexes), count);
  }
  EXPECT_EQ(FindUser(Config.svn), 0) << "closed tables find nothing";
}

TEST_F(SetUpTest, RecordsWhyTheTablesCannotBeOpened) {
  const auto remove = [&](const char* file) { std::filesystem::remove(pc.Host(file)); };
  // Where the 16-bit little-endian failure code stands in TALVEX.ERR.
  constexpr size_t kFailureCodeOffset = 9;
  struct Case {
    std::function<void()> damage;
    int result, code;
  };
  // CreateTables() mends the damage of the round before, so each case meets one fault only. It
  // does not reset Config.pxn, which is why that case is last. Two cases return 3, and the
  // recorded codes 27 and 26 tell them apart.
  for (const Case& c : std::vector<Case>{
           {[&] { remove("DB\\USERS.DB"); }, 1, 34},
           {[&] { pc.Write("DB\\USERS.DB", std::string(600, 'x')); }, 3, 27},
           {[&] { remove("DB\\AUDIT.DB"); }, 6, 29},
           {[&] { remove("DB\\PHONE.DB"); }, 7, 30},
           {[&] { Sql("PHONE", "ALTER TABLE PHONE DROP Company"); }, 8, 31},
           {[&] { Sql("GROUP", "DROP INDEX PrimaryKey"); }, 9, 32},
           {[&] { Sql("USERS", "ALTER TABLE USERS DROP \"RegExp\""); }, 10, 33},
           {[&] { Config.pxn = "C:\\NOWHERE\\"; }, 3, 26},
       }) {
    CreateTables();
    c.damage();
    EXPECT_EQ(OpenDatabases(), c.result);
    EXPECT_EQ(Load<le16>(AsBytes(pc.Read("TALVEX.ERR")), kFailureCodeOffset), c.code);
  }
}

TEST_F(SetUpTest, UsersWithoutANameGoAtTheNextStart) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              for (const char* name : {"ANN", "BOB", "CY"}) Login(name);
              Stop();
            }),
            0);
  // Mailbox 2 is BOB's, the second to log in. His directory and phone entry must go with the row,
  // and DI gets 4 rather than the number that became free.
  Sql("USERS", "UPDATE USERS SET Name = NULL WHERE MBox = 2");
  Start();
  EXPECT_EQ(UserCount(), 2);
  EXPECT_FALSE(pc.Has("GRP00\\USR00002"));
  EXPECT_EQ(Login("DI").Mailbox(), 4);

  Sql("USERS", "INSERT INTO USERS (Name) VALUES ('')");
  // Does the same tidying without a restart: the nameless row goes, and ANN, CY and DI remain.
  SettleTables();
  EXPECT_EQ(UserCount(), 3);
  EXPECT_EQ(Sql("PHONE", "SELECT Owner FROM PHONE ORDER BY 1"), "0\n1\n3\n4\n");
}

// The first letter decides, and a refused one leaves the earlier choice in place.
TEST_F(SetUpTest, OnlyKnownLettersChooseASortOrder) {
  EXPECT_TRUE(SetSortOrder("Fin"));
  EXPECT_FALSE(SetSortOrder("x"));
  EXPECT_EQ(Config.pxs, 'F');
}

TEST_F(SetUpTest, TwoServersWritingAtOnceGetDistinctNumbers) {
  CreateTables();
  pc::UseHostClock();
  constexpr int kEach = 60;
  pid_t servers[2];
  // The pipe is a starting gate. Nothing is ever written to it; a read returns 0 once every copy
  // of the write end is closed. Each child closes its copy after opening the tables and the parent
  // closes its own after both forks, so neither child writes before both have the tables open.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  for (int s = 0; s < 2; ++s) {
    if ((servers[s] = fork()) != 0) continue;
    Config.svn = Format("FAX%d", s);
    Config.lti = 5 * s;  // the one takes no record locks
    bool ok = OpenDatabases() == 0;
    close(gate[1]);
    ok &= read(gate[0], gate, 1) == 0;
    for (int n = 0; n < kEach; ++n) ok &= AddUser(Format("U%d-%d", s, n), "", 0);
    ControlFile header{};
    for (int n = 0; n < kEach; ++n) WriteAudit(header, 0, 1, 1, 1, false);
    // Leaves at once, so that the child neither goes on with the test nor runs the fixture's
    // cleanup on files that the parent still needs.
    _exit(ok ? 0 : 1);
  }
  close(gate[1]);
  for (pid_t server : servers) {
    int status = -1;
    waitpid(server, &status, 0);
    EXPECT_EQ(status, 0);
  }
  // Two servers with 60 users each make 120. The limit leaves out the mailboxes from 8001 up,
  // where a server's own user is kept.
  EXPECT_EQ(Sql("USERS", "SELECT count(DISTINCT MBox) FROM USERS WHERE MBox < 8001"), "120\n");
  EXPECT_EQ(Sql("PHONE", "SELECT count(DISTINCT ID) FROM PHONE WHERE Owner > 0"), "120\n");
  // A highest number of 120 for 120 distinct ones shows that there are no gaps either.
  EXPECT_EQ(Sql("AUDIT", "SELECT count(DISTINCT ID), max(ID) FROM AUDIT"), "120|00000120\n");
}

// ---- The audit trail

class AuditTest : public UserDbTest {
 protected:
  // Writes a row for mailbox 44 on board 3 with 2 retries. WriteAudit() leaves the row's number in
  // the header, and that is what comes back.
  uint32_t Write(EventId e = 1, bool archive = false) {
    WriteAudit(header, 2, 3, 44, e, archive);
    return header.audit_number;
  }

  ControlFile header{};
};

TEST_F(AuditTest, ARowHoldsTheEventsFacts) {
  Start();
  header.event_type = CasEventType::kPolledReceive;
  header.status = -1026;
  // Packed DOS values. 0x1C75 is year 14 after 1980, month 3, day 21; 0x6C3D is 13 hours, 33
  // minutes and 29 two-second units, so 13:33:58.
  header.date = 0x1C75, header.time = 0x6C3D;
  header.connect_minutes = 4, header.connect_seconds = 5;
  header.pages_sent = 6, header.files_sent = 7, header.error_count = 8;
  header.to_name = "O'Neil", header.from_name = "Ann", header.destination = "555";
  header.tag = "APP", header.remote_csid = "Far";
  header.noise = 11, header.speed = 9600, header.line_errors = 13, header.signal_level = 14;
  header.board_result = 15;
  EXPECT_EQ(Write(), 1u);
  EXPECT_EQ(std::pair(header.board, header.retries), (std::pair<uint8_t, uint8_t>(3, 2)));
  EXPECT_EQ(Sql("AUDIT", "SELECT * FROM AUDIT"),
            "1994-03-21|13:33:58|00:04:05|Fine|PRcv|-1026|6|O'Neil|Ann|555|APP|Far|8|2|3|44|0|"
            "00000001|11|9600|13|14|15\n");

  // For a file transfer the Pages column takes files_sent, 7, instead of pages_sent, 6, and the
  // tag is stored behind three blanks.
  header.transfer_type = TransferType::kFile;
  header.tag = "APP1";
  Write();
  header.event_type = CasEventType::kUnknown;
  header.tag = "";
  Write();
  EXPECT_EQ(Sql("AUDIT", "SELECT Mode, Type, Pages, Tag, ID FROM AUDIT LIMIT 2 OFFSET 1"),
            "File|PRcv|7|   APP1|00000002\nFile|?|7|   |00000003\n");
}

TEST_F(AuditTest, FillsArchiveSlotsWhileThereAreAny) {
  Start();
  // A row gets a slot when its event is flagged as queued and the caller asks for archiving. Event
  // 100 fails the second condition and 101 the first.
  EvFlagsA.fill(kArchiveQueued);
  EvFlagsA[101] = 0;
  Write(100, false);
  Write(101, true);
  // The two rows above took numbers 1 and 2, so event n has audit number n + 2. Event 63 fills
  // slot 63 with number 65; event 64 finds no slot left but still gets its row, number 66.
  for (EventId e = 1; e <= 64; ++e) Write(e, true);
  EXPECT_EQ(ArchiveSlots[1].event, 1);
  EXPECT_EQ(ArchiveSlots[63].audit_number, 65u);
  EXPECT_EQ(FindArchiveSlot(64), nullptr);
  EXPECT_EQ(header.audit_number, 66u);
}

TEST_F(AuditTest, ALostRowIsLoggedAndItsNumberNotUsedAgain) {
  Start();
  pc::FileHook = [](pc::FileOp, std::string_view path) {
    return path.ends_with("AUDIT.DB") ? pc::Fault::kDiskFull : pc::Fault::kNone;
  };
  // The number is handed out even though the row is lost.
  EXPECT_EQ(Write(), 1u);
  pc::FileHook = nullptr;
  EXPECT_THAT(LogText(), HasSubstr("Audit row 00000001 of mailbox 44 not written"));
  EXPECT_EQ(Write(), 2u);
}

TEST_F(AuditTest, WaitsForAnothersLockButNotForEver) {
  Start("lti=0");
  // There must be a last row for the other cursor to lock.
  Write();
  TableCursor another(TableRef("DB\\AUDIT", false));
  const auto seconds_with_last_row_locked = [&] {
    another.Last();
    const RecordLock lock(another);
    const pc::Instant start = pc::Now();
    Write();
    return (pc::Now() - start) / 1s;
  };
  EXPECT_EQ(seconds_with_last_row_locked(), 0);
  EXPECT_THAT(LogText(), Not(HasSubstr("Waiting")));
  // With a limit of 3 the writer waits three seconds for the lock, then logs that and goes ahead
  // with the next number.
  Config.lti = 3;
  EXPECT_EQ(seconds_with_last_row_locked(), 3);
  EXPECT_THAT(LogText(), HasSubstr("Lock did not resolve -- violating ID's"));
  EXPECT_EQ(header.audit_number, 3u);
}

}  // namespace
