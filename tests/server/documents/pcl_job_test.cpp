/*
 * Sends PCL jobs through a running server and judges each by what comes out: the pages on the
 * simulated telephone line, the event's final status, the files left on the disk and the log. A
 * job attached to an event is first converted to DCX and the event is sent afterwards, so several
 * tests step in at the conversion, with a file hook or by calling ActivatePCL() once PclJob is
 * set. Forwarded events share the outcome of the master's attachments. Restarts are played by
 * running the first server in a child process, which hands on nothing but the disk.
 */
#include "server/core/pcl_job.h"

#include <unistd.h>

#include "platform/pc/faults.h"
#include "platform/pc/keyboard.h"
#include "server/core/config/server_config.h"
#include "server/core/qrxmain.h"
#include "server/faxdoc/print/print_engine.h"
#include "tests/server/documents/engine_test.h"
#include "tests/support/print_jobs.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using workstation::Attachment;

Attachment Pcl(const std::string& job) { return {FileType::kPcl, job}; }

// Small sheets, for speed.
Attachment Envelopes(int count) {
  // The page size has to follow the reset, which would put the default size back. Each form feed
  // ends a page, so the job has exactly `count` pages.
  std::string job = "\033E\033&l80A";
  while (count-- > 0) job += "Dear Sir\r\f";
  return Pcl(job);
}
// A picture in colour, which the converter leaves out.
const Attachment kInColour = Pcl("\033EDear Sir\033*b1Vx\033*b1Wx\033E");

class PclJobs : public EngineTest {
 protected:
  // Runs `action` once, in the middle of the next conversion.
  void DuringConversion(std::function<void()> action) {
    // The flag is set before `action` runs, so a .DCX write that `action` itself causes does not
    // start it again. The hook stays installed afterwards, and the flag then also keeps it away
    // from locals that the caller captured by reference. It returns kNone throughout, so the write
    // it interrupts still takes place.
    pc::FileHook = [action, done = false](pc::FileOp op, std::string_view path) mutable {
      if (op == pc::FileOp::kWrite && path.ends_with(".DCX") && !std::exchange(done, true))
        action();
      return pc::Fault::kNone;
    };
  }

  // A refusal only marks the test as failed; the result is still returned as if it were an event
  // number.
  EventId Forward(EventId source) {
    const Result e = Ann().Forward(source, {.destination = kFarNumber});
    EXPECT_TRUE(workstation::IsEvent(e)) << e;
    return e;
  }

  // It is served, and answered, whenever the server next looks for a packet.
  void PostCall(Cas function, uint16_t bx) {
    Ann().Post(PacketClass::kCasCall, static_cast<uint8_t>(function), {.bx = bx});
  }

  // Looks at the whole mailbox of the event's owner, so files of other events in it are listed
  // too.
  std::vector<std::string> FilesBesideControlFiles(EventId e) {
    auto names = dos::FindFiles(MailboxDir(EvOwner[e]) + "\\*.*");
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".TCF"); });
    return names;
  }
};

