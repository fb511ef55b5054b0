// Keeping a dynamic list in step with the longer list that its callbacks fetch from. It holds as
// items only the entries that it shows.
#pragma once

#include "install/ui/control.h"

namespace ui {

// Makes that item current, in any control. A dynamic list fetches it if need be.
void SelectItemByCode(Control& control, Code code);

// Fetches the entries round the current one again.
void ListRefill(Control& list);
// After a removal: fetches one more entry after the last, or else before the first.
void ListAppendNext(Control& list);
// Shows a new entry in its place, as the current one.
void ListInsertCode(Control& list, Code code);

}  // namespace ui
