// AUTOEXEC.BAT and CONFIG.SYS on the install drive.
#pragma once

#include "install/settings.h"

// Rewrites them after saving them as ".OLD", or writes the lines to add into two ".FAX" files.
void EditStartupFiles(const Settings& settings);
