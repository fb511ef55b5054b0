// What the editor's keys, clicks and buttons do.
#include <algorithm>
#include <span>

#include "install/editor/button_codes.h"
#include "install/editor/editor.h"
#include "install/ui/dialog.h"

namespace ui {
namespace {

using kbd::Ctrl;
using B = EditBuffer;

struct Binding {
  Code keys[2];
  void (EditBuffer::*operation)();
};

constexpr Binding kMovements[] = {
    {{Ctrl('S'), kbd::kLeft}, &B::Left},
    {{Ctrl('D'), kbd::kRight}, &B::Right},
    {{Ctrl('E'), kbd::kUp}, &B::Up},
    {{Ctrl('X'), kbd::kDown}, &B::Down},
    {{kbd::kHome}, &B::LineStart},
    {{kbd::kEnd}, &B::LineEnd},
    {{Ctrl('J')}, &B::LineStartOrEnd},
    {{Ctrl('A'), kbd::kCtrlLeft}, &B::WordLeft},
    {{Ctrl('F'), kbd::kCtrlRight}, &B::WordRight},
    {{Ctrl('R'), kbd::kPageUp}, &B::PageUp},
    {{Ctrl('C'), kbd::kPageDown}, &B::PageDown},
    {{kbd::kCtrlHome}, &B::WindowTop},
    {{kbd::kCtrlEnd}, &B::WindowBottom},
    {{kbd::kCtrlPageUp, kBarTop}, &B::TextStart},
    {{kbd::kCtrlPageDown, kBarBottom}, &B::TextEnd},
    {{Ctrl('W'), kBarUp}, &B::ScrollTextDown},
    {{Ctrl('Z'), kBarDown}, &B::ScrollTextUp},
};

constexpr Binding kEdits[] = {
    {{kbd::kEnter}, &B::SplitLine},
    {{kbd::kTab}, &B::Tab},
    {{kbd::kBackspace}, &B::Backspace},
    {{Ctrl('G'), kbd::kDelete}, &B::DeleteChar},
    {{Ctrl('T'), kbd::kCtrlBackspace}, &B::DeleteWord},
    {{Ctrl('Y')}, &B::DeleteLine},
    {{Ctrl('N')}, &B::NewLineBelow},
    {{Ctrl('B')}, &B::ReformatParagraph},
    {{Ctrl('V'), kbd::kInsert}, &B::ToggleInsert},
    {{kbd::Function(7)}, &B::MarkBegin},
    {{kbd::Function(8)}, &B::MarkEnd},
    {{kDoubleClick}, &B::MarkLine},
};

// After Ctrl-K.
constexpr Binding kBlockCommands[] = {
    {{'K'}, &B::MarkEnd},
    {{'H'}, &B::ClearBlock},
    {{'C'}, &B::CopyBlock},
};
constexpr Binding kBlockEdits[] = {
    {{'B'}, &B::MarkBegin},
    {{'L'}, &B::MarkLine},
    {{'V'}, &B::MoveBlock},
    {{'Y'}, &B::DeleteBlock},
};

// After Ctrl-Q.
constexpr Binding kQuickCommands[] = {
    {{'D'}, &B::Right},
    {{'S'}, &B::Left},
    {{'R'}, &B::TextStart},
    {{'C'}, &B::TextEnd},
    {{'I'}, &B::ToggleAutoIndent},
};

bool Apply(std::span<const Binding> bindings, Code key, EditBuffer& buffer) {
  for (const Binding& binding : bindings) {
    if (key == kNoKey || std::ranges::count(binding.keys, key) == 0) continue;
    (buffer.*binding.operation)();
    return true;
  }
  return false;
}

// The second key of a command may be typed with or without Ctrl.
Code ReadCommandLetter() {
  const Code key = KbdRead();
  return key >= Ctrl('A') && key <= Ctrl('Z') ? key - Ctrl('A') + 'A' : UpcaseKey(key);
}

std::optional<Mark> BookmarkOf(Code digit) {
  constexpr Mark kBookmarks[] = {Mark::kBookmark1, Mark::kBookmark2, Mark::kBookmark3};
  if (digit < '1' || digit > '3') return std::nullopt;
  return kBookmarks[digit - '1'];
}

}  // namespace

void Editor::TakeKey(Code key) {
  if (Apply(kMovements, key, buffer_) || TakeScrollBarCode(key)) return;
  if (IsAltKey(key) && key != kbd::Alt('X')) return PressHotButton(key);
  switch (key) {
    case kNoKey:
      exit_request_ = ExitRequest::kLeave;
      break;
    case kbd::Alt('X'):
    case kbd::kF10:
      SaveAndLeave();
      break;
    case Ctrl('K'):
      TakeBlockCommand(ReadCommandLetter());
      break;
    case Ctrl('Q'):
      TakeQuickCommand(ReadCommandLetter());
      break;
    case Ctrl('L'):
      SearchOnce();
      break;
    case kbd::kF1:
      Help();
      break;
    case kbd::kShiftTab:
      RunButtons(kPrintButton, false);
      break;
    case kClick:
      TakeClick();
      break;
    default:
      editing() ? TakeEditKey(key) : TakeViewKey(key);
  }
}

bool Editor::TakeScrollBarCode(Code code) {
  const int offset = buffer_.offset();
  switch (code) {
    case kBarDragged:
      buffer_.GoTo(vertical_.ScrollBarValue().value_or(0), buffer_.column());
      break;
    case kBarRight:
      buffer_.ScrollSidewaysTo(offset + 1);
      break;
    case kBarLeft:
      buffer_.ScrollSidewaysTo(offset - 1);
      break;
    case kBarPageRight:
      buffer_.ScrollSidewaysTo(offset + kTabWidth);
      break;
    case kBarPageLeft:
      buffer_.ScrollSidewaysTo(offset - kTabWidth);
      break;
    case kBarDraggedSideways:
    case kBarLeftEnd:
    case kBarRightEnd:
      buffer_.ScrollSidewaysTo(horizontal_.ScrollBarValue().value_or(0));
      break;
    default:
      return false;
  }
  return true;
}

void Editor::TakeEditKey(Code key) {
  if (Apply(kEdits, key, buffer_)) return;
  if (key == kbd::kEsc) return Quit();
  if (key == Ctrl('P')) return EnterControlCharacter();
  if (key < kbd::kExtended && key != Ctrl('U')) buffer_.InsertChar(key);
}

void Editor::TakeViewKey(Code key) {
  if (key == kbd::kEnter || key == kbd::kEsc) exit_request_ = ExitRequest::kLeave;
  if (key == kbd::kTab) RunButtons(kbd::kEnter, false);
}

void Editor::TakeBlockCommand(Code letter) {
  if (Apply(kBlockCommands, letter, buffer_)) return;
  if (const auto bookmark = BookmarkOf(letter)) return buffer_.SetBookmark(*bookmark);
  switch (letter) {
    case 'D':
      exit_request_ = ExitRequest::kSaveAndLeave;
      return;
    case 'Q':
      return Quit();
    case 'P':
      return PrintText();
  }
  if (!editing() || Apply(kBlockEdits, letter, buffer_)) return;
  switch (letter) {
    case 'W':
      BlockWrite();
      break;
    case 'R':
      BlockRead();
      break;
    case 'S':
      SaveFile(true, file_name_);
      break;
  }
}

void Editor::TakeQuickCommand(Code letter) {
  if (Apply(kQuickCommands, letter, buffer_)) return;
  if (const auto bookmark = BookmarkOf(letter)) return buffer_.GoToBookmark(*bookmark);
  if (letter == 'F') EditorFind();
  if (letter == 'A' && editing()) EditorReplace();
}

void Editor::TakeClick() {
  const int x = MouseX(), y = MouseY();
  if (x >= 0 && x <= Width() && y >= 0 && y < buffer_.rows()) {
    const int line = buffer_.top() + y;
    buffer_.GoTo(line < buffer_.text.count() ? line : buffer_.line(), buffer_.offset() + x);
  } else if (ClickToControl(*this)) {
    RunButtons(focused->GetSelection(), true);
  }
}

void Editor::PressHotButton(Code key) {
  for (const auto& control : controls) {
    const ControlItem& button = control->CurrentItem();
    if (button.hot_key == HotLetterOfKey(key)) return RunButtons(button.code, true);
  }
}

void Editor::RunButtons(Code start, bool press) {
  const Code ending = RunDialog(*this, start, press);
  SetVScrollBar(*this, &vertical_);
  switch (ending) {
    case kbd::kEnter:
      SaveAndLeave();
      break;
    case kbd::kEsc:
      exit_request_ = ExitRequest::kLeave;
      break;
    case kImportButton:
      BlockRead();
      break;
    case kSaveAsButton:
      SaveFileAs();
      break;
    case kPrintButton:
      PrintText();
      break;
  }
}

void Editor::EnterControlCharacter() {
  Window box(CentredFrame(*this, 40, 5), BaseAttr());
  box.GotoXY(0, 1).Manip('c').Write("<CtrlP> Enter control character");
  const Code key = KbdRead();
  if (key != kNoKey && key != '\r' && key != '\n' && key < kbd::kExtended) buffer_.InsertChar(key);
}

void Editor::Quit() {
  const Code answer = buffer_.modified ? AskSaveChanges() : kThirdAnswer;
  if (answer == kbd::kEnter) exit_request_ = ExitRequest::kSaveAndLeave;
  if (answer == kThirdAnswer) exit_request_ = ExitRequest::kLeave;
}

// A viewer only leaves.
void Editor::SaveAndLeave() {
  if (!editing() || SaveFile(false, file_name_) == Saving::kDone)
    exit_request_ = ExitRequest::kLeave;
}

}  // namespace ui
