/*
 * Lets logged-in users queue, find, reschedule, print, cancel and delete fax events through
 * numbered CAS calls, and checks the result codes, the queues and the files behind them. A send
 * waits in the task queue, belongs to no queue while a board has it, and ends in the log; a
 * reception is in the receive queue and the log at once. Each test starts the server before it
 * logs anyone in. Nothing is sent until the test lets time run, mostly with RunUntilEnded, so the
 * calls before that meet a still queue.
 */
#include "server/core/config/server_config.h"
#include "server/core/engines.h"
#include "tests/server/requests/request_test.h"
#include "tests/support/fax_images.h"

namespace {

using testing::SizeIs;

using Finds = RequestTest;
using Access = RequestTest;
using Scheduling = RequestTest;
using Removal = RequestTest;

TEST_F(Finds, GoByTimeStatusAndType) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId received = Delivered(ann, ann, "ANN");
  // Delivered makes two events, the sender's first, and returns the receiver's. In a fresh server
  // the send is therefore event 1.
  const EventId sent = 1;
  const EventId noon = Queued(ann, Later({}, 12));
  const EventId morning = Queued(ann, Later({}, 8));
  const EventId cancelled = Queued(ann, Later({}, 10));
  ASSERT_EQ(ann.Cancel(cancelled), 0);

  // The order is that of the times, 8 before 12, and not that of queueing. The cancelled event of
  // 10 o'clock has left for the log with status 5.
  EXPECT_THAT(ann.List(kTaskQueue, 1), ElementsAre(morning, noon));
  EXPECT_THAT(ann.List(kTaskQueue, 0), IsEmpty());
  EXPECT_THAT(ann.List(kLogQueue, 5), ElementsAre(cancelled));
  // In the log, status 0 lets the cancelled event through too, although its status is 5. In the
  // task queue above, the same 0 finds neither of the waiting events.
  EXPECT_THAT(ann.List(kLogQueue, 0), testing::UnorderedElementsAre(sent, received, cancelled));

  // Sends, newest first, from a given one on.
  EXPECT_EQ(ann.Call(Cas::kFindFirstInfo, {0, Word(1, 0)}).bx, noon);
  const Answer first = ann.Call(Cas::kFindFirstInfo, {morning, Word(1, 0)});
  EXPECT_EQ(first.bx, morning);
  EXPECT_EQ(Load<ControlFile>(first.data).destination.view(), "5551234");
  const Answer next = ann.Call(Cas::kFindNextInfo);
  EXPECT_EQ(next.bx, sent);
  // The high byte of CX names the queue, 2 for the log. One search thus goes on from the waiting
  // sends into the finished ones.
  EXPECT_EQ(next.cx.high, 2);
  EXPECT_EQ(ann.Call(Cas::kFindFirstInfo, {0, 1}).bx, received);

  const Answer receptions = ann.Call(Cas::kQueueStatus, {.dx = 1});
  // BX counts the events and CX their files. With DX 0 the count is of the waiting sends, noon and
  // morning.
  EXPECT_EQ(receptions.bx, 1);
  EXPECT_EQ(receptions.cx, 1);
  EXPECT_EQ(ann.Call(Cas::kQueueStatus, {.dx = 0}).bx, 2);
  EXPECT_EQ(Login("BOB").Call(Cas::kQueueStatus, {.dx = 0}).bx, 0);
}

TEST_F(Finds, MissNothingWhenTheCallerDeletesWhatItFinds) {
  Start();
  TestUser& ann = Login("ANN");
  for (const uint8_t direction : {0, 1, 2}) {
    for (int i = 0; i < 4; ++i) Queued(ann);
    Answer found = ann.Call(Cas::kFindFirst, {0, 1, Word(direction, 0)});
    // The event that the search stands on is gone when kFindNext comes, so the search must keep
    // its place without it. If it did not, events would be left in the queue at the end.
    for (; found.ax == 0; found = ann.Call(Cas::kFindNext)) ann.Delete(found.bx, kTaskQueue);
    EXPECT_EQ(found.ax, 0xFDFC);
    EXPECT_THAT(ann.List(kTaskQueue), IsEmpty()) << +direction;
  }
}

