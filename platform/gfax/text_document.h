// Text as a board prints it: 66 lines to a page at 80 columns, 88 at 132, in code page 437.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gfax/page.h"

namespace gfax {

struct TextStyle {
  bool fine = false;
  bool narrow = false;    // 132 columns
  bool includes = false;  // a cover page: images are put where it names them
};

// Null when the contents are not text.
std::unique_ptr<Document> OpenText(std::string_view contents, TextStyle style);

// The pages that the text makes on the line, in either resolution; 0 when it is not text.
int CountTextPages(std::string_view contents, bool narrow);

}  // namespace gfax
