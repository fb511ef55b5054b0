// The keyboard and the mouse: one line of events, filled from standard input.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <optional>

#include "base/scope_exit.h"
#include "platform/pc/host.h"
#include "platform/pc/key_decoder.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/poll.h"
#include "platform/pc/terminal.h"

namespace {

using terminal::Input;

// How long an Esc waits to turn out the start of a sequence.
constexpr std::chrono::milliseconds kSequenceTime{30};
// With this many events in line, further input waits in the host.
constexpr size_t kFullLine = 256;

std::deque<Input> line;
mouse::State mouse_state;
terminal::KeyDecoder decoder;
bool from_terminal = false;
std::optional<pc::Watch> input_watch;  // while standard input is open and has not ended
std::optional<pc::Timer> sequence_timer;

bool IsKey(const Input& input) { return std::holds_alternative<kbd::Key>(input); }

void RegulateInput() {
  if (input_watch) input_watch->WaitFor(line.size() < kFullLine, false);
}

void Append(const std::vector<Input>& inputs) {
  line.insert(line.end(), inputs.begin(), inputs.end());
}

void StopListening() {
  input_watch.reset();
  sequence_timer.reset();
}

void ReadInput() {
  char bytes[kFullLine];
  const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) return StopListening();

  const std::string_view text(bytes, count);
  if (from_terminal) {
    Append(decoder.Feed(text));
    if (decoder.undecided()) sequence_timer->StartIn(kSequenceTime);
  } else {
    for (uint8_t byte : text) kbd::Type(byte);
  }
  RegulateInput();
}

}  // namespace

namespace kbd {

void Open() {
  if (input_watch) return;
  from_terminal = terminal::Present();
  input_watch.emplace(STDIN_FILENO, ReadInput);
  sequence_timer.emplace([] { Append(decoder.Flush()); });
  [[maybe_unused]] static const int registered = std::atexit(StopListening);
}

void UseAltKeys() { decoder.UseAltKeys(); }

Key Peek() {
  const auto key = std::ranges::find_if(line, IsKey);
  return key == line.end() ? 0 : std::get<Key>(*key);
}

Key Read() {
  // Without the display, the terminal would keep a key back until Enter.
  const bool borrowed = from_terminal && !terminal::Held();
  if (borrowed) terminal::Hold();
  const ScopeExit give_back([&] {
    if (borrowed) terminal::Release();
  });

  do {
    while (mouse::EventIsNext()) mouse::TakeEvent();
  } while (line.empty() && Wait());
  if (line.empty()) return 0;
  const Key key = std::get<Key>(line.front());
  line.pop_front();
  RegulateInput();
  return key;
}

bool Wait(pc::Duration longest) {
  const auto listening = [] { return input_watch && !pc::StopRequested(); };
  const size_t waiting = line.size();
  pc::Poll(listening() ? longest : pc::Duration{});
  return line.size() > waiting || (listening() && line.size() < kFullLine);
}

void Type(Key key) {
  if (key != 0) line.push_back(key);
}

}  // namespace kbd

namespace mouse {

void Open() { terminal::ReportMouse(true); }

void Close() { terminal::ReportMouse(false); }

State Current() { return mouse_state; }

bool EventIsNext() { return !line.empty() && !IsKey(line.front()); }

bool TakeEvent() {
  const auto event = std::ranges::find_if_not(line, IsKey);
  if (event == line.end()) return false;
  mouse_state = std::get<State>(*event);
  line.erase(event);
  RegulateInput();
  return true;
}

void Report(State state) { line.push_back(state); }

}  // namespace mouse
