/*
 * Translates between tagged items and the record buffer of the global `Phone` cursor. Tables pair
 * each tag with a field; decoding walks the items and stores each through its table, and encoding
 * walks a list of wanted tags and appends the fields that are set. Both directions recurse for the
 * voice and fax blocks, which share their inner tags and differ only in the table used. The caller
 * has to position `Phone` before encoding, and to write the record itself after decoding.
 */
#include "server/userdb/tlv.h"

#include <string>

#include "server/userdb/schema.h"

namespace {

// Decides the size of the header: 0xE3 has this bit and takes a 16-bit length, 0xC6 lacks it and
// takes one byte.
constexpr uint8_t kCompoundBit = 0x20;
constexpr uint8_t kWrapperTag = 0x0F;
// A packet is filled up with zeroes, which a block that claims too much runs into.
constexpr uint8_t kBehindTheData = 0;
constexpr uint8_t kNumberTags[] = {kTagCountry, kTagArea, kTagNumber};

struct TaggedField {
  PhonebookTag tag;
  const FieldRef* field;
};
using FieldTable = std::span<const TaggedField>;

// Only addresses are held, so the tables can be constants while the fields are read at the time of
// use. A tag missing here, such as kTagPosition, is skipped when decoding.
constexpr TaggedField kEntryFields[] = {{kTagType, &Phone.type},
                                        {kTagOwner, &Phone.owner},
                                        {kTagId, &Phone.id},
                                        {kTagName, &Phone.name},
                                        {kTagCompany, &Phone.company},
                                        {kTagPollCode, &Phone.poll_code},
                                        {kTagBftFlag, &Phone.bft_flag},
                                        {kTagAuditInfo, &Phone.audit_info},
                                        {kTagStatus, &Phone.status},
                                        {kTagTime, &Phone.time}};
constexpr TaggedField kVoiceFields[] = {{kTagCountry, &Phone.voice.country},
                                        {kTagArea, &Phone.voice.area},
                                        {kTagNumber, &Phone.voice.number}};
constexpr TaggedField kFaxFields[] = {{kTagCountry, &Phone.fax.country},
                                      {kTagArea, &Phone.fax.area},
                                      {kTagNumber, &Phone.fax.number}};

const FieldRef* FieldOf(uint8_t tag, FieldTable fields) {
  for (const TaggedField& entry : fields) {
    if (entry.tag == tag) return entry.field;
  }
  return nullptr;
}

// Empty unless the tag is that of a telephone number.
FieldTable NumberFieldsOf(uint8_t tag) {
  if (tag == kTagVoice) return kVoiceFields;
  return tag == kTagFax ? kFaxFields : FieldTable();
}

bool IsText(const FieldRef& field) { return field.Width() > 0; }

// Fields are stored as they are met, so after a false return the buffer may already hold the items
// before the bad one.
bool TlvPutFields(ConstBytes items, FieldTable fields) {
  while (!items.empty()) {
    const std::optional<TlvItem> item = TlvRead(items);
    if (!item || item->tag == kBehindTheData) return false;
    const FieldRef* field = FieldOf(item->tag, fields);
    if (const FieldTable number = NumberFieldsOf(item->tag); !number.empty()) {
      if (!TlvPutFields(item->value, number)) return false;
    } else if (field && IsText(*field)) {
      Phone.PutAlpha(*field, AsText(item->value));
    } else if (field) {
      // The other fields are 16-bit numbers, so any other length makes the whole block malformed.
      if (item->value.size() != sizeof(sle16)) return false;
      Phone.PutShort(*field, Load<sle16>(item->value));
    }
  }
  return true;
}

// The length goes low byte first: 300 bytes under a compound tag give 2C 01. Without the compound
// bit only the low byte is written, so such a value must not exceed 255 bytes.
void AppendItem(std::vector<uint8_t>& out, uint8_t tag, ConstBytes value) {
  out.push_back(tag);
  out.push_back(LowByte(value.size()));
  if (tag & kCompoundBit) out.push_back(HighByte(value.size()));
  for (uint8_t byte : value) out.push_back(byte);
}

void AppendShort(std::vector<uint8_t>& out, uint8_t tag, le16 value) {
  AppendItem(out, tag, BytesOf(value));
}

void AppendBlock(std::vector<uint8_t>& out, uint8_t outer, ConstBytes tags, FieldTable fields) {
  // The items are gathered apart because their total length has to stand before them. They keep
  // the order of `tags`.
  std::vector<uint8_t> items;
  for (uint8_t tag : tags) {
    const FieldRef* field = FieldOf(tag, fields);
    if (const FieldTable number = NumberFieldsOf(tag); !number.empty()) {
      // The block is written even when all its fields are blank; it then has length 0.
      AppendBlock(items, tag, kNumberTags, number);
    } else if (tag == kTagPosition) {
      // Has to come before the test for a missing field, since the position is in no table and
      // would be skipped there.
      AppendShort(items, tag, Phone.RecordNumber() - 1);
    } else if (!field || field->IsBlank()) {
      continue;
    } else if (IsText(*field)) {
      // Text travels with a closing zero that counts in the length: "Bob" under kTagName becomes
      // C6 04 42 6F 62 00.
      AppendItem(items, tag, AsBytes(Phone.GetAlpha(*field) + '\0'));
    } else {
      AppendShort(items, tag, Phone.GetShort(*field));
    }
  }
  AppendItem(out, outer, items);
}

}  // namespace

std::optional<TlvItem> TlvRead(ConstBytes& data) {
  const auto tag = Load<uint8_t>(data);
  const bool compound = tag & kCompoundBit;
  const size_t header = compound ? 3 : 2;
  const size_t length = compound ? Load<le16>(data, 1).get() : Load<uint8_t>(data, 1);
  // `data` moves on only after this test, so a failed read leaves it as it was.
  if (header + length > data.size()) return std::nullopt;
  const TlvItem item{tag, data.subspan(header, length)};
  data = data.subspan(header + length);
  return item;
}

std::optional<ConstBytes> TlvFind(ConstBytes data, PhonebookTag tag) {
  std::optional<TlvItem> item = TlvRead(data);
  if (!item) return std::nullopt;
  // Only the first item at each level is examined; the search goes down into it but never on to
  // its neighbours.
  if (item->tag != tag) return item->tag & kCompoundBit ? TlvFind(item->value, tag) : std::nullopt;
  if (Load<uint8_t>(item->value) != kWrapperTag) return item->value;
  // The wanted value may itself be wrapped in one more item: 0F 02 2A 00 yields 2A 00.
  const std::optional<TlvItem> wrapped = TlvRead(item->value);
  return wrapped ? std::optional(wrapped->value) : std::nullopt;
}

bool PhonebookDecode(ConstBytes data) {
  // Data that starts with another tag counts as well formed and leaves the buffer untouched.
  if (Load<uint8_t>(data) != kTagEntry) return true;
  const std::optional<TlvItem> entry = TlvRead(data);
  return entry && TlvPutFields(entry->value, kEntryFields);
}

// `outer` has to be a compound tag, or the block's length would be written as a single byte.
std::vector<uint8_t> TlvEncodeFields(PhonebookTag outer, ConstBytes tags) {
  std::vector<uint8_t> block;
  AppendBlock(block, outer, tags, kEntryFields);
  return block;
}
