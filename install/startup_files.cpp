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
  return dos::ReadLines(copy);
}

bool WriteSamples(const std::string& root, const Settings& settings) {
  for (const StartupFile& file : kStartupFiles) {
    const std::string path = root + file.sample_name;
    if (!dos::WriteTextFile(path, file.edit({}, settings))) {
      ShowMessage(text::kCannotWriteFile, {path});
      return false;
    }
  }
  return true;
}

// An installation that is run again finds a server and upgrades it, which leaves the start-up
// files alone: so the operator gets the lines to add by hand.
void ReportUnsaved(const StartupFile& unsaved, const std::string& root, const Settings& settings) {
  std::string message =
      Text(text::kStartupFileUnsaved, {root + unsaved.name, root + unsaved.saved_name});
  if (WriteSamples(root, settings)) {
    message += "\n\r " + Text(text::kSamplesWritten, {root + kStartupFiles[0].sample_name,
                                                      root + kStartupFiles[1].sample_name});
  }
  ShowMessage(message);
}

std::string WithoutBackslash(std::string_view path) {
  return ToUpper(path.size() > 3 && path.ends_with('\\') ? path.substr(0, path.size() - 1) : path);
}

// A line such as "ZOR_NB", "zor_nb.exe /restart" or "C:\TALVEX\ZOR_NB", run in `directory`.
std::optional<TransportId> ServerRunBy(std::string_view line, std::string directory,
                                       const Settings& settings) {
  const auto words = Tokens(line, " \t");
  if (words.empty()) return std::nullopt;
  std::string program = ToUpper(words[0]);
  if (const size_t slash = program.rfind('\\'); slash != program.npos) {
    directory = WithoutBackslash(program.substr(0, slash + 1));
    program.erase(0, slash + 1);
  }
  constexpr std::string_view kProgramEnding = ".EXE";
  if (program.ends_with(kProgramEnding)) program.resize(program.size() - kProgramEnding.size());
  if (directory != WithoutBackslash(settings.install_dir)) return std::nullopt;
  for (const TransportId id : {kIpx, kNetBios, kVines}) {
    if (program == kTransports[id].program) return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TransportId> StartedTransport(const Settings& settings) {
  const auto lines = dos::ReadLines(settings.install_root() + kStartupFiles[0].name);
  if (!lines) return std::nullopt;
  // The directory that "cd" has made current; the file may have been written by hand.
  std::string directory;
  for (const std::string& line : *lines) {
    const std::string_view command = Trim(line);
    if (command.size() > 3 && EqualsNoCase(command.substr(0, 3), "cd ")) {
      const std::string_view path = Trim(command.substr(3));
      directory = WithoutBackslash(
          path.starts_with('\\') ? settings.install_dir.substr(0, 2) + std::string(path) : path);
    } else if (const auto server = ServerRunBy(command, directory, settings)) {
      // The server does not return, so the first that the file starts is the one that runs.
      return server;
    }
  }
  return std::nullopt;
}

bool EditStartupFiles(const Settings& settings) {
  const std::string root = settings.install_root();
  if (settings.startup_files == kWriteSamples) return WriteSamples(root, settings);
  // Both are safe in their copies before either changes, so that a failure leaves both as they
  // were.
  std::vector<Lines> old_texts;
  for (const StartupFile& file : kStartupFiles) {
    auto lines = SaveAndRead(root + file.name, root + file.saved_name);
    if (!lines) {
      ReportUnsaved(file, root, settings);
      return false;
    }
    old_texts.push_back(std::move(*lines));
  }
  for (size_t i = 0; i < std::size(kStartupFiles); ++i) {
    const std::string path = root + kStartupFiles[i].name;
    if (!dos::WriteTextFile(path, kStartupFiles[i].edit(old_texts[i], settings))) {
      ShowMessage(text::kCannotWriteFile, {path});
      return false;
    }
  }
  return true;
}
