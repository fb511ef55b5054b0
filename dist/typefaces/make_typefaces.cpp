// A step of the build. It wraps the Liberation faces into library files in the typeface directory
// of the PC at $TALVEX_PC, and indexes them as the installer does.
//
// usage: make_typefaces <host directory of the TrueType files>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "install/typeface/typeface_installer.h"
#include "platform/pc/file.h"
#include "platform/pc/host.h"
#include "platform/pcl/typeface_library.h"

namespace {

using namespace pcl;

// The twelve faces get 1001 to 1012, family by family and style by style within it: Sans Bold is
// 1001 + 4 + 1 = 1006. Reordering either table below changes the IDs.
constexpr uint32_t kFirstFaceId = 1001;

struct FamilyNames {
  Family family;
  std::string name, file;
};
const FamilyNames kFamilies[] = {{Family::kSerif, "Serif", "SERIF"},
                                 {Family::kSans, "Sans", "SANS"},
                                 {Family::kMono, "Mono", "MONO"}};

// The name is part of the source file's name and of the face's name, and file goes into the
// library's name. The longest result, SERIF-BI.TYP, fills the eight characters that DOS allows
// before the extension.
struct Style {
  std::string name, file;
  FaceAttributes attributes;
};
const Style kStyles[] = {{"Regular", "R", {10, 0, 30, 10, {}}},
                         {"Bold", "B", {40, 0, 30, 10, {}}},
                         {"Italic", "I", {10, 0, 30, 20, {}}},
                         {"BoldItalic", "BI", {40, 0, 30, 20, {}}}};

// All of a library that comes before its TrueType file.
struct LibraryHead {
  // The struct is written out byte for byte, so the order and size of its members are the file's
  // layout.
  le16 type = kLibraryType;
  // The second entry of each table is its end mark, so a table for one item needs two.
  DirectoryEntry directory[2]{};
  FaceTableEntry faces[2]{};
  FaceData data{};
  struct Segments {
    uint8_t preamble[kSegmentPreamble];
    DirectoryEntry directory[2];
    struct Attributes {
      uint8_t preamble[kSegmentPreamble];
      AttributeHeader header;
      le32 face_id;
      FaceAttributes face;
    } attributes;
  } segments{};
};

std::string MakeLibrary(uint32_t face_id, const FamilyNames& family, const Style& style,
                        const std::string& outlines) {
  LibraryHead head;
  // Offsets in this directory count from the start of the file, which is where the head lies.
  head.directory[0] = {kFaceTableId, {offsetof(LibraryHead, faces), sizeof head.faces}};
  head.directory[1].id = kEndOfDirectory;
  head.faces[0] = {face_id, {offsetof(LibraryHead, data), sizeof head.data}};
  head.faces[1].face_id = kEndOfFaceTable;
  head.data.segments = {offsetof(LibraryHead, segments), sizeof head.segments};
  head.data.mark = kTrueTypeMark;
  // The outlines are appended straight after the head, so they begin at its size.
  head.data.outlines_offset = sizeof head;
  head.data.outlines_size = outlines.size();
  head.data.family = family.family;

  auto& attributes = head.segments.attributes;
  // This offset counts from the start of the segments, not of the file.
  head.segments.directory[0] = {kAttributeSegment,
                                {offsetof(LibraryHead::Segments, attributes), sizeof attributes}};
  head.segments.directory[1].id = kEndOfDirectory;
  attributes.header.face_count = 1;
  // The name is padded with spaces and has no terminator. It must fit the field, since the copy
  // goes by the text's length. The longest, "Liberation Serif BoldItalic", has 27 characters.
  attributes.header.name.fill(' ');
  std::ranges::copy("Liberation " + family.name + " " + style.name, attributes.header.name.begin());
  attributes.face_id = face_id;
  attributes.face = style.attributes;
  return std::string(AsText(BytesOf(head))) + outlines;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "make_typefaces: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("give the directory of the Liberation fonts");
  // Must come before the dos calls below, which work on the PC's files.
  pc::Boot();

  uint32_t face_id = kFirstFaceId;
  for (const FamilyNames& family : kFamilies) {
    for (const Style& style : kStyles) {
      // The parentheses make a std::string first, since argv[1] and a literal are both pointers
      // and cannot be added.
      const std::string source =
          argv[1] + ("/Liberation" + family.name + "-" + style.name + ".ttf");
      std::ifstream file(source, std::ios::binary);
      const std::string outlines{std::istreambuf_iterator<char>(file), {}};
      // A file that cannot be opened reads as empty, so this one test covers both cases.
      if (outlines.empty()) return Fail("cannot read " + source);

      const std::string library = MakeLibrary(face_id++, family, style, outlines);
      const std::string path =
          dos::JoinPath(kDefaultTypefaceDir, family.file + "-" + style.file + ".TYP");
      if (!dos::WriteWholeFile(path, AsBytes(library))) return Fail("cannot write " + path);
    }
  }
  // Comes after the loop, so that all twelve libraries are in place when the index is made.
  if (InstallTypefaces({}) != TypefaceFailure::kNone) return Fail("cannot make the index");
  return 0;
}
