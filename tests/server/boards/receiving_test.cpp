/*
 * Puts calls on the simulated lines and submits messages to mailboxes named in braces, then checks
 * the queues, owners, mailbox files, log and notices that result. Both paths end in the receive
 * queue and need a free event number there, so some tests use up the numbers or make chosen writes
 * fail through pc::FileHook. They then lift the obstacle and expect the same call or message to
 * arrive without being sent again.
 */
#include "server/core/events/event_store.h"
#include "tests/server/boards/board_test.h"
#include "tests/support/table_files.h"

namespace {

using Receiving = BoardTest;
using Messages = BoardTest;

TEST_F(Receiving, RoutesByAddresseeThenBoardThenCaller) {
  // Number 102 is on board 2, whose user here is LINE02. The first call still goes to ANN because
  // the addressee comes first; the second names nobody known and falls back to LINE02. The third
  // comes in on 101, for which no LINE01 exists, so the caller's "Far End" finds the user FAR END.
  Start("rs2=LINE\nrs3=!\nfpf=0");
  TestUser &ann = Login("ANN"), &line2 = Login("LINE02"), &friend_of_caller = Login("FAR END");
  const struct {
    const char *number, *keys;
    MailboxId owner;
  } cases[] = {{"102", "addressee=ann\n", ann.Mailbox()},
               {"102", "addressee=nobody\n", line2.Mailbox()},
               {"101", "", friend_of_caller.Mailbox()}};
  // Events are numbered in order of arrival, so the running count is also the number of the latest
  // event.
  int count = 0;
  for (const auto& c : cases) {
    CallIn(c.number, "call", c.keys);
    ASSERT_TRUE(RunUntilReceived(++count));
    EXPECT_EQ(EvOwner[count], c.owner) << c.number << c.keys;
  }
  EXPECT_EQ(DcxPages(*ann.ReadFile(1, 1)), Document());
  EXPECT_EQ(EventBoard(1), 2);
  EXPECT_THAT(Notices, Contains("ANN\tTalvex: Private fax received at 10:00 from Far End"));
  EXPECT_THAT(FilesIn(MailboxDir(ann.Mailbox())),
              ElementsAre("0001H001.001", "0001H002.001", "QRX0001H.001", "QRX0001H.TCF"));
  EXPECT_THAT(FilesIn(MailboxDir(kPublicMailbox)), IsEmpty());

  // The user FAR END still exists, but with rs3 empty the caller's name no longer routes. The
  // owner then depends on fpf alone: 0 gives the server's mailbox, 1 the public one.
  Config.rs3 = "";
  for (auto [is_public, owner] : {std::pair{0, kServerMailbox}, {1, kPublicMailbox}}) {
    Config.fpf = is_public;
    CallIn("101", "call");
    ASSERT_TRUE(RunUntilReceived(++count));
    EXPECT_EQ(EvOwner[count], owner);
  }
}

TEST_F(Receiving, SaysSoWhenAPageThatCameInCannotBeRead) {
  Start();
  TestUser& ann = Login("ANN");
  // The middle file is no TIFF. The call must still become an event, with a status that tells the
  // user and a log line that names page 2.
  PlaceCall(Line("101"), "call", "kind=fax\ncsid=Far End\n",
            {TiffFile({TestPage(1)}), "no page at all", TiffFile({TestPage(3)})});
  ASSERT_TRUE(RunUntilReceived(1));
  const EventId e = ann.List(kReceiveQueue).at(0);
  EXPECT_EQ(ann.Info(e)->header.status, kStatusUnreadable);
  EXPECT_THAT(LogText(), HasSubstr("Received fax e#1: page 2 (C:\\TALVEX\\GRP62"));
}

TEST_F(Receiving, LeavesTheCallWithTheDriverUntilThereIsANumber) {
  Start();
  // This fax takes its number before the loop below uses up the rest, so it can still be sent
  // while the call has to wait.
  const EventId sent = Queued(Login("ANN").Submit(FaxTo("1")));
  while (AllocEvent(kEvBeingCreated)) EvOwner[HighestEvent] = kServerMailbox;
  CallIn("101", "call");
  EXPECT_EQ(RunUntilEnded(sent), 0);
  RunFor(10s);
  EXPECT_EQ(CtrlFiles.members[kReceiveQueue], 0);

  // 99 is now the only free number, so the waiting call must take exactly that one.
  DelEvent(99);
  ASSERT_TRUE(RunUntilReceived(1));
  EXPECT_TRUE(InReceiveQueue(99));
}

TEST_F(Receiving, LeavesNothingBehindWhileTheMailboxCannotBeWritten) {
  Start("zzz=0");
  // Only writes to .RCV files fail; the log and everything else can still be written.
  pc::FileHook = [](pc::FileOp op, std::string_view path) {
    return op == pc::FileOp::kWrite && path.ends_with(".RCV") ? pc::Fault::kDiskFull
                                                              : pc::Fault::kNone;
  };
  CallIn("101", "call");
  RunFor(10s);
  EXPECT_THAT(LogText(), HasSubstr("Receive: could not store"));
  // The number tried for the call has been given back, so repeated attempts do not use up events.
  EXPECT_EQ(HighestEvent, 0);
  EXPECT_THAT(FilesIn(MailboxDir(kPublicMailbox)), IsEmpty());

  // No second call is placed: the one still held by the driver is stored now, and the count of 1
  // shows that the failed attempts were not counted.
  pc::FileHook = nullptr;
  RunFor(10s);
  EXPECT_EQ(CtrlFiles.members[kReceiveQueue], 1);
  EXPECT_EQ(ReceivedFaxCount, 1);
}

// A header that cannot take its audit number at first is written again, and no second row is made.
TEST_F(Receiving, AndSendingWriteOneAuditRowWhenTheHeaderFailsAfterIt) {
  Start();
  TestUser& ann = Login("ANN");
  // The order matters: the call becomes event 1 and the send event 2, and the audit numbers below
  // are expected to match.
  const std::function<void()> jobs[] = {
      [&] {
        CallIn("101", "call", "addressee=ANN\n");
        ASSERT_TRUE(RunUntilReceived(1));
      },
      [&] { EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("1")))), kStatusCompleted); }};
  for (int job = 0; job < 2; ++job) {
    // Every job gets a new hook with its own state. Nothing fails until the first write to an
    // audit file; after that the next three header writes do, which is the moment when the row
    // exists but the header lacks its number.
    pc::FileHook = [audited = false, failures = 3](pc::FileOp op, std::string_view path) mutable {
      if (op != pc::FileOp::kWrite) return pc::Fault::kNone;
      if (path.find("AUDIT") != path.npos) audited = true;
      const bool fails = audited && path.ends_with(".TCF") && failures > 0;
      failures -= fails;
      return fails ? pc::Fault::kDiskFull : pc::Fault::kNone;
    };
    jobs[job]();
    pc::FileHook = nullptr;
    RunFor(5s);
    const EventId e = job + 1;
    ASSERT_TRUE(InLogQueue(e));
    EXPECT_EQ(Sqlite3(pc.Host("DB\\AUDIT.DB"), "SELECT ID FROM AUDIT ORDER BY ID"),
              job == 0 ? "00000001\n" : "00000001\n00000002\n");
    EXPECT_EQ(ReadHeader(e)->audit_number, e);
  }
  EXPECT_THAT(Notices, ElementsAre(HasSubstr("Private fax received"), HasSubstr("Fax sent")));
}

