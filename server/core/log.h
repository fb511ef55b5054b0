// The log, on the console and in the file of key erl.
//
// A text's first character classes it: "!" an error or warning, "*" a trace line, "-" more of the
// current line. An empty text is a line break.
#pragma once

#include <string_view>

void LogMessage(std::string_view text);
// LogMessage(FormatTemp(...)).
[[gnu::format(printf, 1, 2)]] void Log(const char* format, ...);
// The same, but only while key trx is set.
[[gnu::format(printf, 1, 2)]] void Trace(const char* format, ...);

// Straight to standard output: start-up speaks there before the console opens.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);

void OpenLogFile();
void CloseLogFile();
void WriteLogFile(std::string_view text);
