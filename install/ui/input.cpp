/*
 * Waits for a key or a mouse button and returns either as one code. GetKey goes through
 * AwaitKeyOrClick, which polls the mouse, notes clicks on the window and runs its idle callback,
 * and then lets the scroll bars replace the code. Controls call NextKey, whose source can be
 * exchanged. The click state is shared by the whole file: PollMouse sets last_click, and
 * ClickCell, LeftButtonDown and FollowDrag work from it afterwards.
 */
#include "install/ui/input.h"

#include <optional>
#include <utility>

#include "base/text.h"
#include "install/ui/scroll_bar.h"
#include "platform/pc/clock.h"
#include "platform/pc/mouse.h"

namespace ui {
namespace {

constexpr pc::Duration kRepeatTime = pc::Ticks(3);
constexpr pc::Duration kDoubleClickTime = pc::Ticks(18);

KeySource key_source = GetKey;
bool input_ended = false;
bool mouse_present = false;
mouse::State last_click;  // the mouse as it was at the click last reported
// Empty when no release has been noted in the cell last clicked, so a first click there cannot be
// a double one.
std::optional<pc::Instant> last_release;
pc::Instant last_idle_call;

bool IsAscii(Code key) { return key > 0 && key < 0x80; }

// Takes the mouse's next event, waiting for it. False when none can come.
bool AwaitMouse() {
  while (!mouse::TakeEvent()) {
    if (!kbd::Wait()) return false;
  }
  return true;
}

Code AwaitRightRelease() {
  // The right button counts only once it is let go, so one press gives one Enter.
  while (mouse::Current().right) {
    if (!AwaitMouse()) return kNoKey;
  }
  last_click = mouse::Current();
  return kbd::kEnter;
}

// A drag counts at once and where it began, or a quick one would miss a scroll bar's thumb.
Code AwaitLeftClick() {
  const pc::Instant repeat = pc::Now() + kRepeatTime;
  last_click = mouse::Current();
  // Ends as soon as the mouse moves or the button is released, or after three ticks of holding.
  while (mouse::Current() == last_click && pc::Now() < repeat) {
    if (!mouse::TakeEvent() && !kbd::Wait(repeat - pc::Now())) return kNoKey;
  }
  // Afterwards last_click.left tells the outcomes apart: false for a release, true for a hold or a
  // drag. ClickCell and LeftButtonDown depend on it.
  if (!mouse::Current().left) last_click = mouse::Current();
  return kClick;
}

void IdleStep(Screen& window) {
  if (window.idle_interval == 0 || !window.idle_callback) return;
  if (pc::Now() - last_idle_call <= pc::Ticks(window.idle_interval)) return;
  // Noted before the call, so a callback that itself waits for input is not called again at once.
  last_idle_call = pc::Now();
  window.idle_callback(window);
}

Code AwaitKeyOrClick(Screen& window) {
  while (mouse::EventIsNext() || KbdPeek() == kNoKey) {
    if (const Code button = PollMouse()) return ClickCell(window) ? kDoubleClick : button;
    IdleStep(window);
    // Input may have come in while the callback ran, so the loop looks again before it blocks.
    if (mouse::EventIsNext() || KbdPeek() != kNoKey) continue;
    // With an idle interval the wait lasts one tick at a time, so that IdleStep gets its turn;
    // otherwise it lasts until something comes.
    if (!(window.idle_interval ? kbd::Wait(pc::Ticks(1)) : kbd::Wait())) return kNoKey;
  }
  return KbdRead();
}

Code Noted(Code key) {
  // Each read sets the flag afresh, so a later key clears it. NextKey comes through here too, and
  // a source that returns kNoKey counts as ended input.
  input_ended = key == kNoKey;
  return key;
}

}  // namespace

Code KbdRead() { return Noted(kbd::Read()); }

Code KbdPeek() { return kbd::Peek(); }

Code GetKey(Screen& window) {
  Code code = Noted(AwaitKeyOrClick(window));
  for (ScrollBar* bar : {window.vertical_bar, window.horizontal_bar}) {
    // The second bar gets the code as the first one left it.
    if (bar) code = bar->MouseKey(code, window.MouseX(), window.MouseY());
  }
  return code;
}

bool InputEnded() { return input_ended; }

void SetKeySource(KeySource source) { key_source = std::move(source); }

Code NextKey(Screen& window) { return Noted(key_source(window)); }

void MouseInit() {
  mouse::Open();
  mouse_present = true;
}

void MouseDone() {
  mouse::Close();
  mouse_present = false;
}

Code PollMouse() {
  const bool held = mouse_present && (mouse::Current().left || mouse::Current().right);
  // An event is taken even when the mouse is off, or AwaitKeyOrClick would keep finding it next
  // and never get to the keys. While a button is held the events are left for the waits below.
  if (!held && mouse::EventIsNext()) mouse::TakeEvent();
  if (!mouse_present) return kNoKey;
  if (mouse::Current().right) return AwaitRightRelease();
  return mouse::Current().left ? AwaitLeftClick() : kNoKey;
}

bool ClickCell(Screen& object) {
  const Screen::Click cell{last_click.col, last_click.row};
  const bool same_cell = std::exchange(object.click, cell) == cell;
  if (!same_cell) last_release.reset();
  // A hold or a drag is no release, so it neither makes a double click nor moves the time that the
  // next one is measured from.
  if (last_click.left) return false;
  // The time is replaced, not cleared: with releases in one cell at ticks 0, 10 and 20, both the
  // second and the third count as double clicks.
  const auto earlier = std::exchange(last_release, pc::Now());
  return earlier && pc::Now() - *earlier < kDoubleClickTime;
}

bool LeftButtonDown() { return last_click.left && mouse::Current().left; }

bool FollowDrag(Screen& object) {
  if (!last_click.left) return false;
  // Waits only if nothing has changed since the last report. The release itself is still reported
  // with true, and the call after it returns false.
  if (mouse::Current() == last_click && !AwaitMouse()) return false;
  last_click = mouse::Current();
  ClickCell(object);
  return true;
}

bool IsAltKey(Code key) {
  // The codes follow the rows of the keyboard, not the alphabet: Q comes first, M last, and 0
  // after 9.
  return (key >= kbd::Alt('Q') && key <= kbd::Alt('M')) ||
         (key >= kbd::Alt('1') && key <= kbd::Alt('0'));
}

Code UpcaseKey(Code key) { return IsAscii(key) ? ToUpper(static_cast<char>(key)) : key; }

Code HotLetterOfKey(Code key) {
  if (!IsAltKey(key)) return key;
  for (char character = '0'; character <= 'Z'; ++character) {
    if (kbd::Alt(character) == key) return character;
  }
  // The range of Alt codes can include some that belong to no letter or digit, and these come back
  // unchanged.
  return key;
}

// The range is checked first, so click and command codes never reach the character tests.
bool IsLetterOrDigit(Code key) { return IsAscii(key) && (IsLetter(key) || IsDigit(key)); }

}  // namespace ui
