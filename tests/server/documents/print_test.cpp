/*
 * Checks what the print engine sends to a printer, from the row functions that scale and pack up
 * to whole jobs run by the server. Print() starts a job with print_sched(), lets the server run
 * until PrintState is idle and returns the bytes that reached the printer. Expected bytes are
 * spelled out for tiny pages; larger ones are counted by their commands, or sent back as a PCL fax
 * and measured. The printer type and destination are taken from Config, which each test changes as
 * it goes.
 */
#include <algorithm>

#include "platform/pc/faults.h"
#include "server/core/config/server_config.h"
#include "server/faxdoc/print/print_engine.h"
#include "server/faxdoc/print/printer_models.h"
#include "tests/server/documents/engine_test.h"

namespace {

using namespace std::string_literals;
using testing::HasSubstr;

// Counts pieces that do not overlap. `piece` must not be empty, or the search would stay where it
// is.
int Occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = 0; (at = text.find(piece, at)) != text.npos; at += piece.size()) ++count;
  return count;
}

// Two bytes widen to three, so in the first case 0xE4 and 0xFF fill the row and the odd 0x55 is
// left out.
TEST(PrintScaling, WidensHalvesAndPacks) {
  // 11 10 01 00 is 111 100 001 000.
  EXPECT_EQ(WidenRow(PrintRow{0xE4, 0xFF, 0x55}), (PrintRow{0xF0, 0x8F, 0xFF}));
  // 11 10 01 00 10 10 10 11 is 1 0 1 0 1 0 1 1.
  EXPECT_EQ(HalveRow(PrintRow{0xE4, 0xAB}), PrintRow{0xAB});
  // A count byte n below 128 announces n + 1 bytes as they are, and one above 128 a byte repeated
  // 257 - n times: 0xFE is 3 times. The 300 zeros need three runs, 127 + 127 + 46.
  EXPECT_EQ(PackRow(PrintRow{1, 2, 3, 3, 3, 4}), (PrintRow{1, 1, 2, 0xFE, 3, 0, 4}));
  EXPECT_EQ(PackRow(PrintRow(300)), (PrintRow{0x82, 0, 0x82, 0, 0xD3, 0}));
}

TEST(PrintScaling, NarrowingDropsEverySeventeenthPixelAndStartsAfreshAt256) {
  const Bitmap page = TestPage(1, 1, 2592);
  Bitmap expected(2592, 1);
  // Columns 0, 17 and so on up to 255 go, then the count restarts and 256 goes too, right beside
  // 255. That removes 16 of every 256 pixels, leaving 15/16.
  for (int from = 0, to = 0; from < page.width(); ++from) {
    if (from % 256 % 17 != 0) expected.Set(to++, 0, page.Get(from, 0));
  }
  EXPECT_THAT(NarrowRow(page.Row(0)), testing::ElementsAreArray(expected.Row(0)));
}

class Printing : public EngineTest {
 protected:
  std::string Print(const std::string& file, int type) {
    Config.prt = type;
    pc.Write("JOB", file);
    std::filesystem::remove(Printer());
    EXPECT_EQ(print_sched("JOB", Config.prf), kPrintStarted);
    EXPECT_TRUE(RunUntil([] { return PrintState == kPrintIdle; }));
    return ReadHostFile(Printer());
  }
};

TEST_F(Printing, EachDriverSendsTheseBytes) {
  Start();
  Bitmap page(64, 2);
  page.Fill({0, 0, 2, 2});
  page.Fill({2, 0, 3, 1});
  page.Fill({8, 1, 12, 2});
  // One job as a whole: the frame around a single page differs between the drivers in nothing but
  // the resolution.
  const auto job = [](const std::string& dpi, const std::string& rows) {
    return "\033E\033*rB\033&l0E\033&l0L\033*p60Y\033*t" + dpi + "R\033*r0A" + rows +
           "\033*rB\f\033*p60Y\033*rB\033E\033E\033*rB";
  };
  // Two fax rows become three printer rows, and the middle one has only the ink that both share:
  // 0xF0 above, 0xE0 0x0F 0xC0 below, so 0xE0 between them.
  const std::string plain = "\033*b12W\xF0" + std::string(11, '\0') + "\033*b12W\xE0" +
                            std::string(11, '\0') + "\033*b12W\xE0\x0F\xC0" + std::string(9, '\0');
  // The row is one byte, 0xF0, followed by 0xF6, which stands for 11 zeros. The s suffix keeps the
  // string from ending at its first zero byte.
  const std::string packed =
      "\033*b2M\033*b4W\x00\xF0\xF6\x00\033*b4W\x00\xE0\xF6\x00\033*b6W\x02\xE0\x0F\xC0\xF8\x00"s;
  const std::string halved = "\033*b4W\x80\0\0\0"s;  // it would pack into no fewer
  const std::string expected[] = {job("300", plain),  job("100", halved),
                                  job("300", packed), job("100", "\033*b0M" + halved),
                                  job("300", packed), job("100", "\033*b0M" + halved)};
  for (int type = 1; type <= 6; ++type) {
    EXPECT_EQ(Print(PcxFile(page), type), expected[type - 1]) << type;
  }
}

