// Keys, clicks and scroll-bar hits, all as codes of one kind.
#pragma once

#include <functional>

#include "install/ui/screen.h"
#include "platform/pc/keyboard.h"

namespace ui {

// A kbd::Key, one of the codes below, or the code of an item.
using Code = int;

inline constexpr Code kNoKey = 0;
inline constexpr Code kClick = 397;  // the left button released, held for a while, or dragged
inline constexpr Code kDoubleClick = 398;

// The vertical bar's track gives kbd::kPageUp and kbd::kPageDown.
inline constexpr Code kBarDown = 400;
inline constexpr Code kBarUp = 401;
inline constexpr Code kBarDragged = 402;
inline constexpr Code kBarTop = 403;
inline constexpr Code kBarBottom = 404;

inline constexpr Code kBarRight = 405;
inline constexpr Code kBarLeft = 406;
inline constexpr Code kBarDraggedSideways = 407;
inline constexpr Code kBarLeftEnd = 408;
inline constexpr Code kBarRightEnd = 409;
inline constexpr Code kBarPageRight = 410;
inline constexpr Code kBarPageLeft = 411;

// From here on a code is a command, which menus pass straight back to the dialog.
inline constexpr Code kFirstCommand = 412;

// ---- Waiting for input. Each gives kNoKey once nothing can come any more.

Code KbdRead();
Code KbdPeek();  // does not wait
// A key, or a click on `window` as its scroll bars read it. The right button is Enter.
Code GetKey(Screen& window);

// Whether the last wait gave up: standard input has ended, or the program was asked to stop.
bool InputEnded();

// Where controls take their keys from. Building a control sets it back to GetKey().
using KeySource = std::function<Code(Screen&)>;
void SetKeySource(KeySource source);
Code NextKey(Screen& window);

// ---- The mouse

void MouseInit();
void MouseDone();
// kbd::kEnter for the right button, kClick for the left, else kNoKey.
Code PollMouse();
// Records on `object` where that was, and returns whether it made a double click.
bool ClickCell(Screen& object);
bool LeftButtonDown();
// While the left button is held: waits for the mouse to change and records it on `object`.
bool FollowDrag(Screen& object);

// ---- Keys

bool IsAltKey(Code key);
Code UpcaseKey(Code key);
// The capital or digit of an Alt key; any other key as it is.
Code HotLetterOfKey(Code key);
bool IsLetterOrDigit(Code key);

}  // namespace ui
