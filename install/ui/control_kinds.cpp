/*
 * Shared helpers for the kinds of control: they colour items and captions, run what focusing or
 * choosing an item sets off, test the window's last click and search the items in a ring. Drawing
 * goes through ItemAttr and HotAttr, so greying and the hot letter's colour are settled in one
 * place. Seek is the base of the hot-key search, and it changes the current item only when it
 * finds a match.
 */
#include "install/ui/control_kinds.h"

#include <algorithm>

#include "install/ui/dialog.h"
#include "install/ui/style.h"

namespace ui {
namespace {

constexpr uint8_t kBlueBackground = 0x10;
constexpr uint8_t kGreyOnBlue = 0x17;
constexpr uint8_t kUnderlined = 0x01;  // on a monochrome screen, and only without a background

uint8_t HotAttr(uint8_t attr) {
  // The underline is returned whole, since it would be lost once joined with a background.
  if (UiStyle.hot_attr == kUnderlined) return kUnderlined;
  return (attr & kBackgroundBits) | (UiStyle.hot_attr & kForegroundBits);
}

}  // namespace

uint8_t ItemAttr(const ControlItem& item, uint8_t attr) {
  if (!item.disabled) return attr;
  const uint8_t background = attr & kBackgroundBits;
  // On blue the style's disabled_attr is not consulted.
  if (background == kBlueBackground) return kGreyOnBlue;
  return background | (UiStyle.disabled_attr & kForegroundBits);
}

void DrawItemText(Screen& on, int x, int y, const ControlItem& item, std::string_view text,
                  uint8_t attr) {
  attr = ItemAttr(item, attr);
  // A disabled item passes the same attribute twice, so its hot letter does not stand out.
  on.PutMarked(x, y, text, attr, item.disabled ? attr : HotAttr(attr));
}

void DrawCaption(Control& control, bool focused) {
  const uint8_t attr = focused ? UiStyle.focused_caption_attr : UiStyle.caption_attr;
  // The caption stands on the row above the control, so a control's row must leave space for it.
  control.owner->PutMarked(control.col, control.row - 1, control.caption, attr, HotAttr(attr));
}

int LongestText(const Control& control) {
  int longest = 0;
  for (const ControlItem& item : control.items) longest = std::max<int>(longest, item.text.size());
  return longest;
}

// The callbacks are copied, since they may add or remove items.
void AnnounceFocus(Control& control) {
  ShowItemHint(control.CurrentItem());
  if (const auto on_focus = control.CurrentItem().on_focus) on_focus(control);
}

Code Choose(Control& control) {
  const auto on_select = control.CurrentItem().on_select;
  return on_select ? on_select(control) : control.GetSelection();
}

bool Clicked(const Screen& window, int x, int y, int width) {
  return window.MouseY() == y && window.MouseX() >= x && window.MouseX() < x + width;
}

std::optional<int> ClickedItem(const Screen& window, const Control& control, video::Rect rows) {
  for (int row = 0; row < rows.height && control.top + row < control.count(); ++row) {
    if (Clicked(window, rows.col, rows.row + row, rows.width)) return control.top + row;
  }
  return std::nullopt;
}

bool Selectable(const ControlItem& item) { return !item.text.empty() && !item.disabled; }

bool Seek(Control& control, int from, int step,
          const std::function<bool(const ControlItem&)>& wanted) {
  const int count = control.count();
  for (int tried = 0; tried < count; ++tried) {
    // The second modulo brings a negative position back into range: from -1 with 5 items gives 4.
    // With no items the loop body never runs, so nothing is divided by zero.
    const int position = ((from + tried * step) % count + count) % count;
    if (wanted(control.items[position])) {
      control.current = position;
      return true;
    }
  }
  return false;
}

bool SeekHotKey(Control& control, Code key) {
  const Code letter = UpcaseKey(HotLetterOfKey(key));
  // Starting after the current item lets repeated presses go through items that share a letter.
  // The current one is tried last, so a sole match is still found.
  return Seek(control, control.current + 1, 1,
              [&](const ControlItem& item) { return item.hot_key == letter && Selectable(item); });
}

}  // namespace ui