TEST_F(Finds, PassOverWhatTheCallerMayNotSeeEitherWay) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& bob = Login("BOB");
  TestUser& clerk = Login("CLERK", kRightSeeAll);
  std::vector<EventId> anns, all;
  for (const int bobs : {40, 0, 17}) {  // runs of others longer and shorter than a block
    // Ann's event comes before each run of Bob's, so her second and third have 40 and 0 events of
    // his in front of them, and 17 more follow her last.
    all.push_back(anns.emplace_back(Queued(ann)));
    for (int n = 0; n < bobs; ++n) all.push_back(Queued(bob));
  }
  const auto found = [](TestUser& user, uint8_t direction) {
    std::vector<EventId> events;
    // A search belongs to its user and goes on from call to call. Each use of this helper starts a
    // new one with event 0 and follows it until an answer is not kDone.
    for (Answer answer = user.Call(Cas::kFindFirst, {0, kFindAny, Word(direction, kTaskQueue)});
         answer.ax == kDone; answer = user.Call(Cas::kFindNext, {.dx = kTaskQueue})) {
      events.push_back(answer.bx);
    }
    return events;
  };
  EXPECT_THAT(found(ann, 0), testing::ElementsAreArray(anns));
  EXPECT_THAT(found(ann, 1), testing::ElementsAreArray(anns.rbegin(), anns.rend()));
  EXPECT_THAT(found(clerk, 0), testing::ElementsAreArray(all));
  // Bob's two runs, 40 and 17.
  EXPECT_EQ(found(bob, 1).size(), 57u);

  // One that has run out goes on with what is queued after its end.
  ASSERT_THAT(found(ann, 0), testing::ElementsAreArray(anns));
  // The forward search was run once more just above because the last one of Ann's went backwards
  // and ended at the other side of the queue. One o'clock puts the new event behind the others,
  // where the forward search goes on.
  const EventId later = Queued(ann, Later({}, 13));
  EXPECT_EQ(ann.Call(Cas::kFindNext, {.dx = kTaskQueue}).bx, later);
}

TEST_F(Access, EveryCallThatNamesAnEventNeedsTheCallerToSeeIt) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  const auto before = ann.ReadFile(e, 0);
  // None of these values has the bit 0x02, which lets a clerk see the events of others in the next
  // test.
  for (const uint16_t rights : {0x00, 0x01, 0x10}) {
    TestUser& other = Login("U" + std::to_string(rights), rights);
    for (const uint8_t function : {7, 8, 10, 11, 12, 13, 20, 23, 162, 164, 178, 182, 184, 187}) {
      for (const uint16_t cx : {0, 1, 0x0101}) {
        EXPECT_EQ(other.Call(Cas{function}, {e, cx}).ax, 0xFEFB) << +function;
      }
    }
    EXPECT_THAT(other.List(kTaskQueue), IsEmpty());
    // A search that starts at Ann's event says that nothing was found, and not that access was
    // denied.
    EXPECT_EQ(other.Call(Cas::kFindFirstInfo, {e, 2}).ax, 0xFDFC);
    // Succeeds, but takes only what the caller may delete. The comparison at the end shows that
    // Ann's event is untouched.
    EXPECT_EQ(other.Call(Cas::kDeleteAll).ax, 0);
  }
  EXPECT_EQ(ann.ReadFile(e, 0), before);
}

