/*
 * Starts the server with spoiled machines, odd settings, start flags and task files, and checks
 * the exit code, the error record, the log and the data left behind. A start that is expected to
 * fail, or that has to come before another one, runs in a child process: its global state ends
 * with it, while its files stay for the next start on the same disk. Keys that a start will ask
 * for are typed before it. The last two tests need no server and work directly on the cache memory
 * and the far heap.
 */
#include "platform/pc/faults.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/memory.h"
#include "server/core/config/server_config.h"
#include "server/core/events/queue_index.h"
#include "server/core/failure.h"
#include "server/core/files/cache_memory.h"
#include "server/core/files/control_cache.h"
#include "server/core/memory.h"
#include "server/core/qrxmain.h"
#include "server/userdb/phone_book.h"
#include "server/userdb/users.h"
#include "tests/server/support/test_server.h"
#include "tests/support/table_files.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

TEST(Startup, RecordsWhyItFailsAndSomeFailuresCanBeOverridden) {
  struct Case {
    // Runs in the child, just before the start, and once more for the second start, so it has to
    // bear repeating. fs::remove, for instance, just returns false for a file that is already
    // gone.
    std::function<void(TestServer&)> spoil;
    int code;
    bool overridable;
    // The exit code is the recorded code unless a case says otherwise: the last one records 35 but
    // leaves with 14.
    int exit_code = code;
  };
  const Case cases[] = {
      {[](TestServer&) { pc::Fitted.ems = pc::Fitted.xms = false; }, 2, true},
      {[](TestServer& s) { s.pc.AddSettings("fil=255"); }, 9, false},
      {[](TestServer&) { pc::FreeSpaceOverride = 1'000'000; }, 16, true},
      {[](TestServer& s) { fs::remove(s.pc.Host("TALVEX.CFG")); }, 19, false},
      {[](TestServer& s) { s.pc.AddSettings("lgo=*NOWHERE.PCX"); }, 21, true},
      {[](TestServer& s) { s.pc.AddSettings("psg=1"); }, 24, true},
      {[](TestServer& s) { s.pc.AddSettings("wid=-WNOWHERE"); }, 57, true},
      {[](TestServer&) { pc::Fitted.upper_bytes = pc::Fitted.heap_limit = 0; }, 58, false},
      {[](TestServer& s) { fs::remove(s.pc.Host("TALVEX.EMT")); }, 69, false},
      {[](TestServer& s) { s.pc.AddSettings("dbu=C:\\NOWHERE\\"); }, 35, false, 14},
  };
  for (const Case& c : cases) {
    TestServer server;
    const auto start = [&](std::vector<std::string> flags) {
      return InChildProcess([&] {
        c.spoil(server);
        server.Start("", flags);
      });
    };
    EXPECT_EQ(start({}), c.exit_code);
    EXPECT_EQ(server.pc.Read("TALVEX.ERR").substr(0, 6), std::string("\x05\x02\xD3\x07\x06\x02"));
    // The code is two bytes at offset 9, low byte first. It is read before the second start, which
    // may write a record of its own.
    EXPECT_EQ(Load<le16>(AsBytes(server.pc.Read("TALVEX.ERR")), 9), c.code);
    // A failure that can be overridden lets the start go through and the child end with 0. The
    // others end as they did without the flag.
    EXPECT_EQ(start({"/Override"}), c.overridable ? 0 : c.exit_code) << c.code;
  }
}

using StartupTest = ServerTest;

TEST_F(StartupTest, AnUnknownFlagIsRefused) {
  EXPECT_EQ(InChildProcess([&] { Start("", {"/fast"}); }), 6);
  // The length is given because the record contains zero bytes, at the first of which the string
  // would otherwise end. The 06 at offset 9 is the exit code of the line above.
  EXPECT_EQ(pc.Read("TALVEX.ERR"), std::string("\x05\x02\xD3\x07\x06\x02\x0A\0\0\x06\0\0\0", 13));
}

