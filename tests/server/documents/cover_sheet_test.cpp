/*
 * Gives the server templates, faxes and calls and reads what it makes of them: the cover page file
 * and its images, the pages on the line, the printer's output and the log. A test writes its
 * template to the PC's disk, starts the server and submits an event or rings in. Settle or
 * RunUntilEnded then lets the engines work, and the results are read after that. The
 * CoverVariables tests need no server and call the functions for single fields and grades
 * directly.
 */
#include "server/faxdoc/cover_sheet.h"

#include "platform/pc/faults.h"
#include "platform/pc/file.h"
#include "server/core/config/server_config.h"
#include "server/faxdoc/cover_variables.h"
#include "tests/server/documents/engine_test.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST(CoverVariables, ShowTheHeadersFields) {
  ControlFile header{};
  header.event_type = CasEventType::kReceive;
  header.transfer_type = TransferType::kNormalFax;
  header.status = -1026;
  header.date = PackDate({2003, 6, 2});
  header.time = PackTime({7, 5, 8});
  header.destination = "555";
  // $V leaves off the ZORvb2 in front, while $v shows the whole tag.
  header.tag = "ZORvb2Case 7";
  header.connect_hours = 1, header.connect_minutes = 2, header.connect_seconds = 3;
  // The 70000 pages sent do not fit into 16 bits. $P shows them for this received fax, not the
  // total of 4.
  header.total_pages = 4, header.pages_sent = 70000, header.files_sent = 5;
  header.error_count = 6, header.board = 7, header.board_result = 3001;
  header.noise = 92, header.speed = 7200, header.line_errors = 1118, header.signal_level = 52000;
  header.remote_csid = "Far", header.to_name = "Bob", header.from_name = "Ann";

  std::string all;
  for (char letter : std::string_view("$ABCDdEFHIJLMNOPQRSTVvWXbZ")) {
    // The bar after each value shows where it ends, so an empty one would be seen. An unknown
    // letter such as Z comes back with its $.
    all += CoverVariable(letter, header) + "|";
  }
  EXPECT_EQ(all,
            "$|Strong|7200|No|2003-06-02|06/02/03|6|3001|Acceptable|Far|Not Available|01:02:03|"
            "DRUMO_QRX|555|-1026|70000|High|Bob|Ann|07:05:08|Case 7|ZORvb2Case 7|Receive|Normal|7|"
            "$Z|");
  header.audit_number = 42;
  EXPECT_EQ(CoverVariable('J', header), "00000042");
}

TEST(CoverVariables, GradeTheLine) {
  // A 0 means that nothing was measured, while a noise of -5 is graded as a very quiet line. 924
  // and 925 lie on either side of a border. LineQualityWord takes speed and errors: 3000 without
  // an error is still only Marginal.
  const std::pair<const char*, const char*> cases[] = {{NoiseWord(0), "Not Available"},
                                                       {NoiseWord(-5), "Extremely quiet"},
                                                       {NoiseWord(33), "Extremely quiet"},
                                                       {NoiseWord(924), "Noisy"},
                                                       {NoiseWord(925), "Unusable"},
                                                       {SignalWord(8374), "Marginal"},
                                                       {SignalWord(20000), "Good"},
                                                       {SignalWord(60000), "Very strong"},
                                                       {LineQualityWord(0, 0), "Not Available"},
                                                       {LineQualityWord(14400, 543), "Average"},
                                                       {LineQualityWord(4800, 2464), "Marginal"},
                                                       {LineQualityWord(3000, 0), "Marginal"},
                                                       {LineQualityWord(2400, 4766), "High"}};
  for (auto [word, expected] : cases) EXPECT_STREQ(word, expected);
}

class CoverPage : public EngineTest {
 protected:
  // With `change`, the cover page is made again after that has been done to the event.
  std::string Expand(const std::string& pattern, workstation::Fax fax,
                     const std::function<void(EventId)>& change = nullptr) {
    pc.Write("TALVEX.COV", pattern);
    fax.cover_page = true;
    fax.attachments = {{FileType::kText, "Hello\r\n"}};
    // Put off until tomorrow, the event is prepared but not sent, so its cover page can be read at
    // leisure.
    event = Submit(ForTomorrow(fax));
    Settle();
    if (change) {
      // The images of the first cover page go first, so that a test finds only those of the
      // second. Then the flag marks the event as waiting and the counter is raised to match.
      UnlinkTempImages(event);
      change(event);
      EvFlagsC[event] |= kCoverWanted;
      ++CoverPages;
      Settle();
    }
    EXPECT_FALSE(EvFlagsC[event] & kCoverWanted);
    return pc.Read(CoverName(event));
  }
  std::string Included(int n) { return "@/" + TempImageName(event, n, "TIF") + "@/"; }

  EventId event = 0;
};

