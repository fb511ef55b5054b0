// The server's numbers, put into words for the person at the workstation.
#pragma once

#include <cstdint>
#include <string>

#include "server/core/events/control_file.h"
#include "server/core/requests/results.h"
#include "server/core/server_limits.h"

namespace workstation {

std::string RefusalText(LoginResult result);
std::string RefusalText(Result result);  // of an upload or a commit
std::string StatusText(int16_t status);  // of a send

inline constexpr char kListHeading[] =
    "EVENT  TIME              PAGES  PARTY                 STATUS";
std::string ListLine(EventId e, const ControlFile& header);

}  // namespace workstation
