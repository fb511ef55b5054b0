// Calls through the whole server: how each way of ending reaches the event.
#include <gmock/gmock.h>

#include "base/format.h"
#include "platform/gfax/driver.h"
#include "platform/imaging/tiff.h"
#include "platform/pc/host.h"
#include "server/core/config/server_config.h"
#include "server/core/events/event_tables.h"
#include "server/core/files/control_cache.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/board_startup.h"
#include "server/faxdoc/gammafax/gfax_queue.h"
#include "tests/server/support/test_server.h"
#include "tests/support/fax_images.h"
#include "tests/support/telephone_line.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using workstation::Fax;

constexpr char kQueue[] = "C:\\GFAX\\GFAX.$QU";
constexpr char kOneBoard[] = "brn=GFAX1.01\n";

class Calling : public ServerTest {
 protected:
  static Fax Text(const std::string& number = "555", const std::string& text = "Hello") {
    return {.destination = number, .attachments = {{.contents = text}}};
  }
  // The page time is set before the boot, so call this before Start().
  static void SetPageTime(const char* milliseconds) {
    setenv("TALVEX_PAGE_MS", milliseconds, 1);
    pc::Boot();
  }
  static size_t Count(gfax::List list) { return gfax::QueueFile(kQueue).Records(list).size(); }
  // A failed assertion leaves only this function; the calling test goes on.
  static void Plant(gfax::List list, const GFaxQueueRecord& record) {
    ASSERT_EQ(gfax::QueueFile(kQueue).Append(list, record), gfax::kQueueOk);
  }

  // Each attempt to call the number takes one line of the script, and once the lines are used up
  // the call is answered normally.
  void Script(std::string_view lines) { WriteHostFile(Line("555") / "answer", lines); }
  bool Logged(const char* text) const { return LogText().find(text) != std::string::npos; }
  // A timeout is recorded as a failure, but a board number is still returned.
  int RunUntilOnBoard(EventId e) {
    EXPECT_TRUE(RunUntil([e] { return OnBoard(e); })) << LogText();
    return EventBoard(e);
  }
};

TEST_F(Calling, ATiffFileGoesWholeThoughItsFirstPageSaysThatItIsTheOnlyOne) {
  std::string tiff = TiffFile({TestPage(1), TestPage(2)});
  // Finds the PageNumber entry that says page 0 of 2. The total is in the upper half of the value,
  // at byte 10 of the entry, so the next line turns it into page 0 of 1.
  const size_t page_number = tiff.find(AsText(BytesOf(TiffEntry{297, 3, 2, 2 << 16})));
  tiff.at(page_number + 10) = 1;
  Start();
  const Fax fax = {.destination = "555", .attachments = {{FileType::kTiff, tiff, "A.TIF"}}};
  EXPECT_EQ(RunUntilEnded(Login("ANN").Submit(fax)), kStatusCompleted);
  EXPECT_EQ(TiffPages(ReadHostFile(Calls("555").at(0) / "002.tif")), std::vector{TestPage(2)});
}

