// The picture of video memory on the host's terminal.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/pc/code_page.h"
#include "platform/pc/poll.h"
#include "platform/pc/terminal.h"
#include "platform/pc/video.h"

namespace video {
namespace {

// A server that logs every packet must not pay for a picture of each.
constexpr std::chrono::milliseconds kFrameTime{20};
constexpr int kEgaRows = 43;

constexpr uint8_t kColourMask = 0x07;
constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBlink = 0x80;
constexpr int kBackgroundShift = 4;
constexpr short kTerminalColours[] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

SCREEN* screen = nullptr;
int foregrounds = 0;  // that the terminal has: 16, 8 or none
std::optional<uint64_t> drawn_changes;
pc::Instant next_frame;
std::optional<pc::Timer> frame_timer;  // only ends the poll's sleep
volatile sig_atomic_t resized = false;

std::optional<winsize> TerminalSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return std::nullopt;
  return size;
}

// Pair 0 cannot be changed and is grey on black, so the numbering starts from that.
short PairNumber(int foreground, int background) {
  return background * foregrounds + (foreground ^ kPlainAttr);
}

void DefineColours() {
  foregrounds = 0;
  if (!has_colors() || start_color() == ERR || COLOR_PAIRS < 64) return;
  foregrounds = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
  for (int background = 0; background <= kColourMask; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      init_pair(PairNumber(foreground, background),
                kTerminalColours[foreground & kColourMask] | (foreground & kBright),
                kTerminalColours[background]);
    }
  }
}

cchar_t Picture(Cell cell) {
  const int background = cell.attr >> kBackgroundShift & kColourMask;
  attr_t style = cell.attr & kBlink ? A_BLINK : A_NORMAL;
  if (foregrounds < 16 && (cell.attr & kBright)) style |= A_BOLD;
  if (foregrounds == 0 && background > (cell.attr & kColourMask)) style |= A_REVERSE;
  const short pair = foregrounds ? PairNumber(cell.attr % foregrounds, background) : 0;
  const wchar_t glyph[] = {static_cast<wchar_t>(pc::Glyph(cell.ch)), 0};
  cchar_t picture{};
  setcchar(&picture, glyph, style, pair, nullptr);
  return picture;
}

// A terminal that is too small shows the top left of the screen.
void Draw() {
  const int rows = std::min(Rows(), LINES);
  const int columns = std::min(kColumns, COLS);
  werase(stdscr);
  for (int row = 0; row < rows; ++row) {
    cchar_t line[kColumns];
    for (int col = 0; col < columns; ++col) line[col] = Picture(GetCell(col, row));
    mvwadd_wchnstr(stdscr, row, 0, line, columns);
  }
  const Cursor cursor = GetCursor();
  const bool seen = cursor.shown && cursor.row < rows && cursor.col < columns &&
                    wmove(stdscr, cursor.row, cursor.col) == OK;
  if (!seen) curs_set(0);
  wrefresh(stdscr);
  if (seen) curs_set(1);
}

void FollowResize() {
  resized = false;
  if (const auto size = TerminalSize()) resize_term(size->ws_row, size->ws_col);
  clearok(curscr, true);
  drawn_changes.reset();
}

void UpdatePicture(bool /*may_sleep*/) {
  if (resized) FollowResize();
  if (drawn_changes == ChangeCount()) return;
  if (pc::Now() >= next_frame) {
    next_frame = pc::Now() + kFrameTime;
    if (terminal::TakesOutput()) {
      drawn_changes = ChangeCount();
      return Draw();
    }
    if (terminal::HasHungUp()) return pc::SetPollHook(nullptr);
  }
  if (!frame_timer->running()) frame_timer->StartAt(next_frame);
}

std::string Capability(const char* name) {
  const char* sequence = tigetstr(name);
  std::string text = sequence ? sequence : "";
  return text.substr(0, text.find("$<"));  // padding is an instruction to curses
}

// An unknown kind of terminal is most likely one of the usual family.
SCREEN* StartCurses() {
  SCREEN* started = newterm(nullptr, stdout, stdin);
  return started ? started : newterm("xterm", stdout, stdin);
}

}  // namespace

int MostRows() {
  const auto size = terminal::Present() ? TerminalSize() : std::nullopt;
  if (!size || size->ws_row >= kMaxRows) return kMaxRows;
  return size->ws_row >= kEgaRows ? kEgaRows : kNormalRows;
}

void OpenDisplay() {
  if (screen || !terminal::Present()) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::fflush(stdout);
  // Curses leaves alone the signals that already have a handler, so ours come first.
  terminal::Hold();
  struct sigaction on_resize {};
  on_resize.sa_handler = [](int) { resized = true; };
  on_resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &on_resize, nullptr);

  screen = StartCurses();
  if (!screen) return terminal::Release();
  raw();          // starting curses let Ctrl-C be a signal again
  typeahead(-1);  // the keyboard reads standard input itself
  DefineColours();
  terminal::SetLastWords(Capability("sgr0") + Capability("cnorm") + Capability("rmcup"));
  drawn_changes.reset();
  frame_timer.emplace([] {});
  pc::SetPollHook(UpdatePicture);
  [[maybe_unused]] static const int registered = std::atexit(CloseDisplay);
}

void CloseDisplay() {
  if (!screen) return;
  pc::SetPollHook(nullptr);
  frame_timer.reset();
  endwin();
  delscreen(screen);
  screen = nullptr;
  terminal::SetLastWords("");
  terminal::Release();
}

bool DisplayIsOpen() { return screen != nullptr; }

void Beep() {
  if (screen && terminal::TakesOutput()) beep();
}

}  // namespace video
