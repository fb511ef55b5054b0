/*
 * Reads character widths from text, face by face: a "face" line chooses the table that the
 * following lines fill, each giving a first character in hexadecimal and then the widths of it and
 * its successors.
 */
#include "platform/pcl/width_table.h"

#include <charconv>

#include "base/text.h"

namespace pcl {

WidthTable::WidthTable(std::string_view text) {
  constexpr double kUnitsPerEm = 1000;
  Widths* face = nullptr;
  for (std::string_view line : Tokens(text, "\r\n")) {
    const auto words = Tokens(line.substr(0, line.find(';')), kWhiteSpace);
    if (words.size() == 4 && words[0] == "face") {
      face = &faces_[{ParseDecimal(words[1]), ParseDecimal(words[2]), ParseDecimal(words[3]) > 0}];
    } else if (face && !words.empty()) {
      uint32_t character = 0;
      std::from_chars(words[0].data(), words[0].data() + words[0].size(), character, 16);
      for (size_t i = 1; i < words.size(); ++i, ++character) {
        const int32_t width = ParseDecimal(words[i]);
        // A width of zero skips its character but still counts: "41 600 0 550" gives 0.6 to 0x41
        // and 0.55 to 0x43.
        if (width > 0) (*face)[character] = width / kUnitsPerEm;
      }
    }
  }
}

const WidthTable::Widths* WidthTable::Find(int typeface, int style, bool bold) const {
  const auto found = faces_.find({typeface, style, bold});
  return found == faces_.end() ? nullptr : &found->second;
}

}  // namespace pcl