TEST_F(Access, SeeingAnEventIsNotEnoughToRemoveIt) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  // 0x02 lets the clerk see the events of others. The manager's 0x06 adds the right to manage
  // them.
  TestUser& clerk = Login("CLERK", 0x02);
  EXPECT_THAT(clerk.List(kTaskQueue), ElementsAre(e));
  EXPECT_EQ(clerk.Delete(e, kTaskQueue), 0xFEFB);
  EXPECT_EQ(clerk.Call(Cas::kCancel, {e, 1}).ax, 0xFEFB);
  // Moving a file is refused with a code of its own, 0x14, and not with 0xFEFB.
  EXPECT_EQ(clerk.Call(Cas::kMoveFile, {e, 1}).ax, 0x14);
  EXPECT_EQ(clerk.Call(Cas::kEventLock, {e, 0x0101}).ax, 0xFEFB);
  // 0x0101 sets the lock and 2 releases it. The clerk may do neither.
  EXPECT_EQ(ann.Call(Cas::kEventLock, {e, 0x0101}).ax, 0);
  EXPECT_EQ(clerk.Call(Cas::kEventLock, {e, 2}).ax, 0xFEFB);
  EXPECT_EQ(clerk.ReadFile(e, 1), "Dear Sir\r\n");

  TestUser& manager = Login("MANAGER", 0x06);
  EXPECT_EQ(manager.Delete(e, kTaskQueue), 0xFEFB) << "it is locked";
  EXPECT_EQ(manager.Call(Cas::kEventLock, {e, 2}).ax, 0);
  // No second delete is sent: once the manager has released the lock, the event is gone.
  EXPECT_FALSE(manager.Info(e));
}

TEST_F(Access, AUserFindsOnlyWhatTheirBoardsHandled) {
  Start("brb=2,3");
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann, {"5551234", {{.contents = "by board 2"}}});
  ASSERT_EQ(RunUntilEnded(e), 0);

  // OutBoard has one bit for each board, the lowest for board 1. The fax went out by board 2, so
  // 0b01 hides it and 0b10 shows it.
  Sessions[ann.slot()].OutBoard = 0b01;
  EXPECT_THAT(ann.List(kLogQueue), IsEmpty());
  // Deletes nothing, since the event is not among those that Ann finds now. The same call removes
  // it after the mask has changed.
  ann.Call(Cas::kDeleteAll, {.dx = 2});
  Sessions[ann.slot()].OutBoard = 0b10;
  EXPECT_THAT(ann.List(kLogQueue), ElementsAre(e));
  ann.Call(Cas::kDeleteAll, {.dx = 2});
  EXPECT_FALSE(ann.Info(e));
}

TEST_F(Scheduling, ANewDateOrTimeMovesTheTaskInTheQueueAndInItsFile) {
  Start("brb=2,2");
  TestUser& ann = Login("ANN");
  const EventId first = Queued(ann, Later({}, 8));
  const EventId second = Queued(ann, Later({}, 9));
  // Hours and minutes, then seconds and hundredths, high byte first. At 9:30:58 the first task
  // falls behind the second, which is due at 9.
  EXPECT_EQ(ann.Call(Cas::kSetTime, {first, Word(9, 30), Word(58, 0)}).ax, 0);
  EXPECT_THAT(ann.List(kTaskQueue), ElementsAre(second, first));
  const Answer time = ann.Call(Cas::kGetTime, {first});
  EXPECT_EQ(time.cx, Word(9, 30));
  EXPECT_EQ(time.dx, Word(58, 0));

  // Half past nine today has gone by, so the time changes with the date.
  EXPECT_EQ(ann.Call(Cas::kSetDate, {first, 2003, Word(6, 2)}).ax, 0);
  const auto header = Load<ControlFile>(AsBytes(*ann.ReadFile(first, 0)));
  // The packed DOS date: 23 years after 1980 shifted by 9 give 0x2E00, month 6 shifted by 5 gives
  // 0xC0, and the day adds 2. The hour is in the top five bits of the time.
  EXPECT_EQ(header.date, 0x2EC2);
  EXPECT_EQ(header.time >> 11, 10);
}

