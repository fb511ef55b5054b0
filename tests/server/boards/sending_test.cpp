/*
 * Sends faxes through a whole test server and checks what the called number receives and what is
 * left on disk. A test starts the server with a few configuration lines, scripts with Answer how a
 * number reacts, one line for each call, and submits events for logged-in users. RunUntil and
 * RunFor then drive the server until the event is on a board, back in the task queue for a retry,
 * or ended with a final status. The chain tests forward one event to other numbers that share its
 * pages.
 */
#include "server/core/events/event_store.h"
#include "server/core/files/file_layer.h"
#include "server/faxdoc/boards/board.h"
#include "server/faxdoc/boards/dialling.h"
#include "server/faxdoc/boards/reclaim.h"
#include "tests/server/boards/board_test.h"

namespace {

using Sending = BoardTest;
using Chains = BoardTest;

constexpr int16_t kBusy = -0x40B;
constexpr int16_t kVoice = -0x401;

// The prefixes are split at the exclamation mark, so board 2 dials 8 first, while board 3, whose
// entry is empty, gets the prefix of board 1. In the number itself a leading mark sends the rest
// as typed, and a trailing one drops the suffix. +49 89 loses both codes because they are the
// configured ones; +49 30 keeps its area code behind 0, and +44 its country code behind 00.
TEST(Dialling, TranslatesNumbersForTheBoard) {
  Config.pre = "9,!8,!";
  Config.pos = "#";
  Config.iph = 1;
  Config.cco = "49";
  Config.aco = "089";
  Config.ecc = "00";
  Config.eac = "0";
  const struct {
    const char* number;
    int board;
    std::optional<std::string> dialled;
  } cases[] = {
      {"(12) 34-5", 1, "9,12345#"},
      {"123", 2, "8,123#"},
      {"123", 3, "9,123#"},
      {"!01 23", 1, "01 23"},
      {"0123!", 1, "9,0123"},
      {"+49 89 12-34", 1, "9,1234#"},
      {"+49 (30) 1234", 1, "9,0301234#"},
      {"+44 20 7946", 1, "9,0044207946#"},
      {"+", 1, std::nullopt},
      {"+49", 1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateNumber(c.number, c.board), c.dialled) << c.number;
}

TEST_F(Sending, DeliversThePagesAndPutsTheControlFileBack) {
  Start("pre=9,");
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann.Submit(FaxTo("555-1")));
  ASSERT_TRUE(RunUntil([&] { return OnBoard(e); }));

  const int board = EventBoard(e);
  EXPECT_THAT(FilesIn(BoardDir(board)), ElementsAre("OFFER.DCX"));
  // While the event is on a board, its control file holds the number as dialled; the one the user
  // typed must be back once the fax is done.
  EXPECT_EQ(ReadHeader(e)->destination.view(), "9,5551");
  EXPECT_EQ(ReadHeader(e)->status, kStatusWaiting);
  EXPECT_EQ(FileSizeByPath(ExtractName(e)), 80 + 80 + 54 + 4);  // the paths, tail and ticket
  EXPECT_EQ(BoardInfo(board, Sessions[ann.slot()]).to_name.view(), "Bea");
  EXPECT_EQ(BoardInfo(board, SessionRec{}).to_name.view(), "Not available");
  EXPECT_EQ(IdleBoardCount(), 2);

  EXPECT_EQ(RunUntilEnded(e), 0);
  ASSERT_THAT(Calls("95551"), SizeIs(1));
  EXPECT_EQ(CallPages(Calls("95551")[0]), Document());
  EXPECT_EQ(ReadHeader(e)->destination.view(), "555-1");
  EXPECT_EQ(ann.ReadFtrs(e)->at(0).path.view(), "C:\\MINE\\OFFER.DCX");
  EXPECT_THAT(FilesIn(MailboxDir(ann.Mailbox())), ElementsAre("QRX0001H.TCF"));
  EXPECT_THAT(FilesIn(BoardDir(board)), IsEmpty());
  EXPECT_THAT(Notices, Contains(HasSubstr("ANN\tTalvex: Fax sent to Bea, CSID=")));
  EXPECT_EQ(CtrlFiles.members, (std::array<uint16_t, 3>{0, 0, 1}));
  EXPECT_EQ(IdleBoardCount(), 3);
}

TEST_F(Sending, RetriesOnScheduleUntilTheDelaysAreUsedUp) {
  Start("ret=1,3");
  Answer("7", "busy\nhang\nbusy\n");
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann.Submit(FaxTo("7")));
  // Three scripted failures meet two delays: the first busy call waits one minute, the hang-up
  // three, and the second busy call ends the event.
  for (int minutes : {1, 3}) {
    ASSERT_TRUE(RunUntil([&] { return OnBoard(e); }));
    ASSERT_TRUE(RunUntil([&] { return InTaskQueue(e); }));
    const uint32_t due = SecondsSince1970(UnpackDate(EvDate[e]), UnpackTime(EvTime[e]));
    // Packed DOS times count in steps of two seconds, which the tolerance allows for.
    EXPECT_NEAR(due - pc::LocalTime() / 1s, minutes * 60, 2);
    EXPECT_EQ(ReadHeader(e)->status, kStatusWaiting);
    EXPECT_EQ(ReadHeader(e)->time, EvTime[e]);
  }
  EXPECT_EQ(RunUntilEnded(e), kBusy);
  EXPECT_THAT(Calls("7"), IsEmpty());
  EXPECT_THAT(Notices, Contains("ANN\tTalvex: Fax transmit to Bea failed").Times(1));
}

