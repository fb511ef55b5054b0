/*
 * Sends and receives faxes with an archive directory set up, and checks which files appear there,
 * under which names, and whether the event's own files may then go. Archiving starts after a fax
 * has ended, so the tests wait for the end of the call and then let the server settle; what has to
 * go wrong is arranged before or between these two steps. The last tests take attachments from a
 * library directory, where the file may change or vanish between the submission and the fetch.
 */
#include "server/faxdoc/archive.h"

#include "platform/pc/faults.h"
#include "server/core/config/server_config.h"
#include "server/core/events/queue_state.h"
#include "server/core/qrxmain.h"
#include "tests/server/documents/engine_test.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Archive : public EngineTest {
 protected:
  void StartArchiving(const std::string& settings = "rte=3") {
    std::filesystem::create_directories(pc.Host("ARC"));
    Start("arc=C:\\TALVEX\\ARC\narp=1\nart=3\n" + settings);
  }
  // Sent, and archived as far as it will be.
  EventId Finish(EventId e) {
    // This returns at the end of the call, when the archive may still have work to do. Settle
    // waits for that too.
    EXPECT_EQ(RunUntilEnded(e), kStatusCompleted);
    Settle();
    return e;
  }
  // The audit number with eight digits and a point, so 1 gives "00000001.". It is read from the
  // event's header, which must still exist.
  static std::string Stem(EventId e) { return Format("%08u.", ReadHeader(e)->audit_number.get()); }

  // 1022 letters and the line end make exactly 1024 bytes.
  const workstation::Attachment letter = {FileType::kText, std::string(1022, 'a') + "\r\n"};
};

TEST_F(Archive, HoldsThePagesOrTheAttachmentsAndThenTheEventsFilesMayGo) {
  StartArchiving("rte=16");
  const workstation::Attachment dcx = Dcx({TestPage(1), TestPage(2)});
  EventId e = Finish(Send({dcx, letter, Dcx({TestPage(3)})}));
  const std::string stem = "ARC\\" + Stem(e);
  // The files are numbered through the whole fax: the two pages of the first attachment are 001
  // and 002, the letter stays text as 003, and the last page is 004.
  EXPECT_THAT(TiffPages(pc.Read(stem + "001")), ElementsAre(TestPage(1)));
  EXPECT_THAT(TiffPages(pc.Read(stem + "002")), ElementsAre(TestPage(2)));
  EXPECT_EQ(pc.Read(stem + "003"), letter.contents);
  EXPECT_THAT(TiffPages(pc.Read(stem + "004")), ElementsAre(TestPage(3)));
  EXPECT_EQ(dos::FindFiles("ARC\\*.*").size(), 4);
  EXPECT_FALSE(pc.Has(AttachName(e, 1)));

  // Changed while the server runs. The attachment now goes into the archive as it was submitted,
  // as one file for both pages, which makes five files in all.
  Config.afo = 0;
  e = Finish(Send({dcx}));
  EXPECT_EQ(pc.Read("ARC\\" + Stem(e) + "001"), dcx.contents);
  EXPECT_EQ(dos::FindFiles("ARC\\*.*").size(), 5);
}

TEST_F(Archive, IsLaidOutByTheEventsDate) {
  StartArchiving();
  const char* directories[] = {"",
                               "",
                               "2003\\",
                               "2003.06\\",
                               "2003\\06\\",
                               "2003.06\\02\\",
                               "2003\\06\\02\\",
                               "2003\\06\\02\\10\\"};
  // Layout 7 ends in the hour, here 10, so its fax has to be archived before 11:00 on the test
  // clock. Counting down puts it first.
  for (int layout = 7; layout >= 1; --layout) {
    Config.arp = layout;
    const EventId e = Finish(Send({letter}));
    EXPECT_TRUE(pc.Has(Format("ARC\\%s%s001", directories[layout], Stem(e).c_str()))) << layout;
  }
}

TEST_F(Archive, NeverOverwrites) {
  StartArchiving("rte=16");
  for (int taken : {3, 10}) {
    const EventId e = Send({letter});
    RunUntilEnded(e);
    const std::string stem = "ARC\\" + Stem(e);
    // The names are 001, 101, 201 and so on. They are put there after the call has ended and
    // before Settle lets the archive finish.
    for (int i = 0; i < taken; ++i) pc.Write(stem + Format("%d01", i), "older");
    Settle();
    for (int i = 0; i < taken; ++i) EXPECT_EQ(pc.Read(stem + Format("%d01", i)), "older");
    // With three names taken, the next one, 301, holds the letter. With ten, 001 to 901 are all
    // taken, so 301 still says "older" and the event keeps its attachment.
    EXPECT_EQ(pc.Read(stem + "301") == letter.contents, taken == 3);
    EXPECT_EQ(pc.Has(AttachName(e, 1)), taken == 10);
    EXPECT_THAT(LogText(), HasSubstr("ARCHIVE: Write denied C:\\TALVEX\\" + stem + "001"));
  }
}