TEST_F(Scheduling, ADateOrTimeThatDoesNotExistIsRefusedAndChangesNothing) {
  Start("brb=2,2");
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann, Later({}, 8));
  const Answer date = ann.Call(Cas::kGetDate, {e});
  const Answer time = ann.Call(Cas::kGetTime, {e});
  struct Case {
    Cas function;
    uint16_t cx, dx;
    uint16_t ax;
  };
  // Each row has one part at least that is out of range, such as 29 February in a year that is not
  // a leap year. 2108 is the first year that a DOS date cannot hold, as its seven bits end at 1980
  // + 127. A new time without a date is refused as well.
  for (const Case& c : {Case{Cas::kSetDate, 2003, Word(13, 1), 0xFDFF},
                        {Cas::kSetDate, 2003, Word(0, 1), 0xFDFF},
                        {Cas::kSetDate, 2003, Word(2, 29), 0xFDFF},
                        {Cas::kSetDate, 2003, Word(4, 31), 0xFDFF},
                        {Cas::kSetDate, 2003, Word(6, 0), 0xFDFF},
                        {Cas::kSetDate, 2108, Word(1, 1), 0xFDFF},
                        {Cas::kSetTime, Word(25, 61), Word(62, 0), 0xFDFF},
                        {Cas::kSetTime, Word(24, 0), Word(0, 0), 0xFDFF},
                        {Cas::kSetTime, Word(9, 60), Word(0, 0), 0xFDFF},
                        {Cas::kSetTime, Word(9, 30), Word(60, 0), 0xFDFF},
                        {Cas::kReschedule, PackTime({10, 3, 0}), PackDate({2003, 13, 1}), 0xFDFF},
                        {Cas::kReschedule, PackTime({10, 3, 0}), PackDate({2003, 2, 30}), 0xFDFF},
                        {Cas::kReschedule, PackTime({10, 3, 0}), 0, 0xFDFF},
                        {Cas::kReschedule, PackTime({25, 61, 62}), PackDate({2003, 6, 2}), 0xFDFF},
                        {Cas::kReschedule, PackTime({24, 0, 0}), PackDate({2003, 6, 2}), 0xFDFF}}) {
    EXPECT_EQ(ann.Call(c.function, {e, c.cx, c.dx}).ax, c.ax) << c.cx << " " << c.dx;
  }
  // Read back after all the refusals, so that a call which fails but has already stored half of
  // its values is noticed.
  EXPECT_EQ(ann.Call(Cas::kGetDate, {e}).dx, date.dx);
  EXPECT_EQ(ann.Call(Cas::kGetDate, {e}).cx, date.cx);
  EXPECT_EQ(ann.Call(Cas::kGetTime, {e}).cx, time.cx);
  // The last days that there are go through.
  EXPECT_EQ(ann.Call(Cas::kSetDate, {e, 2004, Word(2, 29)}).ax, 0);
  // DOS time keeps seconds in steps of two, so 58 is the last that it can show.
  EXPECT_EQ(ann.Call(Cas::kSetTime, {e, Word(23, 59), Word(58, 0)}).ax, 0);
}

TEST_F(Scheduling, AFailedSendGoesAgainButAReceptionDoesNot) {
  Start("rte=0");
  TestUser& ann = Login("ANN");
  // The line answers with a voice, so the first attempt fails and the event ends with a negative
  // status.
  WriteHostFile(Line("5551234") / "answer", "voice\n");
  Fax fax{"5551234", {{FileType::kDcx, DcxFile({TestPage(1)})}}};
  fax.cover_page = true;
  const EventId e = Queued(ann, fax);
  ASSERT_LT(RunUntilEnded(e), 0);

  EXPECT_EQ(ann.Reschedule(e, {2003, 6, 2}, {10, 3, 0}), 0);
  // Rescheduling puts the failed send back to status 1, waiting, and its files are still there for
  // the second attempt.
  EXPECT_EQ(ann.Info(e)->header.status, 1);
  EXPECT_EQ(RunUntilEnded(e), 0);
  ASSERT_EQ(Calls("5551234").size(), 1u);
  // The cover page is the first page, so a second one proves that the attachment was sent again
  // too and not the cover alone.
  EXPECT_TRUE(std::filesystem::exists(Calls("5551234")[0] / "002.tif"));

  // A reception has nothing to send, so it is refused with 0xFDFE.
  EXPECT_EQ(ann.Reschedule(Delivered(ann, ann, "ANN"), {}, {}), 0xFDFE);
}

