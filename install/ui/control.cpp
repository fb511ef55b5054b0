/*
 * Builds the controls of a window and keeps their items, their current position and their hot keys
 * consistent. Each way of adding an item goes through Insert, which derives its help id, hint and
 * hot key; the setters return the control, so that calls can be chained. Lookups that find nothing
 * give a shared empty item, which spares the callers a test. The window owns its controls, and
 * DestroyControl clears the window's other pointers to one before deleting it.
 */
#include "install/ui/control.h"

#include <algorithm>
#include <utility>

#include "install/ui/lists.h"
#include "install/ui/style.h"

namespace ui {
namespace {

// Whatever a caller wrote into it last time is gone.
ControlItem& EmptyItem() {
  // There is one such item for all controls: a reference to it stays valid, but the next failed
  // lookup empties it.
  static ControlItem empty;
  return empty = {};
}

// Without items the setters write into the shared empty item, so what they set is lost.
ControlItem& LastItem(Control& control) {
  return control.items.empty() ? EmptyItem() : control.items.back();
}

// A marked letter comes first, then a code that is itself a plain key, then the initial if
// allowed. "~Save" gives S whatever its code; "  c:" with code 0 gives C or nothing, depending on
// the flag.
Code HotKey(Code code, std::string_view text, bool or_first_character) {
  if (const Code marked = MarkedLetter(text)) return marked;
  if (code > 0 && code < kbd::kExtended) return UpcaseKey(code);
  // An item may be indented, as the drives are: its initial is what the eye finds.
  const size_t initial = text.find_first_not_of(' ');
  if (!or_first_character || initial == text.npos) return 0;
  // The cast keeps characters above 127 from becoming negative codes where char is signed.
  return UpcaseKey(static_cast<uint8_t>(text[initial]));
}

bool HasScrollBar(ControlType type) {
  return type == ControlType::kListBox || type == ControlType::kDynamicList;
}

Control& Insert(Control& control, int position, Code code, std::string_view text) {
  const bool found_by_initial = HasScrollBar(control.type) ||
                                control.type == ControlType::kPullDown ||
                                control.type == ControlType::kLabel;
  ControlItem item;
  item.code = code;
  // Copied now, as the hint is: changing a default later does not reach items that exist already.
  item.help_id = control.default_help_id ? control.default_help_id : code;
  item.text = text;
  item.hint = control.default_hint;
  item.hot_key = HotKey(code, text, found_by_initial);

  // Position -1 becomes 0 and one past the end appends, so InsertItemAfter(-1, ...) puts the item
  // first.
  position = std::clamp(position, 0, control.count());
  // Keeps the same item current: with current at 2, an insertion at 1 moves it to 3. The first
  // item of an empty control leaves it alone.
  if (!control.items.empty() && position <= control.current) ++control.current;
  control.items.insert(control.items.begin() + position, std::move(item));
  return control;
}

}  // namespace

Control& Control::AddItem(Code code, std::string_view text) {
  return Insert(*this, count(), code, text);
}

Control& Control::InsertItemFirst(Code code, std::string_view text) {
  return Insert(*this, 0, code, text);
}

Control& Control::InsertItemAfter(int position, Code code, std::string_view text) {
  return Insert(*this, position + 1, code, text);
}

Control& Control::RemoveItem(int position) {
  // RemoveItemByCode relies on this when it passes -1 for a code that is not there.
  if (position < 0 || position >= count()) return *this;
  items.erase(items.begin() + position);
  // Steps back when an earlier item went, or when the current one was the last. Of three items
  // with current at 2, removing position 2 leaves current at 1; removing position 0 does the same.
  if (current > 0 && (position < current || current == count())) --current;
  if (top > 0 && position <= top) --top;
  return *this;
}

Control& Control::RemoveItemByCode(Code code) { return RemoveItem(PositionOf(code).value_or(-1)); }

// The default hint, the default help id and the callbacks stay, so the control can be filled
// again.
Control& Control::ClearItems() {
  items.clear();
  current = top = width = max_length = rows = 0;
  SetKeySource(GetKey);
  return *this;
}

int Control::ForEachItem(const std::function<Verdict(ControlItem&)>& visit, Visit which) {
  // The two "or else" kinds become checked-only as soon as one item is checked. With none checked,
  // they visit every item or just the current one.
  const bool checked_only = which == Visit::kChecked || (which != Visit::kEvery && CountChecked());
  const bool current_only = !checked_only && which == Visit::kCheckedOrElseCurrent;
  const int count_before = count();
  int visited = 0;
  for (int position = current_only ? current : 0; position < count(); ++position) {
    if (checked_only && !items[position].checked) continue;
    ++visited;
    const Verdict verdict = visit(items[position]);
    // The next item has moved into the freed position, so the position steps back before the loop
    // advances it.
    if (verdict == Verdict::kRemove || verdict == Verdict::kRemoveAndStop) RemoveItem(position--);
    if (current_only || verdict == Verdict::kStop || verdict == Verdict::kRemoveAndStop) break;
  }
  if (type == ControlType::kDynamicList) {
    // Fetches one entry for each that went, so that a dynamic list is filled up again.
    for (int removed = count_before - count(); removed > 0; --removed) ListAppendNext(*this);
  }
  return visited;
}

Control& Control::SortItems(
    const std::function<int(const ControlItem&, const ControlItem&)>& compare) {
  // The swapped arguments reverse the order: a compare that returns a.code - b.code sorts 3 before
  // 1. Equal items keep their order. The current position is not adjusted, so it may denote
  // another item afterwards.
  std::ranges::stable_sort(items, [&](const auto& a, const auto& b) { return compare(b, a) < 0; });
  return *this;
}

Control& Control::SetHint(std::string_view hint) {
  (items.empty() ? default_hint : items.back().hint) = hint;
  return *this;
}

Control& Control::SetEditBuffer(std::string& buffer) {
  // Only the address is kept, so the string must live as long as the item uses it.
  LastItem(*this).edit_buffer = &buffer;
  return *this;
}

Control& Control::SetHidden(bool hidden) {
  LastItem(*this).hidden = hidden;
  return *this;
}

Control& Control::SetNoTag(bool no_tag) {
  LastItem(*this).no_tag = no_tag;
  return *this;
}

Control& Control::SetEditSize(int visible_width, int longest_text) {
  width = visible_width;
  max_length = longest_text;
  return *this;
}

Control& Control::SetListRows(int count) {
  rows = count;
  return *this;
}

// With duplicate codes the first item counts.
std::optional<int> Control::PositionOf(Code code) const {
  const auto found = std::ranges::find(items, code, &ControlItem::code);
  if (found == items.end()) return std::nullopt;
  return found - items.begin();
}

ControlItem& Control::FindItem(Code code) {
  const auto position = PositionOf(code);
  return position ? items[*position] : EmptyItem();
}

ControlItem& Control::FindItemInDialog(Code code) {
  // Goes from the newest control to the oldest, so a code that occurs twice is found in the
  // control added last.
  for (auto control = owner->controls.rbegin(); control != owner->controls.rend(); ++control) {
    if ((*control)->PositionOf(code)) return (*control)->FindItem(code);
  }
  return EmptyItem();
}

ControlItem& Control::CurrentItem() {
  return current >= 0 && current < count() ? items[current] : EmptyItem();
}

Code Control::EndCode(bool last) const {
  if (items.empty()) return 0;
  return (last ? items.back() : items.front()).code;
}

bool Control::AllDisabled() const { return std::ranges::all_of(items, &ControlItem::disabled); }

int Control::CountChecked() const { return std::ranges::count_if(items, &ControlItem::checked); }

int Control::ClearChecks() {
  int cleared = 0;
  // The exchange yields the old state, which adds 1 for an item that was checked.
  for (ControlItem& item : items) cleared += std::exchange(item.checked, false);
  return cleared;
}

Control& Control::ToggleAllChecks() {
  for (ControlItem& item : items) item.checked = !item.checked;
  return *this;
}

Control& AddControl(Screen& window, int col, int row, ControlType type, uint8_t normal_attr,
                    uint8_t focus_attr) {
  // The window holds pointers, so the reference returned here outlives the growth of the vector
  // when more controls are added.
  Control& control = *window.controls.emplace_back(
      std::make_unique<Control>(Control{&window, type, col, row, normal_attr, focus_attr}));
  if (type == ControlType::kMenuBar) window.menu_bar = &control;
  if (HasScrollBar(type)) control.scroll_bar = std::make_unique<ScrollBar>(window, normal_attr);
  SetKeySource(GetKey);
  return control;
}

Control& AddLabeledControl(Screen& window, int col, int row, ControlType type,
                           std::string_view caption, uint8_t normal_attr, uint8_t focus_attr) {
  Control& control = AddControl(window, col, row, type, normal_attr, focus_attr);
  control.caption = caption;
  return control;
}

Control& AddLabel(Screen& window, uint8_t normal_attr, uint8_t focus_attr) {
  return AddLabelText(window, {}, normal_attr, focus_attr);
}

Control& AddLabelText(Screen& window, std::string_view caption, uint8_t normal_attr,
                      uint8_t focus_attr) {
  return AddLabeledControl(window, window.GetX(), window.GetY(), ControlType::kLabel, caption,
                           normal_attr, focus_attr);
}

Control& AddButton(Screen& window, int col, int row, Code code, std::string_view text,
                   std::string_view hint) {
  // The hint follows the item, so it becomes the item's own and not the control's default.
  return AddControl(window, col, row, ControlType::kPushButton, UiStyle.control_attr,
                    UiStyle.focus_attr)
      .AddItem(code, text)
      .SetHint(hint);
}

void DestroyControl(Control& control) {
  Screen& window = *control.owner;
  // The window refers to its controls in these places as well; a pointer left behind would dangle
  // after the erase.
  for (Control** pointer : {&window.menu_bar, &window.focused, &window.last_focused}) {
    if (*pointer == &control) *pointer = nullptr;
  }
  // For a control without a scroll bar this can only match a null pointer, and changes nothing.
  if (window.vertical_bar == control.scroll_bar.get()) window.vertical_bar = nullptr;
  // This deletes the control, so the caller's reference is dead from here on.
  window.controls.erase(
      std::ranges::find(window.controls, &control, &std::unique_ptr<Control>::get));
}

void DestroyControls(Screen& window) {
  while (!window.controls.empty()) DestroyControl(*window.controls.back());
}

void SetItemText(ControlItem& item, std::string_view text) {
  // An empty text makes a separator, which gets no hot key even if its code is a plain key.
  item.hot_key = text.empty() ? 0 : HotKey(item.code, text, true);
  item.text = text;
}

Code MarkedLetter(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    // The inner step passes over the second "~" of a pair, which stands for the character itself:
    // "A~~B~C" gives C. A single "~" at the very end marks nothing.
    if (text[i] == '~' && text[++i] != '~') return UpcaseKey(static_cast<uint8_t>(text[i]));
  }
  return 0;
}

int ShownLength(std::string_view text) {
  int length = 0;
  // A "~" and the character after it take one cell together: "~Save" takes 4, and "A~~B" takes 3.
  for (size_t i = 0; i < text.size(); i += text[i] == '~' ? 2 : 1) ++length;
  return length;
}

}  // namespace ui
