/*
 * Rewrites an international number for this location, puts the board's prefix and suffix around
 * it, and strips out the characters that key pok does not list. A number that begins with key ove
 * skips all of this and loses only its first character. One that ends with it goes without the
 * suffix.
 */
#include "server/faxdoc/boards/dialling.h"

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"

namespace {

uint16_t TextToNumber(std::string_view text) { return ParseDecimal(text); }

bool IsInternational(std::string_view number) {
  return Config.iph && !Config.pbs.empty() && number.starts_with(Config.pbs.front());
}

// "+", country, area and the rest, as they are dialled from here.
std::optional<std::string> LocalForm(std::string_view number) {
  // With pbs "+-", cco 1, aco 212 and eac 1, "+1-415-5550100" becomes "14155550100" and
  // "+1-212-5550100" becomes "5550100".
  const std::vector<std::string_view> tokens = Tokens(number, Config.pbs);
  if (tokens.empty()) return std::nullopt;
  if (TextToNumber(tokens[0]) != TextToNumber(Config.cco)) {
    // Separators stay in here; the pok filter in DialString decides whether they are dialled.
    return Config.ecc + std::string(number.substr(1));
  }
  if (tokens.size() < 2) return std::nullopt;
  std::string local;
  if (TextToNumber(tokens[1]) != TextToNumber(Config.aco)) {
    local = Config.eac + std::string(tokens[1]);
  }
  for (size_t i = 2; i < tokens.size(); ++i) local += tokens[i];
  return local;
}

std::optional<std::string> DialString(std::string_view number, int board) {
  if (number.starts_with(Config.ove)) return std::string(number.substr(1));

  const bool wants_suffix = !number.ends_with(Config.ove);
  if (!wants_suffix) number.remove_suffix(1);
  const auto local = IsInternational(number) ? LocalForm(number) : std::string(number);
  if (!local) return std::nullopt;

  std::string dialled = std::string(BoardListElement(Config.pre, board)) + *local;
  if (wants_suffix) dialled += BoardListElement(Config.pos, board);
  // Runs last, so the prefix and suffix are filtered too.
  std::erase_if(dialled, [](char c) { return Config.pok.find(c) == Config.pok.npos; });
  return dialled;
}

}  // namespace

std::string_view BoardListElement(std::string_view list, int board) {
  std::vector<std::string_view> elements = Fields(list, Config.ove);
  // A closing separator adds no element: with ove as a comma, "9,8," gives board 2 "8", while
  // board 3, like board 0, falls back to "9".
  if (elements.size() > 1 && elements.back().empty()) elements.pop_back();
  return elements[board >= 1 && board <= std::ssize(elements) ? board - 1 : 0];
}

std::optional<std::string> TranslateNumber(std::string_view number, int board) {
  if (Config.deb) Log("OldNumber=%s", std::string(number).c_str());
  auto dialled = DialString(number, board);
  if (Config.deb && dialled) Log("NewNumber=%s", dialled->c_str());
  return dialled;
}