TEST_F(Scheduling, ASendWhoseFilesAreGoneIsNotCalledSent) {
  Start();
  TestUser& ann = Login("ANN");
  for (const Attachment& file :
       {Attachment{.contents = "text"}, Attachment{FileType::kDcx, DcxFile({TestPage(1)})}}) {
    const EventId e = Queued(ann, Later({file}));
    // Cancelling takes the files away, so the event cannot be cancelled twice, and a forward of it
    // is accepted but then fails for lack of anything to send.
    ASSERT_EQ(ann.Cancel(e), 0);
    EXPECT_EQ(ann.Cancel(e), 0xF9E6);
    const EventId forward = ann.Forward(e, {.destination = "5551234"});
    EXPECT_LT(RunUntilEnded(forward), 0);
    for (const EventId gone : {e, forward}) {
      const int16_t status = ann.Info(gone)->header.status;
      // The refusal must leave the status and the queue alone. An event that went back to the task
      // queue without its files could end up reported as sent.
      EXPECT_EQ(ann.Reschedule(gone, {}, {}), 0xFCFE);
      EXPECT_EQ(ann.Info(gone)->header.status, status);
      EXPECT_EQ(ann.Info(gone)->queue, 2);
    }
    EXPECT_THAT(ann.List(kTaskQueue), IsEmpty());
  }
  EXPECT_THAT(Calls("5551234"), IsEmpty());

  const EventId sent = Queued(ann, {"5550000", {{.contents = "text"}}});
  ASSERT_EQ(RunUntilEnded(sent), 0);
  // A send that succeeded is refused in the same way. It keeps status 0, and the number is not
  // called again.
  EXPECT_EQ(ann.Reschedule(sent, {}, {}), 0xFCFE);
  EXPECT_EQ(ann.Info(sent)->header.status, 0);
  EXPECT_THAT(Calls("5550000"), SizeIs(1));
}

TEST_F(Scheduling, AnEventOnABoardCanOnlyBeWatchedAndAborted) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& bob = Login("BOB");
  // Sixty form feeds make so many pages that the fax is still on the board when the calls below
  // come.
  const EventId e = Queued(ann, {"5551234", {{.contents = std::string(60, '\f') + "end"}}});
  ASSERT_TRUE(RunUntil([&] { return Sessions[ann.slot()].BoardEvent == e; }));
  RunFor(1s);
  // 0xFF stands for no queue. This is also why the delete from the task queue below gives 0xFDFE,
  // while rescheduling and cancelling give 0xF9E5.
  EXPECT_EQ(ann.Info(e)->queue, 0xFF);
  EXPECT_EQ(ann.Call(Cas::kCurrentStatus).bx, e);
  // Bob names the board 0xCB himself. He learns nothing of the event there, and he cannot abort
  // it.
  EXPECT_EQ(bob.Call(Cas::kCurrentStatus, {}, {}, 0xCB).ax, 0xFDFE);
  EXPECT_EQ(bob.Call(Cas::kAbort, {}, {}, 0xCB).ax, 0xFEFB);
  EXPECT_EQ(ann.Reschedule(e, {}, {}), 0xF9E5);
  EXPECT_EQ(ann.Call(Cas::kCancel, {e, 1}).ax, 0xF9E5);
  EXPECT_EQ(ann.Delete(e, kTaskQueue), 0xFDFE);

  EXPECT_EQ(ann.Call(Cas::kAbort).ax, 0);
  // The abort only asks for the end. Time has to run before the event stops with a status other
  // than 0.
  EXPECT_NE(RunUntilEnded(e), 0);
  EXPECT_THAT(Calls("5551234"), IsEmpty());
}

