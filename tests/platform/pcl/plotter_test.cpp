// HP-GL/2 drawn into a PCL page. Places are worked out by hand: a plotter unit is 1/1016 inch, an
// inch is 204 pixels across and 196 down, and the default picture frame of letter paper is 8 by 10
// inches, its lower left corner, where plotter units begin, at pixel (51, 2058). So 1016 plotter
// units in from it lie at pixel (255, 1862). A line is as many whole pixels wide as it takes, 3 for
// the default 0.35 mm, and lies a trifle down and to the right: along y = 1862 it covers rows 1861
// to 1863.

#include "tests/platform/pcl/converter_test.h"

namespace {

using Plotting = ConverterTest;

std::string Plot(const std::string& instructions) { return "~%0BIN;" + instructions + "~%0A"; }

// Where ink begins and ends along one row or column: each run is [first, past).
std::vector<std::pair<int, int>> Runs(const Bitmap& page, int at, bool row) {
  std::vector<std::pair<int, int>> runs;
  const int length = row ? page.width() : page.height();
  for (int i = 0; i < length; ++i) {
    if (!(row ? page.Get(i, at) : page.Get(at, i))) continue;
    if (runs.empty() || runs.back().second != i) runs.push_back({i, i});
    runs.back().second = i + 1;
  }
  return runs;
}

// An inch square whose lower left corner lies an inch up and in from the frame's: pixels 255 to
// 459 across and 1666 to 1862 down. In PCL it starts 1 inch in and 8 inches below the top margin.
const std::string kSquare = "PU1016,1016;PM0;PD2032,1016,2032,2032,1016,2032;PM2;";
const std::string kPclSquare = "~*p300x2400Y~*c300a300b";
// And a half-inch square in the middle of it, both anticlockwise.
const std::string kSquares =
    "PU1016,1016;PM0;PD2032,1016,2032,2032,1016,2032;PM1;PU1270,1270;PD1778,1270,1778,1778,1270,"
    "1778;PM2;";

TEST_F(Plotting, LinesGoWhereThePenMovesAsWideAsThePen) {
  const std::pair<std::string, Box> cases[] = {
      {"PU1016,1016;PD2032,1016;", {255, 1861, 459, 1864}},
      {"PA1016,1016;PD;PR1016,0;", {255, 1861, 459, 1864}},
      {"PR1016,1016;PD1016,0;", {255, 1861, 459, 1864}},
      {"pu1016,1016 pd 2032 1016", {255, 1861, 459, 1864}},
      // 1 mm is 8 pixels; 1% of the frame's diagonal, 13011 units, 26.
      {"PW1;PU1016,1016;PD2032,1016;", {255, 1858, 459, 1866}},
      {"WU1;PW1;PU1016,1016;PD2032,1016;", {255, 1849, 459, 1875}},
      // The thinnest line is a pixel.
      {"PW0;PU1016,1016;PD2032,1016;", {255, 1862, 459, 1863}},
      {"PW.01;PU1016,1016;PD1016,2032;", {255, 1666, 256, 1862}},
      // Square and round ends reach half the width, 4 pixels, past the ends.
      {"PW1;LA1,2;PU1016,1016;PD2032,1016;", {251, 1858, 463, 1866}},
      {"PW1;LA1,4;PU1016,1016;PD2032,1016;", {251, 1858, 463, 1866}},
      // The frame is the edge of the plot.
      {"PW1;PU1016,0;PD2032,0;", {255, 2054, 459, 2058}},
      // Whatever the plotter does not know it passes over with its parameters.
      {"ZZ1,2;PU1016,1016;XY\"P;D\"5 5;PD2032,1016;", {255, 1861, 459, 1864}},
  };
  for (const auto& [instructions, box] : cases) {
    EXPECT_EQ(BoxOf(Page(Plot(instructions))), box) << instructions;
  }

  // A hairline at a slant keeps a pixel in every column and every row.
  const Bitmap slant = Page(Plot("PW0;PU1016,1016;PD2032,1524;"));
  for (int x = 255; x < 459; ++x) EXPECT_FALSE(Runs(slant, x, false).empty()) << x;
  for (int y = 1764; y < 1862; ++y) EXPECT_FALSE(Runs(slant, y, true).empty()) << y;
  // The corners of a wide bend are filled, and a mitre reaches its point.
  const Bitmap bend = Page(Plot("PW2;PU1016,1016;PD2032,1016,2032,2032;"));
  EXPECT_TRUE(bend.Get(466, 1869));
  EXPECT_FALSE(Page(Plot("PW2;LA2,5;PU1016,1016;PD2032,1016,2032,2032;")).Get(466, 1869));
}

TEST_F(Plotting, EncodedPolylinesAreOrdinaryMoves) {
  // 1016 is 2032 with its sign bit: 48 and 31 in base 64, or 16, 31 and 1 in base 32.
  ExpectAlike({
      {Plot("PE<=o\xDEo\xDEo\xDE\xBF;"), Plot("PU1016,1016;PD2032,1016;")},
      {Plot("PE7<=O^`O^`O^`_;"), Plot("PU1016,1016;PD2032,1016;")},
      // With a bit of fraction: 2032 halves, and 0 is 0.
      {Plot("PE>\xC1<=_\xFE_\xFE_\xFE\xBF;"), Plot("PU1016,1016;PD2032,1016;")},
      {Plot("PE:\xBF<=o\xDEo\xDE:\xC1o\xDE\xBF;"), Plot("SP0;PU1016,1016;SP1;PD2032,1016;")},
  });
}

TEST_F(Plotting, ScalingFramesAndRotationPlaceThePlot) {
  const std::pair<std::string, Box> cases[] = {
      {Plot("IP0,0,1016,1016;SC0,1,0,1;PU1,1;PD2,1;"), {255, 1861, 459, 1864}},
      {Plot("IR0,0,50,50;SC0,4,0,5;PU1,1;PD2,1;"), {255, 1861, 459, 1864}},
      {Plot("SC0,0.5,0,0.5,2;PU2032,2032;PD4064,2032;"), {255, 1861, 459, 1864}},
      // Isotropic: the unused half inch of height is shared above and below.
      {Plot("IP0,0,1016,2032;SC0,1,0,1,1;PU0,0;PD1,0;"), {51, 1959, 255, 1962}},
      {Plot("IW0,0,1524,4064;PU1016,1016;PD2032,1016;"), {255, 1861, 357, 1864}},
      // Turned a quarter: plotter units begin at the frame's lower right corner and run upwards.
      {Plot("RO90;PU1016,1016;PD2032,1016;"), {1478, 1666, 1481, 1862}},
      {Plot("RO180;PU1016,1016;PD2032,1016;"), {1275, 293, 1479, 296}},
      // A frame 2 inches square, at the cursor 1 inch in and 2 below the top margin.
      {"~*p300x600Y~*c0T~*c1440x1440Y" + Plot("PU0,254;PD1016,254;"), {255, 832, 459, 835}},
      {"~*p300x600Y~*c0T~*c1440x1440Y~*c1k1L" + Plot("PU0,254;PD1016,254;"), {255, 783, 663, 786}},
      // Entered at the cursor, and left at the pen.
      {"~*p300x600Y~%1BPR;PD1016,0;~%0A", {255, 489, 459, 492}},
      {"~*p300x600Y~%1BPR;PU1016,0;~%1A~*c300a300b0P", {459, 490, 663, 686}},
      {"~*p300x600Y~%1BPR;PU1016,0;~%0A~*c300a300b0P", {255, 490, 459, 686}},
      // Entered again at the pen, wherever the cursor has gone.
      {"~*p300x600Y~%1BPR;PU1016,0;~%0A~*p0x0Y~%0BPD1016,0;~%0A", {459, 489, 663, 492}},
      // The plot lies as the page does: in landscape the cursor is at the sheet's lower left.
      {"~&l1O~*p0x300Y~%1BPR;PD1016,0;~%0A", {305, 1921, 308, 2117}},
      {"~*p0x300Y~&a90P~%1BPR;PD1016,0;~%0A", {51, 293, 255, 296}},
  };
  for (const auto& [job, box] : cases) EXPECT_EQ(BoxOf(Page("~E" + job)), box) << job;
}

TEST_F(Plotting, ArcsCirclesAndCurvesFollowTheirPoints) {
  // Half a circle of half an inch, from (2032, 2032) round (1524, 2032) over the top.
  const Box arch{254, 1567, 460, 1666};
  const std::pair<std::string, Box> cases[] = {
      {"PU2032,2032;PD;AA1524,2032,180;", arch},
      {"PU2032,2032;PD;AR-508,0,180,1;", arch},
      {"PU1016,2032;PD;AT1524,2540,2032,2032;", arch},
      {"PU1016,2032;PD;RT508,508,1016,0;", arch},
      // The curve rises three quarters as high as its control points: 73.5 pixels.
      {"PU1016,2032;PD;BZ1016,2540,2032,2540,2032,2032;", {254, 1591, 460, 1666}},
      {"PU1016,2032;PD;BR0,508,1016,508,1016,0;", {254, 1591, 460, 1666}},
      {"PU1524,2032;CI508;", {254, 1567, 460, 1765}},
      // With the pen up an arc only moves it.
      {"PU2032,2032;AA1524,2032,180;PD1016,1016;", {254, 1666, 257, 1862}},
  };
  for (const auto& [instructions, box] : cases) {
    EXPECT_EQ(BoxOf(Page(Plot(instructions))), box) << instructions;
  }
  const Bitmap circle = Page(Plot("PU1524,2032;CI508;"));
  EXPECT_EQ(Runs(circle, 1666, true), (std::vector<std::pair<int, int>>{{254, 257}, {457, 460}}));
}

TEST_F(Plotting, LineTypesBreakTheLine) {
  const std::string line = "PU1016,1016;PD2032,1016;";
  // 10 mm patterns along 25.4 mm: half of each is dash, 40.2 pixels.
  EXPECT_EQ(Runs(Page(Plot("LT2,10,1;" + line)), 1862, true),
            (std::vector<std::pair<int, int>>{{255, 295}, {335, 375}, {416, 456}}));
  // Adaptive: 3 whole patterns of 8.47 mm.
  EXPECT_EQ(Runs(Page(Plot("LT-2,10,1;" + line)), 1862, true),
            (std::vector<std::pair<int, int>>{{255, 289}, {323, 357}, {391, 425}}));
  // Dots at the points only, and with LT; solid again.
  EXPECT_EQ(Runs(Page(Plot("LT0;PU1016,1016;PD2032,1016,2032,2032;")), 1862, true),
            (std::vector<std::pair<int, int>>{{254, 257}, {458, 461}}));
  EXPECT_EQ(Page(Plot("LT2;LT;" + line)), Page(Plot(line)));
  EXPECT_EQ(Page(Plot("LT2,10,1;LT;LT99;" + line)), Page(Plot("LT2,10,1;" + line)));
  // A dash and dot: 80% dash, then the dot in the middle of the 20% gap.
  const auto dotted = Runs(Page(Plot("PW0;LT4,25.4,1;" + line)), 1862, true);
  ASSERT_EQ(dotted.size(), 2u);
  EXPECT_EQ(dotted[0], std::pair(255, 418));
  EXPECT_NEAR(dotted[1].first, 255 + 0.9 * 204, 1);
}

TEST_F(Plotting, RectanglesWedgesAndPolygonsFill) {
  const Box square{255, 1666, 459, 1862};
  const struct {
    std::string instructions;
    Box box;
    int ink;
  } cases[] = {
      {"PU1016,1016;RA2032,2032;", square, 204 * 196},
      {"PU1016,1016;RR1016,1016;", square, 204 * 196},
      {kSquare + "FP;", square, 204 * 196},
      {kSquare + "FP1;", square, 204 * 196},
      // Two squares, one inside the other: even-odd leaves a hole, non-zero none.
      {kSquares + "FP;", square, 204 * 196 - 102 * 98},
      {kSquares + "FP1;", square, 204 * 196},
      // The outline of the square, 1 mm wide: 4.02 and 3.86 pixels on each side.
      {"PW1;PU1016,1016;EA2032,2032;", {251, 1662, 463, 1866}, 212 * 204 - 196 * 188},
      {"PW1;" + kSquare + "EP;", {251, 1662, 463, 1866}, 212 * 204 - 196 * 188},
      // A quarter of a disc of half an inch, up and to the right of the pen.
      {"PU2032,2032;WG508,0,90;", {459, 1568, 561, 1666}, 7851},
      // White paints out.
      {"PU1016,1016;RA2032,2032;SP0;PU1270,1270;RA1778,1778;", square, 204 * 196 - 102 * 98},
  };
  for (const auto& c : cases) {
    const Bitmap page = Page(Plot(c.instructions));
    EXPECT_EQ(BoxOf(page), c.box) << c.instructions;
    EXPECT_NEAR(CountInk(page), c.ink, c.ink / 100) << c.instructions;
  }
}

TEST_F(Plotting, FillTypesAreThePrintersPatterns) {
  const std::string checks = WithData("~*c", "W", "\0\0\1\0\0\2\0\x08\xF0\xF0"s);
  ExpectAlike({
      {Plot("FT10,50;" + kSquare + "FP;"), kPclSquare + "50g2P"},
      {Plot("FT21,1;PU1016,1016;RA2032,2032;"), kPclSquare + "1g3P"},
      {Plot("FT21,6;PU1016,1016;RR1016,1016;"), kPclSquare + "6g3P"},
      {"~*c7G" + checks + Plot("FT22,7;" + kSquare + "FP;"), "~*c7G" + checks + kPclSquare + "4P"},
      // The same pattern of 8 by 2 dots, defined in HP-GL/2.
      {Plot("RF3,8,2,1,1,1,1,0,0,0,0,2,2,2,2,0,0,0,0;FT11,3;" + kSquare + "FP;"),
       "~*c7G" + checks + kPclSquare + "4P"},
      // Transparent, the white of a pattern leaves what is under it; opaque, it covers it.
      {Plot("PU1016,1016;RA2032,2032;FT10,50;RA2032,2032;"), kPclSquare + "0P"},
      {Plot("PU1016,1016;RA2032,2032;TR0;FT10,50;RA2032,2032;"), kPclSquare + "50g2P"},
  });

  // Hatching: lines of the pen, 200 units apart through the plotter's origin, that is at 1200,
  // 1400, 1600, 1800 and 2000; crossed, the same lines upright too.
  const auto middle = [](const Bitmap& page, bool row) {
    std::vector<int> centres;
    for (const auto& [from, past] : Runs(page, row ? 1764 : 357, row)) {
      centres.push_back((from + past) / 2);
    }
    return centres;
  };
  const std::vector<int> across = {1672, 1710, 1749, 1787, 1826};
  const std::vector<int> down = {291, 332, 372, 412, 452};
  const Bitmap lines = Page(Plot("FT3,200;PU1016,1016;RA2032,2032;"));
  EXPECT_EQ(middle(lines, false), across);
  EXPECT_TRUE(middle(lines, true).empty());
  const Bitmap crossed = Page(Plot("FT4,200;" + kSquare + "FP;"));
  EXPECT_EQ(middle(crossed, false), across);
  EXPECT_EQ(middle(crossed, true), down);
  const Bitmap upright = Page(Plot("FT3,200,90;PU1016,1016;RA2032,2032;"));
  EXPECT_EQ(middle(upright, true), down);
}

TEST_F(Plotting, LabelsAreSetInTheNearestFace) {
  // The default face is of fixed spacing, 9 characters to the inch: like Courier at that pitch,
  // whose baseline is where the pen is, an inch up and in from the corner of the frame.
  const std::string pcl = "~&u7200D~(s0p9h3T~*p7200x";
  ExpectAlike({
      {Plot("PU1016,1016;LBHello\3"), pcl + "64800YHello"},
      {Plot("PU1016,1016;LBHe\3LBllo\3"), pcl + "64800YHello"},
      {Plot("DT@;PU1016,1016;LBHello@"), pcl + "64800YHello"},
      {Plot("DT@,0;PU1016,1016;LBHell@"), pcl + "64800YHell@"},
      // Lines are 4/3 em apart, and an em is 1333 units.
      {Plot("PU1016,1016;LBHe\r\nllo\3"), pcl + "64800YHe~*p7200x66577.7778Yllo"},
      // Label origins: the top is the height of a capital, 0.66 em, below the pen; the centre
      // of the label is half its width, 5 columns of 800 units, to the left.
      {Plot("LO3;PU1016,1016;LBHello\3"), pcl + "65680YHello"},
      {Plot("LO6;PU1016,1016;LBHello\3"), "~&u7200D~(s0p9h3T~*p5200x65680YHello"},
      {Plot("LO9;PU1016,1016;LBHello\3"), "~&u7200D~(s0p9h3T~*p3200x65680YHello"},
      {Plot("LO1;PU1016,1016;LBHe\3PR;PU0,-508;LBllo\3"), pcl + "64800YHe~*p+0x+3600Yllo"},
      {Plot("SD3,12;PU1016,1016;LBHello\3"), "~&u7200D~(s0p12h3T~*p7200x64800YHello"},
  });

  // SI gives a capital's height and a character's width, whose cell is half as wide again.
  const auto size = [&](const std::string& instructions) {
    const Box one = BoxOf(Page(Plot(instructions + "PU1016,1016;LBH\3")));
    const Box two = BoxOf(Page(Plot(instructions + "PU1016,1016;LBHH\3")));
    return std::pair(two[2] - one[2], one[3] - one[1]);
  };
  const auto [advance, height] = size("SI0.5,1;");
  EXPECT_NEAR(advance, 0.75 / 2.54 * 204, 1);
  EXPECT_NEAR(height, 1 / 2.54 * 196, 3);
  // SR in percent of P2 - P1: 1% of 8 inches wide, 2% of 10 high.
  const auto [relative_advance, relative_height] = size("SR1,2;");
  EXPECT_NEAR(relative_advance, 1.5 * 0.08 * 204, 1);
  EXPECT_NEAR(relative_height, 0.2 * 196, 3);

  // Upwards, by DI or DR, the label is the same picture turned.
  const Bitmap level = Page(Plot("SI0.3,0.5;PU1016,1016;LBHELLO\3"));
  for (const std::string direction : {"DI0,1;", "DR0,1;"}) {
    const Bitmap upright = Page(Plot("SI0.3,0.5;" + direction + "PU1016,1016;LBHELLO\3"));
    const Box a = BoxOf(level), b = BoxOf(upright);
    EXPECT_NEAR(b[2] - b[0], (a[3] - a[1]) * 204.0 / 196, 2) << direction;
    EXPECT_NEAR(b[3] - b[1], (a[2] - a[0]) * 196.0 / 204, 2) << direction;
    EXPECT_NEAR(b[1], 1862 - (a[2] - 255) * 196.0 / 204, 2) << direction;
    EXPECT_NEAR(CountInk(upright), CountInk(level), CountInk(level) / 20) << direction;
  }
}

}  // namespace
