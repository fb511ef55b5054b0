// The "KQ" resource block. Offsets count from its first byte.
//
//   Header, then groups until one with id 0. A Group is followed by entries until one with type 0.
//   A StringTable is followed by each section's first string number, each string's offset in the
//   texts (all le16), and the zero-terminated texts.
//   A help section is a count, that many ids, that many lengths (all le16), and the texts.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace kq {

inline constexpr uint16_t kSignature = MakeWord('Q', 'K');
inline constexpr uint16_t kStringTableType = 1000;

struct Header {
  le16 signature;
  le16 version;
};

struct Group {
  le16 id;
  le16 size;  // from the id on; 0: the group cannot be skipped
};

struct Entry {
  le16 type;
  le16 id;
  le32 data_offset;
  le32 help_offset;  // 0: no help
};

struct StringTable {
  le16 size;  // of what follows this header
  le16 strings;
  le16 sections;
};

static_assert(sizeof(Header) == 4 && sizeof(Group) == 4 && sizeof(Entry) == 12 &&
              sizeof(StringTable) == 6);

struct TextId {
  int section, index;
};

}  // namespace kq