TEST_F(Scheduling, AnEventIsQueuedForPrintingOnce) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  // A halted printer leaves the event in the print queue, so the second request meets the first
  // one still waiting.
  PrinterHalted = true;
  EXPECT_EQ(ann.Call(Cas::kPrintHold, {e, 1}).ax, 1);
  EXPECT_EQ(ann.Call(Cas::kPrintHold, {e, 1}).ax, 0xF9F5);
  EXPECT_EQ(ann.Call(Cas::kEventInfo, {e}).cx.low, 1);
  // CX 1 puts the event in the print queue and 2 takes it out. After that, the refusal below can
  // only come from prt being 0.
  EXPECT_EQ(ann.Call(Cas::kPrintHold, {e, 2}).ax, 0);
  Config.prt = 0;
  EXPECT_EQ(ann.Call(Cas::kPrintHold, {e, 1}).ax, 0xF9F4);
}

TEST_F(Scheduling, WhoeverSeesAFaxMayHaveItPrintedButOnlyItsOwnersSideCallsThatOff) {
  Start();
  TestUser& ann = Login("ANN");
  TestUser& clerk = Login("CLERK", kRightSeeAll);
  TestUser& manager = Login("MANAGER", kRightSeeAll | kRightManageOthers);
  const EventId e = Queued(ann);
  PrinterHalted = true;
  EXPECT_EQ(clerk.Call(Cas::kPrintHold, {e, 1}).ax, 1);
  // Seeing the fax was enough to print it, but not to take it out again. Its mark in CX stays at 1
  // until the manager, who has the right to manage others, removes it.
  EXPECT_EQ(clerk.Call(Cas::kPrintHold, {e, 2}).ax, 0xFEFB);
  EXPECT_EQ(ann.Call(Cas::kEventInfo, {e}).cx.low, 1);
  EXPECT_EQ(manager.Call(Cas::kPrintHold, {e, 2}).ax, 0);
  EXPECT_EQ(ann.Call(Cas::kEventInfo, {e}).cx.low, 0);
}

TEST_F(Removal, AReceptionGoesFileByFileAndQueueByQueue) {
  Start();
  TestUser& bob = Login("BOB");
  TestUser& ann = Login("ANN");
  const EventId e = Delivered(ann, bob, "BOB", {{.contents = "1"}, {.contents = "2"}});
  // Without this, the sender's event would keep the shared files on the drive, and they would
  // outlast Bob's deletions.
  ann.Call(Cas::kDeleteAll, {.dx = kLogQueue});  // her side of it shared the files
  const auto files_held = [&] { return bob.Call(Cas::kQueueStatus, {.dx = 1}).cx.get(); };
  // 0xFFFF asks for all files at once: 1 while each is there, 0 as soon as one is missing.
  const auto present = [&](uint16_t n) {
    return bob.Call(Cas::kAttachmentsPresent, {e, n}).cx.get();
  };
  EXPECT_EQ(present(0xFFFF), 1);

  const uint16_t handle = bob.Call(Cas::kOpenFile, {e, 0, 1}).bx;
  // A file of the event is still open, so the deletion is refused with 0xFEE0 until the handle is
  // closed. File 3 does not exist and gives 0xFEFB instead.
  EXPECT_EQ(bob.Delete(e, kReceiveQueue, 2), 0xFEE0);
  bob.Dos(DosCall::kClose, 0, {handle});
  EXPECT_EQ(bob.Delete(e, kReceiveQueue, 3), 0xFEFB);
  EXPECT_EQ(files_held(), 2);
  EXPECT_EQ(bob.Delete(e, kReceiveQueue, 2), 0);
  // Deleting the same file again must not lower the count a second time: it goes from 2 to 1 and
  // stays there.
  bob.Delete(e, kReceiveQueue, 2);
  EXPECT_EQ(files_held(), 1);
  // The records count from 0, so at(1) is the second file. It keeps its record, with status 3.
  EXPECT_EQ(bob.ReadFtrs(e)->at(1).status, FtrStatus{3});
  EXPECT_EQ(present(0xFFFF), 0);

  // Leaving the receive queue does not touch the log, and the first file can still be read there.
  // The files go with the last queue that holds the event.
  EXPECT_EQ(bob.Delete(e, kReceiveQueue), 0);
  EXPECT_THAT(bob.List(kReceiveQueue), IsEmpty());
  EXPECT_THAT(bob.List(kLogQueue), ElementsAre(e));
  EXPECT_EQ(bob.ReadFile(e, 1), "1");
  EXPECT_EQ(bob.Delete(e, kLogQueue), 0);
  EXPECT_THAT(FilesOf(bob.Mailbox()), IsEmpty());
}

