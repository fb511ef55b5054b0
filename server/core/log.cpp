#include "server/core/log.h"

#include <cstdio>

#include "base/format.h"
#include "platform/pc/file.h"
#include "platform/pc/video.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/console/console.h"

namespace {

dos::File log_file;

bool IsNotable(std::string_view text) { return text.starts_with('!') || text.starts_with('*'); }

bool BelongsInFile(std::string_view text) {
  return Config.log >= kLogEverything || (Config.log != 0 && IsNotable(text));
}

void LogStamped(std::string_view text) {
  const bool to_file = BelongsInFile(text);
  const bool alert = text.starts_with('!');
  if (IsNotable(text)) text.remove_prefix(1);
  const std::string time = Format("%02d:%02d:%02d", TimeNow.hour, TimeNow.minute, TimeNow.second);
  if (to_file) {
    WriteLogFile(Format("\n%04d-%s-%02d %s ", DateNow.year, MonthName(DateNow.month), DateNow.day,
                        time.c_str()) += text);
  }
  WriteLogWindow(("\n\r" + time + "  ") += text, alert ? kAlertColour : kNormalColour);
}

}  // namespace

void LogMessage(std::string_view text) {
  if (!ConsoleOpen) {
    const std::string line = std::string(text) + "\n";
    Print("%s", line.c_str());
    if (BelongsInFile(text)) WriteLogFile(line);
  } else if (text.empty()) {
    WriteLogWindow("\n\r", kNormalColour);
    if (Config.log != 0) WriteLogFile("\n");
  } else if (text.starts_with('-')) {
    const std::string more = std::string(" -") += text;
    WriteLogWindow(more, kNormalColour);
    if (BelongsInFile(text)) WriteLogFile(more);
  } else {
    LogStamped(text);
  }
}

void Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogMessage(FormatTempList(format, arguments));
  va_end(arguments);
}

void Trace(const char* format, ...) {
  if (!Config.trx) return;
  va_list arguments;
  va_start(arguments, format);
  LogMessage(FormatTempList(format, arguments));
  va_end(arguments);
}

void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatList(format, arguments);
  va_end(arguments);
  if (video::DisplayIsOpen()) {
    // Standard output is the console's own terminal now.
    WriteLogWindow(dos::WithCrLf("\n" + text), kNormalColour);
  } else {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

void OpenLogFile() {
  log_file = dos::File(dos::Create(Config.erl));
  WriteLogFile(Format("\n%04d-%s-%02d %02d:%02d Server started", DateNow.year,
                      MonthName(DateNow.month), DateNow.day, TimeNow.hour, TimeNow.minute));
}

void CloseLogFile() { log_file.Close(); }

void WriteLogFile(std::string_view text) {
  if (log_file) dos::WriteExactly(log_file.handle(), AsBytes(dos::WithCrLf(text)));
}
