// The libraries here are put together byte by byte, not from the structs that read them.

#include <gmock/gmock.h>

#include "install/typeface/face_install.h"
#include "install/typeface/library.h"
#include "install/typeface/typeface_installer.h"
#include "platform/pc/dos.h"
#include "tests/support/test_pc.h"

namespace {

using namespace std::string_literals;
using enum TypefaceResult;
using testing::ElementsAre;

// Puts the low byte first, so Word(0x0145) gives the bytes 45 01 in hex. Long relies on the
// narrowing to 16 bits to get its low half.
std::string Word(uint16_t n) { return {static_cast<char>(n), static_cast<char>(n >> 8)}; }
std::string Long(uint32_t n) { return Word(n) + Word(n >> 16); }
// Also cuts a text that is longer than size, so whatever follows the field stays at its fixed
// offset.
std::string Padded(std::string text, size_t size, char with = ' ') {
  text.resize(size, with);
  return text;
}

// The other ids follow id unless a test sets them, so setting .id alone still gives a library that
// agrees with itself, while setting .listed_id or .hp_id alone breaks just that link. This depends
// on id being declared before them.
struct Face {
  uint32_t id = 7;
  std::string name = "Plain";
  std::string attributes = "\x0A\0\x1E\x0A"s;  // weight, -, width, posture
  std::string hp = {};                         // posture, width class and stroke weight
  uint32_t hp_id = id;
  uint32_t listed_id = id;
  int copies = 1;
  uint16_t type = 0x44;
};

// The face's data lie at offset 100, and its segments at 106.
std::string LibraryOf(const Face& face) {
  const std::string preamble(6, '\0');
  // The record has 90 bytes of name, 4 of id and 8 of attributes; with the 8 bytes before it the
  // segment is 110 bytes long.
  const std::string attributes = preamble + Word(1) + Padded(face.name, 90) + Long(face.listed_id) +
                                 Padded(face.attributes, 8, '\0');
  // The HP record comes second: a reader that stops at the first one gets nines instead of the hp
  // text, which starts at column 17 of its field.
  const std::string platforms = preamble + Word(2) + Padded("PS", 20) + Word(1) +
                                std::string(100, '9') + Long(face.id) + Padded("HP", 20) + Word(1) +
                                Padded(std::string(17, ' ') + face.hp, 100) + Long(face.hp_id);
  std::string directory = preamble + Word(107) + Long(30) + Word(attributes.size());
  // The platform segment is in the block either way, but without an hp text the directory does not
  // list it. Offsets count from the start of the block: the attributes begin at 30, where the
  // padding ends, and the platforms at 30 + 110 = 140.
  if (!face.hp.empty()) directory += Word(110) + Long(30 + attributes.size()) + Word(0);
  const std::string block = Padded(directory, 30, '\xFF') + attributes + platforms;

  std::string head = Word(face.type) + Word(2) + Long(18) + Word(40) + std::string(8, '\xFF');
  // Entries of 10 bytes start at offset 18, so two copies end at 38, still short of the data at
  // 100.
  for (int i = 0; i < face.copies; ++i) head += Long(face.id) + Long(100) + Word(6);
  return Padded(head, 100, '\xFF') + Long(106) + Word(block.size()) + block;
}

class Typefaces : public testing::Test {
 protected:
  void Put(const std::string& name, const Face& face) { pc.Write(kDir + name, LibraryOf(face)); }
  std::vector<std::string> IndexedNames() const {
    const std::string records = pc.Read(kDir + "IF.DSC");
    std::vector<std::string> names;
    // Relies on whole records of 144 bytes. The name starts at byte 12 and is read up to its NUL.
    for (size_t at = 0; at < records.size(); at += 144) names.push_back(&records[at + 12]);
    return names;
  }

