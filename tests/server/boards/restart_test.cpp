/*
 * Runs a first server in a child process, lets that process end with or without Stop(), and starts
 * a second server in the test itself on the files left behind. Nothing in memory survives between
 * the two, so whatever the second one knows must come from the disk. Several tests damage or add
 * files between the lives, and then check that sound events are still sent and the rest is dropped
 * or marked as failed.
 */
#include "server/core/events/event_store.h"
#include "server/core/events/queue_state.h"
#include "server/core/files/transit.h"
#include "tests/server/boards/board_test.h"

namespace {

using Restart = BoardTest;

TEST_F(Restart, BringsAnEventOnABoardBackAsTheTaskItWas) {
  Fax fax = FaxTo("555-1");
  fax.date = PackDate({2003, 6, 1});
  fax.time = PackTime({8, 30, 0});
  ASSERT_EQ(InChildProcess([&] {
              Start("pre=9");
              // The call never ends, which keeps the event on the board until the server stops.
              Answer("95551", "hang\n");
              Login("ANN", kRightRushJobs).Submit(fax);
              ASSERT_TRUE(RunUntil([] { return OnBoard(1); }));
              // Not even a header that reads "completed" makes it sent.
              WriteControlBytes(1, offsetof(ControlFile, status), std::array<uint8_t, 6>{});
              Stop();
            }),
            0);
  Start("brb=2,2");
  EXPECT_THAT(Login("ANN").List(kTaskQueue), ElementsAre(1));
  EXPECT_EQ(CtrlFiles.members, (std::array<uint16_t, 3>{1, 0, 0}));
  // The event keeps its place by the date and time the fax was given, not by the time of the
  // restart.
  EXPECT_EQ(QueueKey(1), QueueKey(fax.date, fax.time));
  EXPECT_EQ(ReadHeader(1)->destination.view(), "555-1");
  // The attachment is back in the owner's mailbox with its bytes unchanged.
  EXPECT_EQ(pc.Read(AttachNameOf(EvOwner[1], 1, 1)), fax.attachments[0].contents);
}

TEST_F(Restart, IsNotDisturbedByDamagedFiles) {
  Fax later = FaxTo("1");
  // The clock starts at 10:00, so a fax due at 10:01 is still waiting when the first life ends.
  later.date = PackDate(kStartDate);
  later.time = PackTime({10, 1, 0});
  ASSERT_EQ(InChildProcess([&] {
              Start();
              TestUser& ann = Login("ANN");
              for (int i = 0; i < 4; ++i) ann.Submit(later);
              later.destination = "2";
              // This makes event 5, which forwards event 2 to another number; event 6 is begun
              // below but never submitted.
              ann.Forward(2, later);
              RunFor(5s);
              ann.NewEvent();
              ann.Upload("never committed");
            }),
            0);
  const std::string box = "GRP00\\USR00001\\";
  const std::string sound = pc.Read(box + "QRX0001H.TCF");
  pc.Write(box + "QRX0002H.TCF", "short");
  pc.Write(box + "QRX0003H.TCF", sound.substr(0, 400));
  // The contents are a sound header, so only the name can show that these files are not to be
  // taken for events.
  for (const char* name : {"QRX0000H.TCF", "QRX0800H.TCF", "QRXZZZZH.TCF"})
    pc.Write(box + name, sound);
  // A second header for event 1, in another mailbox, must not displace the real one.
  pc.Write("GRP62\\USR08002\\QRX0001H.TCF", sound);
  pc.Write(box + "QRX0004H.TCE", "torn");
  std::string queue = pc.Read("QUEUE.DAT");
  // The file holds two bytes for each event, low byte first, at twice the event's number. Event 4
  // is made to point at event 1; the explicit length keeps the zero byte, at which a plain literal
  // would end.
  queue.replace(2 * 1, 2, "\xFF\x7F");              // no such event
  queue.replace(2 * 4, 2, std::string("\1\0", 2));  // but event 4 has files of its own
  pc.Write("QUEUE.DAT", queue);

  Start();
  EXPECT_FALSE(EventExists(2));
  EXPECT_EQ(RunUntilEnded(3), kStatusNotSubmitted);
  EXPECT_FALSE(pc.Has(box + "QRX0006H.001"));
  EXPECT_EQ(EvChain[4], kNotChained);
  // Event 5 is sent although the header of event 2, which it forwarded, is lost.
  for (EventId e : {1, 4, 5}) EXPECT_EQ(RunUntilEnded(e), 0);
  // These are events 1 and 4; events 2 and 3 had the same destination but must not be dialled.
  EXPECT_THAT(Calls("1"), SizeIs(2));
  EXPECT_EQ(CallPages(Calls("2").at(0)), Document());
}

TEST_F(Restart, KeepsACallThatBrokeOffInTheReceiveQueue) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              CallIn("102", "call");
              ASSERT_TRUE(RunUntilReceived(1));
              // The negative status looks like a failed send, but the event was received and must
              // not end up in the log queue alone.
              WriteControlBytes(1, offsetof(ControlFile, status), BytesOf(sle16(-0x40D)));
            }),
            0);
  Start();
  ASSERT_TRUE(RunUntilReceived(1));
  EXPECT_EQ(EventBoard(1), 2);
  EXPECT_EQ(ReceivedFaxCount, 1);
}

// The finds of the failed ones, and the cleaning that takes them, must not change with a restart.
TEST_F(Restart, FindsTheSendsThatFailedAmongTheFailedOnesBeforeAndAfter) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              Answer("2", "voice\n");
              TestUser& ann = Login("ANN");
              EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("1")))), kStatusCompleted);
              EXPECT_EQ(RunUntilEnded(Queued(ann.Submit(FaxTo("2")))), -0x401);
              // The filter leaves out event 1, which was completed, and the second life must give
              // the same answer.
              EXPECT_THAT(ann.List(kLogQueue, 5), ElementsAre(2));
              Stop();
            }),
            0);
  Start();
  EXPECT_THAT(Login("ANN").List(kLogQueue, 5), ElementsAre(2));
}

TEST_F(Restart, GivesEveryFileOnABoardBackToItsEventOrRecyclesIt) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              Answer("5551", "hang\n");
              const EventId e = Queued(Login("ANN").Submit(FaxTo("555-1")));
              ASSERT_TRUE(RunUntil([&] { return OnBoard(e); }));
              RunFor(2s);  // the call has begun, and will never end
            }),
            0);
  // Whatever the transit file said is gone with it.
  pc.Write("TALVEX.TRF", "");
  // Unlike the files of event 1, this one has no event to go back to, so it has to leave the board
  // directory and be named in the log.
  pc.Write("BOARD02\\STRAY.TXT", "stray");
  Start();
  // The fax whose first call hung is dialled again after the restart and goes out whole.
  EXPECT_EQ(RunUntilEnded(1), 0);
  EXPECT_EQ(CallPages(Calls("5551").at(0)), Document());
  for (int board : {1, 2}) EXPECT_THAT(FilesIn(BoardDir(board)), IsEmpty()) << board;
  EXPECT_THAT(LogText(), HasSubstr("!C:\\TALVEX\\BOARD02\\STRAY.TXT belongs to no event"));
}

}  // namespace
