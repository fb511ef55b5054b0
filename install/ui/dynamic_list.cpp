/*
 * Keeps a list supplied from callbacks, holding no more entries than fit its rows while the full
 * sequence stays with the caller. Extend does the work: it asks for the neighbour of an end item
 * by its code, adds it, and drops one at the other end if the rows overflow. Add and Drop keep the
 * item_added and item_removed calls paired with the changes. Moving, rebuilding and appending each
 * finish with MarkEnds, because the end flags are stale once the items have changed.
 */
#include <algorithm>

#include "install/ui/control_kinds.h"
#include "install/ui/lists.h"

namespace ui {
namespace {

// The item that a caller puts in to say that its list is empty.
constexpr Code kEmptyListItem = 409;

enum class End { kFront, kBack };

std::optional<ListEntry> FetchBeyond(const Control& list, End end) {
  const ListCallbacks& fetch = list.callbacks;
  const bool back = end == End::kBack;
  if (list.items.empty()) {
    // With no item to start from, growth at the back begins at the first entry and growth at the
    // front at the last one. Both are asked for through fetch_after.
    return fetch.fetch_after(back ? ListCallbacks::kFirstEntry : ListCallbacks::kLastEntry);
  }
  auto entry = (back ? fetch.fetch_after : fetch.fetch_before)(list.EndCode(back));
  // An entry already in the list counts as none. If a source with codes 1, 2, 3 answers 1 after 3,
  // a list of five rows stops at three items and does not repeat them.
  return entry && list.PositionOf(entry->code) ? std::nullopt : entry;
}

void Add(Control& list, End end, const ListEntry& entry) {
  end == End::kBack ? list.AddItem(entry.code, entry.text)
                    : list.InsertItemFirst(entry.code, entry.text);
  // Called once the item is in, while Drop calls item_removed before the item goes, so both
  // callbacks can still find it in the list.
  if (list.callbacks.item_added) list.callbacks.item_added(entry.code, list);
}

void Drop(Control& list, int position) {
  // Removal goes by this code and not by position, which the callback might have shifted.
  const Code code = list.items[position].code;
  if (list.callbacks.item_removed) list.callbacks.item_removed(code, list);
  list.RemoveItemByCode(code);
}

void DropAll(Control& list) {
  while (!list.items.empty()) Drop(list, 0);
}

// Fetches one more entry at that end, and drops one at the other when there is no room for it.
bool Extend(Control& list, End end) {
  const auto entry = FetchBeyond(list, end);
  if (!entry) return false;
  Add(list, end, *entry);
  if (list.count() > VisibleRows(list)) Drop(list, end == End::kBack ? 0 : list.count() - 1);
  return true;
}

// Stops early when the source has no more. The count must not exceed VisibleRows, or Extend would
// drop an entry for each one it adds and the loop would run to the end of the source.
void ExtendTo(Control& list, End end, int count) {
  while (list.count() < count && Extend(list, end)) {
  }
}

void MarkEnds(Control& list) {
  // All flags are cleared first, since an item that was at an end may now be in the middle.
  for (ControlItem& item : list.items) item.first_of_list = item.last_of_list = false;
  if (list.items.empty()) return;
  list.items.front().first_of_list = !FetchBeyond(list, End::kFront);
  list.items.back().last_of_list = !FetchBeyond(list, End::kBack);
}

// The entry with this code, or the one that has taken its place, stays on the current row.
void RebuildAbout(Control& list, Code code) {
  // Noted before DropAll, which empties the list that current refers to.
  const int row = list.current;
  const auto before = list.callbacks.fetch_before(code);
  // One step back and one forward also works when the entry itself is gone: if 20 was removed from
  // 10, 20, 30, the entry before it is 10 and the one after that is 30.
  const auto entry = list.callbacks.fetch_after(before ? before->code : ListCallbacks::kFirstEntry);
  DropAll(list);
  if (entry) Add(list, End::kBack, *entry);
  // With row 2 this puts two entries before the one fetched, so it lands on row 2 again. The rows
  // below are filled next, and the last call tops up at the front if the source ended too soon.
  ExtendTo(list, End::kFront, std::min(row + 1, VisibleRows(list)));
  ExtendTo(list, End::kBack, VisibleRows(list));
  ExtendTo(list, End::kFront, VisibleRows(list));
  MarkEnds(list);
}

void MoveInEntries(Control& list, int by) {
  // The two extreme values are not counted out step by step: the list is emptied and filled again
  // from the end in question.
  if (by == kToFirst || by == kToLast) {
    DropAll(list);
    ExtendTo(list, by == kToFirst ? End::kBack : End::kFront, VisibleRows(list));
  } else {
    const int step = by < 0 ? -1 : 1;
    for (int moved = 0; moved != by; moved += step) {
      const bool at_edge = list.current + step < 0 || list.current + step >= list.count();
      if (at_edge && !Extend(list, step < 0 ? End::kFront : End::kBack)) break;
      // With 5 items, a step from 4 to 5 is cut back to 4, the edge row, where the entry just
      // fetched now stands.
      list.current = std::clamp(list.current + step, 0, list.count() - 1);
    }
  }
  MarkEnds(list);
}

}  // namespace

void ListDraw(Control& list) {
  // The placeholder is taken out before each draw, so that an otherwise empty list asks its source
  // again.
  if (const auto position = list.PositionOf(kEmptyListItem)) Drop(list, *position);
  if (list.items.empty()) {
    MoveInEntries(list, kToFirst);
    // Reported right after the fetch and before drawing, so items the callback puts in are drawn
    // too.
    if (list.callbacks.list_state) list.callbacks.list_state(list, list.items.empty());
  }
  ListBoxDraw(list);
}

Code ListRun(Control& list, Turn turn) { return RunListKeys(list, turn, MoveInEntries); }

void SelectItemByCode(Control& control, Code code) {
  if (control.type == ControlType::kDynamicList && !control.PositionOf(code)) {
    RebuildAbout(control, code);
  }
  // A code that is still not found leaves the current item as it was.
  control.current = control.PositionOf(code).value_or(control.current);
}

void ListRefill(Control& list) {
  // An empty list has no current entry to rebuild about, so it is filled from the top.
  if (list.items.empty()) return MoveInEntries(list, kToFirst);
  RebuildAbout(list, list.GetSelection());
}

void ListAppendNext(Control& list) {
  // When nothing follows the last item, the entry before the first is taken.
  if (!Extend(list, End::kBack)) Extend(list, End::kFront);
  MarkEnds(list);
}

void ListInsertCode(Control& list, Code code) { RebuildAbout(list, code); }

}  // namespace ui
