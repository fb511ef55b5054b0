// The layout of a typeface library file.
//
// The type word is followed by a directory, one of whose entries locates the face table. That
// leads to each face's data, and those to its block of segments, which describe the face.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"

namespace pcl {

inline constexpr uint16_t kLibraryType = 0x44;
inline constexpr uint16_t kOlderLibraryType = 0x43;

struct Extent {
  le32 offset;
  le16 size;
};

// An entry of the library's directory, or of a segment block's.
struct DirectoryEntry {
  le16 id;
  Extent where;
};
static_assert(sizeof(DirectoryEntry) == 8);
inline constexpr uint16_t kEndOfDirectory = 0xFFFF;
inline constexpr uint16_t kFaceTableId = 2;

struct FaceTableEntry {
  le32 face_id;
  Extent data;
};
static_assert(sizeof(FaceTableEntry) == 10);
inline constexpr uint32_t kEndOfFaceTable = 0xFFFFFFFF;
inline constexpr size_t kMaxFaceTableSize = 32 * sizeof(FaceTableEntry);

enum class Family : uint8_t { kSerif = 0, kSans = 1, kMono = 2 };

// Every face's data begin with `segments`. The rest is only there in a face that the converter can
// draw, and locates a TrueType file within the library.
struct FaceData {
  Extent segments;
  le32 mark;
  le32 outlines_offset;
  le32 outlines_size;
  Family family;
};
static_assert(sizeof(FaceData) == 19);
inline constexpr uint32_t kTrueTypeMark = 0x54545654;  // "TVTT"

// A segment block, and each segment in it, opens with so many bytes that say nothing to us.
inline constexpr size_t kSegmentPreamble = 6;
inline constexpr uint16_t kAttributeSegment = 107;
inline constexpr uint16_t kPlatformSegment = 110;

// The attribute segment: this, then `face_count` face ids, then as many FaceAttributes.
struct AttributeHeader {
  le16 face_count;
  std::array<char, 50> name;  // padded with blanks
  char other_names[40];
};
static_assert(sizeof(AttributeHeader) == 92);

struct FaceAttributes {
  uint8_t weight;
  uint8_t reserved1;
  uint8_t width;
  uint8_t posture;
  uint8_t reserved2[4];
};
static_assert(sizeof(FaceAttributes) == 8);

// The platform segment: a 16-bit count of platforms, each this header and its records.
struct PlatformHeader {
  std::array<char, 20> name;
  le16 record_count;
};
static_assert(sizeof(PlatformHeader) == 22);
inline constexpr std::string_view kHpPlatform = "HP                  ";

// The numbers are decimal text.
struct PlatformRecord {
  char reserved1[17];
  std::array<char, 2> posture;
  std::array<char, 12> width_class;
  std::array<char, 69> stroke_weight;
  le32 face_id;
};
static_assert(sizeof(PlatformRecord) == 104 && offsetof(PlatformRecord, stroke_weight) == 31);

}  // namespace pcl
