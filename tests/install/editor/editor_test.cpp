/*
 * Plays scripted keys and clicks to the text editor on a simulated PC and compares the text,
 * cursor, screen and files that result. Most tests pass through Run, which writes A.TXT, queues
 * the script, opens the editor on the file and hands back its buffer; Picture then turns that
 * buffer into one string. The script has to be queued before the editor opens, because opening
 * consumes it. Later tests cover saving, failing disks, printing, random input and the help
 * viewer, the last partly on a plain dialog without an editor.
 */
#include "install/editor/editor.h"

#include <algorithm>
#include <random>

#include "install/editor/help_viewer.h"
#include "install/resources/compiler.h"
#include "install/ui/dialog.h"
#include "install/ui/resource.h"
#include "platform/pc/faults.h"
#include "platform/pc/memory.h"
#include "tests/install/user/scripted_user.h"

namespace ui {
namespace {

using namespace kbd;
using namespace std::string_literals;

// Prefix keys: the key that follows completes the command, as in kBlock, "c" to copy a block.
constexpr Key kBlock = Ctrl('K'), kQuick = Ctrl('Q');

std::string Numbers(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += std::to_string(line) + "\n";
  return text;
}

// The lines with "/" between them, and a "|" where the cursor is; "_" fills up to it.
std::string Picture(const EditBuffer& buffer) {
  std::string picture;
  for (int i = 0; i < buffer.text.count(); ++i) {
    std::string line = buffer.text[i];
    if (i == buffer.line()) {
      // The cursor may stand beyond the end of its line, where insert() would throw. A line "a"
      // with the cursor in column 3 becomes "a__|".
      line.resize(std::max<size_t>(line.size(), buffer.column()), '_');
      line.insert(buffer.column(), "|");
    }
    picture += (i ? "/" : "") + line;
  }
  return picture;
}

struct Case {
  std::string file;
  Script script;
  std::string expected;
};

// Holds the editor of the latest Run, so that a test can still look at its buffer and last key
// after the script has ended.
class Editing : public UiTest {
 protected:
  // The text is 20 columns by 5 rows, from screen cell (1, 1).
  const EditBuffer& Run(const std::string& file, const Script& script,
                        EditorMode mode = EditorMode::kEdit) {
    pc_.Write("A.TXT", file);
    Play(script);
    // This destroys the previous editor, so a buffer reference from an earlier Run must not be
    // used after the next one.
    editor_.emplace(FrameAt(screen_, 0, 0, width_, 11), 0x1F);
    last_key_ = editor_->SetEditorMode(mode).SetWordWrap(break_lines_).EditorOpen("a.txt");
    return editor_->buffer();
  }

  void Check(const std::vector<Case>& cases) {
    // Each case starts with a new file and a new editor, but what was last searched for carries
    // over, which FindsAndReplaces relies on.
    for (const Case& c : cases) EXPECT_EQ(Picture(Run(c.file, c.script)), c.expected);
  }

