/*
 * Turns the bytes of a typeface library into a list of faces, each with its id, the place of its
 * data, its name and its style flags. ParseLibrary reads the file whole and hands it to ReadFaces,
 * which lists the faces through ReadFaceTable and then has ParseFaceAttributes follow each one to
 * its segments. Styles from either kind of segment are brought to one scale, and StyleFlags
 * reduces them to the nearest reference style. The first failure ends the work, and no faces are
 * given with it.
 */
#include "install/typeface/library.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "platform/pc/file.h"
#include "platform/pcl/typeface_library.h"

namespace {

using enum TypefaceResult;

// Weight, width and posture are counted in steps of this.
constexpr int kStep = 10;
// StyleOf gives 10 for an even posture number and 20 for an odd one; anything above this sets the
// italic flag.
constexpr int kUpright = 10;

struct Style {
  int weight, width, posture;
};
// The position of an entry becomes the low part of the style flags, so the order must stay.
constexpr std::array<Style, 4> kReferenceStyles = {
    {{20, 30, 10}, {20, 40, 10}, {10, 30, 10}, {10, 40, 10}}};
// Indexed by the width class of a platform record. Class 6 gives 2 steps, a width of 20; class 7
// gives 3, a width of 30.
constexpr std::array<int, 16> kWidthOfClass = {0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5};

// The sum is taken in 64 bits, so that two 32-bit numbers from the file cannot wrap round to a
// small one.
bool Within(ConstBytes bytes, uint64_t offset, uint64_t size) {
  return offset + size <= bytes.size();
}

// The last entry with this id, or an empty extent. Nothing when the directory has no end.
std::optional<pcl::Extent> LookUp(ConstBytes bytes, size_t directory, uint16_t id) {
  pcl::Extent found{};
  for (size_t at = directory; Within(bytes, at, sizeof(le16)); at += sizeof(pcl::DirectoryEntry)) {
    const auto entry = Load<pcl::DirectoryEntry>(bytes, at);
    if (entry.id == pcl::kEndOfDirectory) return found;
    if (entry.id == id) found = entry.where;
  }
  return std::nullopt;
}

// From the segment's contents to the end of the block; nothing when the block lacks it.
std::optional<ConstBytes> Segment(ConstBytes block, uint16_t id) {
  const auto extent = LookUp(block, pcl::kSegmentPreamble, id);
  // Offset 0 is also what LookUp gives for an id that the directory lacks.
  if (!extent || extent->offset == 0) return std::nullopt;
  // Offsets count from behind the preamble. The minimum turns one that points past the block into
  // an empty span, where subspan would have undefined behaviour.
  return block.subspan(std::min(block.size(), extent->offset + pcl::kSegmentPreamble));
}

// Only the tail is cut, back to the last visible ASCII character: "Univers" followed by blanks or
// zeros becomes "Univers", while blanks inside a name stay.
std::string TypefaceName(const pcl::AttributeHeader& header) {
  std::string name(header.name.begin(), header.name.end());
  while (!name.empty() && (name.back() < '!' || name.back() > '~')) name.pop_back();
  return name;
}

// The header is followed by all the ids and then by all the records, in the same order: the id at
// place i belongs to the record at place i.
std::optional<Style> StyleInAttributes(ConstBytes segment, uint32_t face_id) {
  const size_t count = Load<pcl::AttributeHeader>(segment).face_count;
  const size_t ids = sizeof(pcl::AttributeHeader), records = ids + count * sizeof(le32);
  // The ids lie before the records, so this one check covers both arrays.
  if (!Within(segment, records, count * sizeof(pcl::FaceAttributes))) return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    if (Load<le32>(segment, ids + i * sizeof(le32)) != face_id) continue;
    const auto face = Load<pcl::FaceAttributes>(segment, records + i * sizeof(pcl::FaceAttributes));
    return Style{face.weight, face.width, face.posture};
  }
  return std::nullopt;
}

// Brings the decimal text fields to the scale of Style. Stroke weight 0, width class 6 and posture
// 1 give {10, 20, 20}.
Style StyleOf(const pcl::PlatformRecord& record) {
  const auto number = [](const auto& field) {
    return static_cast<int16_t>(ParseDecimal({field.data(), field.size()}));
  };
  // A class below 0 or above 15 takes the nearest end of the table instead of reading outside it.
  const int width_class = std::clamp<int>(number(record.width_class), 0, kWidthOfClass.size() - 1);
  return {(number(record.stroke_weight) + 1) * kStep, kWidthOfClass[width_class] * kStep,
          ((number(record.posture) & 1) + 1) * kStep};
}

// The platforms lie one behind the other, each a header and its records. Nothing but the record
// count tells where the next begins, so the records of other platforms are walked over too.
std::optional<Style> StyleOnHpPrinters(ConstBytes segment, uint32_t face_id) {
  size_t at = sizeof(le16);
  for (int platforms = Load<le16>(segment); platforms > 0; --platforms) {
    const auto platform = Load<pcl::PlatformHeader>(segment, at);
    at += sizeof platform;
    for (int i = 0; i < platform.record_count; ++i, at += sizeof(pcl::PlatformRecord)) {
      if (!Within(segment, at, sizeof(pcl::PlatformRecord))) return std::nullopt;
      const auto record = Load<pcl::PlatformRecord>(segment, at);
      if (std::ranges::equal(platform.name, pcl::kHpPlatform) && record.face_id == face_id) {
        return StyleOf(record);
      }
    }
  }
  return std::nullopt;
}