TEST_F(Removal, AReceptionStaysOutOfTheQueueThatItLeft) {
  // Runs in a child process, so that the server started afterwards has nothing in memory and must
  // learn from the drive which queue each event has left.
  const auto earlier_life = [&] {
    Start();
    TestUser& ann = Login("ANN");
    EXPECT_EQ(ann.Delete(Delivered(ann, ann, "ANN"), kReceiveQueue), 0);
    EXPECT_EQ(ann.Delete(Delivered(ann, ann, "ANN"), kLogQueue), 0);
  };
  ASSERT_EQ(InChildProcess(earlier_life), 0);
  Start();
  TestUser& ann = Login("ANN");
  // The two deliveries made 1 and 3 for the sends, 2 and 4 for the receptions. Event 2 left the
  // receive queue and 4 left the log, and a restart must not bring either back.
  EXPECT_THAT(ann.List(kReceiveQueue), ElementsAre(4));
  EXPECT_THAT(ann.List(kLogQueue), testing::UnorderedElementsAre(1, 2, 3));
}

TEST_F(Removal, AWaitingTaskKeepsAllItsFiles) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId e = Queued(ann);
  // Even the owner cannot take a single file out of a waiting send: the task is in neither the
  // receive queue nor the log, so both calls give 0xFDFE.
  EXPECT_EQ(ann.Delete(e, kReceiveQueue, 1), 0xFDFE);
  EXPECT_EQ(ann.Call(Cas::kMoveFile, {e, 1}).ax, 0xFDFE);
  EXPECT_EQ(ann.ReadFile(e, 1), "Dear Sir\r\n");
}

TEST_F(Removal, ADeleteFromAQueueThatNoLongerHoldsTheEventIsRefused) {
  Start();
  TestUser& ann = Login("ANN");
  const EventId received = Delivered(ann, ann, "ANN");
  const EventId sent = 1;
  ASSERT_EQ(ann.Delete(received, kReceiveQueue), 0);
  // The reception was just deleted from the receive queue, and the send has been done and so left
  // the task queue. Both are still in the log.
  for (auto [e, queue] : {std::pair{received, kReceiveQueue}, {sent, kTaskQueue}}) {
    EXPECT_EQ(ann.Delete(e, queue), 0xFDFE) << e;
    // Naming a single file must not get round the check on the queue, or the log would be left
    // with an event whose file is missing.
    EXPECT_EQ(ann.Delete(e, queue, 1), 0xFDFE) << e;
  }
  EXPECT_THAT(ann.List(kLogQueue), testing::UnorderedElementsAre(sent, received));
  EXPECT_EQ(ann.ReadFile(received, 1), "one");
  EXPECT_EQ(ann.ReadFile(sent, 1), "one");
}

}  // namespace
