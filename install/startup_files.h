// AUTOEXEC.BAT and CONFIG.SYS on the install drive.
#pragma once

#include <optional>

#include "install/settings.h"

// Rewrites them after saving them as ".OLD", or writes the lines to add into two ".FAX" files.
// False, once the operator has been told, when the PC does not start the server yet.
bool EditStartupFiles(const Settings& settings);

// The server that AUTOEXEC.BAT starts from the install directory, if it starts one.
std::optional<TransportId> StartedTransport(const Settings& settings);
