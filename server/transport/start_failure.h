// How a transport reports that it cannot start.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kNoBuffersText[] = "Couldn't allocate enough buffers.";

// Prints the error with the host's reason, if there is one, undoes what XP_Init has done and
// records the failure. Returns false, for XP_Init to return.
bool StartFailed(uint16_t code, uint16_t detail, const std::string& text);