TEST_F(Messages, ShareTheSendersFilesOrBounce) {
  Start();
  TestUser &ann = Login("ANN"), &bea = Login("BEA");
  const EventId sent = Queued(ann.Submit(FaxTo("{bea}")));
  EXPECT_EQ(RunUntilEnded(sent), 0);
  ASSERT_THAT(bea.List(kReceiveQueue), SizeIs(1));
  const EventId got = bea.List(kReceiveQueue)[0];
  EXPECT_EQ(ReadHeader(got)->remote_csid.view(), "DRUMO_QRX");
  EXPECT_EQ(ReadHeader(got)->pages_sent, 2);
  // Only a control file lies in the recipient's mailbox; the pages are not copied there as a DCX
  // file.
  EXPECT_THAT(FilesIn(MailboxDir(bea.Mailbox())), ElementsAre("QRX0002H.TCF"));

  // Deleting the sender's event empties the sender's mailbox, yet the recipient must still be able
  // to read the pages.
  EXPECT_EQ(ann.Delete(sent, kLogQueue), kDone);
  EXPECT_THAT(FilesIn(MailboxDir(ann.Mailbox())), IsEmpty());
  EXPECT_EQ(DcxPages(*bea.ReadFile(got, 1)), Document());

  EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("{nobody}")))), kStatusNoSuchAddressee);
  // The bounced message stays with its sender, under number 1, which the deletion above had freed.
  EXPECT_THAT(FilesIn(MailboxDir(ann.Mailbox())), ElementsAre("QRX0001H.TCF"));
  // The delivered copy gets its number after the sender's event, so it is the highest one.
  EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("{*}")))), 0);
  EXPECT_EQ(EvOwner[HighestEvent], kPublicMailbox);
}

// Delivery needs a second event number for the recipient's copy. While none is free, the sender's
// event must stay out of the log queue instead of reading as completed.
TEST_F(Messages, AreNotCalledSentWhileTheyCannotBeDelivered) {
  Start();
  const EventId e = Queued(Login("ANN").Submit(FaxTo("{*}")));
  while (AllocEvent(kEvBeingCreated)) EvOwner[HighestEvent] = kServerMailbox;
  RunFor(30s);
  EXPECT_FALSE(InLogQueue(e));
  DelEvent(99);
  EXPECT_EQ(RunUntilEnded(e), 0);
  EXPECT_TRUE(InReceiveQueue(99));
}

}  // namespace
