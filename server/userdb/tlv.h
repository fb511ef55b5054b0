// The tag-length-value form in which phone-book entries travel.
//
// An item is a tag, a length and that many bytes. A compound item has a 16-bit length and holds
// further items; the others have a length of one byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"

enum PhonebookTag : uint8_t {
  kTagType = 0xC1,
  kTagOwner = 0xC3,
  kTagPosition = 0xC4,  // the record number less 1
  kTagId = 0xC5,
  kTagName = 0xC6,
  kTagCompany = 0xC7,
  kTagCountry = 0xC8,  // these three only inside kTagVoice and kTagFax
  kTagArea = 0xC9,
  kTagNumber = 0xCA,
  kTagPollCode = 0xCB,
  kTagBftFlag = 0xCC,
  kTagAuditInfo = 0xCD,
  kTagStatus = 0xCE,
  kTagTime = 0xCF,
  kTagList = 0xE1,  // holds bare tags
  kTagServerEntry = 0xE2,
  kTagEntry = 0xE3,
  kTagSelector = 0xE4,
  kTagVoice = 0xE5,
  kTagFax = 0xE6,
};

struct TlvItem {
  uint8_t tag;
  ConstBytes value;
};

// Takes the item at the head of `data`. Nothing when it runs past the end.
std::optional<TlvItem> TlvRead(ConstBytes& data);

// The value of the wanted item, if it stands first in `data` or first inside what does.
std::optional<ConstBytes> TlvFind(ConstBytes data, PhonebookTag tag);

// Stores the items of the kTagEntry block at the head of `data` into the buffer of `Phone`.
// Returns whether they were well formed.
bool PhonebookDecode(ConstBytes data);

// The current row of `Phone` as a block with those of the `tags` whose fields are set.
std::vector<uint8_t> TlvEncodeFields(PhonebookTag outer, ConstBytes tags);