TEST_F(Archive, AFailedCopyIsLoggedAndReleasesNothing) {
  StartArchiving("rte=16");
  int writes = 0;
  pc::FileHook = [&](pc::FileOp op, std::string_view path) {
    const bool archiving = op == pc::FileOp::kWrite && path.starts_with("C:\\TALVEX\\ARC");
    // The && counts only writes into the archive, so the second of these fails whatever else the
    // server writes.
    return archiving && ++writes == 2 ? pc::Fault::kDiskFull : pc::Fault::kNone;
  };
  const EventId e = Finish(Send({letter, letter}));
  pc::FileHook = nullptr;
  EXPECT_THAT(LogText(), HasSubstr("Unable to archive attachment 1"));
  // The second attachment is archived all the same, and nothing is left of the failed copy.
  EXPECT_THAT(dos::FindFiles("ARC\\*.*"), ElementsAre(Stem(e) + "002"));
  EXPECT_EQ(pc.Read(AttachName(e, 1)), letter.contents);
  // The event has left the archive's queue without being marked as archived, which is why its
  // attachment is still there.
  EXPECT_FALSE(EvFlagsA[e] & kArchiveQueued);
  EXPECT_FALSE(EvFlagsB[e] & kPrintedOrArchived);
}

TEST_F(Archive, TakesAnEventForWhichNoSlotWasFree) {
  StartArchiving();
  // Fills every slot with another event, so that the fax received next finds none free and has to
  // be found in some other way.
  ArchiveSlots.fill({.event = kMaxEvent, .audit_number = 999});
  const std::string page = TiffFile({TestPage(1)});
  Ring({page});
  const EventId e = AwaitFax();
  Settle();
  EXPECT_THAT(dos::FindFiles("ARC\\*.*"), ElementsAre("00000001.001"));
  EXPECT_EQ(pc.Read("ARC\\00000001.001"), page);
  EXPECT_TRUE(EvFlagsB[e] & kPrintedOrArchived);
}

TEST_F(Archive, IsWholeAfterAStopAtAnyOfItsFileOperations) {
  const std::string page = TiffFile({TestPage(1, 4)});
  StopAtEachWrite([] { return ArchiveEvent != 0; },
                  [&] {
                    StartArchiving("rte=16");
                    Ring({page, page});
                  },
                  [&](int lives) {
                    Start();
                    RunFor(20s);
                    // Each life rings once more, so the fax of the latest life has the audit
                    // number equal to the count of lives.
                    EXPECT_EQ(pc.Read(Format("ARC\\%08d.001", lives)), page);
                    EXPECT_EQ(pc.Read(Format("ARC\\%08d.002", lives)), page);
                    EXPECT_THAT(dos::FindFiles("ARC\\*.TMP"), testing::IsEmpty());
                  });
}

using LibraryFetch = EngineTest;

TEST_F(LibraryFetch, AFileGetsTheConversionsThatItTurnsOutToNeed) {
  pc.Write("LIB\\FORM", "Only text, so far");
  pc.Write("LIB\\NOTE.PCL", "\033E\033*p300x300Y\033*c600a600b0P\f\033E");
  Start("lib=LIB\ntov=1\nafo=0\nrte=16");
  // Logs in now, because a server that is shutting down accepts no login.
  Ann();
  ShutdownState = kShuttingDown;  // holds the fetch
  const EventId master = Send({{.path = "*FORM"}, Dcx({TestPage(3)}), {.path = "*NOTE.PCL"}});
  const EventId slave = Ann().Forward(master, {.destination = "5559999"});
  // The file was text when the fax was submitted and is a DCX of two pages when it is fetched, so
  // the conversion has to be chosen by what the fetch brings.
  pc.Write("LIB\\FORM", DcxFile({TestPage(1), TestPage(2)}));
  ShutdownState = kRunning;

  EXPECT_EQ(RunUntilEnded(master), kStatusCompleted);
  EXPECT_EQ(RunUntilEnded(slave), kStatusCompleted);
  const std::vector<Bitmap> pages = PagesOnTheLine();
  ASSERT_THAT(pages, ElementsAre(TestPage(1), TestPage(2), TestPage(3), testing::_));
  // The PCL fills a rectangle of 600 by 600 dots at 300 dots per inch, which is 2 by 2 inches. The
  // tolerance leaves room for rounding at its edges.
  EXPECT_NEAR(CountInk(pages[3]), 2 * kFaxXDpi * 2 * kFaxFineYDpi, 3000);
  // The forwarded fax shares the attachments, so its record must show the type and pages found by
  // the fetch as well.
  for (EventId e : {master, slave}) {
    EXPECT_EQ(FtrOf(e).type, FileType::kDcx);
    EXPECT_EQ(FtrOf(e).page_count, 2);
  }
}

TEST_F(LibraryFetch, AFileThatIsGoneFailsTheChain) {
  pc.Write("LIB\\FORM", "Text");
  Start("lib=LIB");
  Ann();
  ShutdownState = kShuttingDown;
  const EventId master = Send({{.path = "*FORM"}});
  const EventId slave = Ann().Forward(master, {.destination = "5559999"});
  // The file goes while the fetch is held back, so the submission has still found it and the fetch
  // does not.
  dos::Delete("LIB\\FORM");
  ShutdownState = kRunning;
  EXPECT_EQ(RunUntilEnded(master), kStatusFileMissing);
  EXPECT_EQ(RunUntilEnded(slave), kStatusFileMissing);
  Settle();
}

}  // namespace
