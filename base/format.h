// printf-style formatting. A format is always a literal of the program, never outside text.
#pragma once

#include <cstdarg>
#include <string>

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatList(const char* format, va_list arguments);

// Formats into a rotating scratch area. The text is cut at 255 characters and stays valid until
// about 256 further bytes have been formatted.
[[gnu::format(printf, 1, 2)]] const char* FormatTemp(const char* format, ...);
[[gnu::format(printf, 1, 0)]] const char* FormatTempList(const char* format, va_list arguments);