TEST_F(Printing, APageThatIsALittleTooLongIsSqueezedAndALongerOneRunsOver) {
  Start();
  // Type 1 prints three rows for two, so 2156 rows make 3234 and lose 270; type 2 prints one for
  // two. With 2200 rows nothing is squeezed and a second sheet is used.
  const struct {
    int type, rows, printer_rows, sheets;
  } cases[] = {
      {1, 2000, 3000, 1},
      {1, 2156, 3234 - 270, 1},  // of 1078 pairs every fourth loses its middle row
      {1, 2200, 3300, 2},
      {2, 2000, 1000, 1},  // no excess at all
      {2, 2156, 980, 1},   // 11 rows give 5
      {2, 2200, 1100, 2},
  };
  for (const auto& c : cases) {
    const std::string sent = Print(DcxFile({Bitmap(1728, c.rows)}), c.type);
    // Blank rows are sent at full width too, 300 bytes or 100, so counting these commands counts
    // printer rows.
    EXPECT_EQ(Occurrences(sent, c.type == 1 ? "\033*b300W" : "\033*b100W"), c.printer_rows)
        << c.rows;
    EXPECT_EQ(Occurrences(sent, "\f"), c.sheets) << c.rows;
  }
}

// The smallest rectangle that holds all ink between these rows.
PixelRect InkedArea(const Bitmap& page, int top, int bottom) {
  // Starts inside out, so that the first ink found sets every side. Without ink the rectangle
  // stays inverted.
  PixelRect area = {page.width(), bottom, 0, top};
  for (int y = top; y < bottom; ++y) {
    // Jumps from run to run: `x` is where the next ink starts and `end` the first white pixel
    // after it.
    for (int x = 0, end = 0; (x = FindPixel(page.Row(y), end, true)) < page.width();) {
      end = FindPixel(page.Row(y), x, false);
      area = {std::min(area.left, x), std::min(area.top, y), std::max(area.right, end), y + 1};
    }
  }
  return area;
}

TEST_F(Printing, WhatEachPrinterIsSentShowsTheFaxWhenItIsFaxedAgain) {
  Start();
  Bitmap page(1728, 1900);
  page.Fill({200, 100, 1400, 400});
  page.Fill({300, 200, 1300, 300}, false);
  page.Fill({600, 1500, 900, 1800});
  for (int type = 1; type <= 6; ++type) {
    SCOPED_TRACE(type);
    const std::string sent = Print(DcxFile({page, page}), type);
    ASSERT_EQ(RunUntilEnded(Send({{FileType::kPcl, sent}})), kStatusCompleted) << LogText();
    const std::vector<Bitmap> sheets = PagesOnTheLine();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0], sheets[1]);

    // Both resolutions print 200 rows to the inch, and narrow 200 pixels to the inch by 15/16.
    const double across = kFaxXDpi / 200.0 * 15 / 16, down = kFaxFineYDpi / 200.0;
    // Row 1000 falls between the frame and the block even after scaling. Distances are taken
    // between the two, so that the margin at which the printer places the page does not count.
    const PixelRect frame = InkedArea(sheets[0], 0, 1000), block = InkedArea(sheets[0], 1000, 2100);
    EXPECT_NEAR(frame.right - frame.left, 1200 * across, 5);
    EXPECT_NEAR(block.left - frame.left, 400 * across, 5);
    EXPECT_NEAR(block.bottom - frame.top, 1700 * down, 5);
    EXPECT_NEAR(CountInk(sheets[0]) / (CountInk(page) * across * down), 1, 0.03);
  }
}