TEST_F(Sending, ARetryLateAtNightIsDueInTheNextMonth) {
  // Fifteen minutes after 23:50 on 30 June is 00:05 on 1 July, so the delay has to carry into the
  // day and the month.
  pc::UseVirtualClock({2003, 6, 30}, {23, 50, 0});
  Start("ret=15");
  Answer("7", "busy\n");
  const EventId e = Queued(Login("ANN").Submit(FaxTo("7")));
  ASSERT_TRUE(RunUntil([&] { return OnBoard(e); }));
  ASSERT_TRUE(RunUntil([&] { return InTaskQueue(e); }));
  EXPECT_EQ(UnpackDate(EvDate[e]), (DosDate{2003, 7, 1}));
  EXPECT_EQ(UnpackTime(EvTime[e]).hour, 0);
  EXPECT_EQ(UnpackTime(EvTime[e]).minute, 5);
  EXPECT_EQ(ReadHeader(e)->date, EvDate[e]);

  // Fourteen of the fifteen minutes must pass without a call; the two allowed after that cover the
  // rest of the delay and the call.
  RunFor(14min);
  EXPECT_TRUE(InTaskQueue(e));
  EXPECT_EQ(RunUntilEnded(e, 2min), 0);
  EXPECT_THAT(Calls("7"), SizeIs(1));
}

TEST_F(Sending, HoldsTheRetriesOfAtMost511EventsAtOnce) {
  constexpr int kEvents = 512;
  // A delay of an hour keeps the first retries from coming due, and freeing their rows, within the
  // 30 minutes the test may run.
  Start("ret=60");
  std::string script;
  for (int n = 0; n < kEvents; ++n) script += "busy\n";
  Answer("7", script);
  TestUser& ann = Login("ANN");
  std::vector<EventId> events;
  for (int n = 0; n < kEvents; ++n) events.push_back(Queued(ann.Submit(FaxTo("7", 1))));

  const auto tried = [&] { return ReadHostFile(Line("7") / "answer").empty(); };
  // The script is empty once the last call has taken its line, though that call may still be going
  // on, so the last event must be off its board too.
  ASSERT_TRUE(RunUntil([&] { return tried() && !OnBoard(events.back()); }, 30min));
  const auto ended = std::ranges::count_if(events, [](EventId e) { return InLogQueue(e); });
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(RetryRowCount(), 511);
  EXPECT_NE(LogText().find("Out of retry space"), std::string::npos);
}

TEST_F(Sending, FailsWhatCannotBeSentWhole) {
  Start("bfs=2\npre=1234567890");
  TestUser& ann = Login("ANN");
  Answer("12345678903", "voice\n");
  // The script has a single voice answer and a second attempt would go through, so kVoice shows
  // that the event ended without a retry.
  EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("3")))), kVoice);
  EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("4", 3)))), kStatusTooManyPages);
  EXPECT_EQ(RunUntilEnded(Queued(Login("BOSS", kRightNoPageLimit).Submit(FaxTo("4", 3)))), 0);
  EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("{*}", 3)))), 0);  // a message has no limit
  // Forty digits would fit the 47 bytes of the destination field, but with the ten of the prefix
  // they make 50, and the fax fails rather than go out to a shortened number.
  EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo(std::string(40, '5'))))), kStatusNotSubmitted);

  const EventId e = Queued(ann.Submit({"6", {{.contents = "one"}, {.contents = "two"}}}));
  // With the second attachment gone, the first must not be sent alone, nor stay behind in the
  // board's directory.
  dos::Delete(AttachName(e, 2));
  EXPECT_EQ(RunUntilEnded(e), kStatusNotSubmitted);
  EXPECT_THAT(Calls("12345678906"), IsEmpty());
  EXPECT_THAT(FilesIn(BoardDir(EventBoard(e))), IsEmpty());
}

