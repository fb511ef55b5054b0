// Blocks of lines, bookmarks, searching and replacing.
#include <algorithm>

#include "base/text.h"
#include "install/editor/edit_buffer.h"
#include "platform/pc/video.h"

namespace ui {

std::string FoldCase(std::string_view text) {
  constexpr std::string_view kSmall = "{|}\x81\x82\x84\x86\x87\x91\x94\xA4";
  constexpr std::string_view kCapital = "[\\]\x9A\x90\x8E\x8F\x80\x92\x99\xA5";
  std::string folded = ToUpper(text);
  for (char& character : folded) {
    if (const size_t place = kSmall.find(character); place != kSmall.npos)
      character = kCapital[place];
  }
  return folded;
}

void EditBuffer::CopyBlock() {
  const auto block = text.Block();
  if (!block || block->Holds(line_)) return;
  text.Insert(line_ + 1, text.Copy(*block));
  text.SetBlock(LineRange{line_ + 1, line_ + block->count()});
  ++modified;
}

void EditBuffer::MoveBlock() {
  const auto block = text.Block();
  if (!block || block->Holds(line_)) return;
  const int row = line_ - top_;
  const int line = text.Move(*block, line_);
  top_ = std::max(line - row, 0);
  GoTo(line, column_);
  ++modified;
}

void EditBuffer::DeleteBlock() {
  const auto block = text.Block();
  if (!block) return;
  text.Erase(*block);
  ShowAtTop(std::max(block->first - 1, 0), 0);
  ++modified;
}

void EditBuffer::GoToBookmark(Mark bookmark) {
  if (const auto line = text.Find(bookmark)) ShowAtTop(*line, 0);
}

bool EditBuffer::Find(std::string_view wanted, int from) {
  const std::string folded = FoldCase(wanted);
  for (int line = line_; line < text.count(); ++line) {
    const size_t hit = FoldCase(text[line]).find(folded, line == line_ ? from : 0);
    if (hit == std::string::npos) continue;
    line < top_ + rows_ ? GoTo(line, hit) : ShowAtTop(line, hit);
    return true;
  }
  return false;
}

int EditBuffer::Replace(int count, std::string_view replacement) {
  if (Length() - count + std::ssize(replacement) > kLongestTypedLine) {
    video::Beep();
    return column_ + count;
  }
  Current().replace(column_, count, replacement);
  ++modified;
  return column_ + replacement.size();
}

void EditBuffer::DropLastLines(int count) {
  text.Erase({std::max(text.count() - count, 1), text.count() - 1});
  GoTo(line_, column_);
}

}  // namespace ui
