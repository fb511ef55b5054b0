/*
 * Lists the faces that the index names and whose data bear the TrueType mark, leaving their
 * outlines unread. Find ranks the list, reads the best face's outlines on first use and keeps them
 * there. A face whose outlines cannot be read is removed for good and the next best is tried, so
 * the list may shrink.
 */
#include "platform/pcl/typefaces.h"

#include <algorithm>
#include <tuple>

#include "platform/pc/file.h"

namespace pcl {

Typefaces::Typefaces(std::string_view directory) {
  const FaceIndex index(dos::ReadWholeFile(dos::JoinPath(directory, kFaceIndexFile)).value_or(""));
  for (const FaceEntry& entry : index.entries()) {
    const std::string path = LibraryPath(directory, index.PathOf(entry));
    const dos::File library(dos::Open(path, dos::kRead));
    FaceData data;
    if (library && dos::ReadAt(library.handle(), entry.data_offset, BytesOf(data)) &&
        data.mark == kTrueTypeMark) {
      faces_.push_back(
          {path, data, !(entry.style & kStyleNotBold), (entry.style & kStyleItalic) != 0, nullptr});
    }
  }
}

OutlineFont* Typefaces::Find(Family family, bool bold, bool italic) {
  while (!faces_.empty()) {
    const auto best = std::ranges::min_element(faces_, {}, [&](const Face& face) {
      // Compared from left to right, false first: family outweighs slant, and slant outweighs
      // weight.
      return std::tuple{face.data.family != family, face.italic != italic, face.bold != bold};
    });
    if (!best->outlines) best->outlines = ReadOutlines(*best);
    // The face keeps ownership; the pointer outlasts later removals of other faces.
    if (best->outlines) return best->outlines.get();
    faces_.erase(best);
  }
  return nullptr;
}

std::unique_ptr<OutlineFont> Typefaces::ReadOutlines(const Face& face) {
  const dos::File library(dos::Open(face.path, dos::kRead));
  // Checked before the buffer is allocated, so a damaged size cannot demand more than the file's
  // length.
  if (!library || int64_t{face.data.outlines_size} > dos::Length(library.handle())) return nullptr;

  std::string contents(face.data.outlines_size, '\0');
  const Bytes bytes(reinterpret_cast<uint8_t*>(contents.data()), contents.size());
  if (!dos::ReadAt(library.handle(), face.data.outlines_offset, bytes)) return nullptr;
  return OutlineFont::FromBytes(std::move(contents));
}

}  // namespace pcl
