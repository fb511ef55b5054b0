/*
 * Runs the controls of a window as a dialog. A table gives each control type its functions, and
 * Dialog::Run lets the focused control take keys until its turn ends with a code, which Follow
 * turns into a new focus or the dialog's result. turn_ hands that code and a way of starting to
 * the next control. window.focused is the shared state: ClickToControl sets it too, from outside
 * the class. Where several controls match, the choice between Newest and Oldest decides which one
 * wins.
 */
#include "install/ui/dialog.h"

#include <algorithm>

#include "install/ui/control_kinds.h"
#include "install/ui/lists.h"
#include "install/ui/menus.h"
#include "install/ui/style.h"

namespace ui {
namespace {

using enum ControlType;

// A null function makes its step skip the type: Draw does nothing, TakesFocus refuses it, or a
// click passes it by.
struct Kind {
  void (*draw)(Control&);
  Code (*run)(Control&, Turn);
  bool (*hit)(Control&);
};

Code RunLonePullDown(Control& menu, Turn) {
  menu.owner->GotoXY(menu.col, menu.row);
  return PullDownRun(menu);
}

// Ends its turn without reading a key, so focusing an action hands its code straight to Follow.
Code RunAction(Control& action, Turn) { return action.EndCode(false); }

// In the order of ControlType.
constexpr Kind kKinds[] = {
    {MenuBarDraw, MenuBarRun, MenuBarHit},  //
    {nullptr, RunLonePullDown, nullptr},    //
    {ListBoxDraw, ListBoxRun, ListBoxHit},  //
    {ListDraw, ListRun, ListBoxHit},        //
    {GroupDraw, GroupRun, GroupHit},        //
    {GroupDraw, GroupRun, GroupHit},        //
    {FieldDraw, FieldRun, FieldHit},        //
    {ButtonDraw, ButtonRun, ButtonHit},     //
    {nullptr, RunAction, nullptr},          //
    {nullptr, nullptr, nullptr},
};

std::function<void(const Screen&, int)> help_viewer;

// The type's value is the index, so a new ControlType needs its row at the same place in the
// table.
const Kind& KindOf(const Control& control) { return kKinds[static_cast<int>(control.type)]; }

bool HasContent(const Control& control) {
  // A dynamic list counts even when empty, because drawing it is what fetches its items.
  return !control.items.empty() || control.type == kDynamicList;
}

void Draw(Control& control) {
  if (KindOf(control).draw && HasContent(control)) KindOf(control).draw(control);
}

// The pointers are a snapshot, so a control added during a walk does not disturb it, but the
// controls listed must live until the walk ends.
std::vector<Control*> NewestFirst(const Screen& window) {
  std::vector<Control*> controls;
  for (const auto& control : window.controls) controls.push_back(control.get());
  std::ranges::reverse(controls);
  return controls;
}

// The predicate gets a control it may change: ClickToControl and FollowHotKey both move the
// current item while they search.
template <typename Predicate>
Control* Newest(const Screen& window, Predicate wanted) {
  for (Control* control : NewestFirst(window)) {
    if (wanted(*control)) return control;
  }
  return nullptr;
}

template <typename Predicate>
Control* Oldest(const Screen& window, Predicate wanted) {
  for (const auto& control : window.controls) {
    if (wanted(*control)) return control.get();
  }
  return nullptr;
}

// Such a pull-down opens from its item only.
bool IsSubmenu(const Control& control) {
  return control.type == kPullDown && Newest(*control.owner, [&](const Control& other) {
           return std::ranges::count(other.items, &control, &ControlItem::submenu) > 0;
         });
}

bool TakesFocus(const Control& control) {
  // Only groups are refused for having all their items disabled; the other types are judged by the
  // line below.
  if (control.type == kRadioGroup || control.type == kCheckBoxGroup) return !control.AllDisabled();
  return KindOf(control).run && HasContent(control) && !IsSubmenu(control);
}

class Dialog {
 public:
  explicit Dialog(Screen& window) : window_(window) {}

