/*
 * Tests the text screen, the key decoder and the handling of a real terminal. The first tests work
 * in this process on video memory and byte strings. The later ones fork a child on a
 * pseudo-terminal, in which the display, keyboard and mouse are opened. The parent reads what the
 * child draws, sends it keys or signals, and judges it by its exit code and by the terminal modes
 * left behind.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "platform/pc/code_page.h"
#include "platform/pc/host.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/poll.h"
#include "platform/pc/video.h"

namespace {

using namespace kbd;
using namespace std::chrono_literals;
using terminal::Input;
using testing::HasSubstr;

std::string Row(int row, int width) {
  std::string text;
  for (int col = 0; col < width; ++col) text += video::GetCell(col, row).ch;
  return text;
}

TEST(TextWriter, AlignsWrapsAndScrollsInsideItsArea) {
  // The area covers columns 1 to 6 of rows 0 and 1, and the pen starts in column 3. A line feed
  // keeps the column, while a return goes to column 1. Of "abcdefghijk", "abcd" fills row 0 and
  // "efghij" row 1. Then "k" either scrolls the area or, without scrolling, overwrites the start
  // of row 1. Aligned text that would begin left of the area loses those characters.
  const struct {
    char manip;
    bool scrolls;
    const char *text, *first_row, *second_row;
  } cases[] = {
      {0, true, "ab\nc\rd", "   ab   ", " d   c  "},
      {0, true, "abcdefghijk", " efghij ", " k      "},
      {0, false, "abcdefghijk", "   abcd ", " kfghij "},
      {'c', true, "ab", "  ab    ", "        "},
      {'f', true, "abcdefg", " cdefg  ", "        "},
      {'C', true, "ab", "  ab    ", "        "},
      {'F', true, "abc", " bc     ", "        "},
      {'D', true, "a", "        ", "   a    "},
  };
  for (const auto& c : cases) {
    video::SetRows(25);
    video::Pen pen{.col = 3, .scrolls = c.scrolls};
    video::Manip(pen, c.manip);
    video::WriteText(pen, {{1, 0, 6, 2}, 5, 7}, c.text, video::Tilde::kOrdinary);
    EXPECT_EQ(Row(0, 8), c.first_row) << c.text;
    EXPECT_EQ(Row(1, 8), c.second_row) << c.text;
  }
}

TEST(Drawing, NeverLeavesTheScreen) {
  // Columns 78 to 87 leave two cells on an 80-column screen. Columns -5 to 0 from row 24 downwards
  // leave one.
  video::Fill({78, 0, 10, 1}, {'x'});
  video::Fill({-5, 24, 6, 9}, {'y'});
  EXPECT_EQ(std::ranges::count(video::Memory(), 'x', &video::Cell::ch), 2);
  EXPECT_EQ(std::ranges::count(video::Memory(), 'y', &video::Cell::ch), 1);
}

TEST(CodePage, HasAPictureForEveryCharacter) {
  // Control codes such as 7 count here as characters with a picture, as they have in the PC's
  // video memory.
  EXPECT_EQ(pc::Glyph(0x07), U'\u2022');
  EXPECT_EQ(pc::Glyph(0x1F), U'\u25BC');
  EXPECT_EQ(pc::Glyph(0xDA), U'\u250C');
  EXPECT_EQ(pc::Glyph(0xFE), U'\u25A0');
}

TEST(KeyDecoder, ReadsWhatTerminalsSendHoweverItIsSplit) {
  // Codes from 256 up are 256 plus the extended key code, so cursor up is 256 + 72 = 328. Mouse
  // reports count from 1 and states from 0, and column 999 is clipped to 79. Unknown sequences,
  // the wheel and characters outside the code page yield nothing.
  const auto keys = [](auto... codes) { return std::vector<Input>{static_cast<Key>(codes)...}; };
  const std::pair<std::string_view, std::vector<Input>> cases[] = {
      {"a\r\x7F\x03", keys('a', 13, 8, 3)},
      {"\033[A\033OB\033[1;5D\033[6;5~\033[Z", keys(328, 336, 371, 374, 271)},
      {"\033OP\033[[B\033[21~\033[15;2~", keys(315, 316, 324, 344)},
      {"\033[1~\033[F\033[3~", keys(327, 335, 339)},
      {"\033k\0335\033o\033O", keys(293, 380, 280, 280)},
      {"\033\033", keys(27, 27)},
      {"é€\xC3x", keys(0x82, 'x')},
      {"\033[99;99~\033[M !!x", keys('x')},
      {"\033[<0;3;2M\033[<32;4;2M\033[<0;999;2m\033[<64;1;1M",
       {mouse::State{2, 1, true}, mouse::State{3, 1, true}, mouse::State{79, 1, false}}},
  };
  for (const auto& [bytes, expected] : cases) {
    // Feeding single bytes and then the whole string must give the same result, so a sequence may
    // be split anywhere.
    for (size_t piece : {size_t{1}, bytes.size()}) {
      terminal::KeyDecoder decoder;
      decoder.UseAltKeys();
      std::vector<Input> decoded;
      for (size_t at = 0; at < bytes.size(); at += piece) {
        std::ranges::copy(decoder.Feed(bytes.substr(at, piece)), std::back_inserter(decoded));
      }
      // Flush settles what could still have grown into a longer sequence, such as a lone Esc or a
      // final Esc O.
      std::ranges::copy(decoder.Flush(), std::back_inserter(decoded));
      EXPECT_EQ(decoded, expected) << testing::PrintToString(bytes);
    }
  }
  // Without UseAltKeys, Esc and the letter stay two keys.
  EXPECT_EQ(terminal::KeyDecoder().Feed("\033Y"), keys(27, 'Y'));
}

TEST(Keyboard, TakesEveryByteOfAPipeAndThenGivesUp) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  dup2(ends[0], STDIN_FILENO);
  // Input from a pipe is not decoded: the escape sequence, line feed and 0x7F must come through as
  // they are.
  const std::string bytes = "\033[A\n\x7F" + std::string(1000, 'x');
  ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), std::ssize(bytes));
  close(ends[1]);

  Open();
  std::string keys;
  while (const Key key = Read()) keys += key;
  EXPECT_EQ(keys, bytes);
  // A pipe at its end stays readable, yet it must not count as something to serve.
  EXPECT_FALSE(pc::Poll());
}

// A child process with its display open on a terminal of its own.
class OnTerminal {
 public:
  explicit OnTerminal(const std::function<int()>& program, winsize size = {25, 80, 0, 0}) {
    openpty(&master_, &slave_, nullptr, nullptr, &size);
    // Read before the fork, so the child cannot have changed the modes yet.
    tcgetattr(slave_, &modes_before_);
    // Output still buffered would otherwise be copied by fork and written by both processes.
    std::fflush(stdout);
    // The parent returns here. The child runs on and leaves through std::exit, so it never gets
    // back into the test that built the object.
    if ((child_ = fork()) != 0) return;
    close(master_);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave_, fd);
    const rlimit no_core{};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("TERM", "xterm-256color", 1);
    // The drawing is expected in UTF-8 in spite of this locale.
    setenv("LC_ALL", "C", 1);
    video::OpenDisplay();
    Open();
    mouse::Open();
    video::DrawFrame({0, 0, 80, 25}, 0x1F);
    std::exit(program());
  }

  // What it has sent, once that holds `text` or it has gone quiet.
  std::string Await(std::string_view text) {
    char bytes[4096];
    // Searches all output so far, so text split between two reads is still found. Five silent
    // seconds end the wait, and a failed read adds nothing.
    for (pollfd ready{master_, POLLIN, 0};
         output_.find(text) == output_.npos && poll(&ready, 1, 5000) > 0;) {
      output_.append(bytes, std::max<ssize_t>(read(master_, bytes, sizeof bytes), 0));
    }
    return output_;
  }
  void Send(std::string_view keys) { ASSERT_GT(write(master_, keys.data(), keys.size()), 0); }
  void HangUp() { close(master_); }
  void Kill(int number) { kill(child_, number); }

  // A death by signal is reported as 128 plus its number, as shells do. Call it once, since
  // waitpid reaps the child.
  int ExitCode() {
    int status;
    waitpid(child_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Call it after ExitCode, when the child has finished restoring. The parent's own slave
  // descriptor still gives access to the modes. The two sequences leave the alternate screen and
  // turn mouse reports off.
  void ExpectPutBack() {
    termios modes;
    tcgetattr(slave_, &modes);
    EXPECT_EQ(modes.c_lflag, modes_before_.c_lflag);
    EXPECT_EQ(modes.c_iflag, modes_before_.c_iflag);
    for (const char* undoing : {"\033[?1049l", "\033[?1002l"})
      EXPECT_THAT(Await(undoing), HasSubstr(undoing));
  }

 private:
  int master_, slave_;
  pid_t child_;
  termios modes_before_;
  std::string output_;
};

TEST(Terminal, DrawsInUtf8AndDeliversControlKeysAndALoneEsc) {
  OnTerminal terminal([] {
    // In its usual modes a terminal would turn several of these into signals or flow control. Esc
    // comes last, with nothing after it to complete a sequence.
    for (Key expected : {3, 17, 19, 26, 28, 13, 27}) {
      if (Read() != expected) return 1;
    }
    return 0;
  });
  const std::string picture = terminal.Await("┘");
  EXPECT_THAT(picture, HasSubstr("┌─"));
  // Attribute 0x1F has background 1, which is blue on a PC; the terminal's number for blue is 4.
  EXPECT_THAT(picture, HasSubstr("\033[44m"));
  terminal.Send("\x03\x11\x13\x1A\x1C\r\033");
  EXPECT_EQ(terminal.ExitCode(), 0);
  terminal.ExpectPutBack();
}

TEST(Terminal, IsPutBackWhenASignalKills) {
  for (int number : {SIGTERM, SIGINT, SIGABRT, SIGSEGV}) {
    // The terminal is smaller than the frame, so the wait is for the upper left corner.
    OnTerminal terminal([] { return Read(); }, {5, 20, 0, 0});
    terminal.Await("┌");
    terminal.Kill(number);
    EXPECT_NE(terminal.ExitCode(), 0);
    terminal.ExpectPutBack();
  }
}

TEST(Terminal, StopRequestEndsTheWaitForAKey) {
  OnTerminal terminal([] {
    pc::CatchSignals([] {});
    return Read();
  });
  terminal.Await("┘");
  terminal.Kill(SIGTERM);
  EXPECT_EQ(terminal.ExitCode(), 0);
  terminal.ExpectPutBack();
}

TEST(Terminal, HungUpLetsThePollSleep) {
  OnTerminal terminal([] {
    if (Read() != 0) return 1;
    int polls = 0;
    for (const pc::Instant end = pc::Now() + 200ms; pc::Now() < end; ++polls) {
      // Changing a cell each time gives Poll something to draw on a terminal that is gone.
      video::PutCell(1, 1, {static_cast<uint8_t>(polls)});
      pc::Poll(50ms);
    }
    // Waits of 50ms in 200ms make about four rounds. A Poll that returned at once because of the
    // hang-up would run up far more.
    return polls <= 8 ? 0 : 2;
  });
  terminal.Await("┘");
  terminal.HangUp();
  EXPECT_EQ(terminal.ExitCode(), 0);
}

}  // namespace
