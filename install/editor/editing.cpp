// Typing, deleting, word wrap and reformatting.
#include <algorithm>

#include "base/text.h"
#include "install/editor/edit_buffer.h"
#include "platform/pc/video.h"

namespace ui {
namespace {

// A reformatted line ends this far before the right edge.
constexpr int kRightMargin = 2;

bool IsBlank(char character) { return kBlanks.find(character) != kBlanks.npos; }
bool IsSeparator(char character) { return kSeparators.find(character) != kSeparators.npos; }

int Indentation(std::string_view text) { return text.size() - TrimLeft(text, kBlanks).size(); }

void DropTrailingBlanks(std::string& text) { text.resize(TrimRight(text, kBlanks).size()); }

// The place behind the last blank at or before `limit`; 0 when there is none.
int LastBreak(std::string_view text, int limit) { return text.find_last_of(kBlanks, limit) + 1; }

// The words of `text` with one blank between them, behind as much of `indent` as a line has room
// for.
std::string Collapsed(std::string_view text, int indent) {
  std::string words;
  for (std::string_view word : Tokens(text, kBlanks))
    words.append(words.empty() ? "" : " ").append(word);
  if (words.empty()) return words;
  return std::string(std::clamp<int>(kLongestTypedLine - words.size(), 0, indent), ' ') + words;
}

}  // namespace

void EditBuffer::InsertChar(char character) {
  if (Length() >= kLongestTypedLine) return video::Beep();
  const bool in_text = InText();
  if (!in_text && IsBlank(character)) return Right();
  if (column_ >= kLongestTypedLine) return video::Beep();

  if (!in_text) Current().resize(column_, ' ');
  Current().replace(column_, inserting_ ? 0 : 1, 1, character);
  ++modified;
  ++column_;
  const bool at_right_edge = column_ + 1 >= width_;
  if (at_right_edge && !in_text) {
    WordWrap(Current().find_last_of(kSeparators) + 1);
  } else if (at_right_edge && InText()) {
    WordWrap(LastBreak(Current(), width_ - 2));
  }
  GoTo(line_, column_);
}

// The word that starts at that column moves down, and the cursor with its character. When it is
// the line's only word, the line is split at the cursor.
void EditBuffer::WordWrap(int word) {
  const int place = word > 0 ? word : column_;
  column_ += Split(line_++, place) - place;
  offset_ = 0;
}

void EditBuffer::Tab() {
  for (int blanks = 0; blanks < kTabWidth + 2; ++blanks) {
    InsertChar(' ');
    if (column_ % kTabWidth == 0) break;
  }
}

// Moves what stands from `column` on to a new line, and returns that line's indentation.
int EditBuffer::Split(int line, int column) {
  std::string rest;
  if (column < std::ssize(text[line])) {
    rest = text[line].substr(column);
    text[line].resize(column);
    DropTrailingBlanks(text[line]);
  }
  const int indent = auto_indent_ ? std::min(Indentation(text[line]), column) : 0;
  if (!rest.empty()) rest.insert(0, indent, ' ');
  text.Insert(line + 1, {rest});
  if (const auto block = text.Block(); block && block->last == line) {
    text.SetMark(Mark::kBlockEnd, line + 1);
  }
  ++modified;
  return indent;
}

void EditBuffer::SplitLine() {
  const int indent = Split(line_, column_);
  offset_ = 0;
  GoTo(line_ + 1, indent);
}

void EditBuffer::NewLineBelow() {
  column_ = Length();
  SplitLine();
}

// At the cursor, or behind the text if that is longer.
void EditBuffer::JoinNextLine() {
  if (line_ + 1 == text.count()) return;
  if (const std::string& next = text[line_ + 1]; !next.empty()) {
    const int joint = std::max(column_, Length());
    if (joint + std::ssize(next) > kLongestTypedLine) return video::Beep();
    Current().resize(joint, ' ');
    Current() += next;
  }
  text.Erase({line_ + 1, line_ + 1});
  ++modified;
}

void EditBuffer::DeleteChar() {
  if (Length() == 0) {
    if (column_ == 0 && line_ + 1 < text.count()) DeleteLine();
    return LineStart();
  }
  if (!InText()) return JoinNextLine();
  Current().erase(column_, 1);
  ++modified;
}

void EditBuffer::Backspace() {
  if (column_ == 0 && line_ == 0) return;
  const bool joins = column_ == 0;
  Left();
  if (joins && Length() > 0) return JoinNextLine();
  if (joins || InText()) DeleteChar();
}

void EditBuffer::DeleteWord() {
  if (InText()) {
    const std::string& line = Current();
    const size_t word_end =
        IsSeparator(line[column_]) ? column_ + 1 : line.find_first_of(kSeparators, column_);
    Current().erase(column_, line.find_first_not_of(kBlanks, word_end) - column_);
    ++modified;
  }
  if (!InText()) DeleteChar();
}

void EditBuffer::DeleteLine() {
  text.Erase({line_, line_});
  ++modified;
  GoTo(line_, column_);
}

// Splits the current line if it is too long. False when a word is too long for any line.
bool EditBuffer::ShortenLine(int indent) {
  const int limit = width_ - kRightMargin;
  DropTrailingBlanks(Current());
  const int place = LastBreak(Current(), limit);
  if (Length() <= limit || place <= indent) return true;
  Split(line_, place);
  const std::string_view rest = TrimLeft(text[line_ + 1], kBlanks);
  return indent + std::ssize(rest.substr(0, rest.find_first_of(kBlanks))) <= limit;
}

// Brings up words from the lines below while they fit. False at the paragraph's end.
bool EditBuffer::FillLine(int indent) {
  Current() = Collapsed(Current(), Indentation(Current()));
  while (line_ + 1 < text.count() && !text[line_ + 1].empty()) {
    const std::string next = text[line_ + 1];
    for (std::string_view word : Tokens(next, kBlanks)) {
      if (Length() + 1 + std::ssize(word) > width_ - kRightMargin) {
        text[line_ + 1] = Collapsed(next.substr(word.data() - next.data()), indent);
        return true;
      }
      Current().append(Length() > 0 ? " " : "").append(word);
    }
    text.Erase({line_ + 1, line_ + 1});
  }
  return false;
}

void EditBuffer::ReformatParagraph() {
  if (!InText()) return;
  const int indent = Indentation(Current());
  while (ShortenLine(indent) && FillLine(indent)) ++line_;
  ++modified;
  offset_ = 0;
  LineEnd();
}

void EditBuffer::BreakLongLines() {
  const int changes = modified;
  for (int line = 0; line < text.count(); ++line) {
    if (std::ssize(text[line]) > width_) DropTrailingBlanks(text[line]);
    if (std::ssize(text[line]) <= width_) continue;
    const int place = LastBreak(text[line], width_);
    Split(line, place > 0 ? place : width_ - 1);
  }
  modified = changes;
}

}  // namespace ui
