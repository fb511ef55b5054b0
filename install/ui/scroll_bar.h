// Scroll bars: they show where a value lies in a range, and turn clicks on them into codes.
#pragma once

#include <cstdint>
#include <optional>

#include "install/ui/input.h"
#include "install/ui/screen.h"

namespace ui {

class ScrollBar {
 public:
  ScrollBar(Screen& owner, uint8_t attr);

  // The first arrow is at (x, y) and the second `length` cells on. The next thumb draws the bar.
  void Place(int x, int y, int length);
  void PlaceAndSet(int x, int y, int length, int value);
  void PlaceAndThumb(int x, int y, int length, int offset);

  void SetRange(int range);  // forgets the value
  void SetValue(int value);
  void SetBarValue(int value) { value_ = value; }  // leaves the thumb
  std::optional<int> ScrollBarValue() const { return value_; }
  // Counted from the first arrow, and kept between the two.
  void SetThumb(int offset);

  bool Hit(int x, int y) const;
  // The bar's own code for a click on it, after following a drag to its end; else `code`.
  Code MouseKey(Code code, int x, int y);

 protected:
  // All that the two directions differ in.
  struct Direction {
    bool vertical;
    uint8_t first_arrow, last_arrow;
    Code on_first, on_last, before_thumb, after_thumb, dragged, dragged_to_start, dragged_to_end;
  };
  ScrollBar(Screen& owner, uint8_t attr, const Direction& direction);

 private:
  int TrackCells() const { return length_ - 1; }
  int OffsetOf(int x, int y) const { return direction_.vertical ? y - y_ : x - x_; }
  int ValueAt(int position) const;
  int PositionOf(int value) const;
  void DrawCell(int offset, uint8_t character, uint8_t attr);
  Code Drag();

  Screen& owner_;
  uint8_t attr_;
  Direction direction_;
  int x_ = 0, y_ = 0, length_ = 0;
  int range_ = 0;
  std::optional<int> thumb_, value_;
};

class HScrollBar : public ScrollBar {
 public:
  HScrollBar(Screen& owner, uint8_t attr);
};

}  // namespace ui