TEST_F(PclJobs, PrintFilesGoOutAsGhostscriptWouldFaxThem) {
  const SampleDocument document(pc.root(), 2);
  const std::vector<Bitmap> reference = document.FaxPages();
  ASSERT_EQ(reference.size(), 2u);
  // A Ghostscript device leaves out of its raster what it thinks its printer cannot reach, and that
  // need not be where its commands put the raster: at the left edge of the logical page, 75 dots
  // in, and with "ESC &l-180u36Z" 75 dots back and 15 down. So the job itself asks for the
  // difference; laserjet and ljet2p give the same position for rasters that differ by a quarter of
  // an inch.
  struct Dots {
    int x, y;
  };
  const struct {
    const char* device;
    Dots left_out, put_at;
    double overlap;
  } cases[] = {{"laserjet", {15, 75}, {75, 0}, 0.9},
               {"ljet2p", {75, 0}, {75, 0}, 0.9},
               {"ljet3", {60, 75}, {0, 15}, 0.9},
               {"ljet4", {0, 0}, {0, 15}, 0.9},
               {"lj4", {0, 0}, {0, 0}, 0.85}};
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    ASSERT_EQ(RunUntilEnded(Send({Pcl(document.Printed(c.device))})), kStatusCompleted);
    const std::vector<Bitmap> pages = PagesOnTheLine();
    ASSERT_EQ(pages.size(), 2u);
    // Converts the device's offset from 300 dots to the inch into fax pixels. For laserjet that is
    // (75 - 15) * 204 / 300 = 40.8 to the right and (0 - 75) * 196 / 300 = -49 down, so its page
    // sits higher than the reference.
    const double right = (c.put_at.x - c.left_out.x) * 204.0 / 300;
    const double down = (c.put_at.y - c.left_out.y) * 196.0 / 300;
    for (int i = 0; i < 2; ++i) {
      const PixelRect box = InkBox(pages[i]), expected = InkBox(reference[i]);
      EXPECT_NEAR(box.left, expected.left + right, 2);
      EXPECT_NEAR(box.top, expected.top + down, 2);
      EXPECT_NEAR(box.bottom, expected.bottom + down, 2);
      EXPECT_GT(InkOverlap(pages[i], reference[i], 36), c.overlap);
    }
  }
}

// What a printer driver draws reaches the far end in the places and with the ink of Ghostscript's
// fax of the same drawing in PostScript.
TEST_F(PclJobs, DrawingsGoOutAsGhostscriptWouldFaxThem) {
  const DrawingDocument document(pc.root());
  const struct {
    const char* what;
    std::string job;
    std::vector<Bitmap> reference;
  } cases[] = {
      {"troff's table, picture and equation", document.Pcl(), document.FaxPages()},
      {"a chart written by hand", ChartInHpgl(), GhostscriptFax(pc.root(), ChartInPostScript())}};
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.reference.size(), 1u);
    ASSERT_EQ(RunUntilEnded(Send({Pcl(c.job)})), kStatusCompleted);
    const std::vector<Bitmap> pages = PagesOnTheLine();
    ASSERT_EQ(pages.size(), 1u);
    const PixelRect box = InkBox(pages[0]), expected = InkBox(c.reference[0]);
    EXPECT_NEAR(box.left, expected.left, 3);
    EXPECT_NEAR(box.top, expected.top, 3);
    EXPECT_NEAR(box.right, expected.right, 3);
    EXPECT_NEAR(box.bottom, expected.bottom, 3);
    // Matching edges would also pass a drawing whose inside is missing, so the amount of ink,
    // within a fifth, and its overlap are compared as well.
    EXPECT_NEAR(CountInk(pages[0]), CountInk(c.reference[0]), CountInk(c.reference[0]) / 5);
    EXPECT_GT(InkOverlap(pages[0], c.reference[0], 36), 0.85);
  }
}

TEST_F(PclJobs, WhatEachPrinterIsSentShowsTheFax) {
  // Twelve blocks that step down to the right, each 10 rows taller than the one before: the first
  // covers rows 0 to 60, the last rows 1100 to 1270. A shift or a wrong scale therefore shows at
  // every step. For the printed copy the factors come to 0.96 across and 0.98 down.
  const auto stairs = [](double across, double down) {
    Bitmap page(1728, 1500);
    for (int i = 0; i < 12; ++i) {
      page.Fill({int(across * (100 + 120 * i)), int(down * 100 * i), int(across * (190 + 120 * i)),
                 int(down * (110 * i + 60))});
    }
    return page;
  };
  // A printer gets 3 dots for 2 pixels, less every 17th across, and has 300 of them to the inch.
  const Bitmap page = stairs(1, 1), printed = stairs(1.5 * 16 / 17 * 204 / 300, 1.5 * 196 / 300);
  pc.Write("JOB", DcxFile({page, page}));
  Start();
  for (int type = 1; type <= 6; ++type) {
    Config.prt = type;
    // Whatever the previous printer type was sent must be gone, or it could be read back as part
    // of this job.
    std::filesystem::remove(Printer());
    ASSERT_EQ(print_sched("JOB", Config.prf), kPrintStarted);
    // print_sched() merely starts the job; the bytes are written while the server runs, so the
    // file is complete once the state is idle again.
    ASSERT_TRUE(RunUntil([] { return PrintState == kPrintIdle; }));

    ASSERT_EQ(RunUntilEnded(Send({Pcl(ReadHostFile(Printer()))})), kStatusCompleted) << type;
    ASSERT_EQ(PagesOnTheLine().size(), 2u) << type;
    for (const Bitmap& copy : PagesOnTheLine())
      EXPECT_GT(InkOverlap(copy, printed, 8), 0.95) << type;
  }
}

