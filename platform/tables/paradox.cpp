/*
 * Decodes the bytes of a whole Paradox file into fields and rows. The header is checked first,
 * then the field descriptions behind it are read, then the chain of data blocks is followed. Each
 * step relies on what the one before has proved, so their order matters: the sizes checked early
 * keep the later reads inside the file. A failure at any step gives nothing rather than a part of
 * the table.
 */
#include "platform/tables/paradox.h"

#include <cstddef>

namespace tables {
namespace {

struct FileHeader {
  le16 record_size;
  le16 header_size;
  uint8_t file_type;
  uint8_t block_kb;
  le32 record_count;
  uint8_t unused1[4];
  le16 first_block;  // blocks count from 1
  uint8_t unused2[17];
  le16 field_count;
  le16 key_field_count;
  le32 encryption;
  uint8_t unused3[16];
  uint8_t version;
  uint8_t unused4[30];
};
static_assert(sizeof(FileHeader) == 0x58 && offsetof(FileHeader, field_count) == 0x21 &&
              offsetof(FileHeader, version) == 0x39);

// Follows the header from version 4 on.
struct HeaderExtension {
  uint8_t unused1[4];
  le32 encryption;
  uint8_t unused2[24];
};
static_assert(sizeof(HeaderExtension) == 0x20);

struct FieldInfo {
  uint8_t type;
  uint8_t size;
};

struct BlockHeader {
  le16 next, previous;
  sle16 last_record;  // its offset behind this header; negative in an empty block
};

constexpr uint8_t kKeyedTable = 0, kUnkeyedTable = 2;
constexpr uint8_t kVersion3 = 3, kVersion4 = 5, kVersion7 = 12;
// In place of the encryption value, this says that the value stands in the extension.
constexpr uint32_t kEncryptionInExtension = 0xFF00FF00;
constexpr size_t kPointerSize = 4;
constexpr size_t kTableNameSize = 79, kLongTableNameSize = 261;

enum StoredType : uint8_t {
  kStoredAlpha = 1,
  kStoredDate = 2,
  kStoredShort = 3,
  kStoredLong = 4,
  kStoredBcd = 23,
};
constexpr size_t kBcdSize = 17;  // its FieldInfo gives the decimals instead

size_t SizeOf(FieldInfo info) { return info.type == kStoredBcd ? kBcdSize : info.size; }

// A type not named here becomes kNumber. Of those, ValueOf reads only long integers; the rest stay
// blank.
FieldType TypeOf(FieldInfo info) {
  if (info.type == kStoredAlpha) return Alpha(info.size);
  if (info.type == kStoredDate) return kDate;
  return info.type == kStoredShort ? kShort : kNumber;
}

std::string TextOf(ConstBytes bytes) {
  const std::string_view text = AsText(bytes);
  return std::string(text.substr(0, text.find('\0')));
}

// Integers are big-endian with the sign bit inverted, and all zeroes is blank.
Value ValueOf(uint8_t type, ConstBytes bytes) {
  if (type == kStoredAlpha && !bytes.empty() && bytes[0] != 0) return TextOf(bytes);
  // 0x8005 gives 5 and 0x7FFF gives -1. Widening to 64 bits first lets the difference go below
  // zero.
  if (type == kStoredShort && Load<be16>(bytes) != 0) return int64_t{Load<be16>(bytes)} - 0x8000;
  if ((type == kStoredLong || type == kStoredDate) && Load<be32>(bytes) != 0) {
    return int64_t{Load<be32>(bytes)} - 0x80000000;
  }
  return {};
}

// ReadRows leans on these checks: a record size of 0 would stop its offset from advancing, and a
// block size of 0 would defeat its test for a circle. The header size must lie within the file,
// which is split there.
bool IsReadable(const FileHeader& header, ConstBytes file) {
  const uint32_t encryption = header.encryption == kEncryptionInExtension
                                  ? Load<HeaderExtension>(file, sizeof(FileHeader)).encryption
                                  : header.encryption;
  return (header.file_type == kKeyedTable || header.file_type == kUnkeyedTable) &&
         header.version >= kVersion3 && encryption == 0 && header.block_kb != 0 &&
         header.record_size != 0 && header.field_count != 0 &&
         header.key_field_count <= header.field_count && header.header_size <= file.size();
}

bool ReadFields(const FileHeader& header, ConstBytes head, std::vector<FieldInfo>& infos,
                std::vector<Field>& fields) {
  const size_t first = sizeof(header) + (header.version >= kVersion4 ? sizeof(HeaderExtension) : 0);
  // The names follow the field infos, a pointer for each field, one more pointer and the table's
  // name. With a version byte of 5 and three fields, `first` is 88 + 32 = 120 and the names start
  // at 120 + 18 + 4 + 79 = 221.
  size_t name = first + header.field_count * (sizeof(FieldInfo) + kPointerSize) + kPointerSize +
                (header.version >= kVersion7 ? kLongTableNameSize : kTableNameSize);
  size_t record_size = 0;
  for (size_t i = 0; i < header.field_count; ++i) {
    if (name >= head.size()) return false;
    infos.push_back(Load<FieldInfo>(head, first + i * sizeof(FieldInfo)));
    if (SizeOf(infos.back()) == 0) return false;
    fields.push_back({TextOf(head.subspan(name)), TypeOf(infos.back())});
    name += fields.back().name.size() + 1;
    record_size += SizeOf(infos.back());
  }
  // ReadRecord cuts a record by the fields' sizes without looking, so they must add up to the
  // record size exactly.
  return record_size == header.record_size;
}

Row ReadRecord(const std::vector<FieldInfo>& infos, ConstBytes record) {
  Row row;
  for (FieldInfo info : infos) {
    row.push_back(ValueOf(info.type, record.first(SizeOf(info))));
    record = record.subspan(SizeOf(info));
  }
  return row;
}

bool ReadRows(const FileHeader& header, ConstBytes blocks, const std::vector<FieldInfo>& infos,
              std::vector<Row>& rows) {
  const size_t block_size = header.block_kb * size_t{1024};
  size_t visited = 0;
  for (size_t number = header.first_block; number != 0 && rows.size() < header.record_count;) {
    const size_t start = (number - 1) * block_size;
    // A chain cannot visit more blocks than the file has. With three blocks of 2048 bytes, the
    // fourth visit finds 3 * 2048 >= 6144 and stops.
    const bool in_a_circle = visited++ * block_size >= blocks.size();
    if (start >= blocks.size() || in_a_circle) return false;
    const ConstBytes block = blocks.subspan(start, std::min(block_size, blocks.size() - start));
    const auto links = Load<BlockHeader>(block);
    // With records of 50 bytes, a last_record of 100 means three of them, at 0, 50 and 100. An
    // empty block's negative offset skips the loop.
    for (int offset = 0; offset <= links.last_record; offset += header.record_size) {
      if (sizeof(links) + offset + header.record_size > block.size()) return false;
      rows.push_back(ReadRecord(infos, block.subspan(sizeof(links) + offset)));
    }
    number = links.next;
  }
  return rows.size() >= header.record_count;
}

}  // namespace

std::optional<ParadoxTable> ReadParadox(ConstBytes file) {
  const auto header = Load<FileHeader>(file);
  ParadoxTable table;
  table.key_fields = header.key_field_count;
  std::vector<FieldInfo> infos;
  if (!IsReadable(header, file) ||
      !ReadFields(header, file.first(header.header_size), infos, table.fields) ||
      !ReadRows(header, file.subspan(header.header_size), infos, table.rows)) {
    return std::nullopt;
  }
  return table;
}

}  // namespace tables
