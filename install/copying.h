// Carries out the install script, disk by disk, under a progress bar.
// Whatever fails here has been shown to the operator.
#pragma once

#include <string>
#include <string_view>

#include "install/script.h"
#include "install/settings.h"
#include "install/ui/screen.h"

// Asks for disk 1 until it is in the drive. False when the operator gives up.
bool AskForFirstDisk(char drive);

// Starts with disk 1 in the drive. True only when every line has been carried out.
bool InstallFiles(std::string_view script_name, const ScriptNames& names, const Settings& settings,
                  ui::Screen& window);

enum class CopyResult {
  kCopied,
  kSkipped,  // the operator chose Ignore
  kAborted,  // the operator chose Abort
  kSourceMissing,
  kSourceUnreadable,
  kTargetFailed,
};
// Keeps the date and time. The old destination stays until the new one is whole. Of what goes
// wrong it shows only the critical-error dialog, since what a failure means is the caller's to say.
CopyResult CopyInstallFile(const std::string& source, const std::string& destination);
