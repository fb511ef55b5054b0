/*
 * Plays a queue of steps to a program through the poll hook that Play installs. At a poll,
 * TakeNextStep acts out steps until one leaves a key or mouse event waiting, or until the next one
 * awaits a text that is not on the screen. Steps that look at the screen are counted when made and
 * again when acted, and the destructor of UiTest demands that the two agree.
 */
#include "tests/install/user/scripted_user.h"

#include <deque>

#include "install/ui/resource.h"
#include "platform/pc/poll.h"

namespace {

std::deque<Step> steps;
int looks_to_come = 0;

void TakeNextStep(bool /*may_sleep*/) {
  // A step that only looks leaves no input behind, so several of them can run in one poll.
  while (!steps.empty() && kbd::Peek() == 0 && !mouse::EventIsNext()) {
    // A copy, because pop_front destroys the queued step before act is called.
    const Step step = steps.front();
    if (!ScreenShows(step.awaited)) return;
    steps.pop_front();
    step.act();
  }
}

void PressAndRelease(int col, int row) {
  mouse::Report({col, row, true});
  mouse::Report({col, row, false});
}

Step Look(std::function<void()> check) {
  // Counted here and not in the returned function, so that a look that is never reached leaves the
  // count above 0.
  ++looks_to_come;
  return [check] {
    --looks_to_come;
    check();
  };
}

}  // namespace

Step::Step(int key) : act([key] { kbd::Type(key); }) {}

Step::Step(std::string keys)
    : act([keys] {
        // Unsigned, or a character above 127 could become a negative key.
        for (uint8_t key : keys) kbd::Type(key);
      }) {}

// Replaces the steps of an earlier script and drops unread keys. Looks among the replaced steps
// stay counted and fail the test at its end.
void Play(Script script) {
  while (kbd::Peek() != 0) kbd::Read();
  steps.assign(script.begin(), script.end());
  pc::SetPollHook(TakeNextStep);
}

Step Click(int col, int row) {
  return [=] {
    pc::AdvanceClock(std::chrono::seconds(2));
    PressAndRelease(col, row);
  };
}

Step DoubleClick(int col, int row) {
  return [=] {
    // Only this first click moves the clock, so the second press follows at the same virtual
    // moment and pairs with it.
    Click(col, row).act();
    PressAndRelease(col, row);
  };
}

Step Drag(int col, int row, int to_col, int to_row) {
  return [=] {
    mouse::Report({col, row, true});
    // Reports the button as still down at the target before letting go, which is what makes it a
    // drag.
    PressAndRelease(to_col, to_row);
  };
}

std::string ScreenText(int col, int row, int width) {
  std::string text;
  for (video::Cell cell : video::Save({col, row, width, 1})) text += cell.ch;
  return text;
}

bool ScreenShows(std::string_view text) {
  for (int row = 0; row < video::Rows(); ++row) {
    if (ScreenText(0, row, video::kColumns).find(text) != std::string::npos) return true;
  }
  return false;
}

Step Sees(std::string text) {
  return Look([=] { EXPECT_TRUE(ScreenShows(text)) << text; });
}

Step Sees(int col, int row, std::string text) {
  return Look([=] { EXPECT_EQ(ScreenText(col, row, text.size()), text); });
}

Step Awaits(std::string text) {
  // An empty look, so that a text that never appears fails the test as well.
  Step step = Look([] {});
  step.awaited = std::move(text);
  return step;
}

UiTest::UiTest() {
  pc::UseVirtualClock({1995, 6, 1}, {12, 0, 0});
  ui::MouseInit();
  ui::LoadResource(screen_, {"TEST"});  // from behind the test program
}

UiTest::~UiTest() { EXPECT_EQ(looks_to_come, 0) << "a script was not played to its end"; }