TEST_F(CoverPage, IsExpandedTheSameWhereverItsPiecesEnd) {
  Start();
  const std::string message = std::string(300, 'm') + "$Y for $R\r\n$5 each, $";
  // The paddings move $R across the 128th character: with 126 dots the pair ends there, with 127
  // it is split, with 128 it begins behind.
  for (size_t padding : {0, 126, 127, 128, 1000}) {
    const std::string dots(padding, '.');
    // The message is expanded once: its $R becomes Bob, but a $Y within it becomes nothing, or it
    // would contain itself without end. $5 and a last $ stay as they are. The 2 pages are the
    // cover and the text.
    EXPECT_EQ(Expand(dots + "$R$$[$Y]$P $d$", {.to_name = "Bob", .message = message}),
              dots + "Bob$[" + std::string(300, 'm') + " for Bob\r\n$5 each, $]2 06/03/03$");
  }
  const std::string without_image = Expand("[$Y@/$G@/] a@b.c", {});
  EXPECT_EQ(without_image, "[@/" + ImageName(event) + "@/] a@b.c");  // the driver leaves it out
}

TEST_F(CoverPage, IncludesTheTemplatesImagesAndTheEventsOwn) {
  const Bitmap logo = TestPage(1, 20), own = TestPage(2, 20);
  pc.Write("LOGO.PCX", PcxFile(logo));
  pc.Write("LIB\\SIGN.TIF", TiffFile({own}));
  Start("lib=LIB");

  // The event's image is named after the event, so it can be written only once that exists; hence
  // the second making of the cover page.
  std::string cover = Expand("a@/LOGO.PCX@/b@/NONE.PCX@/$Y", {.message = "c@/$G@/"},
                             [&](EventId e) { pc.Write(ImageName(e), PcxFile(own)); });
  // Images are numbered in the order in which they are found. NONE.PCX is missing, so it keeps its
  // name and takes no number.
  EXPECT_EQ(cover, "a" + Included(0) + "b@/NONE.PCX@/c" + Included(1));
  EXPECT_THAT(TiffPages(pc.Read(TempImageName(event, 0, "TIF"))), ElementsAre(logo));
  EXPECT_THAT(TiffPages(pc.Read(TempImageName(event, 1, "TIF"))), ElementsAre(own));

  cover = Expand("@/$G@/", {}, [](EventId e) {
    ControlFile header = ReadHeader(e).value();
    // The * stands for the library directory given to Start. An image that is a TIFF file already
    // arrives byte for byte.
    header.image_path = "*SIGN.TIF";
    WriteHeader(e, header);
  });
  EXPECT_EQ(cover, Included(0));
  EXPECT_EQ(pc.Read(TempImageName(event, 0, "TIF")), pc.Read("LIB\\SIGN.TIF"));
}

TEST_F(CoverPage, NoUsersTextBecomesAnInclude) {
  pc.Write("SECRET.TIF", TiffFile({TestPage(1)}));
  Start();
  // The third case spreads the marks over three fields that the template puts side by side. In the
  // fourth, $R and $Y expand to nothing, which would bring @ and / together.
  const workstation::Fax cases[] = {
      {.message = "@/SECRET.TIF@/"},
      {.to_name = "@/SECRET.TIF@/"},
      {.to_name = "@", .from_name = "/SECRET.TIF@", .message = "/"},
      {.message = "@$R/SECRET.TIF@$Y/"},
      {.message = "$@/SECRET.TIF$@/"},
  };
  for (const workstation::Fax& fax : cases) {
    // The text itself has to stay, so dropping the whole field would fail as well.
    EXPECT_THAT(Expand("$R$S$Y", fax), testing::AllOf(HasSubstr("SECRET"), Not(HasSubstr("@/"))));
    EXPECT_FALSE(pc.Has(TempImageName(event, 0, "TIF")));
  }
}

TEST_F(CoverPage, ThatCannotBeMadeFailsItsEvent) {
  Start();
  const workstation::Fax fax = {.destination = kFarNumber,
                                .attachments = {Dcx({TestPage(1)})},
                                .cover_page = true,
                                .to_name = "Bea"};
  // Only writing fails, so the template can still be read and the fault hits the finished cover
  // page.
  pc::FileHook = [](pc::FileOp op, std::string_view path) {
    return op == pc::FileOp::kWrite && path.ends_with(".COV") ? pc::Fault::kDiskFull
                                                              : pc::Fault::kNone;
  };
  EXPECT_EQ(RunUntilEnded(Submit(fax)), kStatusConversionFailed);
  pc::FileHook = nullptr;

  dos::Delete("TALVEX.COV");
  EXPECT_EQ(RunUntilEnded(Submit(fax)), kStatusFileMissing);
  Settle();
  const std::string log = LogText(), complaint = "Unable to open cover page file TALVEX.COV";
  EXPECT_THAT(log, HasSubstr(complaint));
  // The first and the last place being the same means that the complaint was logged once, not
  // again with each try.
  EXPECT_EQ(log.find(complaint), log.rfind(complaint));
  EXPECT_THAT(Calls(kFarNumber), testing::IsEmpty());

  // Each owner hears of it and the audit trail has it, as of a send that failed on the line.
  EXPECT_EQ(std::ranges::count(Notices, "ANN\tTalvex: Fax transmit to Bea failed"), 2);
  const std::string audit = RunCommand("sqlite3 '" + pc.Host("DB\\AUDIT.DB").string() +
                                       "' 'SELECT Status, \"To\" FROM AUDIT' 2>&1")
                                .output;
  EXPECT_EQ(audit, "-642|Bea\n-770|Bea\n");
  EXPECT_EQ(Ann().Call(Cas::kQueueStatus, {.dx = 3}).bx, 2);
}