  Code Run(Code start_code, bool press) {
    DrawAndFocus(start_code);
    if (press) turn_.start = Start::kActAtOnce;
    // Counts refusals in a row. With 3 controls the loop gives up after the fourth, so a window
    // where nothing takes the focus cannot keep it running.
    size_t passed_by = 0;
    while (window_.focused && passed_by <= window_.controls.size()) {
      if (!TakesFocus(*window_.focused)) {
        ++passed_by;
        // A refusal counts as a Tab, or as another Shift+Tab, so the search goes on in the same
        // direction. It also clears a pending start, so that the neighbour is not acted on in
        // place of this control.
        turn_ = {Start::kWait, turn_.previous == kbd::kShiftTab ? kbd::kShiftTab : kbd::kTab};
        MoveFocus(turn_.previous == kbd::kTab ? 1 : -1);
        continue;
      }
      passed_by = 0;
      if (const auto ending = RunTurn(*window_.focused)) return *ending;
    }
    return 0;
  }

 private:
  void DrawAndFocus(Code start_code) {
    window_.focused = window_.last_focused = nullptr;
    for (Control* control : NewestFirst(window_)) {
      // Without this draw the list could still be empty and the start code not found. The draw
      // below then shows the item that was selected.
      if (control->type == kDynamicList) Draw(*control);  // which fetches its items
      if (start_code != 0 && control->PositionOf(start_code)) {
        SelectItemByCode(*control, start_code);
        // The walk goes on, so when several controls hold the code, the oldest ends up with the
        // focus.
        window_.focused = control;
      }
      Draw(*control);
    }
    if (!window_.focused && !window_.controls.empty()) window_.focused = window_.controls[0].get();
  }

  // Returns the code that ends the dialog, if this turn does.
  std::optional<Code> RunTurn(Control& control) {
    // Set anew for each turn, since GetKey reads it from the window. A control without a bar
    // passes null, which stops the bar of an earlier list from answering.
    SetVScrollBar(window_, control.scroll_bar.get());
    const Code code = KindOf(control).run(control, turn_);
    // kNoKey is 0, the same code that Follow takes as a plain end of the dialog, so only
    // InputEnded can tell that input has run out.
    if (code == kNoKey && InputEnded()) return kbd::kEsc;
    // The button's own code must end the dialog here. Follow would take an Enter or Esc as a call
    // to focus the button once more.
    if (control.type == kPushButton && code == control.EndCode(false)) return code;
    // Buttons are left out, so last_focused still names the control that was in use before a
    // button was pressed.
    if (control.type != kPushButton) window_.last_focused = &control;

    turn_ = {Start::kWait, code};
    // Esc in the menu bar goes back to the other controls. When none of them qualifies, it falls
    // through to Follow like any Esc.
    if (control.type == kMenuBar && code == kbd::kEsc && LeaveMenuBar()) return std::nullopt;
    return Follow(code) ? std::nullopt : std::optional(code);
  }

  // Moves the focus as `code` says. False when it ends the dialog.
  bool Follow(Code code) {
    switch (code) {
      case 0:
        return false;
      case kbd::kTab:
      case kbd::kShiftTab:
        // From the menu bar Tab moves nothing, and the bar simply gets another turn.
        if (window_.focused->type != kMenuBar) MoveFocus(code == kbd::kTab ? 1 : -1);
        return true;
      case kbd::kEnter:
        FocusButton(code);
        return true;
      case kbd::kEsc:
        // Without an Esc button the dialog goes on, unless the window lets Esc end it.
        return FocusButton(code) || !window_.esc_ends_dialog;
      case kbd::kF1:
        HelpKey(*window_.focused);
        return true;
      case kbd::kF10:
        Focus(window_.menu_bar, Start::kOpenAtOnce);
        return true;
      case kClick:
        FollowClick();
        return true;
    }
    // For Alt keys the menu bar comes before the controls. SeekHotKey has already made the
    // matching item current, and that is the one that opens.
    if (IsAltKey(code) && window_.menu_bar && SeekHotKey(*window_.menu_bar, code)) {
      return Focus(window_.menu_bar, Start::kOpenAtOnce);
    }
    // Other codes, such as a command of 412, press the button that has the same code; without one
    // they end the dialog as its result.
    if (!IsLetterOrDigit(HotLetterOfKey(code))) return FocusButton(code);
    FollowHotKey(UpcaseKey(HotLetterOfKey(code)));
    return true;
  }

  // A null control leaves the focus and the turn as they were, so the result of a search can be
  // passed in unchecked.
  bool Focus(Control* control, Start start = Start::kWait) {
    if (!control) return false;
    window_.focused = control;
    turn_.start = start;
    return true;
  }

