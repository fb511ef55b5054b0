/*
 * Switches the terminal to raw input and puts it back on release, at exit or on a fatal signal.
 * Hold() saves the usual modes and installs the handlers before it changes anything; Release()
 * undoes the modes and the mouse reports. The signal handler goes through the same Release(), so
 * the `held` flag must be true whenever there is something to undo.
 */
#include "platform/pc/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace terminal {
namespace {

// Presses, releases and drags, in the form that has no limit on the column.
constexpr std::string_view kMouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr std::string_view kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// The signal handler reads all of these, so none of them allocates.
volatile sig_atomic_t held = false;
bool mouse_reported = false;
termios usual_modes;
std::array<char, 256> last_words;
size_t last_words_size = 0;
std::array<struct sigaction, NSIG> earlier_actions;

// write() may be called from a signal handler, which buffered output may not. A failed or short
// write is ignored.
void Send(std::string_view text) {
  [[maybe_unused]] const ssize_t sent = write(STDOUT_FILENO, text.data(), text.size());
}

short OutputEvents() {
  // The zero timeout makes this a look without waiting; a stalled terminal gives 0.
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  return poll(&output, 1, 0) > 0 ? output.revents : 0;
}

void PutBackAndDie(int number) {
  if (held) Send({last_words.data(), last_words_size});
  Release();
  sigaction(number, &earlier_actions[number], nullptr);
  // The signal is blocked while its handler runs, so it arrives again on return and meets the
  // earlier action. By default the process then dies of the real signal, which its parent can see.
  raise(number);
}

void Intercept(int number, bool even_when_handled) {
  struct sigaction earlier {};
  sigaction(number, nullptr, &earlier);
  // A second Hold() finds this handler in place. Saving it as the earlier action would make the
  // raised signal come back here for ever.
  if (earlier.sa_handler == PutBackAndDie) return;
  // An ending signal that is ignored or handled stays so, such as SIGHUP under nohup.
  if (earlier.sa_handler != SIG_DFL && !even_when_handled) return;
  earlier_actions[number] = earlier;
  struct sigaction action {};
  action.sa_handler = PutBackAndDie;
  action.sa_flags = SA_ONSTACK;
  sigaction(number, &action, nullptr);
}

// The handler needs a stack even when the crash is an overflow of the usual one.
void ProvideSignalStack() {
  static std::array<char, 64 * 1024> space;
  stack_t stack{};
  // An alternate stack that is already set up is kept.
  if (sigaltstack(nullptr, &stack) != 0 || !(stack.ss_flags & SS_DISABLE)) return;
  stack = {.ss_sp = space.data(), .ss_flags = 0, .ss_size = space.size()};
  sigaltstack(&stack, nullptr);
}

}  // namespace

bool Present() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

void Hold() {
  // Holding twice would save the raw modes as the usual ones.
  if (held || tcgetattr(STDIN_FILENO, &usual_modes) != 0) return;
  [[maybe_unused]] static const int registered = std::atexit(Release);
  ProvideSignalStack();
  for (int number : kCrashSignals) Intercept(number, true);
  for (int number : kEndingSignals) Intercept(number, false);

  termios modes = usual_modes;
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IXON | BRKINT);
  modes.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  // A read returns as soon as one byte is there, with no timer.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // Set before the modes change, so that a signal arriving in between still restores them.
  held = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void Release() {
  if (!held) return;
  // Needs `held` to be true still. The flag is cleared last, so a signal halfway through repeats
  // the whole release.
  ReportMouse(false);
  tcsetattr(STDIN_FILENO, TCSANOW, &usual_modes);
  held = false;
}

bool Held() { return held; }

void SetLastWords(std::string_view control_sequences) {
  // Anything beyond 256 bytes is cut off, and the size recorded is what was really copied.
  last_words_size = control_sequences.copy(last_words.data(), last_words.size());
}

void ReportMouse(bool wanted) {
  if (!held || wanted == mouse_reported) return;
  mouse_reported = wanted;
  Send(wanted ? kMouseOn : kMouseOff);
}

// Equality, not a bit test: a hang-up or error reported beside POLLOUT counts as not taking
// output.
bool TakesOutput() { return OutputEvents() == POLLOUT; }

bool HasHungUp() { return OutputEvents() & (POLLHUP | POLLERR | POLLNVAL); }

}  // namespace terminal