TEST_F(Calling, ACoverPageAndEveryKindOfAttachmentArriveInOrder) {
  Start("csi=HEAD OFFICE");
  const std::string number = "0044 (20) 7946 0000,,1234567890";  // too long for the record
  const EventId e = Login("ANN").Submit(
      {.destination = number,
       .attachments = {{FileType::kDcx, DcxFile({TestPage(1), TestPage(2)}), "A.DCX"},
                       {FileType::kPcx, PcxFile(TestPage(3)), "C:\\X\\B -VR1"},
                       {FileType::kTiff, TiffFile({TestPage(4)}), "0001H001.001"},
                       {FileType::kText, "one\ftwo", "A.TXT"}},
       .transfer_type = TransferType::kNormalFax,
       .cover_page = true,
       .to_name = "BOB"});
  ASSERT_EQ(RunUntilEnded(e), 0) << LogText();

  // Spaces, brackets and commas are left out of the number that is dialled, while the header keeps
  // it as it was typed.
  const std::filesystem::path call = Calls("004420794600001234567890").at(0);
  EXPECT_EQ(ReadHostFile(call / "call.txt"), "kind=fax\ncsid=HEAD OFFICE\naddressee=BOB\n");
  // Text is drawn by the server, so there is no bitmap to compare it with; the height and a fair
  // amount of ink must do.
  const auto is_text = testing::AllOf(testing::Property(&Bitmap::height, 1078),
                                      testing::ResultOf(CountInk, testing::Gt(100)));
  EXPECT_THAT(CallPages(call), ElementsAre(is_text, TestPage(1), TestPage(2), TestPage(3),
                                           TestPage(4), is_text, is_text));
  const ControlFile header = *ReadHeader(e);
  EXPECT_EQ(header.pages_sent, 7u);
  // The cover page counts among the seven pages but not among the four files.
  EXPECT_EQ(header.files_sent, 4);
  EXPECT_EQ(header.connect_seconds, 2);
  EXPECT_EQ(header.speed, 14400);
  EXPECT_EQ(header.destination.view(), number);
  // Gives the server time to take the record of the finished call out of the sent list.
  RunFor(2s);
  EXPECT_EQ(Count(gfax::kSentList), 0u);
}

TEST_F(Calling, TheSendersLogNoticeAndAuditRowTellTheSameCall) {
  Start("csi=HEAD OFFICE");
  TestUser& ann = Login("ANN");
  const EventId e =
      ann.Submit({.destination = "555-12 34",
                  .attachments = {{FileType::kDcx, DcxFile({TestPage(1), TestPage(2)}), "A.DCX"},
                                  {.contents = "Our prices for next year.", .path = "A.TXT"}},
                  .transfer_type = TransferType::kFineFax,
                  .cover_page = true,
                  .to_name = "Jo Smith",
                  .from_name = "Ann Lee"});
  ASSERT_EQ(RunUntilEnded(e), kStatusCompleted) << LogText();

  ASSERT_EQ(Calls("5551234").size(), 1u);
  const auto has_ink = testing::ResultOf(CountInk, testing::Gt(100));
  EXPECT_THAT(CallPages(Calls("5551234")[0]),
              ElementsAre(has_ink, TestPage(1), TestPage(2), has_ink));

  EXPECT_THAT(ann.List(kLogQueue), testing::Contains(e));
  const ControlFile header = ann.Info(e).value().header;
  EXPECT_EQ(header.status, kStatusCompleted);
  EXPECT_EQ(header.pages_sent, 4u);
  EXPECT_EQ(header.destination.view(), "555-12 34");
  EXPECT_EQ(header.remote_csid.view(), "5551234");
  EXPECT_NE(header.audit_number, 0u);
  EXPECT_THAT(Notices, testing::Contains("ANN\tTalvex: Fax sent to Jo Smith, CSID=5551234"));

  // Read with a separate program, so that the row is judged as it stands in the database. Its
  // error output is joined in, and a failure then shows in the comparison below.
  const std::string audit = RunCommand("sqlite3 '" + pc.Host("DB\\AUDIT.DB").string() +
                                       "' 'SELECT Mode, Type, Status, Pages, \"To\", \"From\", "
                                       "Phone, CSID, ID, GFaxStat FROM AUDIT' 2>&1")
                                .output;
  // Phone holds the number as typed and CSID the one the far end reported. The pages are 1 cover,
  // 2 from the DCX file and 1 of text.
  EXPECT_EQ(audit, Format("Fine|Send|0|4|Jo Smith|Ann Lee|555-12 34|5551234|%08u|0\n",
                          header.audit_number.get()));
}

TEST_F(Calling, ANumberTooLongForTheRecordGoesThroughAFile) {
  Start(kOneBoard);
  TestUser& ann = Login("ANN");
  // 21 digits still fit into the record and 22 do not. With a single board the name of the file is
  // known, PHONE.B01.
  for (const auto& [digits, through_file] : {std::pair{21, false}, {22, true}}) {
    const std::string number(digits, '7');
    // A file from an earlier round must not be taken for one written in this round.
    dos::Delete("PHONE.B01");
    EXPECT_EQ(RunUntilEnded(ann.Submit(Text(number))), kStatusCompleted) << digits;
    EXPECT_EQ(Calls(number).size(), 1u) << digits;
    EXPECT_EQ(pc.Has("PHONE.B01"), through_file) << digits;
    if (through_file) {
      EXPECT_EQ(pc.Read("PHONE.B01"), number);
    }
  }
}

