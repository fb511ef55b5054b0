/*
 * Converts generated bitmaps from DCX to TIFF and from TIFF to DCX and compares what comes out,
 * decoded again or byte for byte, with what went in. A begin call names the files, and a step
 * function without a handle then carries the conversion on, so the converters keep their state
 * between calls and a begin has to come before its steps. The fixture wraps both in one call and
 * hands back the reported bits. Damaged inputs are mostly good files with single fields patched at
 * known offsets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "base/format.h"
#include "platform/imaging/tiff.h"
#include "platform/pc/faults.h"
#include "server/faxdoc/cover_images.h"
#include "server/faxdoc/images/dcx_to_tiff.h"
#include "server/faxdoc/images/tiff_to_dcx.h"
#include "tests/support/fax_images.h"
#include "tests/support/test_pc.h"

namespace {

using namespace std::string_literals;
using testing::ElementsAre;

// The signature takes 4 bytes, the page's offset 4 and the zero that ends the offset table 4, so
// the PCX header begins at byte 12.
constexpr size_t kFirstPcx = 12;  // in a DCX file of one page

Bitmap AtFaxWidth(const Bitmap& page) {
  Bitmap fitted(kFaxWidth, page.height());
  fitted.Draw(page, 0, 0);
  return fitted;
}

template <Record T>
std::string Patched(std::string file, size_t offset, T value) {
  // The value replaces as many bytes as it has itself, so nothing behind it moves. Its type
  // decides the width: le16 changes two bytes, le32 four.
  return file.replace(offset, sizeof value, AsText(BytesOf(value)));
}

// Of a little-endian file's first directory.
size_t EntryOffset(const std::string& tiff, uint16_t tag) {
  // Bytes 4 to 7 hold the directory's offset, and its 2-byte entry count is stepped over. The
  // search does not stop at that count, so the tag has to be in the directory.
  size_t at = Load<le32>(AsBytes(tiff), 4) + 2;
  while (at < tiff.size() && Load<le16>(AsBytes(tiff), at) != tag) at += 12;
  return at;
}
// The value is the last 4 of an entry's 12 bytes, behind tag, type and count. A 16-bit value lands
// in the first two of them, and 50 << 16 sets a pair of such values to 0 and 50.
std::string WithTag(const std::string& tiff, uint16_t tag, uint32_t value) {
  return Patched(tiff, EntryOffset(tiff, tag) + 8, le32(value));
}

class Converters : public testing::Test {
 protected:
  // All the bits that the steps reported, but kStepMore.
  uint16_t Run(uint16_t (*step)(uint16_t&, uint16_t&)) {
    uint16_t all = 0, result, rows_left, pages_left;
    do {
      // A bit that one step reports, say for a clipped page, must not be lost when later steps
      // report none.
      all |= result = step(rows_left, pages_left);
    } while (result & kStepMore);
    return all & ~kStepMore;
  }

  uint16_t Split(const std::string& dcx, uint8_t mode = kFineResolution) {
    pc.Write("IN.DCX", dcx);
    // Pages are numbered from 0 here, so page 0 goes to PAGE.001. A file that is no good has to
    // show in the bits of the steps, as nothing else is looked at.
    DcxToTiffBegin(
        "IN.DCX", [](int page) { return Format("PAGE.%03d", page + 1); }, mode);
    return Run(DcxToTiffStep);
  }

  // `expected_pages` sizes the offset table, with room for two pages more and a closing zero. For
  // 100 that is 103 entries of 4 bytes, so the first page begins at 4 + 412 = 416; for 1 a fourth
  // page no longer fits.
  uint16_t Join(const std::string& tiff, int expected_pages = 100) {
    pc.Write("IN.TIF", tiff);
    TiffToDcxBegin("IN.TIF", "OUT.DCX", expected_pages);
    return Run(TiffToDcxStep);
  }
  // Appends to the OUT.DCX that is there, so a Join has to come first.
  uint16_t Add(const std::string& tiff) {
    pc.Write("IN.TIF", tiff);
    TiffToDcxAddPage("IN.TIF", "OUT.DCX");
    return Run(TiffToDcxStep);
  }
  std::vector<Bitmap> Joined() { return DcxPages(pc.Read("OUT.DCX")); }

  TestPc pc;
};

TEST_F(Converters, EveryRunLengthOfBothColoursIsCodedAsLibtiffCodesIt) {
  Bitmap page(kFaxWidth, 2 * (kFaxWidth + 1));
  // Each length gets two rows: run 5 makes row 10 black for 5 pixels and then white, and row 11
  // white for 5 and then black. A row that begins black also needs an empty white run in front.
  for (int run = 0; run <= kFaxWidth; ++run) {
    page.Fill({0, 2 * run, run, 2 * run + 1});
    page.Fill({run, 2 * run + 1, kFaxWidth, 2 * run + 2});
  }
  EXPECT_EQ(Split(DcxFile({page})), 0);
  EXPECT_THAT(TiffPages(pc.Read("PAGE.001")), ElementsAre(page));
  EXPECT_EQ(Join(TiffFile({page})), 0);
  EXPECT_THAT(Joined(), ElementsAre(page));
}

TEST_F(Converters, APageFileHasTheBytesThatTheDriverExpects) {
  Bitmap page(kFaxWidth, 3);
  page.Fill({2, 1, 5, 2});
  ASSERT_EQ(Split(DcxFile({page, page, page})), 0);

  // The value comes before the count, unlike in TiffEntry, so that a count of 1 can be left out.
  const auto entry = [](uint16_t tag, uint16_t type, uint32_t value, uint32_t count = 1) {
    return std::string(AsText(BytesOf(TiffEntry{tag, type, count, value})));
  };
  // Each EOL ends on a byte border, and spare bits before it count toward its 11 zeros. After 7
  // spare bits or 4, a single 0x80, read from the low bit up, completes it, which is why later
  // rows lack the first byte.
  const std::string white_row = "\x00\x80\xB2\x59\x01"s;  // EOL, 1728, 0; 7 bits to spare
  const std::string tiff = pc.Read("PAGE.003");
  // The rows begin at 210: 8 bytes of header, 2 of entry count, 15 entries of 12, 4 for the link
  // to no further directory and two resolutions of 8. Tag 297 holds the pair 0 and 3 even in
  // PAGE.003, so a page with a file of its own is numbered 0 there.
  EXPECT_EQ(tiff.substr(0, 210),
            "II\x2A\0\x08\0\0\0\x0F\0"s + entry(256, 4, 1728) + entry(257, 4, 3) +
                entry(258, 3, 1) + entry(259, 3, 3) + entry(262, 3, 0) + entry(266, 3, 2) +
                entry(273, 4, 210) + entry(277, 3, 1) + entry(278, 4, 3) +
                entry(279, 4, tiff.size() - 210) + entry(282, 5, 194) + entry(283, 5, 202) +
                entry(292, 4, 4) + entry(296, 3, 3) + entry(297, 3, 3 << 16, 2) +
                "\0\0\0\0\x80\x43\0\0\xD7\0\0\0\x4D\0\0\0\x01\0\0\0"s);
  // The runs 2, 3, 1664 and 59 are 0111 10 011000 01001010. Their 4 spare bits begin the next EOL.
  EXPECT_EQ(tiff.substr(210), white_row + "\x80\x9E\x21\x05"s + white_row.substr(1));
}

TEST_F(Converters, PagesOfOtherWidthsAreClippedOrPadded) {
  const std::vector<Bitmap> pages = {TestPage(1, 300), TestPage(2, 40, 2048), TestPage(3, 2, 1600)};
  // The old PAGE.002 is longer than the new one, so some of it would stay behind if the file were
  // written over but not cut.
  pc.Write("PAGE.002", std::string(100000, 'x'));
  EXPECT_EQ(Split(DcxFile(pages)), kStepClipped | kStepOverwriting);
  for (int i = 0; i < 3; ++i) {
    EXPECT_THAT(TiffPages(pc.Read(Format("PAGE.%03d", i + 1))), ElementsAre(AtFaxWidth(pages[i])));
  }
  EXPECT_THAT(pc.Read("PAGE.002"), testing::Not(testing::HasSubstr("xxxxxxxx")));

  EXPECT_EQ(Join(TiffFile(pages)), kStepClipped);
  EXPECT_THAT(Joined(), ElementsAre(pages[0], AtFaxWidth(pages[1]), AtFaxWidth(pages[2])));
}

TEST_F(Converters, AJoinedPageIsWhiteBesideItsWidthAndBehindItsStrip) {
  // libtiff puts each page's directory behind its rows, where a row that went on would find it.
  for (int width : {864, 1216, 1727}) {
    const std::vector<Bitmap> pages = {TestPage(width, 30, width), TestPage(7, 20, width)};
    EXPECT_EQ(Join(TiffFile(pages, {.high_bit_first = width == 1216})), 0) << width;
    EXPECT_THAT(Joined(), ElementsAre(AtFaxWidth(pages[0]), AtFaxWidth(pages[1]))) << width;
    // Without a byte count only the width tells where a row ends.
    EXPECT_EQ(Join(WithTag(TiffFile({pages[0]}), kTagStripByteCounts, 0)), 0) << width;
    EXPECT_THAT(Joined(), ElementsAre(AtFaxWidth(pages[0]))) << width;
  }

  // A strip that ends inside its last row: what lies behind it belongs to no row.
  ASSERT_EQ(Split(DcxFile({TestPage(9, 30)})), 0);
  std::string cut = pc.Read("PAGE.001");
  cut.resize(cut.size() - 7);
  // The byte count has to shrink with the file, so that the strip ends in mid row and the junk
  // added below lies outside it.
  cut = WithTag(cut, kTagStripByteCounts, cut.size() - kTiffHeadersSize);
  ASSERT_EQ(Join(cut), 0);
  const std::vector<Bitmap> alone = Joined();
  std::mt19937 random(5);
  std::string junk(200, '\0');
  for (char& byte : junk) byte = static_cast<char>(random());
  ASSERT_EQ(Join(cut + junk), 0);
  EXPECT_EQ(Joined(), alone);
}

TEST_F(Converters, ARowMayBePaddedToWholeBytesOrWordsAndThePaddingIsNotSent) {
  const Bitmap page = TestPage(1, 20, 208);  // 26 bytes
  for (int width : {192, 193, 200, 201, 204, 211, 212}) {
    // A line of 26 bytes suits widths from 193, which needs 25 bytes and one more to fill a word,
    // to 208. Up to 3 pixels may be missing as well, so 211 passes and 212 is refused, while 192
    // needs only 24 bytes.
    const bool fits = width > 192 && width < 212;
    ASSERT_EQ(Split(Patched(DcxFile({page}), kFirstPcx + 8, le16(width - 1))), fits ? 0 : 0x84)
        << width;
    if (!fits) continue;
    Bitmap expected = AtFaxWidth(page);
    expected.Fill({width, 0, kFaxWidth, 20}, false);
    EXPECT_THAT(TiffPages(pc.Read("PAGE.001")), ElementsAre(expected)) << width;
  }
}

TEST_F(Converters, AllPagesCanGoIntoOneTiffFileAndItsFirstIntoAPlainPcxFile) {
  const std::vector<Bitmap> pages = {TestPage(1, 300), TestPage(2), TestPage(3), TestPage(4)};
  pc.Write("IN.DCX", DcxFile(pages));
  EXPECT_EQ(DcxToTiffBeginOneFile("IN.DCX", "ALL.TIF", kFineResolution), kOutputCreated);
  EXPECT_EQ(Run(DcxToTiffStep), 0);
  const std::string tiff = pc.Read("ALL.TIF");
  EXPECT_EQ(TiffPages(tiff), pages);
  for (uint32_t page = 0; page < 4; ++page) {
    const TiffEntry number{297, 3, 2, 4 << 16 | page};
    // Directories have to lie on even offsets. A missing entry fails here too, as npos is odd.
    EXPECT_EQ(tiff.find(AsText(BytesOf(number))) % 2, 0u) << page;
  }

  pc.Write("OUT.PCX", std::string(100000, 'x'));
  EXPECT_EQ(TiffToDcxBeginImage("ALL.TIF", "OUT.PCX"), kOutputExisted);
  EXPECT_EQ(Run([](uint16_t& rows_left, uint16_t&) { return TiffToDcxRun(rows_left); }), 0);
  // Only the rows are compared, not the headers. Comparing up to the end of the file also shows
  // that the old 100000 bytes are gone.
  EXPECT_EQ(pc.Read("OUT.PCX").substr(128), PcxFile(pages[0]).substr(128));
  EXPECT_EQ(PcxHeight("OUT.PCX"), 299);
  EXPECT_EQ(PcxHeight("ALL.TIF"), -1);
}

TEST_F(Converters, AnImageIsKnownByItsFirstFourBytes) {
  // The s suffix keeps the zero byte. Without it the little-endian TIFF start would shrink to the
  // three bytes of the last case, which are too few to be known.
  const std::pair<std::string, int> cases[] = {{"\xB1\x68\xDE\x3A", 2},
                                               {"\x0A\x05\x01\x01", 1},
                                               {"II*\0"s, 0},
                                               {"MM\0*"s, 0},
                                               {"\x0A\x05\x01\x08", -1},
                                               {"II*!", -1},
                                               {"II*", -1}};
  for (const auto& [start, kind] : cases) {
    pc.Write("IMAGE", start);
    EXPECT_EQ(static_cast<int>(ImageKind("IMAGE")), kind) << start;
  }
  EXPECT_EQ(ImageKind("NONE"), ImageFormat::kOther);
}

TEST_F(Converters, ARunGoesOnInTheNextRowAndHalvingKeepsTheSecondOfEachPair) {
  // Four rows of two bytes: three black bytes, an empty run, five white ones.
  const std::string dcx =
      DcxFile({Bitmap(16, 4)}).substr(0, kFirstPcx + 128) + "\xC3\x00\xC0\x55\xC5\xFF"s;
  Bitmap whole(kFaxWidth, 4), halved(kFaxWidth, 2);
  // Three black bytes fill row 0 and half of row 1. Halving keeps rows 1 and 3, so only the half
  // row of 8 pixels is left.
  whole.Fill({0, 0, 16, 1});
  whole.Fill({0, 1, 8, 2});
  halved.Fill({0, 0, 8, 1});
  EXPECT_EQ(Split(dcx), 0);
  EXPECT_THAT(TiffPages(pc.Read("PAGE.001")), ElementsAre(whole));
  // PAGE.001 is there already from the Split above, but for a first page the steps are expected to
  // say nothing of that.
  EXPECT_EQ(Split(dcx, kHalveRows), 0);
  EXPECT_THAT(TiffPages(pc.Read("PAGE.001")), ElementsAre(halved));
}

TEST_F(Converters, ADcxFileThatIsNotWholeFails) {
  const std::string dcx = DcxFile({TestPage(1)});
  // Offsets count from the PCX header: 10 is the number of the last row, 65 the planes and 66 the
  // bytes in a line.
  const auto header = [&](size_t offset, auto value) {
    return Patched(dcx, kFirstPcx + offset, value);
  };
  const struct {
    const char* what;
    std::string file;
    uint16_t result;
  } cases[] = {
      {"empty", "", 0x84},
      {"signature", Patched(dcx, 0, le32(1)), 0x84},
      {"no page", DcxFile({}), 0x84},
      {"table without end", dcx.substr(0, 4) + std::string(5000, '\x01'), 0x84},
      {"page beyond the end", Patched(dcx, 4, le32(0xF0000000)), 0x84},
      {"one row", DcxFile({TestPage(1, 1)}), 0x84},
      {"line length", header(66, le16(215)), 0x84},
      {"four planes", header(65, uint8_t{4}), 0x88},
      {"cut short", dcx.substr(0, dcx.size() / 2), 0x84},
      {"only empty runs", dcx.substr(0, kFirstPcx + 128) + std::string(100000, '\xC0'), 0x84},
      {"height one too many", header(10, le16(40)), 0},
  };
  // Empty runs give no pixel, so only the end of the data can stop the decoder there. In the last
  // case a last row numbered 40 asks for 41 rows, one more than the data has, and that is let
  // through.
  for (const auto& c : cases) EXPECT_EQ(Split(c.file), c.result) << c.what;
}

TEST_F(Converters, ACoverImageLeavesTheOpenDocumentAlone) {
  const Bitmap page = TestPage(1, 200), logo = TestPage(2, 50, 400);
  pc.Write("IN.DCX", DcxFile({page}));
  pc.Write("LOGO.PCX", PcxFile(logo));
  uint16_t rows_left, pages_left;
  DcxToTiffBegin(
      "IN.DCX", [](int) { return "PAGE.001"; }, kFineResolution);
  // Three steps leave the page between its rows, so the logo is converted while the document is
  // unfinished. If the two shared a position or a buffer, PAGE.001 would come out wrong.
  for (int i = 0; i < 3; ++i) DcxToTiffStep(rows_left, pages_left);
  EXPECT_THAT(rows_left, testing::AllOf(testing::Gt(100), testing::Lt(200)));

  EXPECT_EQ(DcxToTiffBeginImage("LOGO.PCX", "LOGO.TIF", kFineResolution), kOutputCreated);
  while (DcxToTiffRun(rows_left) & kStepMore) continue;
  EXPECT_EQ(Run(DcxToTiffStep), 0);
  EXPECT_THAT(TiffPages(pc.Read("LOGO.TIF")), ElementsAre(AtFaxWidth(logo)));
  EXPECT_THAT(TiffPages(pc.Read("PAGE.001")), ElementsAre(page));
}

TEST_F(Converters, EveryStyleOfTiffGivesTheSamePixels) {
  const Bitmap page = TestPage(4, 100);
  // The bits of the counter pick the style, so all 32 mixes come up. Strips of 40 rows cut the 100
  // rows into 40, 40 and 20.
  for (int bits = 0; bits < 32; ++bits) {
    const TiffStyle style = {bool(bits & 1), bool(bits & 2), bool(bits & 4), bits & 8 ? 40 : 0,
                             bool(bits & 16)};
    EXPECT_EQ(Join(TiffFile({page}, style)), 0) << bits;
    EXPECT_THAT(Joined(), ElementsAre(style.fine ? page : WithRowsDoubled(page))) << bits;
  }
}

TEST_F(Converters, RowsAreDoubledUnlessTheyAreFinerThanTwoThirdsOfTheWidth) {
  const Bitmap page = TestPage(3, 10);
  const std::string tiff = TiffFile({page});
  const auto with_resolutions = [&](TiffRational x, TiffRational y) {
    // A resolution takes 8 bytes and does not fit into its entry, which holds their offset
    // instead.
    const std::string file =
        Patched(tiff, Load<le32>(AsBytes(tiff), EntryOffset(tiff, 282) + 8), x);
    return Patched(file, Load<le32>(AsBytes(file), EntryOffset(file, 283) + 8), y);
  };
  // Only the ratio counts, so the tag for the unit is left as it is: 98 to 204 is 0.48 and gets
  // doubled, 77 to 80.4 is 0.96 and does not. Exactly 200 to 300 still counts as coarse.
  const struct {
    const char* what;
    std::string file;
    bool doubled;
  } cases[] = {
      {"fine, per inch", with_resolutions({204, 1}, {196, 1}), false},
      {"normal, per inch", with_resolutions({204, 1}, {98, 1}), true},
      {"fine, per centimetre", with_resolutions({17280, 215}, {77, 1}), false},
      {"normal, per centimetre", with_resolutions({17280, 215}, {385, 10}), true},
      {"just above two thirds", with_resolutions({300, 1}, {2001, 10}), false},
      {"two thirds", with_resolutions({300, 1}, {200, 1}), true},
      {"none across", Patched(tiff, EntryOffset(tiff, 282), le16(281)), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Join(c.file), 0) << c.what;
    EXPECT_THAT(Joined(), ElementsAre(c.doubled ? WithRowsDoubled(page) : page)) << c.what;
  }
}

TEST_F(Converters, WithoutItsTagTheFillOrderIsTakenFromTheData) {
  Bitmap page = TestPage(5);
  page.Fill({0, 0, kFaxWidth, 1}, false);
  for (bool high_bit_first : {false, true}) {
    const std::string tiff = TiffFile({page}, {.high_bit_first = high_bit_first});
    // Renaming tag 266 to 265 hides it and keeps the tags ascending; a directory out of order
    // would be refused.
    EXPECT_EQ(Join(Patched(tiff, EntryOffset(tiff, 266), le16(265))), 0);
    EXPECT_THAT(Joined(), ElementsAre(page)) << high_bit_first;
  }
}

TEST_F(Converters, AJoinedFileHasTheBytesThatWorkstationsExpect) {
  Bitmap page(kFaxWidth, 1);
  page.Row(0)[0] = 0x01;
  page.Row(0)[1] = 0xF0;
  pc.Write("OUT.DCX", std::string(5000, 'x'));
  ASSERT_EQ(Join(TiffFile({page}, {.fine = false})), 0);

  // PCX has 0 for black, so 0x01 and 0xF0 turn into 0xFE and 0x0F. A byte from 0xC0 up would read
  // as a run length, so 0xFE needs a run of one. The other 214 white bytes are three runs of 63
  // and one of 25.
  const std::string row = "\xC1\xFE\x0F\xFF\xFF\xFF\xFF\xFF\xFF\xD9\xFF";
  // The single row is written twice, as the page is not fine, so the header's last row is 1. The
  // old 5000 bytes must be gone.
  EXPECT_EQ(pc.Read("OUT.DCX"), "\xB1\x68\xDE\x3A\xA0\x01"s + std::string(410, '\0') +
                                    "\x0A\x02\x01\x01\0\0\0\0\xBF\x06\x01\0\x80\x02\xC8\0"s +
                                    std::string(49, '\0') + "\x01\xD8" + std::string(61, '\0') +
                                    row + row);
}

TEST_F(Converters, ARefusedPageLeavesTheJoinedOnesWhole) {
  const Bitmap page = TestPage(6, 4);
  const std::string tiff = TiffFile({page});
  ASSERT_EQ(Join(tiff, 1), 0);
  const struct {
    const char* what;
    std::string file;
    uint16_t result;
  } cases[] = {
      {"no TIFF", "Dear Sir", 0x84},
      {"no directory", Patched(tiff, 4, le32(0)), 0x84},
      {"too wide", WithTag(tiff, 256, 2483), 0x84},
      {"no rows", WithTag(tiff, 257, 0), 0x84},
      {"grey", WithTag(tiff, 258, 8), 0x88},
      {"T.6", WithTag(tiff, 259, 4), 0x84},
      {"not coded", Patched(tiff, EntryOffset(tiff, 259), le16(260)), 0x84},
      {"tags out of order", Patched(tiff, EntryOffset(tiff, 262), le16(256)), 0x84},
      {"second", tiff, 0},
      {"third", tiff, 0},
      {"table full", tiff, 0xC0},
  };
  // Each case works on the file that those before it left, so their order counts. Only two add a
  // page, and with the first one they fill the table made for 1 expected page.
  for (const auto& c : cases) EXPECT_EQ(Add(c.file), c.result) << c.what;
  EXPECT_THAT(Joined(), ElementsAre(page, page, page));
}

TEST_F(Converters, ADirectoryThatLinksBackEndsTheFile) {
  const Bitmap page = TestPage(6, 4);
  const std::string tiff = TiffFile({page});
  const uint32_t directory = Load<le32>(AsBytes(tiff), 4);
  // The link to the next directory follows the 2-byte count and the 12-byte entries. Pointed at
  // its own directory, it would yield the same page again and again, and a page count of 50 must
  // not keep that going.
  const size_t link = directory + 2 + 12 * Load<le16>(AsBytes(tiff), directory);
  const std::string looped = Patched(tiff, link, le32(directory));
  const struct {
    const char* what;
    std::string file;
  } cases[] = {{"no page count", Patched(looped, EntryOffset(looped, 297), le16(298))},
               {"fifty pages", WithTag(looped, 297, 50 << 16)}};
  for (const auto& c : cases) {
    EXPECT_EQ(Join(c.file), 0) << c.what;
    EXPECT_THAT(Joined(), ElementsAre(page)) << c.what;
  }
}

TEST_F(Converters, DamagedCodesCostOnlyTheirRowAndMissingRowsAreWhite) {
  Bitmap page(kFaxWidth, 30);
  page.Fill({100, 0, 300, 30});
  ASSERT_EQ(Split(DcxFile({page})), 0);
  const std::string tiff = pc.Read("PAGE.001");
  // The rows are alike and begin on byte borders, so they are equally long: 2 bytes of EOL and 47
  // bits of codes make 8 bytes. Row 10 begins at 210 + 80, and its byte 3 lies among the codes.
  const size_t row_size = (tiff.size() - 210) / 30;

  ASSERT_EQ(Join(Patched(tiff, 210 + 10 * row_size + 3, uint8_t{0xFF})), 0);
  Bitmap joined = Joined().at(0);
  EXPECT_NE(joined, page);
  // With row 10 put right the pages must be equal, which shows that no other row was harmed.
  std::ranges::copy(page.Row(10), joined.Row(10).begin());
  EXPECT_EQ(joined, page);

  // Twenty whole rows and one byte are left, while the directory still promises 30.
  ASSERT_EQ(Join(tiff.substr(0, 210 + 20 * row_size + 1)), 0);
  page.Fill({0, 20, kFaxWidth, 30}, false);
  EXPECT_THAT(Joined(), ElementsAre(page));
}

TEST_F(Converters, RandomDamageNeitherCrashesNorHangs) {
  const std::string dcx = DcxFile({TestPage(7, 6), TestPage(8, 6)});
  const std::string tiff = TiffFile({TestPage(7, 6), TestPage(8, 6)}, {.rows_per_strip = 2});
  std::mt19937 random(1);
  const auto damaged = [&](std::string file) {
    for (int i = 0; i < 6; ++i) file[random() % file.size()] = random();
    // One file in eight is also cut short. The fixed seed makes a failure come again.
    return random() % 8 ? file : file.substr(0, random() % file.size());
  };
  for (int i = 0; i < 300; ++i) {
    if (!(Split(damaged(dcx)) & kStepFailed)) {
      EXPECT_EQ(TiffPages(pc.Read("PAGE.001")).size(), 1) << i;
    }
    if (!(Join(damaged(tiff)) & kStepFailed)) {
      EXPECT_FALSE(Joined().empty()) << i;
    }
  }
}

TEST_F(Converters, NoFailedReadOrWritePassesForSuccess) {
  const std::vector<Bitmap> pages = {TestPage(1, 200), TestPage(2, 200)};
  const std::string dcx = DcxFile(pages), tiff = TiffFile(pages);
  int operations = 0, failing = 0;
  pc::FileHook = [&](pc::FileOp op, std::string_view) {
    if (++operations != failing) return pc::Fault::kNone;
    return op == pc::FileOp::kWrite ? pc::Fault::kDiskFull : pc::Fault::kIoError;
  };
  for (bool joining : {false, true}) {
    for (failing = 1;; ++failing) {
      operations = 0;
      const uint16_t result = joining ? Join(tiff) : Split(dcx);
      // The run ended before the operation that was to fail, so each has had its turn. With 30
      // operations, round 31 stops here.
      if (operations < failing) break;
      if (result & kStepFailed) continue;
      // Cutting a file needs no room, so a full disk does not stop that.
      if (joining) {
        EXPECT_EQ(Joined(), pages) << failing;
      } else {
        EXPECT_THAT(TiffPages(pc.Read("PAGE.001")), ElementsAre(pages[0])) << failing;
        EXPECT_THAT(TiffPages(pc.Read("PAGE.002")), ElementsAre(pages[1])) << failing;
      }
      // The pages are emptied so that these good ones cannot pass for those of the next round.
      pc.Write("PAGE.001", "");
      pc.Write("PAGE.002", "");
    }
    EXPECT_GT(failing, 10);
  }
  // The hook outlives the test but refers to its locals, so it has to go before they do.
  pc::FileHook = nullptr;
}

}  // namespace
