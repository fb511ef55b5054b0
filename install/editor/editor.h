// The text editor and viewer: a window with a status line, scroll bars and a row of buttons.
//
//   Editor viewer(FrameAt(screen, 1, 7, 78, 16), attr, "Title");
//   viewer.SetEditorMode(EditorMode::kView).SetWordWrap(true).EditorOpen("README.TXT");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "install/editor/edit_buffer.h"
#include "install/ui/input.h"
#include "install/ui/screen.h"
#include "install/ui/scroll_bar.h"

namespace ui {

enum class EditorMode { kEdit, kView, kPrint, kHelpView };

class Editor : public Window {
 public:
  Editor(video::Rect frame, uint8_t attr, std::string_view title = {});
  ~Editor() override;

  Editor& SetEditorMode(EditorMode mode);
  Editor& SetWordWrap(bool break_long_lines);  // when they are loaded
  Editor& SetStatusText(std::string_view text);
  Editor& SetReadLimit(int bytes);  // of the next load; 0: none

  // Both run until the user leaves or input ends, and return the last key.
  // The file is loaded unless there is a text already; without a name the text is a new one.
  Code EditorOpen(std::string_view file_name = {});
  // From the file's present position on.
  Code EditorViewFd(dos::Handle file, bool close);

  const EditBuffer& buffer() const { return buffer_; }

 protected:
  virtual void ShowStatus();
  virtual void Help();
  void MoveThumbs();

 private:
  enum class ExitRequest { kNone, kSaveAndLeave, kLeave };
  enum class Saving { kDone, kDeclined, kFailed };

  // ---- The picture and the loop (editor.cpp)

  Code EditorRun();
  void AddButtons();
  void DrawSurroundings();
  void RedrawText();
  void RefreshStatus();
  void PlaceCursor();
  bool editing() const { return mode_ == EditorMode::kEdit; }

  // ---- Keys (keys.cpp)

  void TakeKey(Code key);
  bool TakeScrollBarCode(Code code);
  void TakeEditKey(Code key);
  void TakeViewKey(Code key);
  void TakeBlockCommand(Code letter);
  void TakeQuickCommand(Code letter);
  void TakeClick();
  void PressHotButton(Code key);
  void RunButtons(Code start, bool press);
  void EnterControlCharacter();
  void Quit();
  void SaveAndLeave();

  // ---- Questions, messages and searching (prompts.cpp)

  void ShowError(std::string_view message);
  bool Confirm(std::string_view question);
  bool Ask(std::string_view title, std::string_view label, int help_id, std::string& answer);
  Code AskSaveChanges();
  Code AskReplace();
  void EditorFind();
  void EditorReplace();
  void SearchOnce();

  // ---- Files and the printer (files.cpp)

  bool LoadFile(const std::string& name);
  bool LoadLines(dos::Handle file, bool text_mode);
  void RelieveShortage(std::string_view message);
  void CheckMemory();
  bool MayOverwrite(const std::string& name);
  bool WriteLines(const std::string& name, LineRange lines);
  Saving SaveFile(bool ask, const std::string& name);
  void SaveFileAs();
  void BlockWrite();
  void BlockRead();
  void PrintText();
  bool PrintLines(dos::Handle printer);

  EditBuffer buffer_;
  ScrollBar vertical_;
  HScrollBar horizontal_;
  EditorMode mode_ = EditorMode::kEdit;
  ExitRequest exit_request_ = ExitRequest::kNone;
  std::string file_name_, status_text_;
  int read_limit_ = 0;
  int64_t memory_;  // that the text may take
  bool break_long_lines_ = false;
  bool has_text_ = false;
  bool truncated_ = false;  // the text is not all of its file
};

}  // namespace ui
