// The loop that moves the focus among a window's controls until something ends it.
#pragma once

#include <functional>

#include "install/ui/control.h"

namespace ui {

// Starts on the item with `start_code`, else on the oldest control; `press` acts on it at once.
// Returns the code of the button pressed or the item chosen, or a key that nothing handles. Enter
// and Esc press the buttons with their codes, and do nothing without them (but see
// Screen::esc_ends_dialog).
// The result is 0 after Esc in a list and when nothing can take the focus, and kbd::kEsc when
// input has ended.
Code RunDialog(Screen& window, Code start_code = 0, bool press = false);

void RedrawControls(Screen& window);
void RedrawItemControl(Screen& window, Code code);

// Gives the focus to the control under the window's last click, if there is one.
bool ClickToControl(Screen& window);

inline void SetVScrollBar(Screen& window, ScrollBar* bar) { window.vertical_bar = bar; }

void ShowItemHint(const ControlItem& item);

// F1: shows the help for the control's current item. The viewer is an editor, which stands on this
// library and so is handed in: see install/editor/help_viewer.h.
void HelpKey(Control& control);
void SetHelpViewer(std::function<void(const Screen& parent, int help_id)> show);

}  // namespace ui
