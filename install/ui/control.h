// The controls of a dialog and their items: how they are built, changed and asked.
//
//   AddControl(window, 10, 6, ControlType::kRadioGroup, normal, focus)
//       .SetHint(hint).AddItem(517, "One").AddItem(518, "Two");
//
// A control belongs to its window. A reference to an item lasts until items are added or removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/ui/input.h"
#include "install/ui/screen.h"
#include "install/ui/scroll_bar.h"

namespace ui {

enum class ControlType {
  kMenuBar,
  kPullDown,
  kListBox,
  kDynamicList,
  kRadioGroup,
  kCheckBoxGroup,
  kInputField,  // one item: its text is the label, its buffer the value
  kPushButton,  // one item
  kAction,      // unseen; ends the dialog with its item's code as soon as it has the focus
  kLabel,       // unseen; passes the focus on
};

struct ControlItem {
  Code code = 0;  // what choosing it gives
  int help_id = 0;
  std::string text;  // "~" marks the hot letter; an item without text is a separator
  std::string hint;  // on the status line while it has the focus
  Code hot_key = 0;

  std::function<void(Control&)> on_focus;
  std::function<Code(Control&)> on_select;  // its result is taken in place of the item's code
  Control* submenu = nullptr;               // a pull-down
  std::string* edit_buffer = nullptr;

  bool checked = false;  // or tagged
  bool disabled = false;
  bool no_tag = false;
  bool hidden = false;                               // an input field shows dots
  bool first_of_list = false, last_of_list = false;  // of all that a dynamic list stands for
};

struct ListEntry {
  Code code;
  std::string text;
};

// A dynamic list needs the two that fetch; the others may be empty.
struct ListCallbacks {
  static constexpr Code kFirstEntry = -1, kLastEntry = -2;  // for fetch_after

  std::function<std::optional<ListEntry>(Code)> fetch_before, fetch_after;
  std::function<void(Control&, bool empty)> list_state;
  std::function<void(Code, Control&)> item_added, item_removed;
  std::function<void(Control&, Code key)> character;  // of list boxes too
};

enum class Visit { kEvery, kChecked, kCheckedOrElseEvery, kCheckedOrElseCurrent };
enum class Verdict { kGoOn, kStop, kRemove, kRemoveAndStop };

struct Control {
  // ---- Items

  Control& AddItem(Code code, std::string_view text);
  Control& AddTextItem(std::string_view text) { return AddItem(0, text); }
  Control& InsertItemFirst(Code code, std::string_view text);
  Control& InsertItemAfter(int position, Code code, std::string_view text);
  Control& RemoveItem(int position);
  Control& RemoveItemByCode(Code code);
  Control& ClearItems();  // and the sizes
  // Returns how many items were visited.
  int ForEachItem(const std::function<Verdict(ControlItem&)>& visit, Visit which);
  // compare(a, b) < 0 puts a after b.
  Control& SortItems(const std::function<int(const ControlItem&, const ControlItem&)>& compare);

  // ---- Of the last item. Before there is one, a hint is for all the items that follow.

  Control& SetHint(std::string_view hint);
  Control& SetEditBuffer(std::string& buffer);
  Control& SetHidden(bool hidden);
  Control& SetNoTag(bool no_tag);

  // ---- Sizes

  Control& SetEditSize(int visible_width, int longest_text);
  Control& SetListRows(int count);  // a list shows two rows more

  // ---- Questions

  int count() const { return items.size(); }
  std::optional<int> PositionOf(Code code) const;
  // These three give an empty item with code 0 when there is no such item.
  ControlItem& FindItem(Code code);
  ControlItem& FindItemInDialog(Code code);
  ControlItem& CurrentItem();
  Code GetSelection() { return CurrentItem().code; }
  Code EndCode(bool last) const;
  bool AllDisabled() const;  // or no items
  int CountChecked() const;
  int ClearChecks();  // returns how many were set
  Control& ToggleAllChecks();

  Screen* owner;
  ControlType type;
  int col, row;  // in the owner
  uint8_t normal_attr, focus_attr;
  std::string caption{};  // on the row above

  std::vector<ControlItem> items{};
  int current = 0;
  int top = 0;              // the first item that a list shows
  int default_help_id = 0;  // 0: each item's code
  std::string default_hint{};

  int width = 0;       // of an input field or a list's texts; 0: a list's longest text
  int max_length = 0;  // of an input field's text
  int rows = 0;        // of a list or pull-down; 0: by the number of items
  ListCallbacks callbacks{};
  std::unique_ptr<ScrollBar> scroll_bar{};
};

Control& AddControl(Screen& window, int col, int row, ControlType type, uint8_t normal_attr,
                    uint8_t focus_attr);
Control& AddLabeledControl(Screen& window, int col, int row, ControlType type,
                           std::string_view caption, uint8_t normal_attr, uint8_t focus_attr);
// At the window's cursor.
Control& AddLabel(Screen& window, uint8_t normal_attr, uint8_t focus_attr);
Control& AddLabelText(Screen& window, std::string_view caption, uint8_t normal_attr,
                      uint8_t focus_attr);
// A push button in the colours of UiStyle.
Control& AddButton(Screen& window, int col, int row, Code code, std::string_view text,
                   std::string_view hint = {});

// Their picture stays.
void DestroyControl(Control& control);
void DestroyControls(Screen& window);

void SetItemText(ControlItem& item, std::string_view text);
inline void SetChecked(ControlItem& item, bool checked) { item.checked = checked; }
inline bool IsChecked(const ControlItem& item) { return item.checked; }
inline Code ItemCode(const ControlItem& item) { return item.code; }

// The capital of the letter that "~" marks, or 0.
Code MarkedLetter(std::string_view text);
// How many cells a text with marks takes.
int ShownLength(std::string_view text);

}  // namespace ui
