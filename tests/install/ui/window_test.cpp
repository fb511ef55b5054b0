/*
 * Tests windows, input and scroll bars by what a user would notice: the cells on the screen and
 * the codes that GetKey returns. Input comes as steps given to Play or as mouse reports made
 * directly, and is read back through GetKey. The fixtures are UiTest under other names, so each
 * test that uses one starts with its own screen_ and a virtual clock.
 */
#include <unistd.h>

#include "install/ui/field_format.h"
#include "install/ui/scroll_bar.h"
#include "platform/pc/poll.h"
#include "tests/install/user/scripted_user.h"

namespace ui {
namespace {

using Windows = UiTest;
using Input = UiTest;
using ScrollBars = UiTest;

TEST_F(Windows, DrawFrameTitleAndShadowAndPutBackWhatTheyCovered) {
  video::Fill({0, 0, 80, 25}, {'.', 0x17});
  const auto before = video::Save({0, 0, 80, 25});
  {
    const auto window = OpenWindow(screen_, 2, 1, 8, 3, 0x1F, "~Hi");
    // Write shows a tilde as it is. Put reads two as one tilde and a single one as a change of
    // colour, so "~~~b" gives a plain tilde in column 5 and a b in 0x70 in column 6.
    window->Write("~a").Put("~~~b");
    EXPECT_EQ(ScreenText(1, 1, 10), ".\xDA\xC4Hi\xC4\xC4\xC4\xBF.");
    EXPECT_EQ(ScreenText(1, 2, 10), ".\xB3~a~b  \xB3.");
    EXPECT_EQ(video::GetCell(5, 2).attr, 0x1F);
    EXPECT_EQ(video::GetCell(6, 2).attr, 0x70);
    // The frame takes columns 2 to 9 and rows 1 to 3. The shadow lies two columns to the right and
    // one row down, so 11,2 and 4,4 darken while 10,1 and 3,4 keep their colour.
    for (auto [col, row, attr] :
         {std::tuple{10, 1, 0x17}, {11, 2, 0x08}, {3, 4, 0x17}, {4, 4, 0x08}}) {
      EXPECT_EQ(video::GetCell(col, row).attr, attr) << col << "," << row;
    }
    EXPECT_EQ(window->Width(), 5);
  }
  EXPECT_EQ(video::Save({0, 0, 80, 25}), before);
}

TEST_F(Windows, AreMovedOntoTheScreenAndLoseAShadowThatWouldNotFit) {
  // Four rows from row 24 would pass the bottom, so the frame moves up to 25 - 4 = 21. Centring
  // halves what is left over, (25 - 10) / 2 = 7, and stops at 0 for a frame taller than the
  // screen.
  const std::tuple<video::Rect, int, int> cases[] = {
      {FrameAt(screen_, 5, 24, 80, 4), 0, 21},
      {CentredFrame(screen_, 40, 10), 20, 7},
      {CentredFrame(screen_, 79, 30), 0, 0},
  };
  for (auto [frame, col, row] : cases)
    EXPECT_EQ(std::pair(frame.col, frame.row), std::pair(col, row));

  // The frame ends in column 78, and a shadow two columns wide would need column 80, which does
  // not exist. The part below, in row 6, is then left out too.
  const Window window(FrameAt(screen_, 1, 1, 78, 5), 0x1F);
  EXPECT_EQ(video::GetCell(10, 6).attr, 0x07);
}

TEST(FieldFormat, RightAlignsAndCuts) {
  // A width of 0 cuts nothing. Cutting keeps the leading digits: 64 is 100 in octal and becomes
  // 10.
  EXPECT_EQ(FormatLong(-12, 5) + FormatHex(-1, 0) + FormatOctal(64, 2) + FormatChar('x', 2),
            "  -12ffffffff10 x");
}

TEST_F(Input, TellsClicksFromDoubleClicksAndKeepsThemInOrderWithKeys) {
  Window window(FrameAt(screen_, 10, 5, 20, 10), 0x1F);
  // The first step queues mouse and keyboard input together, before any of it is read, so the
  // codes below also prove the order between the two devices.
  Play({[] {
          DoubleClick(12, 7).act();
          kbd::Type('a');
          mouse::Report({30, 9, false, true});
          mouse::Report({30, 9});
        },
        Click(12, 7), Click(12, 7)});
  for (Code expected : {397, 398, 97, 13, 397, 397, 0}) EXPECT_EQ(GetKey(window), expected);
  // Counted from the first cell inside the frame: 12 - 10 - 1 and 7 - 5 - 1.
  EXPECT_EQ(std::pair(window.MouseX(), window.MouseY()), std::pair(1, 1));
  EXPECT_TRUE(InputEnded());
}

TEST_F(Input, RepeatsAHeldButtonAndCallsTheIdleCallback) {
  // The write end stays open, so the input is silent but not at its end, and GetKey has to go on
  // waiting.
  int silent_input[2];
  ASSERT_EQ(pipe(silent_input), 0);
  dup2(silent_input[0], STDIN_FILENO);
  kbd::Open();

  int calls = 0;
  screen_.idle_interval = 4;
  screen_.idle_callback = [&](Screen&) {
    // Pressed once and not released, so the second kClick can only come from repetition.
    if (++calls == 3) mouse::Report({1, 1, true});
  };
  const pc::Instant start = pc::Now();
  for (int click = 0; click < 2; ++click) EXPECT_EQ(GetKey(screen_), kClick);
  EXPECT_TRUE(LeftButtonDown());
  EXPECT_NEAR((pc::Now() - start) / pc::Ticks(1), 2 * 5 + 2 * 3, 2);
}

TEST_F(Input, EndsEvenWithAButtonHeld) {
  mouse::Report({.right = true});
  EXPECT_EQ(GetKey(screen_), kNoKey);
  // This report no longer has the right button down, and Enter comes only now. The left button
  // stays down, yet the next call must return kNoKey and not repeat clicks for ever.
  mouse::Report({.left = true});
  EXPECT_EQ(GetKey(screen_), kbd::kEnter);
  EXPECT_EQ(GetKey(screen_), kNoKey);
}

TEST_F(ScrollBars, PlaceTheThumbByTheValue) {
  ScrollBar bar(screen_, 0x70);
  bar.Place(0, 0, 9);
  // The thumb moves over rows 1 to 8, between the two end cells. 13 of 100 is still on row 1 and
  // 14 is on row 2. A range of 0 keeps it on row 1 whatever the value.
  const std::tuple<int, int, int> cases[] = {{100, 0, 1},  {100, 13, 1},  {100, 14, 2},
                                             {100, 55, 5}, {100, 100, 8}, {0, 5, 1},
                                             {3, 1, 1},    {3, 3, 8}};
  for (auto [range, value, row] : cases) {
    bar.SetRange(range);
    bar.SetValue(value);
    EXPECT_EQ(video::GetCell(0, row), (video::Cell{0xFE, 0x07})) << value << " of " << range;
  }
}

TEST_F(ScrollBars, TurnClicksAndDragsIntoCodes) {
  ScrollBar vertical(screen_, 0x70);
  HScrollBar horizontal(screen_, 0x70);
  screen_.vertical_bar = &vertical;
  screen_.horizontal_bar = &horizontal;
  // At 55 of 100 the thumb is on cell 5. A click reports a code and leaves the value alone. A drag
  // changes it, even if the pointer ends beside the bar, as at 22,3, or past its end, as at 20,20.
  const std::tuple<Step, Code, int> cases[] = {
      {Click(20, 0), 401, 55},        {Click(20, 9), 400, 55},
      {Click(20, 2), 329, 55},        {Click(20, 7), 337, 55},
      {Click(21, 7), 397, 55},        {Drag(20, 5, 22, 3), 402, 26},
      {Drag(20, 5, 20, 0), 403, 0},   {Drag(20, 5, 20, 20), 404, 100},
      {Click(0, 15), 406, 55},        {Click(9, 15), 405, 55},
      {Click(2, 15), 411, 55},        {Click(7, 15), 410, 55},
      {Drag(5, 15, 7, 15), 407, 76},  {Drag(5, 15, 0, 15), 408, 0},
      {Drag(5, 15, 30, 15), 409, 100}};
  for (const auto& [step, code, value] : cases) {
    vertical.SetRange(100);
    vertical.PlaceAndSet(20, 0, 9, 55);
    horizontal.SetRange(100);
    horizontal.PlaceAndSet(0, 15, 9, 55);
    Play({step});
    EXPECT_EQ(GetKey(screen_), code);
    // Codes from 405 up belong to the horizontal bar in this table, the others to the vertical
    // one.
    EXPECT_EQ((code >= 405 ? horizontal : vertical).ScrollBarValue(), value) << code;
  }
}

}  // namespace
}  // namespace ui
