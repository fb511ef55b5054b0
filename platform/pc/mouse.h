// The mouse, in screen cells. Its events wait in line with the keys, so that a click is neither
// lost nor overtaken however quickly the terminal sends it. The terminal shows the pointer.
#pragma once

namespace mouse {

struct State {
  int col = 0, row = 0;
  bool left = false, right = false;  // held down
  bool operator==(const State&) const = default;
};

// Asks the terminal, if the display is open on one, to report the mouse.
void Open();
void Close();

// The state after the last event taken.
State Current();
// Whether the next thing in line is a mouse event.
bool EventIsNext();
// Takes the oldest event, if there is one. It does not poll; kbd::Wait() does.
bool TakeEvent();

// Puts an event in line, as if the mouse had made it.
void Report(State state);

}  // namespace mouse