TEST_F(StartupTest, AnAssertionStopsTheServerOnlyWhenAskedTo) {
  EXPECT_EQ(InChildProcess([&] {
              Start();
              Holds(false, 77);
            }),
            23);
  // The record ends with two numbers, low byte first: 0x17 = 23, the exit code, and 0x4D = 77, the
  // value passed to Holds.
  EXPECT_THAT(pc.Read("TALVEX.ERR"), testing::EndsWith(std::string("\x17\0\x4D\0", 4)));
  EXPECT_THAT(LogText(), HasSubstr("AssertFail: startup_test.cpp:"));
  // With this setting a failed assertion just returns false, so it can run in the test's own
  // process.
  Start("zzz=0");
  EXPECT_FALSE(Holds(false));
}

TEST_F(StartupTest, WipesOnlyWhenTheOperatorAgrees) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              Login("ANN").Submit(
                  {.destination = "1", .attachments = {{.contents = "x"}}, .date = 0x7021});
              Stop();
            }),
            0);
  // The refusal has to come first: it leaves the one queued fax in place for the second round to
  // wipe. The user outlasts both.
  for (auto [answer, left] : {std::pair{'n', 1}, {'y', 0}}) {
    EXPECT_EQ(InChildProcess([&] {
                kbd::Type(answer);
                Start("", {"/wipe"});
                EXPECT_EQ(QueueCount, left);
                EXPECT_EQ(UserCount(), 1);
              }),
              0);
  }
  EXPECT_FALSE(pc.Has("GRP00\\USR00001\\QRX0001H.001"));
  kbd::Type('Y');
  // Unlike the wipe, this flag takes the users away too.
  Start("", {"/createdb"});
  EXPECT_EQ(UserCount(), 0);
}

TEST_F(StartupTest, FitRaisesTheSettingsAndCancelsTheTestMessage) {
  pc::Fitted.ems = false;
  pc::Fitted.xms_kb = 700 + 101;  // the cache takes its share first
  kbd::Type(' ');
  Start("cac=100\nbuf=20\nmem=0", {"/fit:b", "/test"});
  // The fit has changed settings in this run, and the message asked for by the second flag is not
  // queued.
  EXPECT_EQ(QueueCount, 0);
  Stop();
  // The \r ends the value, so that cac=200 does not match a longer number such as 2000.
  for (const char* line : {"cac=200\r", "buf=110\r", "dbc=64\r", "mem=3\r"}) {
    EXPECT_THAT(pc.Read("TALVEX.CFG"), HasSubstr(line));
  }
}

TEST_F(StartupTest, FitSettlesAfterOneRunWhereBothKindsOfMemoryAreThere) {
  ASSERT_EQ(InChildProcess([&] {
              kbd::Type(' ');
              Start("", {"/fit"});
              EXPECT_THAT(LogText(), HasSubstr("Both EMS and XMS memory found"));
              Stop();
            }),
            0);
  kbd::Type(' ');
  // The first run has already stored its settings, so this one finds nothing to raise and the test
  // message is queued after all.
  Start("", {"/fit", "/test"});
  EXPECT_THAT(LogText(), HasSubstr("Both EMS and XMS memory found"));
  EXPECT_THAT(LogText(), Not(HasSubstr("Server settings tuned")));
  EXPECT_EQ(QueueCount, 1);  // the test message
}

TEST_F(StartupTest, TheTestMessageReachesThePublicMailbox) {
  Start("", {"/test"});
  EXPECT_EQ(RunUntilEnded(1), kStatusCompleted);
  TestUser& ann = Login("ANN");
  // The message is sent as event 1 and comes back as a received fax, which gets the next number,
  // 2.
  ASSERT_THAT(ann.List(kReceiveQueue), testing::ElementsAre(2));
  EXPECT_THAT(ann.ReadFile(2, 1).value(), testing::StartsWith("\xB1\x68\xDE\x3A"));
}

