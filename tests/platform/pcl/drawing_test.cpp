// Places are worked out by hand: an inch is 204 pixels across and 196 down, and the logical page
// of letter paper begins a quarter of an inch in, with its top margin half an inch down.

#include "tests/platform/pcl/converter_test.h"

namespace {

using Drawing = ConverterTest;

// 720 decipoints are one inch, so this fills 204 by 196 pixels with its upper left corner at the
// cursor.
const std::string kInchSquare = "~*c720h720v0P";

TEST_F(Drawing, ThePageAndTheCursorPutAMarkWhereThePrinterWould) {
  // With 300 units to the inch, position 300,600 is one inch across and two down. That gives 51 +
  // 204 = 255 and 98 + 392 = 490. Rows are the paper's length times 196: 11 inches make 2156, and
  // 14 make 2744. Ledger is scaled by 8.5/11, so its left edge of 51 becomes 39.
  const struct {
    std::string job;
    int rows;
    Box box;
  } cases[] = {
      {"~*p0x0Y", 2156, {51, 98, 255, 294}},
      {"~*p300x600Y", 2156, {255, 490, 459, 686}},
      {"~&u600D~*p600x1200Y", 2156, {255, 490, 459, 686}},
      {"~&a720h1440V", 2156, {255, 490, 459, 686}},
      {"~*p900x900Y~*p-600x-300Y", 2156, {255, 490, 459, 686}},
      {"~&a10c11.25R", 2156, {255, 490, 459, 686}},
      {"~*p300x600Y~&f0S~*p0x0Y~&f1S", 2156, {255, 490, 459, 686}},
      {"~&l0E~*p-99x-9999Y", 2156, {51, 0, 255, 196}},
      {"~&l0e-180u720Z~*p0x0Y", 2156, {0, 196, 204, 392}},
      {"~&a20L~*p0Y\r", 2156, {459, 98, 663, 294}},
      {"~&l2D~*p0x0Y\n\n~=~=", 2156, {51, 392, 255, 588}},
      {"~&k15H~*p0x0Y \t", 2156, {255, 98, 459, 294}},
      {"~&l26A~*p0x0Y", 2291, {48, 98, 252, 294}},
      {"~&l84P~*p0x0Y", 2744, {51, 98, 255, 294}},
      {"~&l6A~*p0x0Y", 2575, {39, 76, 197, 227}},  // ledger, reduced to 8.5/11
      // Landscape begins 0.2 inch from the bottom of the sheet, and runs upwards.
      {"~&l1O~*p0x0Y", 2156, {102, 1921, 306, 2117}},
      {"~&l2O~*p0x0Y", 2156, {1479, 1862, 1683, 2058}},
      {"~&l3O~*p0x0Y", 2156, {1428, 39, 1632, 235}},
      {"~*p300x600Y~&a90P", 2156, {255, 294, 459, 490}},
      {"~%-12345X@PJL SET PAPER = LEGAL\r\n@PJL ENTER LANGUAGE=PCL\r\n~E~*p0x0Y",
       2744,
       {51, 98, 255, 294}},
  };
  for (const auto& c : cases) {
    const Bitmap page = Page("~E" + c.job + kInchSquare);
    // The width is that of a fax line whatever the paper, slightly less than the 1734 pixels of
    // 8.5 inches.
    EXPECT_EQ(page.width(), 1728);
    EXPECT_EQ(page.height(), c.rows) << c.job;
    EXPECT_EQ(BoxOf(page), c.box) << c.job;
  }
}

TEST_F(Drawing, PagesEndWhereThePrinterWouldEjectThem) {
  const auto lines = [](int count, const char* end = "\r\n") {
    std::string text;
    while (count-- > 0) text += "line"s + end;
    return text;
  };
  // A page holds 60 lines at six to the inch. Without the skip at the bottom, the 10.5 inches
  // below the top margin hold 63, and at eight to the inch 80 fit in the ten inches. A form feed
  // right after another gives a blank page, but a reset with nothing drawn since the last page
  // gives none. A change of orientation or paper ejects the page.
  const std::pair<std::string, size_t> cases[] = {
      {"~Ea\f~E", 1},
      {"~Ea\f\fb", 3},
      {"~Ea~Eb~E~E", 2},
      {"~Ea~&l1Ob~&l3Ac", 3},
      {"~Ea~%-12345Xb", 2},
      {"~E" + lines(60) + "\f", 1},
      {"~E" + lines(61), 2},
      {"~E~&l0L" + lines(63), 1},
      {"~E~&l8D" + lines(80), 1},
      {"~E~&l20F" + lines(41), 3},
      {lines(121, "\n") + "\x1A", 3},
  };
  for (const auto& [job, pages] : cases) {
    EXPECT_EQ(Pages(job).size(), pages) << job;
    EXPECT_EQ(status.pages, pages);
  }
}

TEST_F(Drawing, TextFollowsItsControlCodesAndSymbolSets) {
  // A line feed keeps the column, so "b" after "a\n" lands one column in. A tab goes to column 8,
  // and a backspace then puts the underscore below the "b". A right margin at column 3 leaves room
  // for four characters. In the last pair, a reset and form feeds are data of unknown commands and
  // must have no effect.
  ExpectAlike({
      {"~&k2Ga\nb", "a\r\nb"},
      {"~&k1Ga\rb", "a\r\nb"},
      {"a\nb", "a\r\n b"},
      {"a\tb\b_", "a       b\r        _"},
      {"~&a3M~&s0Cabcdef", "abcd\r\nef"},
      {"~)s3Ba\016b\017c", "a~(s3Bb~(s0Bc"},
      {"~(s3b16.67H~(3@a", "a"},
      {"~&k2Sabc", "~(s16.67Habc"},
      {"~(10U~&p1X\x14", "~(0N\xB6"},
      {"\xC5\xDE", "~(0N\xE9\xDF"},  // Roman-8 is the default
      {"~(10U\x82\xE1", "~(19U\xE9\xDF"},
      {"~(7J\xB0\xB1\xAA\xAB\xB4", "~(19U\x93\x94\x96\x97\x95"},
      {"~(6JM\xA9", "~(7J\xAB\xAD"},
      {"a~*z5Q~(s4W~E\f!~&x3w\f\f\f2Zb", "ab"},  // unknown, with their data
  });
  // Plain text is a PC's, and keeps the end of a long line.
  EXPECT_EQ(Page("\x82\n" + std::string(82, 'x')),
            Page("~E\xC5\r\n" + std::string(80, 'x') + "\r\nxx"));
}

TEST_F(Drawing, ThePiecesOfABoxJoin) {
  const Bitmap page = Page(std::string(80, '\xC4'));
  const Box box = BoxOf(page);
  // Looks for the first white pixel from the left edge of the line. Finding it at the right edge
  // means there is no gap between the 80 characters.
  EXPECT_EQ(FindPixel(page.Row(box[1]), box[0], false), box[2]);
}

TEST_F(Drawing, EachOfTheTwelveFacesIsItsOwn) {
  std::vector<Bitmap> seen;
  for (const std::string family : {"1p16901T", "1p16602T", "0p4099T"}) {
    std::vector<int> ink;
    for (const std::string style : {"0s0B", "0s3B", "1s0B", "1s3B"}) {
      const Bitmap page = Page("~E~(s" + family + "~(s" + style + "Hamburgefonstiv");
      // Compares with every page so far, so a face that fell back on another of the twelve would
      // be caught.
      EXPECT_THAT(seen, testing::Not(testing::Contains(page))) << family << style;
      seen.push_back(page);
      ink.push_back(CountInk(page));
    }
    // The styles run plain, bold, italic and bold italic, so each bold one is compared with its
    // lighter partner.
    EXPECT_GT(ink[1], ink[0]) << family;
    EXPECT_GT(ink[3], ink[2]) << family;
  }
}

TEST_F(Drawing, CharactersAreAsWideAsThePrintersOwn) {
  // From code 0020 on, the space is 250 and "!" 1000 thousandths of the type size. At 72 points,
  // four "!" and a space make 4.25 inches, or 867 pixels. The fixed pitches ignore the table: five
  // characters at ten to the inch are 102 pixels.
  pc.Write("TALVEX.WID", "; a comment\r\nface 4101 0 0\r\n0020 250 1000\r\n");
  // The underline shows how far the cursor has moved.
  const std::pair<std::string, int> cases[] = {
      {"~(s10H!! !!", 102}, {"~(s5H!! !!", 204}, {"~(s1p72v4101T!! !!", 867}};
  for (const auto& [job, width] : cases) {
    const Box box = BoxOf(Page("~E~*p0x600Y~&d0D" + job));
    EXPECT_EQ(box[2] - box[0], width) << job;
    EXPECT_EQ(box[3], 495) << job;  // 8 dots below the baseline
  }
}

// Every row states its own length, so an empty one becomes "~*b0W".
std::string Rows(int mode, const std::vector<std::string>& rows) {
  std::string job = "~*b" + std::to_string(mode) + "M";
  for (const std::string& row : rows) job += WithData("~*b", "W", row);
  return job;
}

TEST_F(Drawing, EveryCompressionGivesTheSamePicture) {
  const std::string start = "~*p0x0Y~*t75R~*r1A", gap(40, '\0');
  const std::string first = "\xFF\xFF\xFF\x81", second = "\xFF\x0F\xFF\x81" + gap + "\x3C";
  // The expected picture has a repeated row and two blank ones, so that each method can use its
  // own shortcuts for them.
  const std::string plain = start + Rows(0, {first, second, second, "", "", first});
  // In mode 1 a count of 2 means three bytes. In mode 3 an empty row repeats the one above; the
  // bytes 1F 0B mean an offset of 31 + 11 = 42, which after two bytes leads to byte 44, where 3C
  // stands. At 75 dots to the inch two rows are 8 units, hence the move of +8Y. The job with a
  // raster size of 8 by 1 keeps one byte of one row.
  ExpectAlike({
      {start + Rows(1, {"\2\xFF\0\x81"s, "\0\xFF\0\x0F\0\xFF\0\x81\x27\0\0\x3C"s}) + Rows(3, {""}) +
           "~*b2Y" + Rows(1, {"\2\xFF\0\x81"s}),
       plain},
      {start + Rows(2, {"\xFE\xFF\x80\0\x81"s}) + Rows(3, {"\1\x0F\x1F\x0B\x3C", ""}) + "~*b2Y" +
           Rows(3, {"\x60" + first}),
       plain},
      {start +
           Rows(5, {"\0\0\4"s + first + "\3\0\5\1\x0F\x1F\x0B\x3C\5\0\1\4\0\2\1\0\4\2\xFF\0\x81"s}),
       plain},
      {start + Rows(0, {first, second, second}) + "~*rB~*p+8Y~*r1A" + Rows(0, {first}), plain},
      {"~*r8s1T" + start + Rows(0, {first, first}), start + Rows(0, {"\xFF"})},
      {start + Rows(9, {"\x81\xFF\0\x81"s, "\x08\x0F\x78\x1B\x3C", ""}) + "~*b2Y" +
           Rows(9, {"\x03" + first}),
       plain},
  });
}

// A DeskJet's replacement delta rows, with offsets and counts too long for their control bytes.
TEST_F(Drawing, ReplacementDeltaRowsGoOnInTheBytesThatFollow) {
  const std::string start = "~*p0x0Y~*t300R~*r1A", digits = "0123456789";
  // 7F asks for more of both numbers: the offset is 15 + 255 + 5 = 275, and the count is 7 + 2 + 1
  // = 10, the ten digits.
  const std::string first = std::string(275, '\0') + digits;
  // FF marks a repeated byte: the offset is 3 + 17 = 20, and the count is 31 + 7 + 2 = 40 times
  // AA. From byte 60 on, the row above stays.
  const std::string second = std::string(20, '\0') + std::string(40, '\xAA') + first.substr(60);
  ExpectAlike({{start + Rows(9, {"\x7F\xFF\x05\x02" + digits, "\xFF\x11\x07\xAA"}),
                start + Rows(0, {first, second})}});
}

TEST_F(Drawing, ARasterHasItsSizeAtEveryResolutionAndOrientation) {
  for (const int dpi : {75, 100, 150, 200, 300, 600}) {
    const std::string inch = std::to_string(dpi);
    // The raster width cuts the 640 dots of the first row to one inch. The empty mode 3 rows
    // repeat it until there are as many rows as dots in an inch.
    const std::string picture = "~*p300x600Y~*t" + inch + "R~*r" + inch + "s1A" +
                                Rows(0, {std::string(80, '\xFF')}) +
                                Rows(3, std::vector<std::string>(dpi - 1));
    const std::string square = "~*p300x600Y" + kInchSquare;
    ExpectAlike({{picture, square}});
    if (dpi != 300) continue;
    // Under r0F the picture turns with the page. Under r3F it keeps to the upright sheet, so from
    // the same cursor it covers the square that begins one inch, or 300 units, further left.
    ExpectAlike({{"~&l1O~*r0F" + picture, "~&l1O" + square},
                 {"~&l1O~*r3F" + picture, "~&l1O~*p0x600Y" + kInchSquare}});
  }
}

TEST_F(Drawing, HairlinesSurviveAndGreysStayGrey) {
  for (const std::string dpi : {"300", "600"}) {
    // Sixteen lines each way, one dot thick, at every phase of the fax's grid.
    std::vector<std::string> rows(16 * 17, std::string(34, '\0'));
    for (int y = 0; y < std::ssize(rows); ++y) {
      for (int x = 0; x < 16 * 17; ++x) {
        if (x % 17 == 8 || y % 17 == 8) rows[y][x / 8] |= PixelMask(x);
      }
    }
    const Bitmap page = Page("~E~*t" + dpi + "R~*r1A" + Rows(0, rows));
    const Box box = BoxOf(page);
    int across = 0, down = 0;
    // The last row lies below the lowest horizontal line, so just the vertical ones cross it, and
    // the last column works the same way round. A sum of 16 means that no line was lost and none
    // is two pixels wide there.
    for (int x = box[0]; x < box[2]; ++x) across += page.Get(x, box[3] - 1);
    for (int y = box[1]; y < box[3]; ++y) down += page.Get(box[2] - 1, y);
    EXPECT_EQ(across, 16) << dpi;
    EXPECT_EQ(down, 16) << dpi;
  }

  std::vector<std::string> quarter(600);
  // Every second dot of every second row is black, which is a quarter of the square inch.
  for (int y = 0; y < 600; y += 2) quarter[y] = std::string(75, '\xAA');
  EXPECT_NEAR(CountInk(Page("~E~*t600R~*r1A" + Rows(0, quarter))) / (204.0 * 196), 0.25, 0.03);
  // A rule one inch wide and 1/1200 inch high must still fill one whole row of 204 pixels.
  EXPECT_EQ(CountInk(Page("~E~&u1200D~*p6x3Y~*c1200a1b0P")), 204);
}

TEST_F(Drawing, FillsHaveTheirShades) {
  const std::string checks = WithData("~*c", "W", "\0\0\1\0\0\2\0\x08\xF0\xF0"s);
  // Shares of black in one square inch. The pattern bytes F0 are half black. Over solid black, a
  // pattern leaves the black between its dots unless v1O makes its white opaque. Likewise v1N lets
  // 25 blank rows at 75 to the inch erase a third, leaving 0.67.
  const std::pair<std::string, double> cases[] = {
      {"~*c2g2P", 0.02},
      {"~*c15g2P", 0.13},
      {"~*c50g2P", 0.5},
      {"~*c100g2P", 1},
      {"~*c1g3P", 0.09},
      {"~*c5g3P", 0.17},
      {"~*c7G" + checks + "~*c4P", 0.5},
      {"~*c50G~*v2T~*c5P", 0.5},
      {"~*c0P~*c150a1P", 0.5},
      {"~*c0P~*c15g2P", 1},
      {"~*c0P~*v1O~*c15g2P", 0.13},
      {"~*c0P~*v1N~*t75R~*r75s1A~*b25Y", 0.67},
  };
  for (const auto& [job, black] : cases) {
    EXPECT_NEAR(CountInk(Page("~E~*c300a300B" + job)) / (204.0 * 196), black, 0.01) << job;
  }
}

// A proportional font of symbol set 0Q, and in it a bar that stands on the baseline: 75 dots wide,
// 150 high, and moving the cursor by 150.
const std::string kFontHeader = WithData(
    "~*c9D~)s", "W", "\0\x40\0\1\0\0\0\0\0\0\0\0\0\1\0\x11\1\x2C\0\xC8"s + std::string(44, '\0'));
// The height is 150, the width 75 and the advance 600 quarter dots, which is 150 dots. The bitmap
// is one run-length row: 149 repeats, no white, 75 black.
const std::string kBar = "\4\0\x0E\2\0\0\0\0\0\x96\0\x4B\0\x96\2\x58\x95\0\x4B"s;

TEST_F(Drawing, ADownloadedFontDrawsItsBitmaps) {
  // The character code is set to 65, so the blocks define "A". A second block continues the bitmap
  // of the first.
  const auto font = [](const std::vector<std::string>& blocks) {
    std::string job = kFontHeader + "~*c65E";
    for (const std::string& block : blocks) job += WithData("~(s", "W", block);
    return job + "~*p0x600Y";
  };
  const std::string plain_bar = "\4\0\x0E\1"s + kBar.substr(4, 12), row(10, '\xFF');
  std::string half;
  for (int y = 0; y < 75; ++y) half += row;
  // The same bar lying on its side, 150 wide and 75 high, and marked as turned; it has to come out
  // upright.
  const std::string lying = "\4\0\x0E\2\1\0\xFF\x6A\0\x4B\0\x96\0\x4B\2\x58\x4A\0\x96"s;
  // The bars start at 450, which is 150 above the baseline at 600. Two advances of 150 and a space
  // of 75 put the third at 375. A character the font lacks moves the cursor like the space.
  const std::string bars = "~*c75a150B~*p0x450Y~*c0P~*p150X~*c0P~*p375X~*c0P";
  // The last three jobs show that c5F keeps the font through a reset, that a reset drops it
  // otherwise, and that c2F deletes it.
  ExpectAlike({
      {font({kBar}) + "~(9XAA A", bars},
      {font({kBar}) + "~(0QAA?A", bars},
      {font({plain_bar + half, "\4\1" + half}) + "~(9XAA A", bars},
      {font({lying}) + "~(9XAA A", bars},
      {font({kBar}) + "~*c5F~E~*p0x600Y~(9XAA A", bars},
      {font({kBar}) + "~E~(9XA", "A"},
      {font({kBar}) + "~*c2F~(9XA", "~*p0x600YA"},
  });
}

TEST_F(Drawing, MacrosAndOverlays) {
  // Defining a macro leaves its number current, so the jobs below can run it without naming it
  // again.
  const std::string bold = "~&f1y0X~(s3Bb~&f1X";
  const std::string form = "~&f2y0X~*p0x900Yform~&f1X";
  // Running with 2X lets the macro's bold carry on, while 3X puts the old style back. A reset
  // drops a macro unless 10X has made it permanent, and 8X deletes it. The overlay turned on by 4X
  // is drawn on each page in the default style, though the page itself is italic, until 5X ends it
  // before the third page.
  ExpectAlike({
      {bold + "a~&f2Xc", "a~(s3Bbc"},
      {bold + "a~&f3Xc", "a~(s3Bb~(s0Bc"},
      {bold + "~&f2y0X~&f1y2X~&f2X~&f1X~&f2y3Xc", "~(s3Bbb~(s0Bc"},
      {bold + "~&f10X~E~&f1y2X", "~(s3Bb"},
      {bold + "~E~&f1y2Xa", "a"},
      {bold + "~&f8X~&f2Xa", "a"},
      {form + "~&f4X~(s1Sa\r\fb\r\f~&f5Xc",
       "~(s1Sa~(s0S~*p0x900Yform\r\f~(s1Sb~(s0S~*p0x900Yform\r\f~(s1Sc"},
  });
}

}  // namespace