TEST_F(Sending, TouchesNoFileThatAWorkstationNames) {
  Start();
  TestUser& ann = Login("ANN");
  Fax files{"8", {}, TransferType::kFile};
  // The names include a parent directory, a DOS device, a list of documents, one outside the 8.3
  // form and two that are empty, so the server has to choose names of its own.
  for (const char* path : {"..\\TALVEX.CFG", "PRN", "DOCLIST.B01", "a b -VR1.longer", "", ""}) {
    files.attachments.push_back(
        {.contents = Format("file %zu", files.attachments.size()), .path = path});
  }
  std::string control_file = workstation::MakeControlFile(files);
  // The path has exactly 20 characters, so the replacement keeps the length of the control file
  // and the offsets after it.
  control_file.replace(offsetof(ControlFile, image_path), 20, "C:\\TALVEX\\TALVEX.EMT");
  ann.NewEvent();
  for (const auto& attachment : files.attachments) ann.Upload(attachment.contents);
  ann.Upload(control_file);

  EXPECT_EQ(RunUntilEnded(Queued(ann.Commit())), 0);
  ASSERT_THAT(Calls("8"), SizeIs(1));
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(ReadHostFile(Calls("8")[0] / Format("%03d.bin", n + 1)), Format("file %d", n));
  }
  EXPECT_TRUE(pc.Has("TALVEX.CFG") && pc.Has("TALVEX.EMT"));
}

TEST_F(Sending, WaitsForItsTimeAndItsOwnersBoard) {
  std::string ids = "203", modes = "3", names = "GFAX1.01";
  for (int board = 2; board <= 32; ++board) {
    ids += Format(",%d", 202 + board);
    modes += ",3";
    names += Format(",GFAX1.%02d", board);
  }
  Start("brd=" + ids + "\nbrb=" + modes + "\nbrn=" + names);
  TestUser& ann = Login("ANN");
  // Bit 31 stands for board 32, so this user's faxes have to wait for the last of the 32 boards.
  Sessions[ann.slot()].OutBoard = 0x8000'0000;
  Fax fax = FaxTo("9");
  fax.date = PackDate(kStartDate);
  fax.time = PackTime({10, 2, 0});
  const EventId e = Queued(ann.Submit(fax));
  RunFor(110s);
  EXPECT_TRUE(InTaskQueue(e));
  EXPECT_EQ(RunUntilEnded(e), 0);
  EXPECT_EQ(EventBoard(e), 32);
  EXPECT_FALSE(EngineNeedsFiles(e));
}

TEST_F(Sending, OutlastsAControlFileThatCannotBeWrittenForAWhile) {
  Start("zzz=0");
  const EventId e = Queued(Login("ANN").Submit(FaxTo("2")));
  const auto fill_disk_for = [&](std::string extension) {
    pc::FileHook = [=](pc::FileOp op, std::string_view path) {
      const bool full = op == pc::FileOp::kWrite && path.ends_with(extension);
      return full ? pc::Fault::kDiskFull : pc::Fault::kNone;
    };
  };
  fill_disk_for(".TCE");
  RunFor(20s);
  EXPECT_TRUE(InTaskQueue(e));

  pc::FileHook = nullptr;
  ASSERT_TRUE(RunUntil([&] { return OnBoard(e); }));
  // Now the call can be made but its outcome cannot be recorded, so the event stays on the board;
  // it must not be sent a second time.
  fill_disk_for(".TCF");
  RunFor(3min);
  EXPECT_TRUE(OnBoard(e));
  pc::FileHook = nullptr;
  EXPECT_EQ(RunUntilEnded(e), 0);
  EXPECT_THAT(Calls("2"), SizeIs(1));
}