TEST_F(Calling, ANumberNeverNamesAFile) {
  pc.Write("SECRET", "4711");
  Start();
  EXPECT_EQ(RunUntilEnded(Login("ANN").Submit(Text("!@SECRET"))), -0x40A);
  // Adds every character of "@SECRET" to the setting, so the second refusal cannot come from a
  // character that is missing there. Had the file been read, 4711 would have been called.
  Config.pok += "@SECRT";
  EXPECT_EQ(RunUntilEnded(Login("BOB").Submit(Text("@SECRET"))), -0x40A);
  EXPECT_THAT(Calls("4711"), IsEmpty());
}

TEST_F(Calling, EachAnswerEndsOrRetriesTheSend) {
  Start("ret=1,1");
  TestUser& ann = Login("ANN");
  struct Case {
    const char* script;
    int status, result, minutes;
  };
  // Up to three attempts are made, and each retry waits about a minute. A hang takes some two
  // minutes by itself, so one hang gives 2 + 1 = 3 and three give 3 * 2 + 2 = 8. The answers
  // "voice" and "code 4711" end the send at once.
  const Case cases[] = {
      {"busy\nno-answer\n", 0, 0, 2},
      {"broken\n", 0, 0, 1},
      {"hang\n", 0, 0, 3},
      {"busy\nbusy\nno-answer\n", -0x402, 3602, 2},
      {"hang\nhang\nhang\n", -1123, 0, 8},
      {"voice\n", -0x401, 3604, 0},
      {"code 4711\n", -0x45E, 4711, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script(c.script);
    const size_t calls_before = Calls("555").size();
    const pc::Instant start = pc::Now();
    const EventId e = ann.Submit(Text());
    EXPECT_EQ(RunUntilEnded(e, 10min), c.status);
    EXPECT_EQ(std::chrono::floor<std::chrono::minutes>(pc::Now() - start).count(), c.minutes);
    EXPECT_EQ(ReadHeader(e)->board_result, c.result);
    // The line keeps a call only when the fax went through, so a completed send adds one and a
    // failed send none.
    EXPECT_EQ(Calls("555").size() - calls_before, c.status == 0);
    // An empty script shows that no attempt was left out; a line still there would mean that the
    // server gave up too early.
    EXPECT_EQ(ReadHostFile(Line("555") / "answer"), "");
  }
  EXPECT_THAT(LogText(), HasSubstr("Unknown Gamma error=4711"));
}

TEST_F(Calling, ProgressIsShownUntilTheSenderAborts) {
  SetPageTime("10000");
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = ann.Submit(Text("555", "1\f2\f3\f4"));
  const int board = RunUntilOnBoard(e);
  // At 10 seconds a page, 25 seconds put the send in the middle of its third page, with two sent.
  RunFor(25s);
  BoardStatusBlock block;
  ASSERT_TRUE(BoardStatus(board, BytesOf(block)));
  EXPECT_EQ(block.header.status, kStatusSending);
  EXPECT_EQ(block.header.pages_sent, 2u);
  EXPECT_NEAR(block.header.connect_seconds, 25, 1);

  EXPECT_EQ(ann.Call(Cas::kAbort).ax, 0);
  EXPECT_EQ(RunUntilEnded(e, 3s), kStatusAborted);
  EXPECT_THAT(ann.List(kLogQueue, kFindFailed), ElementsAre(e));
  // The pages of the aborted call must not remain on the line as if they had arrived.
  EXPECT_THAT(NamesIn(Line("555")), IsEmpty());
}

TEST_F(Calling, AnAbortThatComesTooLateStillPreventsTheRetry) {
  Start();
  TestUser& ann = Login("ANN");
  for (const auto& [script, status] :
       {std::pair{"hang", kStatusCancelled}, {"busy", kStatusAborted}, {"", kStatusCompleted}}) {
    Script(script);
    const EventId e = ann.Submit(Text());
    const int board = RunUntilOnBoard(e);
    // Runs the driver without the server, so the call has moved on, or has ended, before the abort
    // and the server does not know it yet.
    gfax::Run(500ms);
    EXPECT_EQ(GFaxAbort(board), 0);
    EXPECT_EQ(RunUntilEnded(e), status) << script;
  }
  // One call for three sends: "hang" and "busy" would each have brought another if they had been
  // retried.
  EXPECT_EQ(Calls("555").size(), 1u);
}

TEST_F(Calling, ACallThatCannotBePurgedArrivesOnceAndHoldsUpNoSend) {
  Start();
  TestUser& ann = Login("ANN");
  GFaxQueueRecord call = gfax::NewRecord();
  call.type = gfax::kReceivedRecord;
  // A record marked as in use cannot be removed, so the server meets the same call again each time
  // it looks at the list.
  call.flags = gfax::kRecordInUse;
  call.channel = call.pages_received = 1;
  call.received.path = "C:\\GFAX\\F1.TIF";
  pc.Write(call.received.path.view(), TiffFile({TestPage(1)}));
  Plant(gfax::kReceivedList, call);
  RunFor(5s);
  EXPECT_EQ(RunUntilEnded(ann.Submit(Text()), 20s), 0);
  EXPECT_TRUE(Logged("GFAX/Purge: stat=1011"));

  // Read back from the file, so that Rewrite() gets the record as the queue holds it.
  call = gfax::QueueFile(kQueue).Records(gfax::kReceivedList).at(0);
  call.flags = 0;
  gfax::QueueFile(kQueue).Rewrite(call);
  RunFor(5s);
  EXPECT_EQ(Count(gfax::kReceivedList), 0u);
  // The list was looked at many times while the record was stuck, yet the call may have become one
  // event only.
  EXPECT_EQ(ann.List(kReceiveQueue).size(), 1u);
  EXPECT_FALSE(pc.Has(call.received.path.view()));
}

TEST_F(Calling, AnOutcomeRecordedBeforeAKillEndsItsEventAfterTheRestart) {
  const struct {
    const char* script;
    int16_t status;
  } cases[] = {{"", kStatusCompleted}, {"voice\n", -0x401}};
  for (const auto& c : cases) {
    Script(c.script);
    const auto until_reported = [&] {
      Start(kOneBoard);
      RunUntilOnBoard(Login("ANN").Submit(Text()));
      // Only the driver runs here, so its result is waiting in the sent list when the child ends,
      // unseen by any server.
      gfax::Run(1s);
      ASSERT_EQ(Count(gfax::kSentList), 1u);
    };
    ASSERT_EQ(InChildProcess(until_reported), 0);
    Start(kOneBoard);
    EXPECT_EQ(RunUntilEnded(HighestEvent), c.status) << c.script;
    // A second call would mean that the restarted server sent the fax again and did not use the
    // recorded outcome.
    EXPECT_EQ(Calls("555").size(), c.status == kStatusCompleted ? 1u : 0u) << c.script;
    EXPECT_EQ(Count(gfax::kSentList), 0u);
    Stop();
    // The calls on the line would otherwise be counted in the next case too.
    std::filesystem::remove_all(Line("555"));
  }
}

TEST_F(Calling, AQueueFileDamagedDuringASendIsNamedOnceAndTheOutcomeStillCounts) {
  Start(kOneBoard);
  // Long enough for the server to look at the lists many times while the file is damaged.
  const EventId e = Login("ANN").Submit(Text("555", std::string(30, '\f') + "end"));
  RunUntilOnBoard(e);
  {
    const dos::File queue(dos::Open(kQueue, dos::kReadWrite));
    // Overwrites the start of the queue file while the send is under way. The block around it
    // closes the handle before the server runs on.
    ASSERT_TRUE(dos::WriteAt(queue.handle(), 0, AsBytes(std::string(78, 'X'))));
  }
  EXPECT_EQ(RunUntilEnded(e), kStatusCompleted);
  EXPECT_EQ(Calls("555").size(), 1u);
  const std::string log = LogText();
  size_t named = 0;
  for (size_t at = log.find("GFAX.$QU is damaged"); at != log.npos;
       at = log.find("GFAX.$QU is damaged", at + 1)) {
    ++named;
  }
  EXPECT_EQ(named, 1u) << log;
  EXPECT_FALSE(Logged("Purge: stat=1006"));
  // The damaged file is kept under another name.
  EXPECT_TRUE(pc.Has("C:\\GFAX\\GFAX.$DM"));
}

TEST_F(Calling, AnOutcomeFromBeforeARestartIsNotTakenForALaterOne) {
  Script("voice\n");
  GFaxQueueRecord stale;
  const auto until_reported = [&] {
    Start(kOneBoard);
    RunUntilOnBoard(Login("ANN").Submit(Text()));
    gfax::Run(1s);
    ASSERT_EQ(Count(gfax::kSentList), 1u);
    // Given up while its outcome was late: the event is sent again after the restart.
    gfax::QueueFile queue(kQueue);
    stale = queue.Records(gfax::kSentList).at(0);
    ASSERT_EQ(queue.Remove(stale), gfax::kQueueOk);
  };
  ASSERT_EQ(InChildProcess(until_reported), 0);
  // The child filled its own copy of `stale`, and here it is still blank. The removed record is
  // therefore fetched from the free list, where the child's Remove() put it.
  stale = gfax::QueueFile(kQueue).Records(gfax::kFreeList).at(0);
  // Turned into a success, so that taking it for the new attempt would end the event as completed.
  stale.result = gfax::kCallDone;

  // A hanging call keeps the event on its board long enough for the old outcome to turn up beside
  // it.
  Script("hang\n");
  Start("ret=");
  RunUntilOnBoard(1);
  Plant(gfax::kSentList, stale);
  // This is the status of the hang, the event's own outcome.
  EXPECT_EQ(RunUntilEnded(1), -1123);
  EXPECT_THAT(LogText(), HasSubstr("Sent event id mismatch brd='GFAX1.01' zor=1 -- deleting"));
  EXPECT_EQ(Count(gfax::kSentList), 0u);
}

TEST_F(Calling, AnOutcomeBehindOtherRecordsIsWaitedFor) {
  Start(kOneBoard);
  GFaxQueueRecord stray = gfax::NewRecord();
  // These records name no event and stand in front of the real outcome, which must neither be lost
  // behind them nor cause a second call.
  for (int i = 0; i < 150; ++i) Plant(gfax::kSentList, stray);
  stray.event = "7";
  stray.modem_id = "ELSEWHERE";
  Plant(gfax::kSentList, stray);
  Plant(gfax::kReceivedList, stray);

  // Allows four minutes, since the strays have to be cleared away first.
  EXPECT_EQ(RunUntilEnded(Login("ANN").Submit(Text()), 4min), 0);
  EXPECT_EQ(Calls("555").size(), 1u);
  EXPECT_TRUE(Logged("Sent event id = 0 -- deleting") && Logged("Unknown MODEM_ID=ELSEWHERE"));
  EXPECT_EQ(Count(gfax::kReceivedList), 0u);
}

TEST_F(Calling, AnExtraPageIsKeptOrDeletedAndAMissingOneIsOwnedUpTo) {
  Start();
  TestUser& ann = Login("ANN");
  GFaxQueueRecord call = gfax::NewRecord();
  call.type = gfax::kReceivedRecord;
  call.channel = 1;
  call.received.path = "C:\\GFAX\\F09.TIF";
  struct Case {
    int kup, announced, kept, status;
  };
  // Three page files are there each time. With 2 announced, the setting decides whether the third
  // is kept; with 4 announced, the three that exist are kept and the status reports the missing
  // one.
  for (const Case& c : {Case{1, 2, 3, 0}, {2, 2, 2, 0}, {1, 4, 3, kStatusFileMissing}}) {
    int seed = 0;
    for (const char* name : {"C:\\GFAX\\F09.TIF", "C:\\GFAX\\F10.TIF", "C:\\GFAX\\F11.TIF"}) {
      pc.Write(name, TiffFile({TestPage(++seed)}));
    }
    Config.kup = c.kup;
    call.pages_received = c.announced;
    // The same record is planted in every round, and a new ticket makes it a new call.
    call.ticket = gfax::NewTicket();
    Plant(gfax::kReceivedList, call);
    RunFor(5s);
    const EventId e = ann.List(kReceiveQueue).back();
    EXPECT_EQ(std::ssize(DcxPages(ann.ReadFile(e, 1).value())), c.kept);
    EXPECT_EQ(ReadHeader(e)->status, c.status);
    EXPECT_THAT(NamesIn(pc.Host("C:\\GFAX")), Not(testing::Contains(testing::EndsWith(".TIF"))));
  }
}

TEST_F(Calling, ADeadBoardIsResetAndItsSendRepeated) {
  // Mixes lines that count with lines to be passed over: a comment, a command before any INIT,
  // another board's INIT and an unknown command. The numbers 0x10 and 010 are read as hexadecimal
  // and octal, 16 and 8 in the log.
  pc.Write("C:\\GFAX\\GFAX.$DC",
           "# INIT 1\r\ngfxecm 1 1\r\nINIT 2\r\nNOSUCH 1\r\nINIT 1\r\nGFXW 1 0x10 010\r\nLOAD 1 "
           "A.BIN\r\n");
  Start(std::string(kOneBoard) + "ret=1\ndeb=1");
  const EventId e = Login("ANN").Submit(Text());
  gfax::KillChannel(RunUntilOnBoard(e));
  PlaceCall(Line("101"), "meanwhile", "", {TiffFile({TestPage(1)})});
  RunFor(1min);
  // A call coming in is listed until a board takes it. It is still waiting after a minute and must
  // be gone once the reset is through.
  EXPECT_EQ(Calls("101").size(), 1u);

  EXPECT_EQ(RunUntilEnded(e), 0);
  EXPECT_EQ(Calls("555").size(), 1u);
  EXPECT_THAT(Calls("101"), IsEmpty());
  const std::string log = LogText();
  size_t place = 0;
  for (const char* line :
       {"Reset request : board 1 : suspending transmission", "Reset : board 1", "preceeds INIT",
        "not supported", "INIT : 0 : 0 : []", "result : 0 : 0", "GFXW : 16 : 8 : [0x10]",
        "result : 0 : 0", "LOAD : 0 : 0 : [A.BIN]", "Reset request processed"}) {
    // Each search begins at the previous hit, so the lines must also appear in this order.
    place = log.find(line, place);
    ASSERT_NE(place, log.npos) << line << log;
  }
}

TEST_F(Calling, AResetThatFindsNoQuietMomentDisablesItsBoard) {
  SetPageTime("3600000");
  Start();
  TestUser& ann = Login("ANN");
  const int busy = RunUntilOnBoard(ann.Submit(Text()));
  // The two boards are numbered 1 and 2, so this is the other one.
  const int dead = 3 - busy;
  gfax::KillChannel(dead);
  // The page takes an hour, so the busy board offers no moment for a reset. The wait is still on
  // after 29 minutes and has been given up by 31; until then the busy board is suspended as well.
  RunFor(29min);
  EXPECT_TRUE(BoardSuspended(busy));
  EXPECT_FALSE(Logged("disabling"));
  RunFor(2min);
  EXPECT_TRUE(Logged(dead == 1 ? "disabling board 1" : "disabling board 2"));

  // Until the next periodic refresh finds every board idle.
  ann.Call(Cas::kAbort);
  EXPECT_TRUE(RunUntil([&] { return !BoardSuspended(busy); }, 10s));
  EXPECT_TRUE(BoardSuspended(dead));
}

// Without an INIT line for it, no reset brings a dead channel back.
TEST_F(Calling, ABoardThatNoResetRevivesIsDisabledAndTriedAgainOnceAMinute) {
  pc.Write("C:\\GFAX\\GFAX.$DC", "INIT 2\r\n");
  Start();
  const auto count = [this](std::string_view text) {
    const std::string log = LogText();
    int found = 0;
    for (size_t at = log.find(text); at != log.npos; at = log.find(text, at + 1)) ++found;
    return found;
  };
  constexpr std::string_view kReset = "Reset request : board 1 : suspending";
  constexpr std::string_view kDisabled = "Board 1 cannot be revived after 3 resets : disabling";
  gfax::KillChannel(1);
  RunFor(30s);
  EXPECT_EQ(count(kReset), 3);
  EXPECT_EQ(count(kDisabled), 1);
  EXPECT_TRUE(BoardSuspended(1));
  EXPECT_FALSE(BoardSuspended(2));

  // With one try a minute, five minutes bring about five more resets, and one either way is
  // allowed for where the minute falls. The message about disabling must not be repeated.
  RunFor(5min);
  EXPECT_GE(count(kReset), 3 + 4);
  EXPECT_LE(count(kReset), 3 + 6);
  EXPECT_EQ(count(kDisabled), 1);

  // The server is not restarted, so the next reset must read the changed file for the board to
  // come back.
  pc.Write("C:\\GFAX\\GFAX.$DC", "INIT 1\r\nINIT 2\r\n");
  RunFor(2min);
  EXPECT_FALSE(BoardSuspended(1));
  const int resets = count(kReset);
  RunFor(5min);
  EXPECT_EQ(count(kReset), resets);
}

// A board that the driver does not have is a dead one, whose status is read in vain every second.
TEST_F(Calling, ABoardThatTheDriverLacksIsDisabledAndItsStatusLoggedOnce) {
  // A single number gives the driver one channel, while the server expects two boards.
  setenv("TALVEX_NUMBERS", "101", 1);
  pc::Boot();
  // Without this flag a missing board would end the start with exit code 60.
  Start({}, {"/override"});
  RunFor(3min);
  EXPECT_TRUE(Logged("Board 2 cannot be revived after 3 resets : disabling board 2"));
  const std::string log = LogText(), line = "GFax/STATUS: chan=2, stat=0";
  ASSERT_TRUE(Logged(line.c_str()));
  // The first and the last occurrence are the same, so the line was logged once.
  EXPECT_EQ(log.find(line), log.rfind(line));
  EXPECT_EQ(RunUntilEnded(Login("ANN").Submit(Text())), kStatusCompleted);
}

using BoardStart = Calling;

TEST_F(BoardStart, EachFailureHasItsExitCode) {
  const auto stuck_send = [] {
    ASSERT_TRUE(GFaxInstalled());
    GFaxQueueRecord record = gfax::NewRecord();
    record.flags = gfax::kRecordInUse;
    Plant(gfax::kPendingList, record);
  };
  const std::tuple<int, const char*, std::function<void()>> cases[] = {
      {1, "", [] { unsetenv("GFAX"); }},
      {1, "", [] { setenv("GFAX", "C:\\TALVEX", 1); }},
      {62, "gfk=200", [] {}},
      {63, "gfq=other.$qu", [] {}},
      {67, "", stuck_send},
      {60, "",
       [] {
         setenv("TALVEX_NUMBERS", "7", 1);
         pc::Boot();
       }},
      {59, "", [] { gfax::SetPipeFault(gfax::PipeFault::kStaysBusy); }},
      {65, "",
       [] {
         GFaxInstalled();
         gfax::KillChannel(2);
       }},
  };
  for (const auto& [code, settings, spoil] : cases) {
    TestServer server;
    const auto exit_code = [&](const char* config, const std::vector<std::string>& flags) {
      // A failed start ends its process, so each is made in a child. The damage is done in there
      // as well, and so neither the environment nor a broken driver carries over to the next case.
      return InChildProcess([&] {
        spoil();
        server.Start(config, flags);
      });
    };
    EXPECT_EQ(exit_code(settings, {}), code);
    if (code == 1) continue;
    EXPECT_EQ(exit_code("", {"/override"}), 0) << code;
  }
}

TEST_F(BoardStart, TheDriverKeepsAnotherQueueFileWhenThereIsOne) {
  // The file has to exist beforehand: the same setting without it ends the start with exit code
  // 63.
  pc.Write("C:\\GFAX\\OTHER.$QU", "");
  Start("gfq=other.$qu");
  EXPECT_EQ(RunUntilEnded(Login("ANN").Submit(Text())), kStatusCompleted);
  EXPECT_EQ(Calls("555").size(), 1u);
  EXPECT_FALSE(dos::Exists(kQueue));
}

TEST_F(BoardStart, ClearsWhatTheLastRunLeftAndAnswersAsConfigured) {
  gfax::ClearLock(kQueue);
  ASSERT_EQ(GFaxQueueSubmit(kQueue, 1, gfax::NewRecord()), gfax::kQueueOk);
  ASSERT_EQ(Count(gfax::kPendingList), 1u);
  std::filesystem::rename(pc.Host("C:\\GFAX\\GFAX.$ON"), pc.Host("C:\\GFAX\\GFAX.$OF"));
  for (const char* number : {"101", "102", "103"}) {
    PlaceCall(Line(number), "call", "", {TiffFile({TestPage(1)})});
  }
  Start("brb=1,2\nans=1\ncsi=HEAD OFFICE");
  RunFor(5s);
  EXPECT_EQ(Count(gfax::kPendingList), 0u);
  // Calls that nobody answered stay listed, so these two were left alone and the one on 102 was
  // taken.
  EXPECT_EQ(Calls("101").size() + Calls("103").size(), 2u);
  EXPECT_THAT(Calls("102"), IsEmpty());

  const workstation::Answer answer = Login("ANN").Call(Cas::kExternalData);
  // The view points into `answer`, which therefore has to be a named local that outlives it. The
  // fields are then found at fixed places, 0, 70 and 128, after the first ten bytes.
  const std::string_view block = AsText(BytesOf<RequestPacket>(answer)).substr(10);
  EXPECT_THAT(block, testing::StartsWith("\1\1C:\\TALVEX\\"));
  EXPECT_THAT(block.substr(70), testing::StartsWith("DEFAULT.PB"));
  EXPECT_THAT(block.substr(128), testing::StartsWith("HEAD OFFICE"));
}

}  // namespace

