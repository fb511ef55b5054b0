// Pop-up notices. There is no file server to carry them, so each becomes a line of the PC's file
// NOTICES: the user's name, a tab, the text.
#pragma once

#include <string_view>

namespace ipx {

// Returns whether the line was written.
bool SendNotice(std::string_view user, std::string_view text);

}  // namespace ipx
