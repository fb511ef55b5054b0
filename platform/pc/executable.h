// Where a program's image ends in its file, so that data can be kept behind it.
#pragma once

#include <cstdint>

#include "platform/pc/dos.h"

namespace dos {

// The size that the headers of a DOS or host executable give it; 0 for any other file.
// Moves the file's position.
int64_t ImageSize(Handle file);

}  // namespace dos