TEST_F(Printing, AFaxOfManyPagesIsOneWholeJob) {
  Start();
  const std::string sent = Print(DcxFile(std::vector(150, Bitmap(1728, 4))), 5);
  EXPECT_EQ(Occurrences(sent, "\033*t300R"), 150);
  // The same three resets as for a single page, so none falls between the pages.
  EXPECT_EQ(Occurrences(sent, "\033E"), 3);
}

TEST_F(Printing, ThePrinterStringsAreNoFormats) {
  Start();
  // Just the first %d is replaced, by the resolution; everything else that looks like a format has
  // to come out as it stands.
  Config.ps1 = "<%s%n%d%d>";
  Config.ps4 = "M";
  Config.ps5 = "[%s]";
  EXPECT_THAT(Print(PcxFile(Bitmap(2048, 2)), 3), HasSubstr("<%s%n300%d>M[%s]"));
}

TEST_F(Printing, GoesToAFileOrNowhere) {
  Start();
  const std::string file = PcxFile(TestPage(1));
  const std::string sent = Print(file, 5);
  // The earlier text must survive, which shows that a job is added to the end of the file.
  pc.Write("SPOOL.PRN", "earlier");
  for (const char* printer : {"SPOOL.PRN", ""}) {
    Config.prf = printer;
    EXPECT_EQ(Print(file, 5), "");
  }
  EXPECT_EQ(pc.Read("SPOOL.PRN"), "earlier" + sent);
}

TEST_F(Printing, RefusesWhatItCannotPrint) {
  Start();
  const std::string dcx = DcxFile({TestPage(1), TestPage(2)});
  pc.Write("TEXT", std::string(200, 't'));
  pc.Write("CUT", dcx.substr(0, 300));
  pc.Write("GOOD", dcx);
  for (const char* path : {"NONE", "TEXT", "CUT"}) {
    EXPECT_EQ(print_sched(path, "prn"), kPrintRefused) << path;
  }
  Config.prt = 0;
  EXPECT_EQ(print_sched("GOOD", "prn"), kPrintRefused);
  Config.prt = 5;
  EXPECT_EQ(print_sched("GOOD", "prn"), kPrintStarted);
  // The server has not run since the previous call, so that job is still under way.
  EXPECT_EQ(print_sched("GOOD", "prn"), kPrintRefused);
  EXPECT_THAT(LogText(), HasSubstr("print_sched when not idle"));
  EXPECT_FALSE(PrinterHalted);
}

TEST_F(Printing, AFaxWaitsForAPrinterThatIsOffOrFails) {
  // A directory in the printer's place makes opening it fail.
  std::filesystem::create_directory(Printer());
  Start("prs=2\nrte=8");
  Ring({TiffFile({TestPage(1)})});
  const EventId e = AwaitFax();
  const auto expect_halt = [&](const char* message) {
    Settle();
    EXPECT_THAT(LogText(), HasSubstr(message));
    // Clearing the flag lets the engine try again at the next Settle(). It is cleared here because
    // the fax is expected to stay queued and be printed later.
    EXPECT_TRUE(std::exchange(PrinterHalted, false));
    EXPECT_TRUE(EvFlagsA[e] & kPrintQueued);
    std::filesystem::remove(Printer());
  };
  expect_halt("Printer not ready -- halting print engine");

  // A full disk is no critical error: the write is only short.
  pc.Write("SPOOL.PRN", "");
  Config.prf = "SPOOL.PRN";
  pc::FileHook = [writes = 0](pc::FileOp op, std::string_view path) mutable {
    const bool printing = op == pc::FileOp::kWrite && path.ends_with("SPOOL.PRN");
    // Fails the tenth write to the spool file, when part of the job is already written.
    return printing && ++writes == 10 ? pc::Fault::kDiskFull : pc::Fault::kNone;
  };
  expect_halt("Printer error -- halting print engine");

  Config.prf = "prn";
  Settle();
  EXPECT_FALSE(pc.Has(AttachName(e, 1)));
  const std::string sent = ReadHostFile(Printer());
  // The job was begun again from its first byte, so it equals one printed without trouble.
  EXPECT_EQ(sent, Print(DcxFile({TestPage(1)}), 5));
}

}  // namespace
