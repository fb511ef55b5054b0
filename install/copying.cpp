#include "install/copying.h"

#include "base/format.h"
#include "base/text.h"
#include "install/critical_error.h"
#include "install/display.h"
#include "platform/pc/file.h"
#include "platform/pc/poll.h"

namespace {

constexpr int kHighestDisk = 10;

// ---- The disks

bool PromptForDisk(int disk, char drive) {
  return AskYesNo(Text(text::kInsertDisk, {Text(text::kDiskName, {disk}), drive}),
                  ui::Answers::kOkOrCancel);
}

bool DiskIsIn(int disk, char drive) {
  TakeCritErr();
  return dos::Exists(Format("%c:\\DISK%d.FLG", drive, disk));
}

bool AwaitDisk(int disk, char drive) {
  while (!DiskIsIn(disk, drive)) {
    const CritErrAnswer answer = TakeCritErr() ? CritErrDialog() : kIgnore;
    if (answer == kRetry) continue;
    if (answer == kAbort || !PromptForDisk(disk, drive)) return false;
    if (!DiskIsIn(disk, drive)) ShowMessage(text::kWrongDisk);
  }
  return true;
}

// ---- The bar

class CopyProgress {
 public:
  CopyProgress(ui::Screen& window, int lines) : window_(window), lines_(lines) {
    WriteLines(window_, kCentred, kRow - 1, Text(text::kCopying));
    window_.FillChars(kColumn, kRow, kCells, WindowAttr, kEmptyCell);
    WriteLines(window_, kColumn, kRow + 1, Text(text::kProgressScale));
    pc::Poll();
  }

  void Step() {
    window_.FillChars(kColumn, kRow, ++done_ * kCells / lines_, WindowAttr, kFullCell);
    pc::Poll();
  }

 private:
  static constexpr int kColumn = 10, kRow = 7, kCells = 61;
  static constexpr uint8_t kEmptyCell = 0xB0, kFullCell = 0xDB;

  ui::Screen& window_;
  int lines_;
  int done_ = 0;
};

// ---- The script

// The whole script is checked before its first line is carried out. `copy` gets it as expanded.
std::optional<std::vector<ScriptLine>> ExpandScript(const std::string& source,
                                                    const std::string& copy,
                                                    const ScriptNames& names) {
  using Expansion = ScriptNames::Expansion;
  const auto refuse = [](kq::TextId why, TextValues values) {
    ShowMessage(why, values);
    return std::nullopt;
  };
  const auto lines = dos::ReadLines(source);
  if (!lines) return refuse(text::kScriptUnusable, {copy});

  std::vector<ScriptLine> script;
  std::string expanded;
  int number = 0;
  for (const std::string& line : *lines) {
    ++number;
    const Expansion expansion = names.ExpandScriptLine(line);
    if (expansion.status == Expansion::kDropped) continue;
    if (expansion.status == Expansion::kTooLong) {
      return refuse(text::kScriptLineTooLong, {source, number, kLongestScriptLine});
    }
    const auto parsed = ParseScriptLine(expansion.line);
    if (expansion.status == Expansion::kUnclosed || !parsed) {
      return refuse(text::kScriptLineFaulty, {source, number});
    }
    expanded += expansion.line + '\n';
    if (parsed->kind != ScriptLine::kComment) script.push_back(*parsed);
  }
  if (!dos::WriteTextFile(copy, expanded)) return refuse(text::kScriptUnusable, {copy});
  return script;
}

bool ExecCommand(const std::vector<std::string>& words) {
  if (RunProgram(words)) return true;
  std::string command;
  for (const std::string& word : words) command += (command.empty() ? "" : " ") + word;
  ShowMessage(text::kCannotExecute, {command});
  return false;
}

// ---- One file

struct SourceFile {
  std::string contents;
  dos::FileTime stamp;
};

std::optional<SourceFile> ReadSource(const std::string& path) {
  const dos::File file(dos::Open(path, dos::kRead | dos::kDenyNone));
  const auto stamp = file ? dos::GetFileTime(file.handle()) : std::nullopt;
  auto contents = stamp ? dos::ReadWholeFile(path) : std::nullopt;
  if (!contents) return std::nullopt;
  return SourceFile{std::move(*contents), *stamp};
}

bool WriteDestination(const std::string& path, const SourceFile& source) {
  if (!dos::WriteWholeFile(path, AsBytes(source.contents))) return false;
  const dos::File file(dos::Open(path, dos::kWrite));
  return file && dos::SetFileTime(file.handle(), source.stamp) &&
         (!ToUpper(path).ends_with(".EXE") || dos::MarkExecutable(path));
}

void ReportFailedCopy(CopyResult result, const std::string& source, int disk) {
  switch (result) {
    case CopyResult::kSourceMissing:
      return ShowMessage(text::kSourceMissing, {source, Text(text::kDiskName, {disk})});
    case CopyResult::kSourceUnreadable:
      return ShowMessage(text::kSourceUnreadable, {source});
    case CopyResult::kTargetFailed:
      return ShowMessage(text::kTargetUnavailable);
    default:
      return;  // the operator chose to stop, and knows
  }
}

// Every name is shown: a list longer than a message box holds goes on into another box. The last
// line is followed by " could not be read.", and the box has room for 65 columns and 5 lines.
void ReportSkippedFiles(const std::vector<std::string>& skipped) {
  constexpr size_t kLineWidth = 46, kLinesInBox = 4;
  for (size_t next = 0; next < skipped.size();) {
    std::string names, line;
    for (size_t lines = 1; next < skipped.size(); ++next) {
      const std::string& name = skipped[next];
      if (!line.empty() && line.size() + 2 + name.size() > kLineWidth) {
        if (lines++ == kLinesInBox) break;
        names += line + ",\n\r ";
        line.clear();
      } else if (!line.empty()) {
        line += ", ";
      }
      line += name;
    }
    ShowMessage(text::kFilesSkipped, {names + line});
  }
}

}  // namespace