TEST_F(StartupTest, RunsTheTaskFileOnceAndNeverLogsAPassword) {
  pc.Write("NOTE.TXT", "Hello\r\n");
  // The file only has to exist, so that the del line, which names it in small letters, has
  // something to delete.
  pc.Write("OLD.TXT", "");
  pc.Write("TALVEX.TSK",
           "aus=ann;secret;3\r\nAus =bob;secret;0\r\naus=much-too-long-for-a-name;secret;0\r\n"
           "apb=Smith;Co;1;415;5551234\r\ndel=old.txt\r\nfit=x\r\nwip=9\r\n"
           "snd=Jo;777;MISSING.TXT\r\nsnd=Jo;5551234;NOTE.TXT\r\nAUS=ADMIN; ;511");
  Start();
  EXPECT_FALSE(pc.Has("TALVEX.TSK") || pc.Has("OLD.TXT"));
  EXPECT_TRUE(pc.Has("TALVEX.BAK"));
  EXPECT_THAT(LogText(), HasSubstr("TALVEX.TSK: Incorrect line: Aus =bob"));
  EXPECT_THAT(LogText(), HasSubstr("Could not queue MISSING.TXT"));
  EXPECT_THAT(LogText(), Not(HasSubstr("secret")));
  EXPECT_EQ(UserRights(FindUser("ANN")), 3);
  // The three are Smith, ANN and ADMIN, so neither the line with a blank before its = nor the
  // overlong name has added a user.
  EXPECT_EQ(PhonebookCount(), 3);  // each user has an entry too
  // Both logins give no password. ANN has one and is refused, while the single blank in the line
  // for ADMIN counts as none.
  EXPECT_EQ(TestUser().Login({.name = "ANN"}), LoginResult::kWrongPassword);
  EXPECT_EQ(TestUser().Login({.name = "ADMIN"}), LoginResult::kAccepted);

  // The send line with the missing file used up no number, so the note is event 1.
  EXPECT_EQ(RunUntilEnded(1), kStatusCompleted);
  ASSERT_EQ(Calls("5551234").size(), 1u);
  EXPECT_TRUE(fs::exists(Calls("5551234")[0] / "002.tif"));
}

TEST_F(StartupTest, TheTaskFileTakesThePlaceOfTheOldBackupAndAddsNoNamelessEntry) {
  // DOS does not rename a file to a name that is taken, so an old backup would stop the task file
  // from being put aside if it were not removed first.
  pc.Write("TALVEX.BAK", "aus=old;secret;0");
  const std::string tasks = "apb=\r\napb= ;Co;1;415;5551234\r\napb=Smith;Co;1;415;5551234\r\n";
  pc.Write("TALVEX.TSK", tasks);
  Start("deb=1");
  EXPECT_EQ(pc.Read("TALVEX.BAK"), tasks);
  EXPECT_THAT(LogText(), Not(HasSubstr("rename(")));
  // Of the three lines only the one for Smith counts. An empty name and a blank one are both
  // refused, and the log quotes each as it stood.
  EXPECT_EQ(PhonebookCount(), 1);
  EXPECT_THAT(LogText(), HasSubstr("TALVEX.TSK: Could not add phone-book entry ()"));
  EXPECT_THAT(LogText(), HasSubstr("TALVEX.TSK: Could not add phone-book entry ( )"));
}

TEST_F(StartupTest, MakesTheServersMailboxesButNoneNumberedZero) {
  Start();
  for (const char* mailbox : {"GRP62\\USR08001", "GRP62\\USR08002"}) {
    EXPECT_TRUE(pc.Has(mailbox)) << mailbox;
  }
  EXPECT_FALSE(pc.Has("GRP00\\USR00000"));
}

