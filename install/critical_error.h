// Critical errors: the DOS call fails, and its caller then asks the operator what to do.
#pragma once

#include "install/ui/input.h"

void HookCritErr();
void UnhookCritErr();

// Whether there has been a critical error since this was last asked.
bool TakeCritErr();

enum CritErrAnswer : ui::Code { kAbort = 512, kRetry = 513, kIgnore = 514 };
// Explains the last one. Esc is kIgnore.
CritErrAnswer CritErrDialog();
