/*
 * Compiles small text sources into resource blocks, places them in files on the test machine and
 * checks what the loader finds there. One test pins the bytes of a block; the others load blocks,
 * intact or with one byte changed, and look at the string returned or at the exit code. A failed
 * load ends the program, so those cases run as death tests in a child process.
 */
#include "install/ui/resource.h"

#include <unistd.h>

#include "install/resources/compiler.h"
#include "tests/install/user/scripted_user.h"

namespace ui {
namespace {

using namespace std::string_literals;
using testing::ExitedWithCode;

std::string Compile(std::string_view source) {
  kq::Compiler compiler;
  EXPECT_TRUE(compiler.Add(source)) << compiler.error();
  return *compiler.Block();
}

std::string BlockSaying(const std::string& text) {
  // The text goes into the source unescaped, so it must not contain a quote or a backslash.
  return Compile("section 0\nkText \"" + text + "\"");
}

class Resources : public UiTest {
 protected:
  // With a file name, the block behind the test program is not looked at.
  void Load(uint16_t group = 0) {
    LoadResource(screen_,
                 {.program_path = "C:\\BIN\\X.EXE", .file_name = "APP.DAT", .group = group});
  }
  void LoadAndShowOutput(uint16_t group = 0) {
    // A death test matches only what the child writes to stderr, so its standard output is sent
    // there too.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    Load(group);
  }
};

TEST(ResourceCompiler, WritesTheLayoutByteForByte) {
  // The offsets 0x24 and 0x37 are 36 and 55, where the strings and the help begin. The second
  // string starts at 4, after "a", two control characters and a NUL.
  EXPECT_EQ(Compile("# texts\nsection 1\nkA \"a\\x07\"\n \"\\n\"\nkB \"\"\nhelp 517\n \"hi\""),
            "KQ\1\0"
            "\1\0\0\0"
            "\xE8\3\x65\0\x24\0\0\0\x37\0\0\0"s +
                std::string(16, '\0') +
                "\x0D\0\2\0\2\0"
                "\0\0\0\0"
                "\0\0\4\0"
                "a\7\n\0\0"
                "\1\0\5\2\2\0hi"s);
  for (const char* faulty :
       {"kA \"x\"", "section 0\nkA \"x", "section 0\nkA \"\\q\"", "section 1\nsection 1"}) {
    EXPECT_FALSE(kq::Compiler().Add(faulty)) << faulty;
  }
}

TEST_F(Resources, AreSearchedForInOrder) {
  // The header gives two pages of 512 bytes, the last one full: 6 + 1018 = 1024. The next image
  // uses 16 bytes of its second page: 6 + 522 = 528. The block follows directly.
  const std::string full_pages = "MZ\0\0\2\0"s + std::string(1018, 'x');
  const std::string part_page = "MZ\x10\0\2\0"s + std::string(522, 'x');
  const std::pair<const char*, std::string> places_last_first[] = {
      {"C:\\BIN\\APP.EXE", full_pages},
      {"C:\\BIN\\DRUMO.RSC", part_page},
      {"C:\\BIN\\APP.RSC", ""},
      {"DRUMO.RSC", ""},
      {"APP.RSC", ""}};
  int number = 0;
  // Earlier files stay in place, so each new text can only appear if its place is searched before
  // theirs.
  for (const auto& [path, image] : places_last_first) {
    const std::string text = std::to_string(++number);
    pc_.Write(path, image + BlockSaying(text));
    Load();
    EXPECT_EQ(ResString(0, 0), text);
  }
}

TEST_F(Resources, EndTheProgramWithTheHighestErrorMet) {
  const auto changed = [](size_t at, char byte) {
    return BlockSaying("text").replace(at, 1, 1, byte);
  };
  EXPECT_EXIT(LoadAndShowOutput(), ExitedWithCode(1),
              "Error opening resource file\nC:.BIN.APP.EXE\n");
  const std::tuple<std::string, int, int> cases[] = {
      {changed(0, 'X'), 0, 2},  {BlockSaying("text"), 2, 2},
      {changed(6, 28), 2, 5},   {changed(8, 0), 0, 6},
      {changed(10, 110), 0, 7}, {changed(13, 1), 0, 8},  // the table lies beyond the file
      {changed(38, 100), 0, 8},                          // more strings than it has room for
      {changed(44, 50), 0, 8},                           // a string beyond the texts
      {changed(50, 'x'), 0, 8},                          // no terminator
  };
  for (const auto& [block, group, code] : cases) {
    // The other places are still missing, which alone would give 1, so the higher code must win.
    pc_.Write("APP.RSC", block);
    EXPECT_EXIT(LoadAndShowOutput(group), ExitedWithCode(code), "Error opening resource file");
  }
}

TEST_F(Resources, RefuseAStringNumberOutsideTheTable) {
  pc_.Write("APP.RSC", BlockSaying("text"));
  Load();
  // The block has one string in section 0, so these miss by index, by section and by a negative
  // number.
  for (auto [section, index] : {std::pair{0, 1}, {1, 0}, {0, -1}}) {
    EXPECT_EXIT(ResString(section, index), ExitedWithCode(8), "");
  }
}

}  // namespace
}  // namespace ui