  // The button then presses itself, because the turn before ended with its code.
  bool FocusButton(Code code) {
    return Focus(Newest(window_, [&](const Control& control) {
      return control.type == kPushButton && control.EndCode(false) == code;
    }));
  }

  bool LeaveMenuBar() {
    turn_.previous.reset();  // or a CANCEL button would take the Esc for its own
    return Focus(Oldest(window_, [](const Control& control) {
      // The comparison relies on the order of ControlType, where the menu bar and the pull-down
      // come before kListBox.
      return control.type >= kListBox && control.type != kLabel && !control.items.empty();
    }));
  }

  // The menu bar and labels end the round like the end of the list.
  void MoveFocus(int step) {
    const auto& controls = window_.controls;
    const auto here = std::ranges::find(controls, window_.focused, &std::unique_ptr<Control>::get);
    const int next = here - controls.begin() + step;
    // With a menu bar, a list and a button, Shift+Tab on the list gives index 0, the bar. That is
    // outside the round, so the focus wraps to the button.
    const bool in_round = next >= 0 && next < std::ssize(controls) &&
                          controls[next]->type != kMenuBar && controls[next]->type != kLabel;
    const auto no_bar = [](const Control& control) { return control.type != kMenuBar; };
    Focus(in_round   ? controls[next].get()
          : step > 0 ? Oldest(window_, no_bar)
                     : Newest(window_, no_bar));
  }

  void FollowClick() {
    if (!ClickToControl(window_)) return;
    const ControlType type = window_.focused->type;
    // Other kinds only get the focus, since their hit function has already dealt with the click;
    // GroupHit, for one, moves the current item and toggles it.
    if (type == kMenuBar || type == kPushButton) turn_.start = Start::kActAtOnce;
  }

  void FollowHotKey(Code letter) {
    Control* by_caption = Newest(window_, [&](const Control& control) {
      return MarkedLetter(control.caption) == letter && !control.AllDisabled();
    });
    // Captions win over items. A match on a caption only focuses the control and does not act on
    // it.
    if (Focus(by_caption)) return;
    Control* by_item = Newest(window_, [&](Control& control) {
      // Seek also makes the matching item current, so the start given below acts on that item.
      return !IsSubmenu(control) && Seek(control, 0, 1, [&](const ControlItem& item) {
        return item.hot_key == letter && !item.disabled;
      });
    });
    Focus(by_item, by_item == window_.menu_bar ? Start::kOpenAtOnce : Start::kActAtOnce);
  }

  Screen& window_;
  Turn turn_;
};

}  // namespace

Code RunDialog(Screen& window, Code start_code, bool press) {
  video::ShowCursor(UiStyle.cursor_in_dialog);
  const Code ending = Dialog(window).Run(start_code, press);
  video::ShowCursor(UiStyle.cursor_after_dialog);
  return ending;
}

void RedrawControls(Screen& window) {
  for (Control* control : NewestFirst(window)) Draw(*control);
}

void RedrawItemControl(Screen& window, Code code) {
  Control* holder =
      Newest(window, [&](const Control& control) { return control.PositionOf(code); });
  // Only the newest control that holds the code is redrawn; an unknown code does nothing.
  if (holder) Draw(*holder);
}

bool ClickToControl(Screen& window) {
  Control* hit = Newest(window, [](Control& control) {
    // A hit function may change its control, so all-disabled controls are ruled out before it is
    // called. The search stops at the first hit, so where controls overlap only the newest reacts.
    return KindOf(control).hit && !control.AllDisabled() && KindOf(control).hit(control);
  });
  if (hit) window.focused = hit;
  return hit != nullptr;
}

void ShowItemHint(const ControlItem& item) { ShowStatusLine(item.hint); }

void HelpKey(Control& control) {
  if (!help_viewer || !StatusScreen()) return;
  // The viewer may move the cursor and change the status line, so both are put back when it
  // returns.
  const video::Cursor cursor = video::GetCursor();
  help_viewer(*StatusScreen(), control.CurrentItem().help_id);
  video::PlaceCursor(cursor.col, cursor.row);
  video::ShowCursor(cursor.shown);
  ShowItemHint(control.CurrentItem());
}

void SetHelpViewer(std::function<void(const Screen&, int)> show) { help_viewer = std::move(show); }

}  // namespace ui
