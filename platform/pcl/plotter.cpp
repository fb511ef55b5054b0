#include "platform/pcl/plotter.h"

#include <algorithm>

#include "base/text.h"

namespace pcl {
namespace {

// Moves, arcs and curves draw only after "PD".
constexpr std::string_view kDrawing[] = {"PD", "PE", "CI", "EA", "ER", "EW", "EP",
                                         "RA", "RR", "WG", "FP", "LB", "SM"};

}  // namespace

bool PlotterScanner::Draws(std::string_view instructions) {
  for (const char c : instructions) {
    if (c == '"') in_quotes_ = !in_quotes_;
    if (in_quotes_ || !IsLetter(c)) {
      first_letter_ = 0;
    } else if (first_letter_ == 0) {
      first_letter_ = ToUpper(c);
    } else {
      const char mnemonic[] = {first_letter_, ToUpper(c), '\0'};
      first_letter_ = 0;
      if (std::ranges::count(kDrawing, mnemonic) > 0) return true;
    }
  }
  return false;
}

}  // namespace pcl
