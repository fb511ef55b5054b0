#include <algorithm>

#include "install/ui/control_kinds.h"
#include "install/ui/dialog.h"
#include "install/ui/menus.h"

namespace ui {
namespace {

constexpr uint8_t kLeftTee = 0xC3, kRightTee = 0xB4;
constexpr int kFrameRows = 2;

video::Rect Frame(const Control& menu, const Screen& parent, int x, int y) {
  const int wanted = menu.rows ? menu.rows : menu.count() + kFrameRows;
  const int height = std::min(wanted, video::kNormalRows - (parent.Top() + y));
  return FrameAt(parent, x, y, LongestText(menu) + 4, std::max(height, kFrameRows + 1));
}

class PullDown {
 public:
  PullDown(Control& menu, Screen& parent, int x, int y, int opener_width)
      : menu_(menu),
        parent_(parent),
        window_(Frame(menu, parent, x, y), menu.normal_attr),
        opener_{x, y - 1, opener_width, 1} {}

  Code Run() {
    Seek(menu_, menu_.current, 1, Selectable);
    menu_.top = menu_.current < Rows() ? 0 : menu_.current;
    for (;;) {
      Draw();
      AnnounceFocus(menu_);
      if (const auto ending = TakeKey(NextKey(window_))) return *ending;
    }
  }

 private:
  int Rows() const { return window_.Height() + 1; }
  int Columns() const { return window_.Width() + 1; }

  void Draw() {
    menu_.top = std::clamp(menu_.top, menu_.current - Rows() + 1, menu_.current);
    for (int row = 0; row < Rows(); ++row) DrawRow(row, menu_.top + row);
    window_.SetCursor(1, menu_.current - menu_.top);
  }

  void DrawRow(int row, int position) {
    const bool filled = position < menu_.count();
    const bool separator = filled && menu_.items[position].text.empty();
    const bool lit = filled && position == menu_.current && !separator;
    const uint8_t attr = lit ? menu_.focus_attr : menu_.normal_attr;
    window_.FillChars(-1, row, 1, menu_.normal_attr, separator ? kLeftTee : video::kVerticalLine)
        .FillChars(0, row, Columns(), attr, separator ? video::kHorizontalLine : ' ')
        .FillChars(Columns(), row, 1, menu_.normal_attr,
                   separator ? kRightTee : video::kVerticalLine);
    if (filled)
      DrawItemText(window_, 1, row, menu_.items[position], menu_.items[position].text, attr);
  }

  // Each of these returns the code that closes the menu, if there is one.
  std::optional<Code> TakeKey(Code key) {
    switch (key) {
      case kbd::kTab:
      case ' ':
      case kbd::kDown:
        Seek(menu_, menu_.current + 1, 1, Selectable);
        break;
      case kbd::kShiftTab:
      case kbd::kUp:
        Seek(menu_, menu_.current - 1, -1, Selectable);
        break;
      case kbd::kHome:
      case kbd::kPageUp:
        Seek(menu_, 0, 1, Selectable);
        break;
      case kbd::kEnd:
      case kbd::kPageDown:
        Seek(menu_, menu_.count() - 1, -1, Selectable);
        break;
      case kbd::kF1:
        HelpKey(menu_);
        break;
      case kNoKey:
      case kbd::kEsc:
        return 0;
      case kbd::kF10:
      case kbd::kLeft:
      case kbd::kRight:
        return key;
      case kbd::kEnter:
        return ChooseCurrent();
      case kClick:
      case kDoubleClick:
        return TakeClick();
      default:
        if (IsAltKey(key) || key >= kFirstCommand) return key;
        if (IsLetterOrDigit(key) && SeekHotKey(menu_, key)) return ChooseCurrent();
    }
    return std::nullopt;
  }

  std::optional<Code> TakeClick() {
    parent_.click = window_.click;
    if (Clicked(parent_, opener_.col, opener_.row, opener_.width)) return std::nullopt;
    const auto clicked = Clicked(window_, 0, -1, Columns())
                             ? menu_.current
                             : ClickedItem(window_, menu_, {0, 0, Columns(), Rows()});
    if (!clicked || *clicked >= menu_.count() || !Selectable(menu_.items[*clicked])) return kClick;
    menu_.current = *clicked;
    return LeftButtonDown() ? std::nullopt : ChooseCurrent();
  }

  std::optional<Code> ChooseCurrent() {
    const ControlItem& item = menu_.CurrentItem();
    if (!Selectable(item)) return std::nullopt;
    if (item.submenu) {
      Draw();
      const Code result =
          OpenSubmenu(*item.submenu, window_, window_.Width(), menu_.current - menu_.top);
      return result >= kFirstCommand ? std::optional(result) : std::nullopt;
    }
    if (!item.on_select) return item.code;
    const Code key = Choose(menu_);
    return key == kbd::kEnter ? key : TakeKey(key);
  }

  Control& menu_;
  Screen& parent_;
  Window window_;
  video::Rect opener_;  // in the parent
};

}  // namespace

Code PullDownRun(Control& menu) {
  return OpenSubmenu(menu, *menu.owner, menu.owner->GetX(), menu.owner->GetY());
}

Code OpenSubmenu(Control& menu, Screen& parent, int x, int y, int opener_width) {
  return PullDown(menu, parent, x, y, opener_width).Run();
}

}  // namespace ui