  TestPc pc;
  const std::string kDir = "C:\\TD\\TYPE\\";
};

TEST_F(Typefaces, AFaceGetsTheNearestStyle) {
  // The cases without an hp text are judged by the attributes alone. Those with one keep the
  // default attributes, which by themselves give style 2, so their 6, 1 and 3 have to come from
  // the HP record.
  const std::pair<Face, int> cases[] = {
      {{}, 2},
      {{.attributes = "\x28\0\x1E\x0A"s}, 0},
      {{.attributes = "\x14\0\x32\x14"s}, 5},
      {{.attributes = "\x00\0\x28\x0A"s}, 3},
      {{.hp = "1 7           0"}, 6},
      {{.hp = "2 10          3"}, 1},
      {{.hp = "0 99         +0"}, 3},
  };
  for (const auto& [face, style] : cases) {
    Put("A.TYP", face);
    const Library library = ParseLibrary(kDir + "A.TYP", 1);
    ASSERT_EQ(library.faces.size(), 1u);
    EXPECT_EQ(library.faces[0].entry.style, style) << face.hp;
    EXPECT_EQ(library.faces[0].name, "Plain");
  }
}

TEST_F(Typefaces, ALibraryThatCannotBeUsedSaysWhy) {
  // A foreign hp_id matters only together with an hp text, since otherwise the directory does not
  // list the platform segment.
  const std::pair<Face, TypefaceResult> cases[] = {
      {{.type = 0x45}, kNotALibrary},         {{.type = 0x43}, kBadLibrary},
      {{.copies = 2}, kTooManyFaces},         {{.listed_id = 8}, kNoAttributes},
      {{.hp = "0", .hp_id = 8}, kNoHpRecord},
  };
  for (const auto& [face, result] : cases) {
    Put("A.TYP", face);
    EXPECT_EQ(ParseLibrary(kDir + "A.TYP", 1).result, result);
  }
  EXPECT_EQ(ParseLibrary(kDir + "NONE.TYP", 1).result, kCannotOpenLibrary);

  // The hp text makes the directory point at the last segment too, so a cut at any length, from an
  // empty file to one missing byte, takes away something that the library refers to.
  const std::string whole = LibraryOf({.hp = "0"});
  for (size_t size = 0; size < whole.size(); ++size) {
    pc.Write("CUT.TYP", whole.substr(0, size));
    EXPECT_NE(ParseLibrary("CUT.TYP", 1).result, kOk) << size;
  }
}

TEST_F(Typefaces, ADirectoryWithoutAnIndexGetsOneInNameOrder) {
  Put("A.TYP", {.id = 1, .name = "Zeta"});
  Put("B.TYP", {.id = 2, .name = "Alpha", .hp = "1 7           0"});
  Put("C.TYP", {.id = 3, .name = "Zeta"});
  Put("D.TYP", {.id = 4, .name = "Twins", .copies = 2});
  pc.Write(kDir + "README", "no library");

  ASSERT_EQ(InstallTypefaces(""), TypefaceFailure::kNone);
  EXPECT_EQ(dos::CurrentDir(), "C:\\TALVEX");
  EXPECT_EQ(pc.Read(kDir + "LIBINFO.DSC").size(), 3 * 144u);
  EXPECT_THAT(IndexedNames(), ElementsAre("Alpha", "Zeta"));
  // A record is three longs, 51 bytes of name and 81 of path: 12 + 51 + 81 = 144.
  EXPECT_EQ(pc.Read(kDir + "IF.DSC").substr(0, 144),
            Long(2) + Long(0) + Long(pc.Read(kDir + "B.TYP").size()) + Padded("Alpha", 51, '\0') +
                Padded(kDir + "B.TYP", 81, '\0'));
  // After the count come 14 bytes for each face, in name order, and then the paths in file order.
  // Alpha's path offset is 17 because "C:\TD\TYPE\A.TYP" and its NUL take 17 bytes; the last word
  // of each entry is the style, 6 from the HP record and 2 from the attributes.
  const std::string index = Word(2) + Long(2) + Word(17) + Long(100) + Word(6) + Word(6) + Long(1) +
                            Word(0) + Long(100) + Word(6) + Word(2) + kDir + "A.TYP\0"s + kDir +
                            "B.TYP\0"s;
  EXPECT_EQ(pc.Read(kDir + "IF.FNT"), index);

  // Installing again over an existing index must neither repeat nor reorder entries.
  ASSERT_EQ(InstallTypefaces(kDir), TypefaceFailure::kNone);
  EXPECT_EQ(pc.Read(kDir + "IF.FNT"), index);
}

TEST_F(Typefaces, FacesLeaveTheIndexWithTheirLibraries) {
  Put("A.TYP", {.id = 1, .name = "One"});
  Put("B.TYP", {.id = 2, .name = "Two"});
  Put("C.TYP", {.id = 3, .name = "Three"});
  ASSERT_EQ(InstallTypefaces(kDir), TypefaceFailure::kNone);

  // One library disappears and another stays but no longer parses; both faces have to go.
  dos::Delete(kDir + "A.TYP");
  Put("C.TYP", {.id = 3, .name = "Three", .copies = 2});
  EXPECT_EQ(ReSynchronize(kDir, kDir), kOk);
  EXPECT_THAT(IndexedNames(), ElementsAre("Two"));
  EXPECT_EQ(pc.Read(kDir + "IF.FNT"),
            Word(1) + Long(2) + Word(0) + Long(100) + Word(6) + Word(2) + kDir + "B.TYP\0"s);

  pcl::TypefaceRecord record{};
  record.face_id = 2;
  // With true the library file is deleted along with the index entry. That was the last face, so
  // the next synchronisation finds no index to work on.
  EXPECT_EQ(RemoveFace(record, kDir, true), kOk);
  EXPECT_FALSE(pc.Has(kDir + "B.TYP"));
  EXPECT_EQ(pc.Read(kDir + "IF.FNT"), "");
  EXPECT_EQ(ReSynchronize(kDir, kDir), kNoIndex);

  // A face with a complement goes through the loader.
  pc.Write("NEW.LIB", LibraryOf({.id = 2, .name = "Loaded"}));
  // The record still carries face_id 2 from the removal, which the new library's id matches.
  record.complement = 5;
  record.name = "Loaded";
  record.path = "C:\\TALVEX\\NEW.LIB";
  EXPECT_EQ(FACEinstall(record, kDir, kDir), kOk);
  EXPECT_THAT(pc.Read(kDir + "IF.FNT"), testing::EndsWith(kDir + "02.typ\0"s));
}

TEST_F(Typefaces, TheStepShowsWhatWentWrong) {
  std::vector<std::string> shown;
  const auto show = [&](std::string_view text) { shown.emplace_back(text); };
  TypefaceStep("C:\\NOWHERE", show);
  TypefaceStep("C:\\TALVEX", show);
  EXPECT_THAT(shown, ElementsAre("Typeface directory is invalid", "No typefaces found."));
}

}  // namespace