TEST_F(StartupTest, WhatTheSettingsFileSaidBeforeTheLogOpenedIsInTheLog) {
  // The escape character is logged as a blank, so a line of the settings file cannot send control
  // sequences to whatever shows the log.
  Start("cac=abc\nxyz=1\x1B[2J");
  EXPECT_THAT(LogText(), HasSubstr("Bad value: 'cac=abc' in TALVEX.CFG, using '"));
  EXPECT_THAT(LogText(), HasSubstr("Unknown keyword: 'xyz=1 [2J' in TALVEX.CFG"));
}

TEST_F(StartupTest, TheTaskFileAddsNoUserPastTheLastMailbox) {
  // This run creates the database, which has to exist before rows can be put into it from outside.
  ASSERT_EQ(InChildProcess([&] {
              Start();
              Stop();
            }),
            0);
  Sqlite3(
      pc.Host("DB\\USERS.DB"),
      "INSERT INTO USERS (Name, MBox) SELECT 'U' || value, value FROM generate_series(1, 7999)");
  pc.Write("TALVEX.TSK", "aus=last; ;0\r\naus=late;secret;0");
  Start();
  // The 7999 rows leave one mailbox free. LAST takes it and gets the highest number, and LATE
  // finds none. The log line for LATE breaks off before the password.
  EXPECT_EQ(UserCount(), kMaxUsers);
  EXPECT_EQ(FindUser("LAST"), kMaxUsers);
  EXPECT_EQ(FindUser("LATE"), 0);
  EXPECT_THAT(LogText(), HasSubstr("TALVEX.TSK: Usercount exceeded (late;...)"));
  EXPECT_THAT(LogText(), Not(HasSubstr("secret")));
}

TEST(CacheMemory, EveryKindKeepsItsSlotsApartDownToTheByte) {
  for (CacheKind kind : {CacheKind::kConventional, CacheKind::kEms, CacheKind::kXms}) {
    ASSERT_TRUE(AllocCache(254, kind));
    if (kind == CacheKind::kEms) {
      EXPECT_EQ(ems::TotalPages() - ems::FreePages(), 16);
    }
    // Six bytes before the end of the slot, so that "abcdef" fills it to its last byte and a write
    // that runs over would reach the next slot.
    const size_t end = CacheSlotSize() - 6;
    for (int slot : {15, 16, 254}) CacheWrite(slot, end, AsBytes("abcdef"));
    // Turns "abcdef" into "aXYZef" in this slot alone. The offset and the length are both odd,
    // which needs care with XMS, as it moves only even numbers of bytes.
    CacheWrite(16, end + 1, AsBytes("XYZ"));
    CacheWrite(254, end + 5, AsBytes("!"));
    for (auto [slot, text] : {std::pair{15, "bcdef"}, {16, "XYZef"}, {254, "bcde!"}}) {
      uint8_t read[5];
      CacheRead(read, slot, end + 1);
      EXPECT_EQ(AsText(read), text);
    }
    FreeCache();
  }
  pc::Fitted.ems = false;
  // Without EMS the call fails and does not turn to another kind of memory.
  EXPECT_FALSE(AllocCache(1, CacheKind::kEms));
}

TEST(FarAlloc, TakesUpperMemoryFirstAndGivesEachBlockBackWhereItCameFrom) {
  pc::Fitted.upper_bytes = pc::Fitted.heap_limit = 100;
  // Has to come after the sizes are set, since it looks for the upper memory that the machine has.
  DetectUpperMem();
  void* const high = FarAlloc(100);
  // The heap still has all its 100 bytes, so the block came from upper memory.
  EXPECT_EQ(HiCoreLeft(), 100);
  void* const low = FarAlloc(60);
  EXPECT_EQ(HiCoreLeft(), 40);
  // Fits nowhere: upper memory is used up and the heap has 40 bytes left.
  EXPECT_EQ(FarAlloc(60), nullptr);
  FarFree(high);
  // The heap does not grow, so this block went back to upper memory. The next one brings the heap
  // from 40 to 100 again.
  EXPECT_EQ(HiCoreLeft(), 40);
  FarFree(low);
  EXPECT_EQ(HiCoreLeft(), 100);
}

}  // namespace
