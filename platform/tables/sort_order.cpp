#include "platform/tables/sort_order.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "platform/pc/code_page.h"

namespace tables {
namespace {

using Weights = std::array<uint8_t, 256>;

// Each word is the letters that sort as one, besides the small form of a plain capital.
constexpr std::string_view kLatinLetters =
    "AâäàåáÄÅæÆ B CçÇ D EéêëèÉ F G H Iïîìí J K L M NñÑ OôöòóÖ P Q R Sß T UüûùúÜ V W X Yÿ Z";

// A Nordic PC has ø and Ø where ours has ¢ and ¥. A letter named here leaves its Latin place.
Weights MakeWeights(std::string_view after_z, std::string_view as_y = "") {
  const std::string alphabet = pc::FromUtf8(kLatinLetters) + ' ' + pc::FromUtf8(after_z);
  Weights weights{};
  uint8_t next = 1;
  for (int code = 1; code < 256; ++code) {
    const char c = static_cast<char>(code);
    if (c == ' ' || alphabet.find(ToUpper(c)) == alphabet.npos) weights[code] = next++;
  }
  for (std::string_view letters : Tokens(alphabet, " ")) {
    for (char c : letters) weights[uint8_t(c)] = weights[uint8_t(ToLower(c))] = next;
    ++next;
  }
  for (char c : pc::FromUtf8(as_y)) weights[uint8_t(c)] = weights['Y'];
  return weights;
}

const Weights& WeightsOf(SortOrder order) {
  static const std::array<Weights, 4> kWeights = {
      MakeWeights(""),                       // kIntl
      MakeWeights("æÆäÄ ¢¥öÖ åÅ", "üÜ"),     // kNorDan
      MakeWeights("åÅ äÄæÆ öÖ¢¥", "üÜ"),     // kSwedFin
      MakeWeights("æÆ äÄ ¢¥ öÖ åÅ", "üÜ")};  // kNorDan40
  return kWeights[static_cast<int>(order) - static_cast<int>(SortOrder::kIntl)];
}

void AppendText(std::string& key, std::string_view text, SortOrder order) {
  if (order == SortOrder::kAscii) {
    key += text;
    key += '\0';
    return;
  }
  const Weights& weights = WeightsOf(order);
  for (char c : text) key += static_cast<char>(weights[uint8_t(c)]);
  key += '\0';
  // Small letters first, so that a search for "smith" comes to "Smith" and not past it.
  for (char c : text) key += ToUpper(c) == c ? ToLower(c) : ToUpper(c);
}

void AppendNumber(std::string& key, int64_t number) {
  const uint32_t biased = static_cast<uint32_t>(number) ^ 0x80000000;
  for (int shift = 24; shift >= 0; shift -= 8) key += static_cast<char>(biased >> shift);
}

}  // namespace

std::string SortKey(std::span<const Value> values, SortOrder order) {
  std::string key;
  for (const Value& value : values) {
    key += static_cast<char>(value.index());
    if (const auto* number = std::get_if<int64_t>(&value)) AppendNumber(key, *number);
    if (const auto* text = std::get_if<std::string>(&value)) AppendText(key, *text, order);
  }
  return key;
}

}  // namespace tables
