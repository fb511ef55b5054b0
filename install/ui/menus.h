// Pull-down menus, as menu bars, buttons, lists and other pull-downs open them.
#pragma once

#include "install/ui/control.h"

namespace ui {

// Opens the menu at its owner's cursor. Returns the chosen item's code, 0 after Esc, or a key that
// is for whoever opened it.
Code PullDownRun(Control& menu);

// The same at (x, y) of `parent`, on which a click that closes the menu is recorded. A click on
// the `opener_width` cells above the menu leaves it open.
Code OpenSubmenu(Control& menu, Screen& parent, int x, int y, int opener_width = 0);

}  // namespace ui
