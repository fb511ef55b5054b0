#include "server/core/log.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/text.h"
#include "platform/pc/file.h"
#include "platform/pc/video.h"
#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/console/console.h"

namespace {

// Lines of one cause that are written in any one second; the rest are counted.
constexpr int kLinesPerSecond = 5;
// Causes that are remembered at once; beyond them the oldest is told and forgotten.
constexpr size_t kCausesKept = 128;

dos::File log_file;

// One kind of line from one station, and how often it came in the second last counted.
struct Cause {
  std::string form;  // the format, or the text itself
  uint8_t session;   // 0: of somebody who has none
  uint32_t second;
  int written;
  uint32_t left_out = 0;
  std::string last;  // the last one left out
};
std::vector<Cause> causes;           // of the current second, the newest at the back
std::optional<uint8_t> station;      // while lines come of what a station sent
bool continuation_left_out = false;  // a "-" line belongs to the line before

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

// `text` holds no control character.
void WriteLine(std::string_view text) {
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

// The last line left out stands for all of them, in their class.
void TellLeftOut(Cause& cause) {
  if (cause.left_out == 0) return;
  WriteLine(Format("%s (%u more like it left out)", cause.last.c_str(), cause.left_out));
  cause.left_out = 0;
  cause.last.clear();
}

// Those whose second has passed are told; those that have nothing to tell are forgotten.
void TellWhatIsDue(uint32_t now) {
  std::erase_if(causes, [now](Cause& cause) {
    if (cause.second == now) return false;
    TellLeftOut(cause);
    return true;
  });
}

Cause& CauseOf(std::string_view form, uint8_t session, uint32_t now) {
  const auto found = std::ranges::find_if(
      causes, [&](const Cause& cause) { return cause.session == session && cause.form == form; });
  if (found != causes.end()) return *found;
  if (causes.size() >= kCausesKept) {
    TellLeftOut(causes.front());
    causes.erase(causes.begin());
  }
  return causes.emplace_back(Cause{std::string(form), session, now, 0, 0, {}});
}

// Whether a station's line is written, or only counted.
bool Admit(std::string_view form, const std::string& text) {
  const uint32_t now = ServerTime();
  TellWhatIsDue(now);
  Cause& cause = CauseOf(form, *station, now);
  if (cause.written < kLinesPerSecond) {
    ++cause.written;
    return true;
  }
  ++cause.left_out;
  cause.last = text;
  return false;
}

void LogLine(std::string_view text, std::string_view cause) {
  const std::string plain = WithoutControls(text);
  if (plain.starts_with('-')) {
    if (continuation_left_out) return;
  } else {
    continuation_left_out = station && !plain.empty() && !Admit(cause, plain);
    if (continuation_left_out) return;
  }
  WriteLine(plain);
}

}  // namespace

void LogMessage(std::string_view text) { LogLine(text, text); }

void LogMessage(std::string_view text, std::string_view cause) { LogLine(text, cause); }

void Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogLine(FormatTempList(format, arguments), format);
  va_end(arguments);
}

void Trace(const char* format, ...) {
  if (!Config.trx) return;
  va_list arguments;
  va_start(arguments, format);
  LogLine(FormatTempList(format, arguments), format);
  va_end(arguments);
}

LogFromStation::LogFromStation(uint8_t session) : outer_(std::exchange(station, session)) {
  if (!causes.empty()) TellWhatIsDue(ServerTime());
}

LogFromStation::~LogFromStation() { station = outer_; }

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

void CloseLogFile() {
  for (Cause& cause : causes) TellLeftOut(cause);
  causes.clear();
  log_file.Close();
}

void WriteLogFile(std::string_view text) {
  if (log_file) dos::WriteExactly(log_file.handle(), AsBytes(dos::WithCrLf(text)));
}