namespace {

TEST_F(Calling, AnImageThatIsNotOneFailsItsSendAndIsNotFaxedAsText) {
  Start();
  TestUser& ann = Login("ANN");
  // An empty file, text under an image type, two images whose types are exchanged, and a PCX file
  // cut off after its 128-byte header.
  const workstation::Attachment cases[] = {
      {FileType::kPcx, ""},
      {FileType::kTiff, "Dear Sir"},
      {FileType::kPcx, TiffFile({TestPage(1)})},
      {FileType::kTiff, PcxFile(TestPage(1))},
      {FileType::kPcx, PcxFile(TestPage(1)).substr(0, 128)},
  };
  for (const workstation::Attachment& image : cases) {
    // The readable text goes first, so a server that noticed the bad image too late would already
    // have made a call.
    const Fax fax{.destination = "555", .attachments = {{.contents = "first"}, image}};
    EXPECT_EQ(RunUntilEnded(ann.Submit(fax)), kStatusNotSubmitted) << image.contents.size();
  }
  EXPECT_THAT(Calls("555"), IsEmpty());
  // The last of the five events is named, with the image as its second attachment.
  EXPECT_TRUE(Logged("GFaxSubmit: Unreadable image E=5 FTR=2 N='C:\\TALVEX\\BOARD01\\"));
}

TEST_F(Calling, AFastDirectoryThatIsNotThereIsNamedInTheLog) {
  // Without retries: a board that cannot be given the files is tried again, as a busy line is.
  Start("vdi=C:\\NOPE\nret=");
  EXPECT_EQ(RunUntilEnded(Login("ANN").Submit(Text())), kStatusNoResult);
  EXPECT_TRUE(Logged("!RWerr/FileMgr; err=8213"));
  // Error 3 is the DOS code for a path that was not found.
  EXPECT_TRUE(Logged("!Cannot create C:\\NOPE\\TALVEX.TRF, error=3"));
}

}  // namespace
