#include "install/script.h"

#include <algorithm>
#include <functional>

#include "base/text.h"

namespace {

// Puts what `replacement` gives in the place of each `opening`, name and ")".
std::optional<std::string> Substitute(
    std::string_view line, std::string_view opening,
    const std::function<std::string(std::string_view name)>& replacement) {
  std::string result;
  for (size_t start; (start = line.find(opening)) != line.npos;) {
    result += line.substr(0, start);
    line.remove_prefix(start + opening.size());
    const size_t end = line.find(')');
    if (end == line.npos) return std::nullopt;
    result += replacement(line.substr(0, end));
    line.remove_prefix(end + 1);
  }
  return result += line;
}

}  // namespace

ScriptNames::Expansion ScriptNames::ExpandScriptLine(std::string_view line) const {
  bool wanted = true;
  const auto test_symbol = [&](std::string_view name) {
    wanted &=
        std::ranges::any_of(symbols_, [&](auto& symbol) { return EqualsNoCase(symbol, name); });
    return std::string();
  };
  const auto value_of = [&](std::string_view name) {
    std::string text;
    for (const auto& [variable, value] : variables_) {
      if (EqualsNoCase(variable, name)) text += value;
    }
    return text;
  };

  const auto unconditional = Substitute(line, "$if(", test_symbol);
  if (!wanted) return {Expansion::kDropped};
  const auto expanded = unconditional ? Substitute(*unconditional, "$(", value_of) : std::nullopt;
  if (!expanded) return {Expansion::kUnclosed};
  if (std::max(line.size(), expanded->size()) > kLongestScriptLine) return {Expansion::kTooLong};
  return {Expansion::kKept, *expanded};
}

std::optional<ScriptLine> ParseScriptLine(std::string_view line) {
  const auto words = Tokens(line, kWhiteSpace);
  if (words.empty() || !IsDigit(words[0][0])) return ScriptLine{};
  if (words.size() < 3) return std::nullopt;
  const int disk = ParseDecimal(words[0]);
  if (EqualsNoCase(words[1], "EXEC")) {
    return ScriptLine{ScriptLine::kExec, disk, {words.begin() + 2, words.end()}};
  }
  // A fourth word means a blank in a path, and a copy to somewhere that nobody meant.
  if (words.size() > 3) return std::nullopt;
  return ScriptLine{ScriptLine::kCopy, disk, {words.begin() + 1, words.end()}};
}
