// The push button.
#include "install/ui/control_kinds.h"
#include "install/ui/dialog.h"
#include "install/ui/menus.h"
#include "install/ui/style.h"

namespace ui {
namespace {

constexpr char kLeftMarker = 0x10, kRightMarker = 0x11;
constexpr uint8_t kLowerHalf = 0xDC, kUpperHalf = 0xDF;

// Blanks stand where the markers would, so the face keeps its width when the focus comes and goes.
void DrawFace(Control& button, bool focused) {
  const ControlItem& item = button.items.front();
  const bool marked = focused && UiStyle.button_markers;
  const std::string face = (marked ? kLeftMarker : ' ') + item.text + (marked ? kRightMarker : ' ');
  DrawItemText(*button.owner, button.col, button.row, item, face,
               focused ? button.focus_attr : button.normal_attr);
}

// The shadow is one cell to the right of the face and a row below it, shifted by one column.
// "~Yes" shows 3 letters, so the face is 5 cells wide, and the shadow covers column 5 beside it
// and columns 1 to 5 below.
void DrawShadow(Control& button) {
  const ControlItem& item = button.items.front();
  const int width = ShownLength(item.text) + 2;
  // Keeps the background of the window and makes the foreground black.
  const uint8_t attr = button.owner->BaseAttr() & 0xF0;
  // Blanks wipe out the shadow that was drawn while the button was enabled.
  button.owner->FillChars(button.col + width, button.row, 1, attr, item.disabled ? ' ' : kLowerHalf)
      .FillChars(button.col + 1, button.row + 1, width, attr, item.disabled ? ' ' : kUpperHalf);
}

Code Press(Control& button) {
  Control* submenu = button.CurrentItem().submenu;
  return submenu ? OpenSubmenu(*submenu, *button.owner, button.col, button.row + 1)
                 : Choose(button);
}

// Returns the code that ends the turn, if this key does.
std::optional<Code> TakeKey(Control& button, Code key) {
  // A double click on the button presses it; anywhere else it counts as a single click, which ends
  // the turn.
  if (key == kDoubleClick) key = ButtonHit(button) ? kbd::kEnter : kClick;
  const bool pressed = key == kbd::kEnter || key == ' ';
  // A button whose code is F1 gives help when pressed, and keeps the focus.
  if (key == kbd::kF1 || (pressed && button.GetSelection() == kbd::kF1)) {
    HelpKey(button);
    return std::nullopt;
  }
  // A disabled button swallows the press and goes on waiting.
  if (pressed) return button.CurrentItem().disabled ? std::nullopt : std::optional(Press(button));

  switch (key) {
    case kNoKey:
    case kbd::kTab:
    case kbd::kShiftTab:
    case kbd::kF10:
    case kbd::kPageUp:
    case kbd::kPageDown:
    case kClick:
      return key;
    case kbd::kEsc:  // which would count as a press of a disabled CANCEL button
      if (button.GetSelection() == key && button.CurrentItem().disabled) return std::nullopt;
      return key;
  }
  // Letters, digits and Alt keys may be hot keys of other controls, so they end the turn; what is
  // left is ignored.
  return IsAltKey(key) || IsLetterOrDigit(key) ? std::optional(key) : std::nullopt;
}

}  // namespace

void ButtonDraw(Control& button) {
  DrawFace(button, false);
  if (UiStyle.shadows) DrawShadow(button);
}

Code ButtonRun(Control& button, Turn turn) {
  button.current = 0;
  // The button acts without a key when its own code ended the previous turn, or when it is told to
  // act at once and the left mouse button is up.
  bool presses_itself = turn.previous == button.GetSelection() ||
                        (turn.start == Start::kActAtOnce && !LeftButtonDown());
  // Cleared after the first pass: a button that does not end its turn, such as a disabled one,
  // would otherwise press itself forever.
  for (;; presses_itself = false) {
    button.owner->SetCursor(button.col, button.row);
    DrawFace(button, true);
    AnnounceFocus(button);
    const Code key = presses_itself ? kbd::kEnter : NextKey(*button.owner);
    // The face goes back to normal before the key is acted on, since TakeKey may open a submenu or
    // end the turn.
    DrawFace(button, false);
    if (const auto ending = TakeKey(button, key)) return *ending;
  }
}

bool ButtonHit(Control& button) {
  return Clicked(*button.owner, button.col, button.row, button.items.front().text.size() + 2);
}

}  // namespace ui
