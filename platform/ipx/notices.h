// Pop-up notices. There is no file server to carry them, so each becomes a line of the PC's file
// NOTICES: the user's name, a tab, the text.
#pragma once

#include <cstdint>
#include <string_view>

namespace ipx {

// Returns whether the line was written.
bool NetBroadcastSend(std::string_view user, std::string_view text);

// What this station wants done with notices that are sent to it, from 0 (show them all) to
// kHoldAllNotices. None arrives here, so the mode is only remembered.
inline constexpr uint8_t kHoldAllNotices = 3;
inline constexpr uint8_t kNoSuchMode = 0x7D;
uint8_t NetBroadcastModeGet();
// Returns 0 or kNoSuchMode.
uint8_t NetBroadcastModeSet(uint8_t mode);

}  // namespace ipx
