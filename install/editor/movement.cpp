// The cursor's and the view's movements.
#include <algorithm>

#include "install/editor/edit_buffer.h"

namespace ui {

EditBuffer::EditBuffer(int text_width, int text_rows)
    : width_(std::max(text_width, 2)), rows_(std::max(text_rows, 1)) {}

void EditBuffer::GoTo(int line, int column) {
  line_ = std::clamp(line, 0, text.count() - 1);
  column_ = std::clamp(column, 0, kLastColumn);
  top_ = std::clamp(top_, line_ - rows_ + 1, line_);
  offset_ = std::clamp(offset_, column_ - width_ + 1, column_);
}

void EditBuffer::ShowAtTop(int line, int column) {
  top_ = line;
  GoTo(line, column);
}

void EditBuffer::Left() {
  if (column_ > 0) return GoTo(line_, column_ - 1);
  if (line_ > 0) GoTo(line_ - 1, text[line_ - 1].size());
}

void EditBuffer::Right() { GoTo(line_, column_ == kLastColumn ? 0 : column_ + 1); }

void EditBuffer::WordLeft() {
  if (column_ == 0 || Length() == 0) {
    LineStart();
    Left();
  }
  const std::string_view before = std::string_view(Current()).substr(0, column_);
  const size_t word_end = before.find_last_not_of(kSeparators);
  GoTo(line_, word_end == before.npos ? 0 : before.find_last_of(kSeparators, word_end) + 1);
}

void EditBuffer::WordRight() {
  if (!InText()) {
    if (line_ + 1 < text.count()) GoTo(line_ + 1, 0);
    return;
  }
  const size_t gap = Current().find_first_of(kSeparators, column_ + 1);
  GoTo(line_, std::min(Current().find_first_not_of(kSeparators, gap), Current().size()));
}

// The cursor keeps its row.
void EditBuffer::ScrollBy(int lines) {
  const int row = line_ - top_;
  top_ = std::clamp(top_ + lines, 0, text.count() - 1);
  GoTo(top_ + row, column_);
}

void EditBuffer::PageUp() { top_ == 0 ? WindowTop() : ScrollBy(1 - rows_); }

void EditBuffer::WindowBottom() {
  GoTo(top_ + rows_ - 1, 0);
  LineEnd();
}

void EditBuffer::TextEnd() {
  const int last_page = std::max(text.count() - rows_, 0);
  if (top_ == last_page) return WindowBottom();
  top_ = last_page;
  GoTo(text.count() - 1, 0);
}

void EditBuffer::ScrollTextUp() {
  if (top_ + rows_ < text.count()) ScrollBy(1);
}

void EditBuffer::ScrollSidewaysTo(int offset) {
  offset_ = std::clamp(offset, 0, most_offset());
  if (column_ < offset_ || column_ >= offset_ + width_) column_ = offset_;
}

}  // namespace ui
