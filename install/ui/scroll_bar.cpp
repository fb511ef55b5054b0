/*
 * Paints a track between two arrows and converts between values in a range and thumb offsets on
 * that track. SetValue() goes from value to thumb; a click goes through MouseKey(), which returns
 * a code from the bar's Direction or lets Drag() find one. Place() only forgets the thumb, so that
 * the next SetThumb() paints the bar.
 */
#include "install/ui/scroll_bar.h"

#include <algorithm>

namespace ui {
namespace {

constexpr uint8_t kUpArrow = 0x1E, kDownArrow = 0x1F, kLeftArrow = 0x11, kRightArrow = 0x10;
constexpr uint8_t kThumb = 0xFE;

// Swaps the three-bit colours and leaves the top bit of each half in place: 0x1E becomes 0x69.
uint8_t Inverse(uint8_t attr) { return (attr & 0x88) | (attr & 0x07) << 4 | (attr >> 4 & 0x07); }

// `total` things are dealt into `shares` runs, the first runs getting what is left over.
int StartOfShare(int share, int shares, int total) {
  // Ten things in four shares start at 0, 3, 6 and 8.
  return share * (total / shares) + std::min(share, total % shares);
}

}  // namespace

ScrollBar::ScrollBar(Screen& owner, uint8_t attr, const Direction& direction)
    : owner_(owner), attr_(attr), direction_(direction) {}

ScrollBar::ScrollBar(Screen& owner, uint8_t attr)
    : ScrollBar(owner, attr,
                {true, kUpArrow, kDownArrow, kBarUp, kBarDown, kbd::kPageUp, kbd::kPageDown,
                 kBarDragged, kBarTop, kBarBottom}) {}

HScrollBar::HScrollBar(Screen& owner, uint8_t attr)
    : ScrollBar(owner, attr,
                {false, kLeftArrow, kRightArrow, kBarLeft, kBarRight, kBarPageLeft, kBarPageRight,
                 kBarDraggedSideways, kBarLeftEnd, kBarRightEnd}) {}

void ScrollBar::Place(int x, int y, int length) {
  x_ = x;
  y_ = y;
  length_ = length;
  thumb_.reset();
}

void ScrollBar::PlaceAndSet(int x, int y, int length, int value) {
  Place(x, y, length);
  // With the old value kept, SetValue() could return early and leave the bar undrawn at its new
  // place.
  value_.reset();
  SetValue(value);
}

void ScrollBar::PlaceAndThumb(int x, int y, int length, int offset) {
  Place(x, y, length);
  SetThumb(offset);
}

void ScrollBar::SetRange(int range) {
  range_ = range;
  value_.reset();
}

// The value with which a position of the track starts.
int ScrollBar::ValueAt(int position) const {
  if (range_ >= TrackCells()) return StartOfShare(position, TrackCells(), range_);
  int value = 0;
  while (value + 1 < range_ && StartOfShare(value + 1, range_, TrackCells()) <= position) ++value;
  return value;
}

int ScrollBar::PositionOf(int value) const {
  if (range_ < TrackCells()) {
    // Values count from 1 here, and 0 shares the first cell: of 3 values on 10 cells, 1, 2 and 3
    // go to positions 0, 4 and 9.
    return range_ > 1 ? std::max(value - 1, 0) * (TrackCells() - 1) / (range_ - 1) : 0;
  }
  int position = 0;
  while (position < TrackCells() && ValueAt(position + 1) < value) ++position;
  return position;
}

void ScrollBar::SetValue(int value) {
  if (value_ == value) return;
  value_ = value;
  SetThumb(PositionOf(value) + 1);
}

void ScrollBar::DrawCell(int offset, uint8_t character, uint8_t attr) {
  const bool vertical = direction_.vertical;
  owner_.FillChars(vertical ? x_ : x_ + offset, vertical ? y_ + offset : y_, 1, attr, character);
}

void ScrollBar::SetThumb(int offset) {
  if (TrackCells() < 1) return;
  offset = std::clamp(offset, 1, TrackCells());
  if (thumb_ == offset) return;
  thumb_ = offset;
  for (int cell = 1; cell <= TrackCells(); ++cell) DrawCell(cell, video::kMediumShade, attr_);
  DrawCell(0, direction_.first_arrow, Inverse(attr_));
  DrawCell(length_, direction_.last_arrow, Inverse(attr_));
  DrawCell(offset, kThumb, Inverse(attr_));
}

bool ScrollBar::Hit(int x, int y) const {
  const bool in_line = direction_.vertical ? x == x_ : y == y_;
  // The thumb is unset until the bar is drawn, so a hit also assures MouseKey() and Drag() that
  // there is one.
  return thumb_ && in_line && OffsetOf(x, y) >= 0 && OffsetOf(x, y) <= length_;
}

Code ScrollBar::MouseKey(Code code, int x, int y) {
  if ((code != kClick && code != kDoubleClick) || !Hit(x, y)) return code;
  const int offset = OffsetOf(x, y);
  if (offset == 0) return direction_.on_first;
  if (offset == length_) return direction_.on_last;
  if (offset == *thumb_) return Drag();
  return offset < *thumb_ ? direction_.before_thumb : direction_.after_thumb;
}

Code ScrollBar::Drag() {
  while (FollowDrag(owner_)) SetThumb(OffsetOf(owner_.MouseX(), owner_.MouseY()));
  // The last cell means the end of the range: with range 10 on 4 cells it gives 10, not
  // ValueAt(3), which is 8. On a one-cell track the start wins.
  if (*thumb_ == TrackCells() && *thumb_ > 1) {
    SetBarValue(range_);
    return direction_.dragged_to_end;
  }
  SetBarValue(ValueAt(*thumb_ - 1));
  return *thumb_ == 1 ? direction_.dragged_to_start : direction_.dragged;
}

}  // namespace ui