CopyResult CopyInstallFile(const std::string& source, const std::string& destination) {
  for (;;) {
    TakeCritErr();
    const auto file = ReadSource(source);
    const dos::Error read_error = dos::LastError();
    if (file && WriteDestination(destination, *file)) return CopyResult::kCopied;
    if (TakeCritErr()) {
      const CritErrAnswer answer = CritErrDialog();
      if (answer == kRetry) continue;
      if (answer == kAbort) return CopyResult::kAborted;
      return file ? CopyResult::kTargetFailed : CopyResult::kSkipped;
    }
    if (file) return CopyResult::kTargetFailed;
    const bool missing =
        read_error == dos::Error::kFileNotFound || read_error == dos::Error::kPathNotFound;
    return missing ? CopyResult::kSourceMissing : CopyResult::kSourceUnreadable;
  }
}

bool AskForFirstDisk(char drive) { return PromptForDisk(1, drive) && AwaitDisk(1, drive); }

bool InstallFiles(std::string_view script_name, const ScriptNames& names, const Settings& settings,
                  ui::Screen& window) {
  const std::string copy = settings.Installed(script_name);
  const auto script = ExpandScript(dos::JoinPath(settings.source_root(), script_name), copy, names);
  if (!script) return false;

  CopyProgress progress(window, script->size());
  std::vector<std::string> skipped;
  int disk = 1;
  for (const ScriptLine& line : *script) {
    if (line.disk < disk) continue;
    if (line.disk > kHighestDisk) break;
    if (line.disk > disk && !AwaitDisk(line.disk, settings.source_drive)) return false;
    disk = line.disk;
    if (line.kind == ScriptLine::kExec) {
      if (!ExecCommand(line.words)) return false;
    } else {
      const std::string source = settings.source_drive + line.words[0].substr(1);
      const CopyResult result = CopyInstallFile(source, line.words[1]);
      if (result == CopyResult::kSkipped) skipped.push_back(source);
      if (result != CopyResult::kCopied && result != CopyResult::kSkipped) {
        ReportFailedCopy(result, source, disk);
        return false;
      }
    }
    progress.Step();
  }
  if (!skipped.empty()) {
    ReportSkippedFiles(skipped);
    return false;
  }
  dos::Delete(copy);
  return true;
}
