// The orders in which a keyed table can keep its rows.
#pragma once

#include <span>
#include <string>

#include "platform/tables/values.h"

namespace tables {

// All but kAscii are dictionary orders: case and accents only decide between texts that are
// otherwise equal. They differ in the letters that follow Z.
enum class SortOrder { kAscii, kIntl, kNorDan, kSwedFin, kNorDan40 };

// Bytes that compare as the values do, blank first. Only equal values give equal bytes, and the
// key of some values begins with the key of the first few of them.
std::string SortKey(std::span<const Value> values, SortOrder order);

}  // namespace tables
