/*
 * Follows faxes through both conversions: DCX attachments become TIFF pages before they are sent,
 * and the TIFF pages of a received fax are joined into one DCX before it is queued. The
 * conversions run inside the server's main loop, so the tests watch its D2T and T2D variables to
 * step in half way, by cancelling, damaging a page or filling the disk. A fax whose attachment
 * fails is not sent, nor is one forwarded from it, whereas a received fax that cannot be joined is
 * delivered as its single pages.
 */
#include "server/faxdoc/images/convert_schedule.h"

#include "platform/pc/faults.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/cover_sheet.h"
#include "tests/server/documents/engine_test.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using ImageConversion = EngineTest;

TEST_F(ImageConversion, EveryDcxAttachmentGoesOutWholeAndNoStalePageWithIt) {
  Start();
  const Bitmap tiny(1728, 2);
  const EventId e = Send({Dcx({TestPage(1, 400), TestPage(2)}), Dcx({tiny})});
  // A left-over second page for an attachment that has only one. If pages were sent for as long as
  // files are found, this one would go out too.
  pc.Write(PageName(e, 2, 2), TiffFile({TestPage(9)}));
  EXPECT_EQ(RunUntilEnded(e), kStatusCompleted);
  EXPECT_THAT(PagesOnTheLine(), ElementsAre(TestPage(1, 400), TestPage(2), tiny));
  EXPECT_EQ(D2TWaiting, 0);
}

TEST_F(ImageConversion, AnAttachmentThatDoesNotConvertFailsItsWholeChain) {
  Start();
  std::string damaged = DcxFile({TestPage(1, 2000), TestPage(2)});
  damaged.resize(damaged.size() - 1000);
  // The first attachment is sound, but the damaged second one fails the whole fax.
  const EventId master = Send({Dcx({TestPage(3)}), {FileType::kDcx, damaged}});
  const EventId slave = Ann().Forward(master, {.destination = "5559999"});
  const EventId missing = Send({Dcx({TestPage(4)})});
  ASSERT_TRUE(dos::Delete(AttachName(missing, 1)));
  const EventId sound = Send({Dcx({TestPage(5)})});

  EXPECT_EQ(RunUntilEnded(master), kStatusConversionFailed);
  EXPECT_EQ(RunUntilEnded(slave), kStatusConversionFailed);
  EXPECT_EQ(RunUntilEnded(missing), kStatusFileMissing);
  EXPECT_EQ(RunUntilEnded(sound), kStatusCompleted);
  // The one call is that of the sound fax, so neither failed fax to this number was even dialled.
  EXPECT_EQ(Calls(kFarNumber).size(), 1);
  EXPECT_THAT(Calls("5559999"), testing::IsEmpty());
  EXPECT_THAT(LogText(), HasSubstr("D2T not exist"));
  Settle();
}

TEST_F(ImageConversion, AChainGoesOnWhenItsMasterIsTakenAwayHalfWay) {
  Start();
  const std::vector<Bitmap> pages = {TestPage(1, 2000), TestPage(2, 2000)};
  for (bool cancel : {true, false}) {
    // Due tomorrow, so the master waits in the queue while its pages are converted and can be
    // taken away in the middle.
    const EventId master = Submit(ForTomorrow({.attachments = {Dcx(pages)}}));
    const EventId slave = Ann().Forward(master, {.destination = kFarNumber});
    // One of the two pages is done and one is left, so the forwarded fax depends on a conversion
    // that was begun for the master.
    ASSERT_TRUE(RunUntil([] { return D2TBusy && D2TPagesLeft == 1; }));
    EXPECT_EQ(cancel ? Ann().Cancel(master) : Ann().Delete(master, kTaskQueue), kDone);
    EXPECT_EQ(RunUntilEnded(slave), kStatusCompleted) << LogText();
    EXPECT_EQ(PagesOnTheLine(), pages);
  }
  Settle();
}

TEST_F(ImageConversion, AFetchThatCannotStartHoldsLaterTasksWithoutKeepingTheServerAwake) {
  pc.Write("LIB\\TERMS.DCX", DcxFile({TestPage(1)}));
  Start("lib=LIB");
  Ann();
  ShutdownState = kShuttingDown;
  const EventId fetching = Submit(ForTomorrow({.attachments = {{.path = "*TERMS.DCX"}}}));
  const EventId later = Submit(ForTomorrow({.attachments = {Dcx({TestPage(2)})}}));
  // Returns although two tasks are waiting, which shows that held work does not count as something
  // to do at once.
  Settle();
  // The second fax needs no fetch, yet it is still waiting: it does not overtake the one before
  // it.
  EXPECT_TRUE(EvFlagsB[later] & kAwaitsDcxToTiff);

  ShutdownState = kRunning;
  Settle();
  EXPECT_THAT(TiffPages(pc.Read(PageName(fetching, 1, 1))), ElementsAre(TestPage(1)));
  EXPECT_THAT(TiffPages(pc.Read(PageName(later, 1, 1))), ElementsAre(TestPage(2)));
}

