// How the billing systems' option files are cut into lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Takes the text up to and including the next line feed, but at most `longest` characters: the
// rest of a longer line is the next one. A last line without a line feed does not count.
inline std::optional<std::string_view> ReadOptionLine(std::string_view& text, size_t longest) {
  const size_t line_feed = text.substr(0, longest).find('\n');
  const size_t length = line_feed == text.npos ? longest : line_feed + 1;
  if (length > text.size()) return std::nullopt;
  const std::string_view line = text.substr(0, length);
  text.remove_prefix(length);
  return line;
}
