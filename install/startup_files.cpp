#include "install/startup_files.h"

#include "base/format.h"
#include "base/text.h"
#include "install/copying.h"
#include "install/display.h"
#include "platform/pc/file.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kMarker[] = "rem TALVEX 2.0";
constexpr char kFilesLine[] = "files = 255\n";
constexpr char kBuffersLine[] = "buffers = 40\n";

bool Mentions(std::string_view line, std::string_view word) {
  return ToUpper(line).find(ToUpper(word)) != line.npos;
}

bool Assigns(std::string_view line, std::string_view word) {
  const size_t start = ToUpper(line).find(ToUpper(word));
  return start != line.npos && TrimLeft(line.substr(start + word.size())).starts_with('=');
}

// What an earlier installation added, from its marker on, is dropped.
std::string EditAutoexec(const Lines& old_lines, const Settings& settings) {
  std::string text;
  for (const std::string& line : old_lines) {
    if (Mentions(line, "break")) continue;
    if (Mentions(line, kMarker)) break;
    text += line + '\n';
  }
  text +=
      Format("%s\n%c:\ncd %s\n", kMarker, settings.install_dir[0], settings.install_dir.c_str());
  return text.append(kTransports[settings.transport].program) + '\n';
}

std::string EditConfigSys(const Lines& old_lines, const Settings&) {
  constexpr std::string_view kUnwanted[] = {"break", "ramdisk", "vdisk", "smartdrive"};
  std::string text;
  bool has_files = false, has_buffers = false;
  for (const std::string& line : old_lines) {
    if (std::ranges::any_of(kUnwanted, [&](auto word) { return Mentions(line, word); })) continue;
    if (Assigns(line, "files")) {
      text += kFilesLine;
      has_files = true;
    } else if (!Mentions(line, "files") && Assigns(line, "buffers")) {
      text += kBuffersLine;
      has_buffers = true;
    } else {
      text += line + '\n';
    }
  }
  return text + (has_files ? "" : kFilesLine) + (has_buffers ? "" : kBuffersLine);
}

struct StartupFile {
  const char *name, *saved_name, *sample_name;
  std::string (*edit)(const Lines& old_lines, const Settings&);
};
constexpr StartupFile kStartupFiles[] = {
    {"AUTOEXEC.BAT", "AUTOEXEC.OLD", "AUTOEXEC.FAX", EditAutoexec},
    {"CONFIG.SYS", "CONFIG.OLD", "CONFIG.FAX", EditConfigSys},
};

// Nothing unless the file is safe in its copy, or there is none to lose.
std::optional<Lines> SaveAndRead(const std::string& path, const std::string& copy) {
  if (!dos::Exists(path) && dos::LastError() == dos::Error::kFileNotFound) return Lines{};
  if (CopyInstallFile(path, copy) != CopyResult::kCopied) return std::nullopt;
  auto lines = dos::ReadLines(copy);
  if (!lines) ShowMessage(text::kCannotWriteFile, {path});
  return lines;
}

}  // namespace

void EditStartupFiles(const Settings& settings) {
  const bool sample = settings.startup_files == kWriteSamples;
  const std::string root = settings.install_root();
  for (const StartupFile& file : kStartupFiles) {
    const std::string path = root + (sample ? file.sample_name : file.name);
    const auto old_lines = sample ? Lines{} : SaveAndRead(path, root + file.saved_name);
    if (old_lines && !dos::WriteTextFile(path, file.edit(*old_lines, settings))) {
      ShowMessage(text::kCannotWriteFile, {path});
    }
  }
}
