// Inside the engine: the reader of the Paradox ".DB" files that the billing system supplies.
#pragma once

#include <optional>
#include <vector>

#include "base/bytes.h"
#include "platform/tables/values.h"

namespace tables {

// Only texts, short and long integers and dates are read; a field of any other type is blank.
struct ParadoxTable {
  std::vector<Field> fields;
  size_t key_fields = 0;
  std::vector<Row> rows;
};

// Nothing for a file that is no such table, is damaged, or is encrypted.
std::optional<ParadoxTable> ReadParadox(ConstBytes file);

}  // namespace tables
