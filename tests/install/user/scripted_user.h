// A user at the screen, who does the next step of a script whenever the program waits for input.
// When the script has run out, so has the input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "install/ui/input.h"
#include "install/ui/screen.h"
#include "platform/pc/mouse.h"
#include "tests/support/test_pc.h"

struct Step {
  Step(int key);
  Step(const char* keys) : Step(std::string(keys)) {}
  Step(std::string keys);
  template <std::invocable Function>
  Step(Function function) : act(function) {}

  std::function<void()> act;
  std::string awaited;  // the step is held back until the screen shows this
};
using Script = std::vector<Step>;

void Play(Script script);

// In screen cells. A click comes too late to pair up with an earlier one.
Step Click(int col, int row);
Step DoubleClick(int col, int row);
Step Drag(int col, int row, int to_col, int to_row);

std::string ScreenText(int col, int row, int width);
bool ScreenShows(std::string_view text);
// Steps that fail the test unless the screen shows this, and unless they are reached.
Step Sees(std::string text);
Step Sees(int col, int row, std::string text);
// For a program that polls while it works, and so would take the next step too early.
Step Awaits(std::string text);

// A PC on a virtual clock, with a mouse and the library's texts.
class UiTest : public testing::Test {
 protected:
  UiTest();
  ~UiTest() override;

  TestPc pc_;
  ui::Screen screen_;
};
