/*
 * Turns the bytes of the index into entries and one block of zero-terminated names, and back
 * again. Entries refer to their names by offset, so Insert appends a name at the end, and Drop has
 * to close the gap and move the later offsets. PathOf checks nothing and relies on the constructor
 * having refused offsets outside the block.
 */
#include "platform/pcl/typeface_index.h"

#include <algorithm>

#include "platform/pc/dos.h"

namespace pcl {

FaceIndex::FaceIndex(std::string_view contents) {
  const size_t count = Load<le16>(AsBytes(contents));
  const size_t names_start = sizeof(le16) + count * sizeof(FaceEntry);
  // Three entries put the names at 2 + 3 * 14 = 44; a file shorter than that yields an empty
  // index.
  if (names_start > contents.size()) return;

  names_ = contents.substr(names_start);
  if (!names_.empty() && names_.back() != '\0') names_ += '\0';
  for (size_t i = 0; i < count; ++i) {
    const auto entry = Load<FaceEntry>(AsBytes(contents), sizeof(le16) + i * sizeof(FaceEntry));
    if (entry.path_offset < names_.size()) entries_.push_back(entry);
  }
}

std::string FaceIndex::Contents() const {
  if (entries_.empty()) return {};
  const le16 count = entries_.size();
  std::string contents(AsText(BytesOf(count)));
  for (const FaceEntry& entry : entries_) contents += AsText(BytesOf(entry));
  return contents + names_;
}

bool FaceIndex::Insert(size_t position, FaceEntry entry, std::string_view path) {
  // Tested before appending, because the new name's offset is the present size.
  if (names_.size() > UINT16_MAX) return false;
  entry.path_offset = names_.size();
  entries_.insert(entries_.begin() + std::min(position, entries_.size()), entry);
  names_.append(path).push_back('\0');
  return true;
}

void FaceIndex::Drop(size_t position) {
  const size_t offset = entries_[position].path_offset;
  const size_t length = PathOf(entries_[position]).size() + 1;
  entries_.erase(entries_.begin() + position);

  // In a damaged index another entry may point into the same name.
  const auto shares_name = [&](const FaceEntry& entry) {
    return entry.path_offset >= offset && entry.path_offset < offset + length;
  };
  if (std::ranges::any_of(entries_, shares_name)) return;
  names_.erase(offset, length);
  // Dropping 9 bytes at offset 10 moves a name from 25 to 16.
  for (FaceEntry& entry : entries_) {
    if (entry.path_offset > offset) entry.path_offset -= length;
  }
}

std::string LibraryPath(std::string_view directory, std::string_view name) {
  return name.find('\\') == name.npos ? dos::JoinPath(directory, name) : std::string(name);
}

}  // namespace pcl