TEST_F(PclJobs, TheOutcomeIsRecordedInEveryEventOfTheChain) {
  Start("cas=1\nnch=1");
  // The dot in the directory name matters: the recorded path is cut at the first dot, so
  // "A.B\FAX.PCL" becomes "A.DCX", and the text without a path becomes ".DCX".
  const Attachment report{FileType::kPcl, Envelopes(3).contents, "A.B\\FAX.PCL"};
  // Events meant for tomorrow are converted today but not sent, so their headers can be examined
  // in between. The pages add up to 3 envelopes plus 2 from the text with its form feed.
  const EventId master = Submit(ForTomorrow({.attachments = {report, {.contents = "a\fb"}}}));
  const EventId slave = Ann().Forward(master, ForTomorrow({}));
  Settle();

  for (const EventId e : {master, slave}) {
    EXPECT_EQ(ReadHeader(e)->total_pages, 5u);
    EXPECT_EQ(FtrOf(e, 1).type, FileType::kDcx);
    EXPECT_EQ(FtrOf(e, 1).page_count, 3);
    // The size stays that of the PCL job, although type, path and page count already describe the
    // DCX file.
    EXPECT_EQ(FtrOf(e, 1).file_size, report.contents.size());
    EXPECT_EQ(FtrOf(e, 1).path.view(), "A.DCX");
    EXPECT_EQ(FtrOf(e, 2).path.view(), ".DCX");
    EXPECT_EQ(DcxPages(Ann().ReadFile(e, 2).value()).size(), 2u);
  }
  EXPECT_FALSE(pc.Has(EventFileName(master, "PCL")));
  EXPECT_EQ(PclQueued + PclHeld, 0);
  EXPECT_EQ(ConverterVersion, 100);
}

TEST_F(PclJobs, AFailedConversionFailsItsWholeChainAndSendsNothing) {
  Start("cas=1");
  // A picture in colour, a job without any page, and a text of nothing but blanks. Each stands
  // behind a good envelope, which must not go out alone.
  for (const Attachment& bad : {kInColour, Pcl("\033E\033E"), Attachment{.contents = " \r\n"}}) {
    const EventId master = Send({Envelopes(1), bad});
    // Both forwards are made before the server runs again, so they join the chain while its
    // conversion is still to come.
    for (const EventId e : {Forward(master), Forward(master), master}) {
      EXPECT_EQ(RunUntilEnded(e), kStatusConversionFailed);
      EXPECT_EQ(EvChain[e], kNotChained);
    }
    EXPECT_THAT(FilesBesideControlFiles(master), IsEmpty());
  }
  EXPECT_THAT(LogText(), HasSubstr("PCL error=2/14"));
  EXPECT_THAT(Calls(kFarNumber), IsEmpty());
}

// However short or long, and even when the operator lets the error pass.
TEST_F(PclJobs, AnotherPrintersJobFailsAndNothingOfItGoesOut) {
  Start("tok=13");
  const SampleDocument document(pc.root(), 3);
  // One job is a single short line and the others are three printed pages, so recognition may
  // depend neither on length nor on there being enough text.
  for (const Attachment& job : {Pcl("\033@Dear Sir,\r\n\f"), Pcl(document.Printed("epson")),
                                Pcl(document.Printed("ibmpro")), Pcl(document.Printed("la75"))}) {
    EXPECT_EQ(RunUntilEnded(Send({Envelopes(1), job})), kStatusConversionFailed);
  }
  EXPECT_THAT(LogText(), HasSubstr("PCL error=1/13"));
  EXPECT_THAT(Calls(kFarNumber), IsEmpty());
}

