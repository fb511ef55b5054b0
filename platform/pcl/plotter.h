// HP-GL/2 is not drawn. But many drivers enter it only to set it up, so it is read far enough to
// tell whether it would have marked the page.
#pragma once

#include <string_view>

namespace pcl {

class PlotterScanner {
 public:
  // Takes the instructions in pieces that may end anywhere.
  bool Draws(std::string_view instructions);

 private:
  char first_letter_ = 0;
  bool in_quotes_ = false;
};

}  // namespace pcl
