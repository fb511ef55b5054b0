/*
 * Compiles a pattern into a row of elements, each a set of accepted bytes with two flags, and then
 * runs the text through them one character at a time. Compile works from the left: the Take
 * functions shorten the view they are given by what they consume and return nothing for a
 * malformed piece, which PatternFound turns into "not found". Nothing is kept between calls.
 */
#include "server/userdb/routing_pattern.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using CharSet = std::bitset<256>;

struct Element {
  CharSet accepts;
  bool optional = false;
  bool repeats = false;
};

struct Pattern {
  bool at_start = false, at_end = false;
  std::vector<Element> elements;
};

bool Skip(std::string_view& rest, char c) {
  if (!rest.starts_with(c)) return false;
  rest.remove_prefix(1);
  return true;
}

std::optional<uint8_t> TakeChar(std::string_view& rest) {
  Skip(rest, '\\');
  if (rest.empty()) return std::nullopt;
  const uint8_t c = rest[0];
  rest.remove_prefix(1);
  return c;
}

// From behind the "[". A "]" in the first place, or a "-" in the first or last, is itself.
std::optional<CharSet> TakeSet(std::string_view& rest) {
  const bool negated = Skip(rest, '^');
  CharSet set;
  do {
    const std::optional<uint8_t> low = TakeChar(rest);
    const std::optional<uint8_t> high =
        !rest.starts_with("-]") && Skip(rest, '-') ? TakeChar(rest) : low;
    if (!low || !high || *high < *low) return std::nullopt;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never get past a `high`
    // of 255.
    for (int c = *low; c <= *high; ++c) set.set(c);
  } while (!Skip(rest, ']'));
  return negated ? ~set : set;
}

std::optional<CharSet> TakeAtom(std::string_view& rest) {
  if (rest.find_first_of("*+?") == 0) return std::nullopt;  // nothing to repeat
  if (Skip(rest, '.')) return ~CharSet();
  if (Skip(rest, '[')) return TakeSet(rest);
  const std::optional<uint8_t> c = TakeChar(rest);
  if (!c) return std::nullopt;
  return CharSet().set(*c);
}

std::optional<Pattern> Compile(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  Pattern pattern;
  pattern.at_start = Skip(rest, '^');
  // Only a "$" that is all that remains ties the pattern to the end. In "a$b" it is a plain
  // character, and TakeAtom consumes a final "\$" whole.
  while (!rest.empty() && rest != "$") {
    const std::optional<CharSet> atom = TakeAtom(rest);
    if (!atom) return std::nullopt;
    const bool any = Skip(rest, '*');
    const bool some = !any && Skip(rest, '+');
    const bool maybe = !any && !some && Skip(rest, '?');
    // "*" sets both flags, "+" only `repeats` and "?" only `optional`.
    pattern.elements.push_back({*atom, any || maybe, any || some});
  }
  pattern.at_end = !rest.empty();
  return pattern;
}

}  // namespace

bool HasRegexChars(std::string_view text) { return text.find_first_of("+*?.[]^$\\") != text.npos; }

// All ways through the pattern are followed at once, so none is ever tried twice.
bool PatternFound(std::string_view pattern_text, std::string_view text) {
  const std::optional<Pattern> pattern = Compile(pattern_text);
  if (!pattern) return false;
  const std::vector<Element>& elements = pattern->elements;

  // reached[i]: the text so far can end with a match of the elements before the i-th.
  std::vector<bool> reached(elements.size() + 1), next;
  for (size_t position = 0;; ++position) {
    // Marking the start anew at each position lets a match begin anywhere; with "^" it can begin
    // only at position 0.
    if (position == 0 || !pattern->at_start) reached[0] = true;
    // Ascending order carries a mark across a run of optional elements in one pass: for "a?b?c",
    // reached[0] sets reached[1], which sets reached[2].
    for (size_t i = 0; i < elements.size(); ++i) {
      if (reached[i] && elements[i].optional) reached[i + 1] = true;
    }
    if (position == text.size()) return reached.back();
    if (reached.back() && !pattern->at_end) return true;

    next.assign(reached.size(), false);
    for (size_t i = 0; i < elements.size(); ++i) {
      if (!reached[i] || !elements[i].accepts[static_cast<uint8_t>(text[position])]) continue;
      next[i + 1] = true;
      // The element stays open for the next character. With "a+b" on "aab", each "a" marks 0 and
      // 1, and the "b" goes from 1 to 2, the end.
      if (elements[i].repeats) next[i] = true;
    }
    reached.swap(next);
  }
}
