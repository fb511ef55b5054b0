// A text with its cursor and the part of it that is in view: all that the editor does without
// drawing or asking. Every operation leaves the cursor in view.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "install/editor/text_store.h"

namespace ui {

class EditBuffer {
 public:
  static constexpr int kLastColumn = 254;

  // The cursor keeps within `text_width` columns, which is also where typed text wraps.
  EditBuffer(int text_width, int text_rows);

  // Lines and columns count from 0. The cursor may stand beyond its line's text.
  int line() const { return line_; }
  int column() const { return column_; }
  int top() const { return top_; }
  int offset() const { return offset_; }  // columns scrolled out at the left
  int rows() const { return rows_; }
  int most_offset() const { return kLastColumn + 1 - width_; }

  TextStore text;
  int modified = 0;  // changes since it was loaded or saved

  // ---- Moving (movement.cpp)

  void GoTo(int line, int column);
  void Left();
  void Right();
  void Up() { GoTo(line_ - 1, column_); }
  void Down() { GoTo(line_ + 1, column_); }
  void LineStart() { GoTo(line_, 0); }
  void LineEnd() { GoTo(line_, Length()); }
  void LineStartOrEnd() { column_ == 0 ? LineEnd() : LineStart(); }
  void WordLeft();
  void WordRight();
  void PageUp();
  void PageDown() { ScrollBy(rows_ - 1); }
  void WindowTop() { GoTo(top_, 0); }
  void WindowBottom();
  void TextStart() { GoTo(0, 0); }
  void TextEnd();
  void ScrollTextUp();
  void ScrollTextDown() { ScrollBy(-1); }
  void ScrollSidewaysTo(int offset);

  // ---- Changing (editing.cpp). What would make a line too long beeps instead.

  void InsertChar(char character);
  void Tab();
  void SplitLine();
  void NewLineBelow();
  void DeleteChar();
  void Backspace();
  void DeleteWord();
  void DeleteLine();
  void ReformatParagraph();
  void ToggleInsert() { inserting_ = !inserting_; }
  void ToggleAutoIndent() { auto_indent_ = !auto_indent_; }
  // Those wider than the view, at a blank if there is one. That does not count as a change.
  void BreakLongLines();

  // ---- Blocks, bookmarks and searching (blocks.cpp)

  void MarkBegin() { text.SetMark(Mark::kBlockBegin, line_); }
  void MarkEnd() { text.SetMark(Mark::kBlockEnd, line_); }
  void MarkLine() { text.SetBlock(LineRange{line_, line_}); }
  void ClearBlock() { text.SetBlock(std::nullopt); }
  void CopyBlock();
  void MoveBlock();
  void DeleteBlock();
  void SetBookmark(Mark bookmark) { text.SetMark(bookmark, line_); }
  void GoToBookmark(Mark bookmark);
  // Goes to the first hit from that column of the current line on, whatever its case.
  bool Find(std::string_view wanted, int from);
  // Replaces so many characters at the cursor, and returns the column behind them.
  int Replace(int count, std::string_view replacement);
  // To make room in memory. The first line always stays.
  void DropLastLines(int count);

 private:
  std::string& Current() { return text[line_]; }
  int Length() const { return text[line_].size(); }
  bool InText() const { return column_ < Length(); }
  void ScrollBy(int lines);
  void ShowAtTop(int line, int column);

  int Split(int line, int column);
  void JoinNextLine();
  void WordWrap(int word);
  bool ShortenLine(int indent);
  bool FillLine(int indent);

  int width_, rows_;
  int line_ = 0, column_ = 0, top_ = 0, offset_ = 0;
  bool inserting_ = true;
  bool auto_indent_ = true;
};

// In capitals as code page 437 and its Nordic variants have them.
std::string FoldCase(std::string_view text);

}  // namespace ui
