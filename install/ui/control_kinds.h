// What the dialog asks of each kind of control, and what the kinds share. Not for the library's
// users.
#pragma once

#include <functional>
#include <optional>

#include "install/ui/control.h"

namespace ui {

enum class Start {
  kWait,
  kActAtOnce,   // the first key is taken to be Space
  kOpenAtOnce,  // a menu bar opens its current item
};

struct Turn {
  Start start = Start::kWait;
  std::optional<Code> previous;  // what ended the turn before
};

// Draw shows a control without the focus. Run takes keys until one ends its turn, and ends it with
// kNoKey when input has ended. Hit takes the owner's last click if that lies on the control.

void ButtonDraw(Control& button);
Code ButtonRun(Control& button, Turn turn);
bool ButtonHit(Control& button);

void GroupDraw(Control& group);
Code GroupRun(Control& group, Turn turn);
bool GroupHit(Control& group);

void FieldDraw(Control& field);
Code FieldRun(Control& field, Turn turn);
bool FieldHit(Control& field);

void MenuBarDraw(Control& bar);
Code MenuBarRun(Control& bar, Turn turn);
bool MenuBarHit(Control& bar);

void ListBoxDraw(Control& list);
Code ListBoxRun(Control& list, Turn turn);
bool ListBoxHit(Control& list);

void ListDraw(Control& list);
Code ListRun(Control& list, Turn turn);

// ---- For lists

int VisibleRows(const Control& list);
// Moves the current item by so many entries; to an end of the list with these two.
using ListMover = void (*)(Control& list, int by);
inline constexpr int kToFirst = -1'000'000, kToLast = 1'000'000;
Code RunListKeys(Control& list, Turn turn, ListMover move);

// ---- For all

uint8_t ItemAttr(const ControlItem& item, uint8_t attr);
// The text in `attr`, greyed when the item is disabled, with its hot letter marked.
void DrawItemText(Screen& on, int x, int y, const ControlItem& item, std::string_view text,
                  uint8_t attr);
void DrawCaption(Control& control, bool focused);
int LongestText(const Control& control);

// Shows the current item's hint and calls its on_focus.
void AnnounceFocus(Control& control);
// What choosing the current item gives: the result of its on_select, or else its code.
Code Choose(Control& control);

bool Clicked(const Screen& window, int x, int y, int width);
// The item that was clicked, where items from `top` on take a row each from (x, y).
std::optional<int> ClickedItem(const Screen& window, const Control& control, video::Rect rows);

bool Selectable(const ControlItem& item);  // neither a separator nor disabled
// Makes the first item that is `wanted` current, looking from `from` by `step` and round the end.
bool Seek(Control& control, int from, int step,
          const std::function<bool(const ControlItem&)>& wanted);
// The same for the next enabled item that has this key's letter as its hot key.
bool SeekHotKey(Control& control, Code key);

}  // namespace ui
