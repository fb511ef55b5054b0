// Loading, saving and printing.
#include <utility>

#include "base/format.h"
#include "base/scope_exit.h"
#include "install/editor/button_codes.h"
#include "install/editor/editor.h"
#include "platform/pc/file.h"
#include "platform/pc/poll.h"

namespace ui {
namespace {

constexpr int64_t kMemoryReserve = 2048;  // that loading leaves for editing
constexpr int kLinesDroppedForMemory = 51;
constexpr std::string_view kPrinter = "PRN";
constexpr std::string_view kFileNameTitle = "Enter filename";

}  // namespace

// False when the file cannot be opened or read.
bool Editor::LoadFile(const std::string& name) {
  const dos::File file(dos::Open(name, dos::kRead));
  return file && LoadLines(file.handle(), /*text_mode=*/true);
}

// The lines go behind the current one, or are the text when there is none yet.
bool Editor::LoadLines(dos::Handle file, bool text_mode) {
  const int64_t room = memory_ - kMemoryReserve - buffer_.text.Footprint();
  const LinesRead read = ReadLines({file, std::exchange(read_limit_, 0), text_mode, room});
  if (read.lines.empty()) return !read.failed;

  buffer_.text.Insert(buffer_.line() + 1, read.lines);
  if (std::exchange(has_text_, true)) {
    ++buffer_.modified;
  } else {
    buffer_.text.Erase({0, 0});
  }
  if (read.out_of_room) RelieveShortage("Short of memory: File truncated ");
  if (break_long_lines_) buffer_.BreakLongLines();
  return !read.failed;
}

void Editor::RelieveShortage(std::string_view message) {
  truncated_ = true;
  buffer_.DropLastLines(kLinesDroppedForMemory);
  ShowError(message);
}

void Editor::CheckMemory() {
  if (editing() && buffer_.text.Footprint() > memory_) {
    RelieveShortage("Operation impossible: out of memory ");
  }
}

bool Editor::MayOverwrite(const std::string& name) {
  return !dos::IsFile(name) || Confirm("File exists! Do you want to overwrite ?");
}

bool Editor::WriteLines(const std::string& name, LineRange lines) {
  if (dos::WriteWholeFile(name, AsBytes(buffer_.text.FileText(lines)))) {
    buffer_.text.TrimLines(lines);
    return true;
  }
  const dos::Error error = dos::LastError();
  const bool opened = error == dos::Error::kDiskFull || error == dos::Error::kCriticalFailure;
  ShowError(opened ? "Error in writing file " : "Cannot open file");
  return false;
}

Editor::Saving Editor::SaveFile(bool ask, const std::string& name) {
  const bool loses_lines = truncated_ && dos::FullPath(name) == dos::FullPath(file_name_);
  if (loses_lines && !Confirm("Truncated file! Do you want to overwrite?"))
    return Saving::kDeclined;
  if (ask && !MayOverwrite(name)) return Saving::kDeclined;

  Window box(CentredFrame(*this, 50, 7), BaseAttr());
  box.GotoXY(0, 2).Manip('c').Write("Writing file: " + name);
  pc::Poll();
  if (!WriteLines(name, buffer_.text.all())) return Saving::kFailed;
  buffer_.modified = 0;
  return Saving::kDone;
}

void Editor::SaveFileAs() {
  std::string name;
  if (!Ask("", "Save File As: ", kFileNameHelp, name)) return;
  const int changes = buffer_.modified;
  SaveFile(true, name.empty() ? file_name_ : name);
  buffer_.modified = changes;
}

void Editor::BlockWrite() {
  const auto block = buffer_.text.Block();
  std::string name;
  if (!block || !Ask(kFileNameTitle, "Block write: ", kFileNameHelp, name)) return;
  name = FoldCase(name);
  if (MayOverwrite(name)) WriteLines(name, *block);
}

void Editor::BlockRead() {
  std::string name;
  if (!Ask(kFileNameTitle, "Block read: ", kFileNameHelp, name)) return;
  LoadFile(FoldCase(name));
  buffer_.ClearBlock();
}

void Editor::PrintText() {
  // A printer's failure is reported here, and is not left for the program's handler to count.
  const dos::CriticalHandler handler = dos::SetCriticalHandler(nullptr);
  const ScopeExit restore([&] { dos::SetCriticalHandler(handler); });
  const dos::File printer(dos::Open(kPrinter, dos::kWrite));
  if (!printer || !PrintLines(printer.handle())) ShowError("Printer error");
}

bool Editor::PrintLines(dos::Handle printer) {
  std::optional<Window> progress;
  if (mode_ != EditorMode::kPrint) progress.emplace(CentredFrame(*this, 45, 5), BaseAttr());
  dos::SetRawMode(printer);
  for (int line = 0; line < buffer_.text.count(); ++line) {
    if (progress) {
      progress->Clear().GotoXY(0, 1).Manip('c').Write(Format("Printing line %d", line + 1));
      pc::Poll();
    }
    if (!dos::WriteExactly(printer, AsBytes(buffer_.text[line] + "\r\n"))) return false;
  }
  return dos::WriteExactly(printer, AsBytes("\f"));
}

}  // namespace ui