TEST_F(PclJobs, AToleratedErrorPassesOnlyWhenThereArePages) {
  Start("tok=7,14");
  // The picture is dropped, but "Dear Sir" still makes a page. The job below holds nothing besides
  // the picture, so tolerating the error leaves it with nothing to send.
  EXPECT_EQ(RunUntilEnded(Send({kInColour})), kStatusCompleted);
  EXPECT_THAT(LogText(), HasSubstr("Ignoring PCL error 0/14"));
  EXPECT_EQ(RunUntilEnded(Send({Pcl("\033*b1Vx")})), kStatusConversionFailed);
  EXPECT_EQ(Calls(kFarNumber).size(), 1u);
}

TEST_F(PclJobs, ACancelStopsTheConversionAndLeavesTheChainItsFile) {
  Start();
  const EventId master = Send({Envelopes(5)}), slave = Forward(master);
  DuringConversion([&] { PostCall(Cas::kCancel, master); });

  // Waiting for the slave comes first: the conversion that the master's cancel interrupts runs in
  // here, and the slave needs all five pages from a fresh one.
  EXPECT_EQ(RunUntilEnded(slave), kStatusCompleted);
  EXPECT_EQ(PagesOnTheLine().size(), 5u);
  EXPECT_EQ(RunUntilEnded(master), kStatusCancelled);
  EXPECT_THAT(LogText(), HasSubstr("PCL error=3/0"));
  EXPECT_EQ(Calls(kFarNumber).size(), 1u);
}

TEST_F(PclJobs, AJobWhoseEventIsCancelledBeforeItBeginsIsDropped) {
  Start();
  const EventId e = Send({Envelopes(1)});
  // PclJob is set as soon as a job is chosen, which is before its conversion starts. The cancel
  // has to fall into this gap.
  ASSERT_TRUE(RunUntil([] { return PclJob != 0; }));
  ThisFileDead(e, kStatusCancelled);
  Settle();
  EXPECT_EQ(RunUntilEnded(e), kStatusCancelled);
  EXPECT_EQ(PclJob, 0);
}

TEST_F(PclJobs, AnImmediateShutDownKeepsTheJobForTheNextStart) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              const EventId e = Send({Envelopes(5)});
              DuringConversion([] {
                // One confirmed Esc is followed by a second, and together they must lead to
                // kStopNow while the conversion is still at work.
                for (const kbd::Key key : {kbd::kEsc, kbd::Key{'Y'}, kbd::kEsc, kbd::Key{'Y'}})
                  kbd::Type(key);
              });
              RunFor(1min);
              EXPECT_EQ(ShutdownState, kStopNow);
              EXPECT_EQ(ReadHeader(e)->status, kStatusWaiting);
              EXPECT_THAT(LogText(), HasSubstr("Stopped"));
              Stop();
            }),
            0);
  Start();
  // The child's event number is lost with the child, so the event is found as the highest one on
  // the disk.
  EXPECT_EQ(RunUntilEnded(HighestEvent), kStatusCompleted);
  EXPECT_EQ(PagesOnTheLine().size(), 5u);
}

TEST_F(PclJobs, ABusyNetworkIsServedAndPausesTheConversion) {
  Start("bti=9");
  const struct {
    int con;
    pc::Duration skip;
    bool pauses;
  } cases[] = {{255, 0s, false}, {0, 0s, true}, {0, 13h, false}};  // the last at 23:00
  for (const auto& c : cases) {
    Config.con = c.con;
    pc::AdvanceClock(c.skip);
    const EventId e = Send({Envelopes(3)});
    ASSERT_TRUE(RunUntil([] { return PclJob != 0; }));

    DuringConversion([&] { PostCall(Cas::kFindFirst, 0); });
    const pc::Instant before = pc::Now();
    // Called directly, so that the time measured is that of the conversion alone and not of the
    // server's other work.
    ActivatePCL();
    // Taking the replies out empties the list for the next case. The single reply shows that the
    // packet was answered before ActivatePCL() returned.
    EXPECT_EQ(std::exchange(Ann().link.replies, {}).size(), 1u);
    EXPECT_EQ(pc::Now() - before >= 8s, c.pauses) << c.con;
    EXPECT_EQ(RunUntilEnded(e), kStatusCompleted);
  }
}

