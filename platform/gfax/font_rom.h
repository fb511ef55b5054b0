// The typeface that the boards draw text with. The build puts it into the program.
#pragma once

#include "platform/imaging/outline_font.h"

namespace gfax {

OutlineFont& BoardFont();

}  // namespace gfax
