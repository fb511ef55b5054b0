// The width table: how wide the characters are in the printer's own proportional faces. The file
// describes its format in its first lines.
#pragma once

#include <map>
#include <string_view>
#include <tuple>

namespace pcl {

class WidthTable {
 public:
  using Widths = std::map<char32_t, double>;  // in ems

  WidthTable() = default;
  explicit WidthTable(std::string_view text);

  // Null for a face that is not listed.
  const Widths* Find(int typeface, int style, bool bold) const;

 private:
  std::map<std::tuple<int, int, bool>, Widths> faces_;
};

}  // namespace pcl