TEST_F(PclJobs, AnAttachmentLeftUnderItsWorkingNameIsConverted) {
  ASSERT_EQ(InChildProcess([&] {
              Start();
              const EventId e = Send({Envelopes(2)});
              // Puts the disk into the state of a server that stopped after renaming the
              // attachment and before converting it.
              ASSERT_TRUE(dos::Rename(AttachName(e, 1), EventFileName(e, "PCL")));
            }),
            0);
  Start();
  EXPECT_EQ(RunUntilEnded(HighestEvent), kStatusCompleted);
  EXPECT_EQ(PagesOnTheLine().size(), 2u);
}

// Each round starts from the same queue, and meets its fault at a later change to the disk.
TEST_F(PclJobs, NoStopOrFailedWriteLosesAPageOrMiscountsOne) {
  namespace fs = std::filesystem;
  // An exit code of its own, to tell "no fault was reached" from success, which is 0.
  constexpr int kNoFaultMet = 42;
  ASSERT_EQ(InChildProcess([&] {
              Start();
              Forward(Send({Envelopes(2)}));
            }),
            0);
  fs::copy(pc.root() / "C", pc.root() / "SAVED", fs::copy_options::recursive);

  const auto convert_until = [&](int operation, bool stop) {
    Start("zzz=0");
    ASSERT_TRUE(RunUntil([] { return PclJob != 0; }));
    pc::FileHook = [&](pc::FileOp op, std::string_view) {
      // Counts only operations that change the disk. With `operation` at 2 the first two pass and
      // the third meets the fault; after that the counter is negative, so no further one fails.
      if (!pc::ChangesDisk(op) || operation-- != 0) return pc::Fault::kNone;
      if (stop) _exit(0);
      return pc::Fault::kDiskFull;
    };
    ActivatePCL();
    // A counter that has not gone below zero means the conversion finished before its fault was
    // due.
    if (operation >= 0) _exit(kNoFaultMet);
    // The hook refers to this call's parameters and would also count the writes of Stop(), so it
    // goes first.
    pc::FileHook = nullptr;
    Stop();
  };
  const auto finish = [&](bool may_fail) {
    Start("zzz=1");
    size_t sent = 0;
    // Copied, because the queue index may change while the events are run to their end.
    for (const EventId e : std::vector(QueueIndex.begin() + 1, QueueIndex.begin() + 3)) {
      const int16_t status = RunUntilEnded(e);
      // A full disk may fail the conversion, but a mere stop may not. A failed event must not have
      // made a call, which the count at the end checks.
      if (may_fail && status == kStatusConversionFailed) continue;
      EXPECT_EQ(status, kStatusCompleted);
      EXPECT_EQ(ReadHeader(e)->total_pages, 2u);
      EXPECT_EQ(PagesOnTheLine().size(), 2u);
      ++sent;
    }
    EXPECT_EQ(Calls(kFarNumber).size(), sent);
  };

  for (const bool stop : {true, false}) {
    for (int operation = 0;; ++operation) {
      for (const char* name : {"C", "LINE"}) fs::remove_all(pc.root() / name);
      fs::copy(pc.root() / "SAVED", pc.root() / "C", fs::copy_options::recursive);
      const int code = InChildProcess([&] { convert_until(operation, stop); });
      if (code == kNoFaultMet) {
        // Makes sure that faults were really met in at least nine places, and that the loop did
        // not end at once.
        EXPECT_GT(operation, 8);
        break;
      }
      ASSERT_EQ(code, 0);
      ASSERT_EQ(InChildProcess([&] { finish(!stop); }), 0) << operation << ", stop " << stop;
    }
  }
}

}  // namespace
