// The log, on the console and in the file of key erl.
//
// A text's first character classes it: "!" an error or warning, "*" a trace line, "-" more of the
// current line. An empty text is a line break. Control characters are written as blanks: names and
// texts from the network could otherwise end a line and forge the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

void LogMessage(std::string_view text);
// The same for a text that is wholly a station's: `cause` says where it comes from, so that its
// repetitions are counted together however the text changes.
void LogMessage(std::string_view text, std::string_view cause);
// LogMessage(FormatTemp(...)); the format is the line's cause.
[[gnu::format(printf, 1, 2)]] void Log(const char* format, ...);
// The same, but only while key trx is set.
[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...);

// While one stands, what is logged comes of what a station sent: of the session in slot `session`,
// or of a station that has none (0). Such lines of one cause are written at most a few times a
// second for each session and once for all who have none, and later one line says how many more
// were left out. A station that floods the server cannot flood the log.
class LogFromStation {
 public:
  explicit LogFromStation(uint8_t session);
  LogFromStation(const LogFromStation&) = delete;
  LogFromStation& operator=(const LogFromStation&) = delete;
  ~LogFromStation();

 private:
  std::optional<uint8_t> outer_;
};

// Straight to standard output: start-up speaks there before the console opens.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);

void OpenLogFile();
// Says first what was left out and not yet told.
void CloseLogFile();
void WriteLogFile(std::string_view text);
