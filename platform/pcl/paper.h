// The paper sizes that a job can ask for.
#pragma once

#include <string_view>

#include "platform/pcl/geometry.h"

namespace pcl {

struct Paper {
  int code;               // in PCL
  std::string_view name;  // in PJL
  int width, length;      // in dots
  // Between the sheet's left and right edges and those of the logical page, in dots.
  int portrait_inset, landscape_inset;

  Point size() const { return {width * kDot, length * kDot}; }
};

// The first is the default; those that a page length in lines can select come before the rest.
inline constexpr Paper kPapers[] = {
    {2, "LETTER", 2550, 3300, 75, 60}, {1, "EXECUTIVE", 2175, 3150, 75, 60},
    {26, "A4", 2480, 3507, 71, 59},    {3, "LEGAL", 2550, 4200, 75, 60},
    {6, "LEDGER", 3300, 5100, 75, 60}, {25, "A5", 1748, 2480, 71, 59},
    {27, "A3", 3507, 4960, 71, 59},    {45, "JISB5", 2150, 3035, 71, 59},
    {46, "JISB4", 3035, 4298, 71, 59}, {80, "MONARCH", 1162, 2250, 75, 60},
    {81, "COM10", 1237, 2850, 75, 60}, {90, "DL", 1299, 2598, 71, 59},
    {91, "C5", 1913, 2704, 71, 59},    {100, "B5", 2078, 2952, 71, 59},
};
inline constexpr size_t kPapersChosenByLength = 4;

}  // namespace pcl
