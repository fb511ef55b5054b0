// Radio groups, in which the one mark follows the focus, and check-box groups.
#include <algorithm>

#include "install/ui/control_kinds.h"
#include "install/ui/dialog.h"

namespace ui {
namespace {

// The strings from Mark must be this long, or Area would no longer match what is drawn and
// clicked.
constexpr int kMarkWidth = 4;

bool IsRadio(const Control& group) { return group.type == ControlType::kRadioGroup; }

video::Rect Area(const Control& group) {
  return {group.col, group.row, LongestText(group) + kMarkWidth, group.count()};
}

std::string Mark(const Control& group, const ControlItem& item) {
  if (IsRadio(group)) return item.checked ? "(\x07) " : "( ) ";
  return item.checked ? "[X] " : "[ ] ";
}

void DrawItems(Control& group, bool focused) {
  // In a radio group the checks are derived from the current item at every draw, so moving the
  // focus is all it takes to change the choice.
  if (IsRadio(group)) {
    group.ClearChecks();
    group.CurrentItem().checked = true;
  }
  DrawCaption(group, focused);
  for (int i = 0; i < group.count(); ++i) {
    const ControlItem& item = group.items[i];
    // Every row is blanked to the full width first; a separator, whose text is empty, stays blank
    // and gets no mark.
    group.owner->FillChars(group.col, group.row + i, Area(group).width, group.normal_attr, ' ');
    if (item.text.empty()) continue;
    DrawItemText(*group.owner, group.col, group.row + i, item, Mark(group, item) + item.text,
                 focused && i == group.current ? group.focus_attr : group.normal_attr);
  }
}

// A disabled check box can take the focus, since that does not check it.
bool CanFocus(const Control& group, const ControlItem& item) {
  return IsRadio(group) ? Selectable(item) : !item.text.empty();
}

void Move(Control& group, int from, int step) {
  // The search wraps, so Down on the last item leads to the first. If no item qualifies, the
  // current one stays.
  Seek(group, from, step, [&](const ControlItem& item) { return CanFocus(group, item); });
}

void Toggle(Control& group) {
  ControlItem& item = group.CurrentItem();
  if (!IsRadio(group) && !item.disabled) item.checked = !item.checked;
}

bool FocusClickedItem(Control& group) {
  const auto clicked = ClickedItem(*group.owner, group, Area(group));
  // A click is stricter than the keys: it does not move to a disabled check box, although the
  // arrows can.
  if (!clicked || !Selectable(group.items[*clicked])) return false;
  group.current = *clicked;
  return true;
}

// Returns the code that ends the turn, if this key does.
std::optional<Code> TakeKey(Control& group, Code key) {
  // A double click off the items becomes a plain click, which ends the turn and lets the dialog
  // find its target.
  if (key == kDoubleClick) key = FocusClickedItem(group) ? kbd::kEnter : kClick;
  if (key == kbd::kEnter) {
    if (!group.CurrentItem().on_select) return group.GetSelection();
    // The callback's result is handled like a key: a Space toggles the item and the turn goes on,
    // while a Tab ends it.
    key = Choose(group);
  }
  switch (key) {
    case kbd::kHome:
      Move(group, 0, 1);
      break;
    case kbd::kEnd:
      Move(group, group.count() - 1, -1);
      break;
    case kbd::kUp:
    case kbd::kLeft:
      Move(group, group.current - 1, -1);
      break;
    case kbd::kDown:
    case kbd::kRight:
      Move(group, group.current + 1, 1);
      break;
    case ' ':
      Toggle(group);
      break;
    case kbd::kF1:
      HelpKey(group);
      break;
    default:
      // A letter that matches an item here only moves the current item. Any other goes to the
      // dialog, which looks for it in the other controls.
      if (!IsLetterOrDigit(key) || !SeekHotKey(group, key)) return key;
  }
  return std::nullopt;
}

}  // namespace

void GroupDraw(Control& group) {
  // Seek makes the first checked item current, which carries a check set by the caller into the
  // display. Without one the group starts on its first item.
  if (IsRadio(group) && !Seek(group, 0, 1, &ControlItem::checked)) group.current = 0;
  DrawItems(group, false);
}

Code GroupRun(Control& group, Turn turn) {
  // The current item stays if it can take the focus; otherwise the next one that can is used.
  Move(group, group.current, 1);
  if (turn.start == Start::kActAtOnce) Toggle(group);
  std::optional<Code> ending;
  while (!ending) {
    DrawItems(group, true);
    // The cursor stands inside the brackets: for a group at column 10 it is at 11.
    group.owner->SetCursor(group.col + 1, group.row + group.current);
    AnnounceFocus(group);
    ending = TakeKey(group, NextKey(*group.owner));
  }
  DrawItems(group, false);
  return *ending;
}

bool GroupHit(Control& group) {
  // A click on the caption gives the group the focus without touching an item.
  if (Clicked(*group.owner, group.col, group.row - 1, ShownLength(group.caption))) return true;
  if (!FocusClickedItem(group)) return false;
  // A button held down can be reported several times, so the box changes only on a click reported
  // with the button up.
  if (!LeftButtonDown()) Toggle(group);
  DrawItems(group, false);
  return true;
}

}  // namespace ui
