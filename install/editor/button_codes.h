// The codes of the editor's buttons, beside Enter for OK and YES and Esc for CANCEL, and the help
// items of its boxes.
#pragma once

#include "install/ui/input.h"

namespace ui {

inline constexpr Code kThirdAnswer = 399;  // NO to saving, All to replacing
inline constexpr Code kImportButton = 512;
inline constexpr Code kSaveAsButton = 513;
inline constexpr Code kPrintButton = 519;

// What F1 shows in its boxes.
inline constexpr int kFindHelp = 560, kReplaceHelp = 561, kFileNameHelp = 562;

// Unseen, at both ends of the row: tabbing onto one returns to the text.
inline constexpr Code kBeforeButtons = 520;
inline constexpr Code kAfterButtons = 521;

}  // namespace ui
