#include "install/editor/editor.h"

#include <algorithm>

#include "base/format.h"
#include "dist/texts/library.h"
#include "install/editor/button_codes.h"
#include "install/editor/help_viewer.h"
#include "install/ui/dialog.h"
#include "install/ui/resource.h"
#include "platform/pc/memory.h"

namespace ui {
namespace {

constexpr uint8_t kMarkedLineAttr = 0x0F;
constexpr uint8_t kDoubleLine = 0xCD, kDoubleLeftTee = 0xC6, kDoubleRightTee = 0xB5;
constexpr int kEditorHelpId = 0;
// Below the text: the separator, a gap, the buttons and their shadows.
constexpr int kRowsBelowText = 4;

struct Button {
  Code code;
  kq::TextId caption;
  std::optional<kq::TextId> hint;
  int edit_column;
  std::optional<int> view_column;
};

constexpr Button kButtons[] = {
    {kbd::kEnter, text::kOk, text::kAcceptChangesHint, 1, 1},
    {kbd::kEsc, text::kCancel, text::kGoBackHint, 13, {}},
    {kSaveAsButton, text::kSaveAs, {}, 25, {}},
    {kImportButton, text::kImport, {}, 39, {}},
    {kPrintButton, text::kPrint, {}, 52, 14},
};

void AddAction(Screen& window, Code code) {
  AddControl(window, 0, 0, ControlType::kAction, 0, 0).AddItem(code, {});
}

}  // namespace

Editor::Editor(video::Rect frame, uint8_t attr, std::string_view title)
    : Window(frame, attr, title),
      buffer_(Width(), Height() + 1 - kRowsBelowText),
      vertical_(*this, attr),
      horizontal_(*this, attr),
      memory_(heap::FreeBytes()) {
  if (Height() > 6) vertical_.PlaceAndSet(Width() + 1, 0, buffer_.rows() - 1, 0);
  horizontal_.SetRange(buffer_.most_offset());
  vertical_bar = &vertical_;
  horizontal_bar = &horizontal_;
}

Editor::~Editor() { CursorOff(); }

Editor& Editor::SetEditorMode(EditorMode mode) {
  mode_ = mode;
  return *this;
}

Editor& Editor::SetWordWrap(bool break_long_lines) {
  break_long_lines_ = break_long_lines;
  return *this;
}

Editor& Editor::SetStatusText(std::string_view text) {
  status_text_ = text;
  return *this;
}

Editor& Editor::SetReadLimit(int bytes) {
  read_limit_ = bytes;
  return *this;
}

Code Editor::EditorOpen(std::string_view file_name) {
  if (!has_text_) {
    file_name_ = file_name.empty() ? "noname.txt" : file_name;
    // Saving over a file that could not be read would lose it.
    if (!file_name.empty() && !LoadFile(file_name_)) truncated_ = dos::IsFile(file_name_);
  }
  return EditorRun();
}

Code Editor::EditorViewFd(dos::Handle file, bool close) {
  LoadLines(file, /*text_mode=*/false);
  if (close) dos::Close(file);
  return EditorRun();
}

Code Editor::EditorRun() {
  has_text_ = true;
  AddButtons();
  DrawSurroundings();
  RedrawText();
  ShowStatus();

  Code key = kNoKey;
  if (mode_ == EditorMode::kPrint) PrintText();
  exit_request_ = mode_ == EditorMode::kPrint ? ExitRequest::kLeave : ExitRequest::kNone;
  while (exit_request_ == ExitRequest::kNone) {
    ShowStatusLine(status_text_);
    RefreshStatus();
    TakeKey(key = NextKey(*this));
    CheckMemory();
    RedrawText();
    if (exit_request_ == ExitRequest::kSaveAndLeave &&
        SaveFile(true, file_name_) == Saving::kFailed) {
      exit_request_ = ExitRequest::kNone;
    }
  }
  DestroyControls(*this);
  return key;
}

void Editor::AddButtons() {
  if (mode_ == EditorMode::kPrint) return;
  AddAction(*this, kBeforeButtons);
  for (const Button& button : kButtons) {
    const std::optional<int> column = editing() ? button.edit_column : button.view_column;
    if (!column || mode_ == EditorMode::kHelpView) continue;
    AddButton(*this, *column, Height() - 1, button.code, ResString(button.caption),
              button.hint ? ResString(*button.hint) : "");
  }
  AddAction(*this, kAfterButtons);
}

void Editor::DrawSurroundings() {
  RedrawControls(*this);
  const bool help = mode_ == EditorMode::kHelpView;
  const int bar_row = help ? Height() + 1 : buffer_.rows();
  if (!help) {
    FillChars(-1, bar_row, 1, BaseAttr(), kDoubleLeftTee);
    FillChars(0, bar_row, Width() + 1, BaseAttr(), kDoubleLine);
    FillChars(Width() + 1, bar_row, 1, BaseAttr(), kDoubleRightTee);
  }
  horizontal_.PlaceAndSet(2, bar_row, Width() - 3, buffer_.offset());
}

void Editor::RedrawText() {
  const auto block = buffer_.text.Block();
  for (int row = 0; row < buffer_.rows(); ++row) {
    const int line = buffer_.top() + row;
    std::string shown = line < buffer_.text.count() ? buffer_.text[line] : "";
    shown.erase(0, buffer_.offset());
    shown.resize(std::max(Width() + 1, 0), ' ');
    PutCells(0, row, shown, block && block->Holds(line) ? kMarkedLineAttr : BaseAttr());
  }
}

// Fast typing does not wait for the status line.
void Editor::RefreshStatus() {
  if (KbdPeek() == kNoKey) ShowStatus();
  PlaceCursor();
}

void Editor::PlaceCursor() {
  SetCursor(buffer_.column() - buffer_.offset(), buffer_.line() - buffer_.top());
  CursorOn();
}

void Editor::ShowStatus() {
  const std::string status =
      Format(" Line %4d Column %4d", buffer_.line() + 1, buffer_.column() + 1);
  // The frame behind it wipes out the digit that a longer line number left.
  PutCells(0, -1, status + static_cast<char>(video::kHorizontalLine), BaseAttr());
  MoveThumbs();
}

void Editor::MoveThumbs() {
  vertical_.SetRange(buffer_.text.count());
  vertical_.SetValue(buffer_.line() + 1);
  horizontal_.SetValue(buffer_.offset());
}

void Editor::Help() { ShowHelp(*this, kEditorHelpId); }

}  // namespace ui
