// The typeface index, which the installer writes and the converter reads: if.fnt says where each
// face lies in which library file, and if.dsc describes the same faces in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"

namespace pcl {

inline constexpr char kFaceIndexFile[] = "if.fnt";
inline constexpr char kFaceDescriptionFile[] = "if.dsc";

// if.dsc is nothing but these, in the order of their names.
struct TypefaceRecord {
  le32 face_id;
  le32 complement;
  le32 library_size;
  FixedText<51> name;
  FixedText<81> path;
};
static_assert(sizeof(TypefaceRecord) == 144 && offsetof(TypefaceRecord, path) == 63);

// A face's style flags. The two low bits number the nearest of four reference styles.
inline constexpr uint16_t kStyleWide = 0x01;
inline constexpr uint16_t kStyleNotBold = 0x02;
inline constexpr uint16_t kStyleItalic = 0x04;

struct FaceEntry {
  le32 face_id;
  le16 path_offset;  // from the start of the names
  le32 data_offset;  // in the library file
  le16 data_size;
  le16 style;
};
static_assert(sizeof(FaceEntry) == 14);

// if.fnt: a count, that many entries, and the names of their library files.
class FaceIndex {
 public:
  FaceIndex() = default;
  // A damaged file yields those entries whose names it holds.
  explicit FaceIndex(std::string_view contents);
  // Empty when there is no entry.
  std::string Contents() const;

  const std::vector<FaceEntry>& entries() const { return entries_; }
  std::string PathOf(const FaceEntry& entry) const { return names_.c_str() + entry.path_offset; }

  // False when the names have outgrown their 16-bit offsets.
  bool Insert(size_t position, FaceEntry entry, std::string_view path);
  void Drop(size_t position);

 private:
  std::vector<FaceEntry> entries_;
  std::string names_;
};

// A name that holds a "\" is a path already; any other lies in `directory`.
std::string LibraryPath(std::string_view directory, std::string_view name);

}  // namespace pcl