  // The frame's width, three more than the columns of text. Tests that look at the status line or
  // the buttons widen it to 78.
  int width_ = 23;
  bool break_lines_ = false;
  std::optional<Editor> editor_;
  Code last_key_ = kNoKey;  // stays so when the editor did not leave by itself
};

TEST_F(Editing, Loads) {
  const std::string full(255, 'x');
  // A tab fills up to column 8, a NUL breaks the line as a newline does, and \x1A ends the text.
  // The literal needs its s suffix to hold the NUL. A line of more than 255 characters is split
  // there.
  Check({{"", {}, "|"},
         {"ab\tc\r\n\nd\0e\x1Arest"s, {}, "|ab      c//d/e"},
         {full + "yz\n" + full + "\r\nend\n", {}, "|" + full + "/yz/" + full + "/end"}});
  // Now lines are broken to the window on loading. The second part repeats the indent of two, and
  // a word of 25 is cut after 19 characters. None of this counts as a modification.
  break_lines_ = true;
  Check({{"  one two three four five six\n" + std::string(25, 'x'),
          {},
          "|  one two three four/  five six/" + std::string(19, 'x') + "/xxxxxx"}});
  EXPECT_EQ(editor_->buffer().modified, 0);
}

TEST_F(Editing, TypesAndWraps) {
  // Typing stops at 254 characters, one fewer than a loaded line may have, so the "y" below is
  // refused.
  const std::string full(254, 'x');
  // Spaces typed at a line's end only move the cursor until a character follows them: "a__|"
  // against "a  b|". Wrapping happens once a line has 19 characters, which is why "one two three
  // four," leaves the cursor on a new line and twenty x's split into 19 and 1.
  Check({{"ac", {kRight, "b"}, "ab|c"},
         {"abc", {kInsert, "XY", Ctrl('V'), "Z"}, "XYZ|c"},
         {"a", {kEnd, "  "}, "a__|"},
         {"a", {kEnd, "  b"}, "a  b|"},
         {"ab", {kRight, kTab}, "a       |b"},
         {"",
          {Ctrl('P'), Ctrl('A'), Ctrl('P'), kEnter, Ctrl('U'), Function(3), kCtrlF1 + 30},
          "\x01|"},
         {full, {"y"}, "|" + full},
         {"  ab  cd", {Ctrl('F'), Ctrl('F'), kEnter}, "  ab/  |cd"},
         {"  ab", {Ctrl('N'), "c", kQuick, "i", kEnter}, "  ab/  c/|"},
         {"", {"one two three fourteen"}, "one two three/fourteen|"},
         {"", {"one two three four,"}, "one two three four,/|"},
         {"", {std::string(20, 'x')}, std::string(19, 'x') + "/x|"},
         {"one two three fourth end",
          {kEnd, Ctrl('A'), kLeft, kLeft, "X"},
          "one two three/fourtX|h end"}});
}

TEST_F(Editing, DeletesAndJoins) {
  const std::string a(200, 'a');
  // Joining 200 and 60 characters would give 260, more than a line holds, so Delete leaves both
  // lines alone; 200 and 50 fit. Backspace beyond a line's end moves the cursor without deleting,
  // and deleting the last remaining line leaves an empty one.
  Check({{"abc", {kDelete, kEnd, kBackspace}, "b|"},
         {"ab", {kBackspace, kEnd, kRight, kBackspace}, "ab|"},
         {"ab\ncd", {kDown, kBackspace}, "ab|cd"},
         {"\ncd", {kDown, kBackspace}, "|cd"},
         {"ab\ncd", {kEnd, kRight, Ctrl('G')}, "ab |cd"},
         {a + "\n" + std::string(60, 'b'), {kEnd, kDelete}, a + "|/" + std::string(60, 'b')},
         {a + "\n" + std::string(50, 'b'), {kEnd, kDelete}, a + "|" + std::string(50, 'b')},
         {"one  two", {Ctrl('T')}, "|two"},
         {"one, two", {Ctrl('T'), kCtrlBackspace}, "|two"},
         {"a b\nc", {Ctrl('F'), Ctrl('T')}, "a |c"},
         {"a\nb\nc", {kDown, Ctrl('Y')}, "a/|c"},
         {"a\nb", {kDown, Ctrl('Y'), Ctrl('Y')}, "|"}});
}

TEST_F(Editing, ReformatsAParagraph) {
  // A blank line ends the paragraph, runs of spaces shrink to one, and the first line's indent is
  // given to every line. A word wider than the window gets a line to itself and is not cut.
  Check({{"a   b\n  c\nd \n\ne", {Ctrl('B')}, "a b c d|//e"},
         {" one two three four five six\nseven eight nine ten",
          {Ctrl('B')},
          " one two three/ four five six/ seven eight nine/ ten|"},
         {"a " + std::string(30, 'x') + "\nb", {Ctrl('B')}, "a|/" + std::string(30, 'x') + "/b"},
         {"a\nb", {kEnd, Ctrl('B')}, "a|/b"}});
}

TEST_F(Editing, MovesInALine) {
  // 255 steps to the right end in column 0 again. In the last case the click on row 6, below the
  // text, scrolls sideways until column 8 is leftmost, so that a click on screen column 2 lands on
  // 8 + 1 = 9.
  Check(
      {{"ab\ncd", {kDown, kLeft}, "ab|/cd"},
       {"ab", {Ctrl('J'), kQuick, Ctrl('D')}, "ab_|"},
       {"ab", {std::string(255, Ctrl('D'))}, "|ab"},
       {"one, two", {kCtrlRight}, "one, |two"},
       {"one\ntwo", {Ctrl('F'), Ctrl('F')}, "one/|two"},
       {"one two.\nx", {kDown, kCtrlLeft}, "one |two./x"},
       {"abc\nd", {Click(3, 1)}, "ab|c/d"},
       {"abc\nd", {Click(2, 4), Click(1, 6)}, "a|bc/d"},
       {"0123456789abcdef", {Click(10, 6), Sees(1, 1, "89ab"), Click(2, 1)}, "012345678|9abcdef"}});
}

TEST_F(Editing, MovesThroughTheText) {
  const std::tuple<Script, int, int> cases[] = {
      {{std::string(6, Ctrl('X'))}, 2, 6},
      {{kDown, kPageDown, kPageDown, kPageUp}, 4, 5},
      {{kDown, kPageUp}, 0, 0},
      {{kCtrlPageDown}, 25, 29},
      {{kQuick, "c", kCtrlHome, Ctrl('Z')}, 25, 25},
      {{kCtrlPageDown, kCtrlPageUp, kCtrlEnd}, 0, 4},
      {{Ctrl('Z'), Ctrl('Z'), Ctrl('W')}, 1, 1},
      {{Click(22, 5), Click(22, 4)}, 5, 5},
      {{Drag(22, 2, 22, 3)}, 6, 10},
      {{kPageDown, kDown, kBlock, "2", kCtrlPageUp, kEnter, kQuick, "2"}, 6, 6},
      {{kDown, kBlock, "1", Ctrl('Y'), kUp, kQuick, "1"}, 0, 0},
  };
  for (const auto& [script, top, line] : cases) {
    const EditBuffer& buffer = Run(Numbers(30), script);
    EXPECT_EQ(std::pair(buffer.top(), buffer.line()), std::pair(top, line));
  }
}

TEST_F(Editing, WorksOnBlocks) {
  const Key begin = Function(7), end = Function(8);
  pc_.Write("IN.TXT", "x\r\ny\r\n");
  // A copy goes below the cursor's line and becomes the marked block, so "y" after it removes the
  // copy and not the original. Nothing happens when the cursor is inside the block, when the end
  // comes before the beginning, or when the block is hidden.
  Check({{"a\nb\nc", {begin, kDown, end, kDown, kBlock, "c"}, "a/b/|c/a/b"},
         {"a\nb\nc", {begin, kDown, end, kDown, kBlock, "c", kBlock, "y"}, "a/b/|c"},
         {"a\nb\nc", {begin, kDown, end, kBlock, "c"}, "a/|b/c"},
         {"a\nb\nc", {end, kDown, begin, kBlock, "y"}, "a/|b/c"},
         {"a\nb\nc", {kBlock, "l", kDown, kBlock, "v"}, "|b/a/c"},
         {"a\nb\nc", {DoubleClick(1, 3), kUp, kUp, kBlock, "v"}, "|a/c/b"},
         {"a\nb", {kBlock, "b", kDown, kBlock, "k", kBlock, "y"}, "|"},
         {"a\nb", {kBlock, "l", kBlock, "h", kBlock, "y"}, "|a/b"},
         {"a\nb", {kBlock, "r", Sees("Block read: "), "in.txt\r"}, "|a/x/y/b"},
         {"a  \nb", {kBlock, "l", kBlock, "w", "out.txt\r"}, "|a/b"}});
  EXPECT_EQ(pc_.Read("OUT.TXT"), "a\r\n");
  EXPECT_EQ(video::GetCell(10, 1).attr, 0x0F);
  EXPECT_EQ(video::GetCell(10, 2).attr, 0x1F);
}

TEST_F(Editing, FindsAndReplaces) {
  const std::string full(254, 'a');
  // The order of the cases matters, as Ctrl('L') repeats the search or replacement of the case
  // before. Case is ignored, also between \x82 and \x90 and between "{" and "[". Replacing "a" by
  // "ab" goes on after the new text, or it would never end, and passes over the line of 254 that
  // has no room to grow.
  Check({{"ab\nxAB ab", {kQuick, "f", "aB\r"}, "ab/x|AB ab"},
         {"ab\nxAB ab", {Ctrl('L'), Ctrl('L')}, "ab/xAB |ab"},
         {" e\x90[", {kQuick, "f", "\x82{\r"}, " e|\x90["},
         {"\naaa", {kQuick, "a", "a\r", "ab\r", Sees("Replace?"), kShiftTab, kEnter}, "/ababab|"},
         {"\naaa", {Ctrl('L'), "y"}, "/ab|aa"},
         {"\naaa", {Ctrl('L'), "n"}, "/|aaa"},
         {"\n" + full + "\na", {Ctrl('L'), kShiftTab, kEnter}, "/" + full + "/ab|"}});
}

TEST_F(Editing, ShowsStatusSeparatorAndButtons) {
  width_ = 78;
  Run(Numbers(9), {kDown, kEnd, Sees(1, 0, " Line    2 Column    2"),
                   Sees(0, 6, "\xC6\xCD\xCD\x11\xFE"), Sees(2, 8, "    OK    \xDC   CANCEL"),
                   Sees(27, 8, "Save as..."), Sees(41, 8, "Import..."), Sees(54, 8, "Print")});
  editor_.reset();
  // In view mode none of these keys changes the text, and "Save as..." and "Import..." give way to
  // "Print".
  Run("~a", {"x", kDelete, Ctrl('Y'), Sees(1, 1, "~a"), Sees(2, 8, "    OK    \xDC   Print")},
      EditorMode::kView);
}

TEST_F(Editing, SavesOrLeavesAsAsked) {
  width_ = 78;
  // Saving cuts trailing spaces, but a line of nothing but spaces keeps one. The old text has bare
  // newlines, so an unwanted save would show even without the "x".
  const std::string old = "a  \n   \n", saved = "xa\r\n \r\n";
  // The flag says whether the editor left by itself. Esc at the question goes back to editing, and
  // saving under another name does not count as saving A.TXT, so Esc still asks.
  const std::tuple<Script, bool, std::string> cases[] = {
      {{kEsc}, true, old},
      {{"x", kF10}, true, saved},
      {{"x", Alt('O')}, true, saved},
      {{"x", Click(16, 8)}, true, old},
      {{"x", kEsc, Sees("Save all changes?"), "y", Sees("File exists!"), "y"}, true, saved},
      {{"x", kEsc, "n"}, true, old},
      {{"x", kEsc, kEsc}, false, old},
      {{"x", kShiftTab, kTab, kBlock, "s", "n"}, false, old},
      {{"x", kBlock, "s", "y", kEsc}, true, saved},
      {{"x", Alt('S'), "b.txt\r", kEsc, Sees("Save all changes?")}, false, old},
  };
  for (const auto& [script, leaves, file] : cases) {
    Run(old, script);
    EXPECT_EQ(last_key_ != kNoKey, leaves);
    EXPECT_EQ(pc_.Read("A.TXT"), file);
  }
  EXPECT_EQ(pc_.Read("B.TXT"), saved);
  for (Key key : {kEnter, kEsc, kF10, Alt('X'), Alt('O')}) {
    Run(old, {key}, EditorMode::kView);
    EXPECT_EQ(last_key_, key);
    EXPECT_EQ(pc_.Read("A.TXT"), old);
  }
}

TEST_F(Editing, KeepsEverythingAndStaysWhenASaveFails) {
  width_ = 78;
  for (pc::Fault fault : {pc::Fault::kDiskFull, pc::Fault::kIoError}) {
    pc::FileHook = [&](pc::FileOp op, std::string_view) {
      return op == pc::FileOp::kWrite ? fault : pc::Fault::kNone;
    };
    for (Script script : {Script{kF10}, Script{Alt('O')}, Script{kBlock, "d", "y"}}) {
      script.insert(script.begin(), "x");
      // The space dismisses the error message and the "y" is typed into the text, which shows that
      // editing goes on. With "x" that makes two modifications, as the failed save must not reset
      // the count.
      script.push_back(" y");
      EXPECT_EQ(Picture(Run("old \n", script)), "xy|old ");
      EXPECT_EQ(editor_->buffer().modified, 2);
      EXPECT_EQ(pc_.Read("A.TXT"), "old \n");
    }
  }
}

TEST_F(Editing, AsksBeforeSavingATruncatedTextOverItsFile) {
  width_ = 78;
  pc::Fitted.heap_limit = 10'000;
  // F10 asks although nothing was typed, because saving would replace 1000 lines by the part that
  // fitted into memory.
  const EditBuffer& buffer = Run(Numbers(1000), {Sees("Short of memory: File truncated"), " ", kF10,
                                                 Sees("Truncated file!"), "n"});
  EXPECT_LT(buffer.text.count(), 1000);
  EXPECT_EQ(last_key_, kNoKey);
  EXPECT_EQ(pc_.Read("A.TXT"), Numbers(1000));
}

TEST_F(Editing, Prints) {
  Run("a \nb", {}, EditorMode::kPrint);
  Run("c", {Alt('P')}, EditorMode::kView);
  // The second job is added to the first, each closed by a form feed. Unlike saving, printing
  // keeps the trailing space of "a ".
  EXPECT_EQ(ReadHostFile(pc_.root() / "LPT1"), "a \r\nb\r\n\fc\r\n\f");

  std::filesystem::remove(pc_.root() / "LPT1");
  // A directory in the printer's place makes opening it fail.
  std::filesystem::create_directory(pc_.root() / "LPT1");
  Run("a", {Sees("Printer error")}, EditorMode::kPrint);
}

TEST_F(Editing, SurvivesRandomKeysAndClicks) {
  // The fixed seed makes every run play the same keys.
  std::mt19937 random(8);
  const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
  for (int width : {8, 23, 78}) {
    width_ = width;
    Script script;
    for (int i = 0; i < 3000; ++i) {
      const Step kinds[] = {1 + below(26),
                            std::string(below(30), "ab ,"[below(4)]),
                            kHome + below(13),
                            kCtrlLeft + below(5),
                            std::string{kBlock, "bklcvy123"[below(9)]},
                            std::string{kQuick, "fai123"[below(6)]},
                            Drag(below(width), below(11), below(80), below(25))};
      script.push_back(kinds[below(std::size(kinds))]);
    }
    Run(std::string(600, 'x') + "\n" + Numbers(20), script);
    while (!InputEnded()) editor_->EditorOpen();
    const TextStore& text = editor_->buffer().text;
    for (int line = 0; line < text.count(); ++line) ASSERT_LE(text[line].size(), 255u);
  }
}

// F1 in a box tells about that box, and not about the password box whose help came first.
TEST_F(Editing, EachOfItsBoxesHasHelpOfItsOwn) {
  SetHelpViewer(ShowHelp);
  kq::Compiler compiler;
  ASSERT_TRUE(compiler.Add(ReadHostFile(SourceDir() / "dist/texts/library.txt") +
                           "help 546\n\"Password\"\nhelp 560\n\"Finding\"\n"
                           "help 561\n\"Replacing\"\nhelp 562\n\"Naming\""));
  pc_.Write("TEST.RSC", *compiler.Block());
  LoadResource(screen_, {"TEST"});
  const std::pair<Script, std::string> cases[] = {
      {{kQuick, "f"}, "Finding"}, {{kQuick, "a"}, "Replacing"}, {{kQuick, "a\r"}, "Replacing"},
      {{Alt('S')}, "Naming"},     {{kBlock, "r"}, "Naming"},
  };
  for (const auto& [opening, help] : cases) {
    Script script = opening;
    // \xB3 is the help window's left border, so the text has to start right beside it. The three
    // Escs close the help, the box and the editor, which has nothing to save.
    for (const Step& step : Script{kF1, Sees("\xB3" + help), kEsc, kEsc, kEsc}) {
      script.push_back(step);
    }
    Run("text", script);
  }
}

TEST_F(UiTest, HelpShowsTheItemsTextOrWhyItCannot) {
  SetHelpViewer(ShowHelp);
  for (Code code : {600, 601, 602}) AddButton(screen_, 2 + (code - 600) * 10, 1, code, "Button");
  Play({kF1, Sees("Help file is missing"), " ", kEnter});
  EXPECT_EQ(RunDialog(screen_), 600);

  kq::Compiler compiler;
  ASSERT_TRUE(compiler.Add(ReadHostFile(SourceDir() / "dist/texts/library.txt") +
                           "help 600\n\"First\"\nhelp 601\n\"Second\""));
  const std::string block = *compiler.Block();
  pc_.Write("TEST.RSC", block);
  LoadResource(screen_, {"TEST"});
  // The literal is split because "F" is a hexadecimal digit and would be read as part of \xB3.
  Play({kF1,
        Sees("\xB3"
             "First "),
        kTab, kEsc, kTab, kF1, Sees("\xB3Second "), kEnter, kTab, kF1, Sees("not found"), " ",
        kEnter});
  EXPECT_EQ(RunDialog(screen_), 602);
  EXPECT_FALSE(ScreenShows("Help"));

  // Without its last 14 bytes the block still loads, and only reading the help text fails.
  pc_.Write("TEST.RSC", block.substr(0, block.size() - 14));
  LoadResource(screen_, {"TEST"});
  Play({kF1, Sees("Error reading the help file")});
  RunDialog(screen_);
}

}  // namespace
}  // namespace ui