TEST_F(ImageConversion, AReceivedFaxIsQueuedOnlyWhenAllItsPagesAreJoined) {
  Start("rs3=!");
  TestUser& caller_s_friend = Login("FAR OFFICE");
  std::vector<Bitmap> pages;
  std::vector<std::string> files;
  for (int i = 0; i < 130; ++i) {
    // The low four bits of the page number choose the style. That makes 16 styles, each of which
    // comes up at least 8 times in 130 pages.
    const TiffStyle style = {bool(i & 1), bool(i & 2), bool(i & 4), i & 8 ? 3 : 0};
    files.push_back(TiffFile({TestPage(i, 8)}, style));
    // A page that is not fine has half the rows to the inch, so each row has to appear twice in
    // the joined file.
    pages.push_back(style.fine ? TestPage(i, 8) : WithRowsDoubled(TestPage(i, 8)));
  }
  Ring(files);
  const EventId e = AwaitFax();
  EXPECT_EQ(EvOwner[e], caller_s_friend.Mailbox());
  EXPECT_THAT(caller_s_friend.List(kReceiveQueue), ElementsAre(e));
  const std::string dcx = caller_s_friend.ReadFile(e, 1).value_or("");
  EXPECT_EQ(DcxPages(dcx), pages);
  EXPECT_EQ(FtrOf(e).type, FileType::kDcx);
  EXPECT_EQ(FtrOf(e).page_count, 130);
  EXPECT_EQ(FtrOf(e).file_size, dcx.size());
}

TEST_F(ImageConversion, AFaxThatCannotBeJoinedArrivesAsItsPageFiles) {
  Start();
  const std::vector<std::string> files = {TiffFile({TestPage(1)}), TiffFile({TestPage(2)}),
                                          TiffFile({TestPage(3)})};
  for (bool disk_full : {false, true}) {
    Ring(files);
    ASSERT_TRUE(RunUntil([] { return T2DBusy; }));
    // The fax is in no queue yet, so its number is taken from the conversion itself.
    const EventId e = T2DEvent;
    const std::string dcx = AttachName(e, 1);
    if (disk_full) {
      // The name is captured by value because the hook stays set after this round of the loop has
      // ended. That is also why the full disk comes second.
      pc::FileHook = [dcx](pc::FileOp op, std::string_view path) {
        return op == pc::FileOp::kWrite && path == dcx ? pc::Fault::kDiskFull : pc::Fault::kNone;
      };
    } else {
      // As many bytes as before, so the page is unreadable while the sum of the sizes checked
      // below still holds.
      pc.Write(PageName(e, 1, 2), std::string(files[1].size(), 'x'));
    }
    EXPECT_EQ(AwaitFax(), e);
    EXPECT_EQ(FtrOf(e).type, FileType::kTiff);
    EXPECT_EQ(FtrOf(e).page_count, 3);
    EXPECT_EQ(FtrOf(e).file_size, files[0].size() + files[1].size() + files[2].size());
    // The half-made DCX is removed and the page files stay, so that the record and the disk agree.
    EXPECT_FALSE(pc.Has(dcx));
    EXPECT_EQ(pc.Read(PageName(e, 1, 3)), files[2]);
  }
  EXPECT_THAT(LogText(), HasSubstr("T2D failed"));
}

TEST_F(ImageConversion, AnOutgoingFaxIsWholeAfterAStopAtAnyFileOperation) {
  const std::vector<Bitmap> pages = {TestPage(1), TestPage(2)};
  StopAtEachWrite(
      [] { return D2TEvent != 0 || SheetEvent != 0; },
      [&] {
        Start();
        Submit({.destination = kFarNumber, .attachments = {Dcx(pages)}, .cover_page = true});
      },
      [&](int lives) {
        Start();
        RunFor(20s);
        // Each life submits one fax, so equal numbers mean that none was lost and none sent twice.
        EXPECT_EQ(Calls(kFarNumber).size(), lives);
        EXPECT_THAT(PagesOnTheLine(), ElementsAre(testing::_, pages[0], pages[1]));
        // The cover sheet has no fixed picture to compare with, so a good amount of ink shows that
        // it did not go out blank.
        EXPECT_GT(CountInk(PagesOnTheLine().at(0)), 50000);
      });
}

TEST_F(ImageConversion, AReceivedFaxIsWholeAfterAStopAtAnyFileOperation) {
  const std::vector<Bitmap> pages = {TestPage(1), TestPage(2)};
  StopAtEachWrite([] { return T2DEvent != 0; },
                  [&] {
                    Start();
                    Ring({TiffFile({pages[0]}), TiffFile({pages[1]})});
                  },
                  [&](int lives) {
                    Start();
                    RunFor(20s);
                    // Each life receives one fax, so a stop must neither lose one nor queue it a
                    // second time. The newest has the highest number and is the one looked at
                    // below.
                    ASSERT_EQ(CtrlFiles.members[kReceiveQueue], lives);
                    EXPECT_EQ(DcxPages(pc.Read(AttachName(HighestEvent, 1))), pages);
                    EXPECT_EQ(FtrOf(HighestEvent).type, FileType::kDcx);
                  });
}

}  // namespace
