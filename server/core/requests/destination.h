// The checks that a destination and its billing codes must pass before a send is accepted.
#pragma once

#include <string_view>

#include "server/core/requests/results.h"

// An application tag without the prefixes that name the sending programs: its billing text.
std::string_view SkipTagPrefixes(std::string_view tag);

Result CheckBilling(std::string_view destination, std::string_view tag);
