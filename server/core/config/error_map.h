// TALVEX.EMT: the CAS status that each of the board driver's result codes stands for.
#pragma once

#include <cstdint>
#include <vector>

struct ErrorMapEntry {
  uint16_t board_code = 0;
  int16_t status = 0;
};
inline std::vector<ErrorMapEntry> ErrorMap;

// 0, or 1 for a file of a single line, 3 for one that cannot be read.
int ReadErrorMap();
