// The list box, whose picture and keys are the dynamic list's too.
#include <algorithm>

#include "install/ui/control_kinds.h"
#include "install/ui/dialog.h"
#include "install/ui/menus.h"

namespace ui {
namespace {

constexpr int kMarkWidth = 2;
constexpr char kPointer = '\xAF', kTick = '\xFB';
constexpr std::string_view kEllipsis = "...";

int TextWidth(const Control& list) { return (list.width ? list.width : LongestText(list)) + 1; }

video::Rect Area(const Control& list) {
  return {list.col, list.row, kMarkWidth + TextWidth(list), VisibleRows(list)};
}

std::string Mark(const ControlItem& item, bool lit) {
  const char tick = item.checked ? kTick : ' ';
  return lit ? std::string{kPointer, tick} : std::string{tick, ' '};
}

std::string Fitted(const ControlItem& item, int width) {
  if (item.text.empty()) return std::string(width, video::kHorizontalLine);
  if (ShownLength(item.text) <= width) return item.text;
  std::string text = item.text;
  while (!text.empty() &&
         (ShownLength(text) + std::ssize(kEllipsis) > width || text.back() == '~')) {
    text.pop_back();
  }
  return text.append(kEllipsis.substr(0, width));
}

// A dynamic list knows only whether it is at an end of its entries.
void DrawBar(Control& list, video::Rect area) {
  ScrollBar& bar = *list.scroll_bar;
  const int column = area.right() + 1;
  if (list.type == ControlType::kListBox) {
    bar.SetRange(list.count());
    return bar.PlaceAndSet(column, area.row, area.height - 1, list.current + 1);
  }
  const int track = area.height - 2;
  const bool at_start = list.items.empty() || list.items.front().first_of_list;
  const int offset = at_start ? 0 : list.items.back().last_of_list ? track : (track + 1) / 2;
  bar.PlaceAndThumb(column, area.row, area.height - 1, offset);
}

void Draw(Control& list, bool focused) {
  const video::Rect area = Area(list);
  if (list.current < list.top || list.current >= list.top + area.height) list.top = list.current;
  list.top = std::max(std::min(list.top, list.count() - area.height), 0);

  DrawCaption(list, focused);
  for (int row = 0; row < area.height; ++row) {
    const int position = list.top + row;
    const bool lit = focused && position == list.current;
    const uint8_t attr = lit ? list.focus_attr : list.normal_attr;
    list.owner->FillChars(area.col, area.row + row, area.width, attr, ' ');
    if (position >= list.count()) continue;
    const ControlItem& item = list.items[position];
    DrawItemText(*list.owner, area.col, area.row + row, item,
                 Mark(item, lit) + Fitted(item, area.width - kMarkWidth), attr);
  }
  DrawBar(list, area);
}

// A step of one scrolls by one at the edge; a page takes the view with it.
void MoveInItems(Control& list, int by) {
  list.current = std::max(std::min(list.current + by, list.count() - 1), 0);
  if (std::abs(by) > 1) list.top = std::max(list.top + by, 0);
  list.top = std::clamp(list.top, list.current - VisibleRows(list) + 1, list.current);
}

std::optional<int> Distance(const Control& list, Code key) {
  switch (key) {
    case kbd::kUp:
    case kbd::kLeft:
    case kBarUp:
      return -1;
    case kbd::kDown:
    case kbd::kRight:
    case kBarDown:
      return 1;
    case kbd::kPageUp:
      return 1 - VisibleRows(list);
    case kbd::kPageDown:
      return VisibleRows(list) - 1;
    case kbd::kHome:
    case kBarTop:
      return kToFirst;
    case kbd::kEnd:
    case kBarBottom:
      return kToLast;
    default:
      return std::nullopt;
  }
}

void FollowThumb(Control& list) {
  if (list.type != ControlType::kListBox) return;
  list.current = list.top = std::min(*list.scroll_bar->ScrollBarValue(), list.count() - 1);
}

void ToggleTag(Control& list) {
  ControlItem& item = list.CurrentItem();
  if (!item.disabled && !item.no_tag) item.checked = !item.checked;
}

// These two return the code that ends the turn, if there is one.
std::optional<Code> TakeKey(Control& list, Code key, ListMover move);

std::optional<Code> ChooseCurrent(Control& list, ListMover move) {
  const ControlItem& item = list.CurrentItem();
  if (!Selectable(item)) return std::nullopt;
  if (item.submenu) {
    const Code result = OpenSubmenu(*item.submenu, *list.owner, Area(list).right() + 2,
                                    list.row + list.current - list.top);
    return result >= kFirstCommand ? std::optional(result) : std::nullopt;
  }
  if (!item.on_select) return item.code;
  const Code key = Choose(list);
  return key == kbd::kEnter ? key : TakeKey(list, key, move);
}

std::optional<Code> TakeKey(Control& list, Code key, ListMover move) {
  if (const auto distance = Distance(list, key)) {
    move(list, *distance);
    return std::nullopt;
  }
  switch (key) {
    case kBarDragged:
      FollowThumb(list);
      break;
    case ' ':
      ToggleTag(list);
      break;
    case kbd::kF1:
      HelpKey(list);
      break;
    case kbd::kTab:
    case kbd::kShiftTab:
    case kbd::kF10:
    case kbd::kInsert:
    case kbd::kDelete:
      return key;
    case kNoKey:
    case kbd::kEsc:
      return 0;
    case kbd::kEnter:
      return ChooseCurrent(list, move);
    case kClick:
    case kDoubleClick:
      if (!ListBoxHit(list)) return kClick;
      if (key == kDoubleClick) return ChooseCurrent(list, move);
      if (!LeftButtonDown()) ToggleTag(list);
      break;
    default:
      if (IsAltKey(key) || key >= kFirstCommand) return key;
      if (list.callbacks.character) {
        list.callbacks.character(list, key);
      } else {
        SeekHotKey(list, key);
      }
  }
  return std::nullopt;
}

}  // namespace

int VisibleRows(const Control& list) {
  const int room = list.owner->Height() - list.row;
  const bool as_many_as_fit = list.rows == 0 && list.type == ControlType::kDynamicList;
  const int wanted = as_many_as_fit ? room : (list.rows ? list.rows : list.count()) + 2;
  return std::max(std::min(wanted, room), 1);
}

Code RunListKeys(Control& list, Turn turn, ListMover move) {
  if (turn.start == Start::kActAtOnce) ToggleTag(list);
  std::optional<Code> ending;
  while (!ending) {
    Draw(list, true);
    list.owner->SetCursor(list.col, list.row + list.current - list.top);
    AnnounceFocus(list);
    ending = TakeKey(list, NextKey(*list.owner), move);
  }
  Draw(list, false);
  return *ending;
}

void ListBoxDraw(Control& list) { Draw(list, false); }

Code ListBoxRun(Control& list, Turn turn) { return RunListKeys(list, turn, MoveInItems); }

bool ListBoxHit(Control& list) {
  const auto clicked = ClickedItem(*list.owner, list, Area(list));
  if (!clicked || list.items[*clicked].disabled) return false;
  list.current = *clicked;
  return true;
}

}  // namespace ui
