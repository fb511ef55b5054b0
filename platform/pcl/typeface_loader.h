// The typeface loader, which prepares a library of one face for the typeface directory.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/dos.h"

namespace pcl {

// Makes `target` from the library at `source`. A TrueType face has all its characters already, so
// the complement changes nothing. Returns 0, or 1 after writing the reason to `messages`.
int LoadTypeface(std::string_view target, uint32_t face_id, uint32_t complement,
                 std::string_view source, dos::Handle messages);

}  // namespace pcl
