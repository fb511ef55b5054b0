// The checks that a destination and its billing codes must pass before a send is accepted.
#pragma once

#include <string_view>

#include "server/core/events/control_file.h"
#include "server/core/requests/packet.h"
#include "server/core/requests/results.h"

// A billing module did not start: nothing is checked.
inline bool BillingFailed = false;

// An application tag without the prefixes that name the sending programs: its billing text.
std::string_view SkipTagPrefixes(std::string_view tag);

Result CheckBilling(std::string_view destination, std::string_view tag);

// Whether an event with this header may be queued.
Result CheckSend(const ControlFile& header);
// Tells a workstation before its upload what the commit would say.
Result CheckDestination(const RequestPacket& packet);
