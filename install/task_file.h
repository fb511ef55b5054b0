// TALVEX.TSK, through which the server adds the administrator at its first start.
#pragma once

#include <string_view>

#include "install/settings.h"

// Whether the server would read this name or password back as it is.
bool FitsTaskLine(std::string_view field);

// A new installation adds the administrator's line; an upgrade leaves the file as it is.
void WriteTaskFile(const Settings& settings);
