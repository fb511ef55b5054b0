// The menu bar.
#include "install/ui/control_kinds.h"
#include "install/ui/dialog.h"
#include "install/ui/menus.h"

namespace ui {
namespace {

std::string Face(const ControlItem& item) {
  return ' ' + (item.text.empty() ? std::string(1, video::kVerticalLine) : item.text) + ' ';
}

int Column(const Control& bar, int position) {
  int column = bar.col;
  for (int i = 0; i < position; ++i) column += ShownLength(Face(bar.items[i]));
  return column;
}

void DrawItems(Control& bar, bool focused) {
  for (int i = 0; i < bar.count(); ++i) {
    const ControlItem& item = bar.items[i];
    const bool lit = focused && i == bar.current && Selectable(item);
    DrawItemText(*bar.owner, Column(bar, i), bar.row, item, Face(item),
                 lit ? bar.focus_attr : bar.normal_attr);
  }
  bar.owner->GotoXY(Column(bar, bar.current), bar.row + 1);
}

void Step(Control& bar, int step) { Seek(bar, bar.current + step, step, Selectable); }

// What the bar does next: end its turn, act on another key at once, or wait for one.
struct Outcome {
  std::optional<Code> ending{}, next_key{};
};

Outcome OpenMenu(Control& bar) {
  const ControlItem& item = bar.CurrentItem();
  const Code result = OpenSubmenu(*item.submenu, *bar.owner, Column(bar, bar.current), bar.row + 1,
                                  ShownLength(Face(item)));
  switch (result) {
    case 0:
    case kbd::kF10:
    case kbd::kEnter:
      return {};
    case kbd::kLeft:
    case kbd::kRight:
      Step(bar, result == kbd::kLeft ? -1 : 1);
      return bar.CurrentItem().submenu ? Outcome{.next_key = kbd::kEnter} : Outcome{};
    default:
      return {.next_key = result};
  }
}

Outcome ChooseCurrent(Control& bar) {
  const ControlItem& item = bar.CurrentItem();
  if (!Selectable(item)) return {};
  if (item.submenu) return OpenMenu(bar);
  if (!item.on_select) return {.ending = item.code};
  const Code key = Choose(bar);
  return key == kbd::kF10 || key == kbd::kEnter ? Outcome{} : Outcome{.next_key = key};
}

Outcome TakeKey(Control& bar, Code key) {
  switch (key) {
    case kbd::kTab:
    case kbd::kRight:
      Step(bar, 1);
      break;
    case kbd::kShiftTab:
    case kbd::kLeft:
      Step(bar, -1);
      break;
    case kbd::kHome:
    case kbd::kF10:
      Seek(bar, 0, 1, Selectable);
      break;
    case kbd::kEnd:
      Seek(bar, bar.count() - 1, -1, Selectable);
      break;
    case kbd::kF1:
      HelpKey(bar);
      break;
    case kNoKey:
    case kbd::kEsc:
    case kClick:
      return {.ending = key};
    case kbd::kEnter:
      return ChooseCurrent(bar);
    case ' ':
      Seek(bar, 0, 1, Selectable);
      [[fallthrough]];
    case kbd::kDown:
    case kDoubleClick:
      if (MenuBarHit(bar)) return {.next_key = kbd::kEnter};
      break;
    default:
      if (key >= kFirstCommand) return {.ending = key};
      if (IsLetterOrDigit(HotLetterOfKey(key)) && SeekHotKey(bar, key))
        return {.next_key = kbd::kEnter};
  }
  return {};
}

}  // namespace

void MenuBarDraw(Control& bar) { DrawItems(bar, false); }

Code MenuBarRun(Control& bar, Turn turn) {
  Seek(bar, bar.current, 1, Selectable);
  Outcome outcome;
  if (turn.start != Start::kWait)
    outcome.next_key = turn.start == Start::kOpenAtOnce ? kbd::kEnter : ' ';
  while (!outcome.ending) {
    DrawItems(bar, true);
    bar.owner->SetCursor(Column(bar, bar.current) + 1, bar.row);
    AnnounceFocus(bar);
    outcome = TakeKey(bar, outcome.next_key ? *outcome.next_key : NextKey(*bar.owner));
  }
  DrawItems(bar, false);
  return *outcome.ending;
}

bool MenuBarHit(Control& bar) {
  for (int i = 0; i < bar.count(); ++i) {
    ControlItem& item = bar.items[i];
    if (Selectable(item) && Clicked(*bar.owner, Column(bar, i), bar.row, ShownLength(Face(item)))) {
      bar.ClearChecks();
      item.checked = true;
      bar.current = i;
      return true;
    }
  }
  return false;
}

}  // namespace ui
