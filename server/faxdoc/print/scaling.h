// The scaling of rows for the printer. In these rows 1 is black.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"

using PrintRow = std::vector<uint8_t>;

// By 3/2: between each two pixels comes a third, black when both are. An odd last byte is dropped.
PrintRow WidenRow(ConstBytes row);
// By 1/2: a mixed pair is black when the pixel before it is white, so that thin lines survive.
PrintRow HalveRow(ConstBytes row);
// By 15/16. The row keeps its length, and ends in white.
PrintRow NarrowRow(ConstBytes row);