// Width counts most and weight least; to fall short is worse than to exceed by as much.
uint16_t Distance(const Style& style, const Style& reference) {
  // One step too wide costs 512, one step too narrow 512 + 256 = 768. The division drops what is
  // less than a whole step, so a difference of 5 costs nothing.
  const auto score = [](int difference, int per_step) {
    const int steps = difference / kStep;
    return std::abs(steps) * per_step + (steps < 0 ? per_step / 2 : 0);
  };
  return score(style.width - reference.width, 512) + score(style.posture - reference.posture, 32) +
         score(style.weight - reference.weight, 2);
}

// Style {20, 30, 20} is 32 away from the first reference, for its posture, and 34 from the third,
// for its weight as well; so it gets index 0 and the italic flag. On a tie the earlier reference
// wins.
uint16_t StyleFlags(const Style& style) {
  const auto nearest = std::ranges::min_element(
      kReferenceStyles, {}, [&](const Style& reference) { return Distance(style, reference); });
  return (nearest - kReferenceStyles.begin()) | (style.posture > kUpright ? pcl::kStyleItalic : 0);
}

// Fills in the name and the style of `face`.
TypefaceResult ParseFaceAttributes(ConstBytes file, pcl::Extent segments, LibraryFace& face) {
  if (!Within(file, segments.offset, segments.size)) return kBadLibrary;
  const ConstBytes block = file.subspan(segments.offset, segments.size);

  const auto attributes = Segment(block, pcl::kAttributeSegment);
  // The face must be listed here even when a platform segment replaces its style below.
  auto style = attributes ? StyleInAttributes(*attributes, face.entry.face_id) : std::nullopt;
  if (!style) return kNoAttributes;
  // Once there is a platform segment, its HP record decides. A face without one is an error and
  // does not fall back on the attributes.
  if (const auto platforms = Segment(block, pcl::kPlatformSegment)) {
    style = StyleOnHpPrinters(*platforms, face.entry.face_id);
    if (!style) return kNoHpRecord;
  }
  face.name = TypefaceName(Load<pcl::AttributeHeader>(*attributes));
  face.entry.style = StyleFlags(*style);
  return kOk;
}

TypefaceResult ReadFaceTable(ConstBytes file, std::vector<LibraryFace>& faces) {
  if (file.size() < sizeof(le16)) return kBadLibrary;
  const uint16_t type = Load<le16>(file);
  if (type != pcl::kLibraryType && type != pcl::kOlderLibraryType) return kNotALibrary;

  // A directory that ends without this id gives an empty extent, so the loop below does not run
  // and the result is kOk with no faces.
  const auto table = LookUp(file, sizeof(le16), pcl::kFaceTableId);
  if (!table) return kBadLibrary;
  if (table->size > pcl::kMaxFaceTableSize) return kTooManyFaces;
  // The older type is told apart from a foreign file: it passes the first check and ends here as
  // kBadLibrary.
  if (type != pcl::kLibraryType || !Within(file, table->offset, table->size)) return kBadLibrary;

  // The division drops an incomplete entry at the end of the table.
  for (size_t i = 0; i < table->size / sizeof(pcl::FaceTableEntry); ++i) {
    const auto face =
        Load<pcl::FaceTableEntry>(file, table->offset + i * sizeof(pcl::FaceTableEntry));
    if (face.face_id == pcl::kEndOfFaceTable) break;
    // The name and the style are filled in later, by ParseFaceAttributes.
    faces.push_back({{face.face_id, 0, face.data.offset, face.data.size, 0}, {}});
  }
  return kOk;
}

TypefaceResult ReadFaces(ConstBytes file, size_t most_faces, std::vector<LibraryFace>& faces) {
  if (const auto result = ReadFaceTable(file, faces); result != kOk) return result;
  if (faces.size() > most_faces) return kTooManyFaces;
  for (LibraryFace& face : faces) {
    // The face's data begins with a second extent, which leads to its segments.
    if (!Within(file, face.entry.data_offset, sizeof(pcl::Extent))) return kBadLibrary;
    const auto segments = Load<pcl::Extent>(file, face.entry.data_offset);
    if (const auto result = ParseFaceAttributes(file, segments, face); result != kOk) return result;
  }
  return kOk;
}

}  // namespace

Library ParseLibrary(std::string_view path, size_t most_faces) {
  const auto file = dos::ReadWholeFile(path);
  if (!file) return {kCannotOpenLibrary, {}};

  Library library;
  library.file_size = file->size();
  library.result = ReadFaces(AsBytes(*file), most_faces, library.faces);
  // The failure may have come after some faces were filled in. The file size is kept even so; it
  // is 0 only for an empty file or one that could not be opened.
  if (library.result != kOk) library.faces.clear();
  return library;
}