TEST_F(Sending, WaitsOutABoardDirectoryThatCannotBeWrittenForAWhile) {
  Start("zzz=0");  // a file that cannot be created is also an assertion
  TestUser& ann = Login("ANN");
  const std::vector<workstation::Attachment> one = {{.contents = "one"}},
                                             two = {{.contents = "one"}, {.contents = "two"}};
  // The attachments move there, and the list of documents is written there.
  const struct {
    const char* path;
    const std::vector<workstation::Attachment>& files;
  } cases[] = {{"\\BOARD", one}, {"\\BOARD", two}, {"\\DOCLIST.", two}};
  for (const auto& c : cases) {
    const EventId e = Queued(ann.Submit({"2", c.files}));
    // The hook refers to c, which is why it is removed before the loop goes on to the next case.
    pc::FileHook = [&](pc::FileOp op, std::string_view path) {
      const bool denied = pc::ChangesDisk(op) && path.find(c.path) != path.npos;
      return denied ? pc::Fault::kAccessDenied : pc::Fault::kNone;
    };
    RunFor(25s);
    EXPECT_FALSE(InLogQueue(e)) << c.path << ", " << c.files.size();
    pc::FileHook = nullptr;
    EXPECT_EQ(RunUntilEnded(e), 0) << c.path << ", " << c.files.size();
  }
  EXPECT_THAT(Calls("2"), SizeIs(std::size(cases)));
}

TEST_F(Chains, KeepTheFilesUntilTheLastIsDone) {
  Start("ret=1");
  Answer("2", "busy\n");
  Answer("4", "voice\n");
  TestUser& ann = Login("ANN");
  std::vector<EventId> events = {Queued(ann.Submit(FaxTo("1", 9)))};
  for (const char* number : {"2", "3", "4", "5"}) {
    events.push_back(Queued(ann.Forward(events[0], {number})));
  }
  // events[3] is the forward to 4, which meets a voice. Its failure must not take the pages from
  // the others, and the retry of 2, a minute later, must still find them.
  for (EventId e : events) EXPECT_EQ(RunUntilEnded(e), e == events[3] ? kVoice : 0);
  for (const char* number : {"1", "2", "3", "5"}) {
    ASSERT_THAT(Calls(number), SizeIs(1)) << number;
    EXPECT_EQ(CallPages(Calls(number)[0]), Document(9)) << number;
  }
  EXPECT_THAT(FilesIn(MailboxDir(ann.Mailbox())), testing::Each(testing::EndsWith(".TCF")));
  EXPECT_THAT(FilesIn(BoardDir(1)), IsEmpty());
  EXPECT_THAT(FilesIn(BoardDir(2)), IsEmpty());
}

TEST_F(Chains, LendADeletedMastersNumberToTheSlaveOnABoard) {
  Start();
  Answer("2", "hang\n");
  TestUser& ann = Login("ANN");
  const EventId master = Queued(ann.Submit(FaxTo("1", 12)));
  const EventId slave = Queued(ann.Forward(master, {"2"}));
  ASSERT_TRUE(RunUntil([&] { return OnBoard(master) && OnBoard(slave); }));
  EXPECT_EQ(RunUntilEnded(master), 0);
  EXPECT_EQ(EvChain[slave], kChainMaster);

  EXPECT_EQ(WipeEvent(master), kDone);
  // The number of the wiped master stays reserved until the slave has ended, so this submission
  // gets another one; at the end of the test it is free and is handed out next.
  EXPECT_NE(Queued(ann.Submit(FaxTo("3"))), master);
  EXPECT_EQ(RunUntilEnded(slave, 10min), 0);
  EXPECT_EQ(CallPages(Calls("2").at(0)), Document(12));
  EXPECT_EQ(ann.NewEvent(), master);
}

TEST_F(Chains, OutliveAMasterThatIsDeletedBeforeItsConversion) {
  Start();
  TestUser& ann = Login("ANN");
  Fax long_fax = FaxTo("1");
  long_fax.attachments[0].contents = DcxFile({TestPage(1, 2000), TestPage(2, 2000)});
  const EventId master = Queued(ann.Submit(long_fax));
  const EventId slave = Queued(ann.Forward(master, {"2"}));
  // The master has to be wiped while its pages still await conversion, or the test would prove
  // nothing.
  ASSERT_TRUE(EvFlagsB[master] & kAwaitsDcxToTiff);
  EXPECT_EQ(WipeEvent(master), kDone);
  EXPECT_EQ(RunUntilEnded(slave), 0);
  EXPECT_EQ(CallPages(Calls("2").at(0)), DcxPages(long_fax.attachments[0].contents));
}

}  // namespace