using PageCount = EngineTest;

// Text fills 66 lines a page at 80 columns and 88 at 132, and a text that ends with its last full
// page has no page more; a TIFF file has each of its pages.
TEST_F(PageCount, IsWhatReachesTheLineInTheHeaderOnTheCoverAndSummaryAndForTheLimit) {
  pc.Write("TALVEX.COV", "$P pages\r\n");
  pc.Write("TALVEX.SST", "$P pages\r\n");
  Start("prs=25");
  // 132 lines at 66 a page are exactly 2 pages, and 88 narrow ones exactly 1. With the cover and
  // the two TIFF pages that makes 6.
  std::string wide, narrow;
  for (int line = 1; line <= 2 * 66; ++line) wide += Format("line %d\n", line);
  for (int line = 1; line <= 88; ++line) narrow += Format("line %d\n", line);
  const workstation::Fax fax{
      .destination = kFarNumber,
      .attachments = {{.contents = wide},
                      {.contents = narrow, .narrow = true},
                      {FileType::kTiff, TiffFile({TestPage(1), TestPage(2)})}},
      .cover_page = true};
  constexpr uint32_t kPages = 1 + 2 + 1 + 2;

  // With a limit of 5 the event fails, yet its header and its cover page still give the full count
  // of 6. A limit of 6 lets the same fax through.
  Config.bfs = kPages - 1;
  const EventId over = Submit(fax);
  EXPECT_EQ(Ann().Info(over)->header.total_pages, kPages);
  EXPECT_EQ(RunUntilEnded(over), kStatusTooManyPages);
  EXPECT_EQ(dos::ReadWholeFile(CoverName(over)), Format("%u pages\r\n", kPages));

  Config.bfs = kPages;
  const EventId e = Submit(fax);
  EXPECT_EQ(RunUntilEnded(e), kStatusCompleted);
  EXPECT_EQ(PagesOnTheLine().size(), kPages);
  EXPECT_EQ(Ann().Info(e)->header.pages_sent, kPages);
  EXPECT_EQ(Ann().Info(e)->header.total_pages, kPages);
  Settle();
  // The comparison is of the whole output, so the event that failed has printed no sheet of its
  // own.
  EXPECT_EQ(ReadHostFile(Printer()), Format("\033E%u pages\r\n\033E", kPages));
}

using SummarySheet = EngineTest;

TEST_F(SummarySheet, IsPrintedWithoutTheCallersPrinterCommands) {
  pc.Write("TALVEX.SST", "$W from $I, $P pages\r\n");
  Start("prs=26");
  Ring({TiffFile({TestPage(1)}), TiffFile({TestPage(2)})}, "Far\033&l99X");
  const EventId e = AwaitFax();
  Settle();
  // In the pattern the blank before the question mark is optional: the caller's escape character
  // may turn into a blank or vanish, but the rest of the command is then plain text.
  EXPECT_THAT(ReadHostFile(Printer()),
              testing::MatchesRegex("\033EReceive from Far ?&l99X, 2 pages\r\n\033E"));
  EXPECT_FALSE(EvFlagsA[e] & kPrintQueued);
}

TEST_F(SummarySheet, WaitsForThePrinterWhileCoverPagesGoOn) {
  std::filesystem::create_directory(Printer());  // it cannot be opened: switched off
  Start("prs=26");
  Ring({TiffFile({TestPage(1)})});
  const EventId received = AwaitFax();
  Settle();
  // The sheet is not lost: the event keeps its print flag while the printer is halted.
  EXPECT_TRUE(PrinterHalted);
  EXPECT_TRUE(EvFlagsA[received] & kPrintQueued);

  const EventId sent = Submit({.destination = kFarNumber,
                               .attachments = {Dcx({TestPage(2)})},
                               .cover_page = true,
                               .to_name = "Bob"});
  EXPECT_EQ(RunUntilEnded(sent), kStatusCompleted);
  // The first page is the cover, whose pixels do not matter here.
  EXPECT_THAT(PagesOnTheLine(), ElementsAre(testing::_, TestPage(2)));

  std::filesystem::remove(Printer());
  // The path can be opened again, and with the halt lifted the sheet that waited is printed.
  PrinterHalted = false;
  Settle();
  EXPECT_THAT(ReadHostFile(Printer()), HasSubstr("Remote ID     Far office"));
}

}  // namespace
