// The packet dispatcher: takes a workstation's packet from the transport, checks who sent it, and
// hands it to the service of its class.
#pragma once

#include <cstdint>

// Serves one packet whole. When none is waiting it returns false, after letting the board driver
// run and, with `refresh`, the console redraw.
// Without `ask_network`, only a packet that the last poll has brought in counts.
bool ServeNextPacket(bool refresh, bool ask_network = true);

// For a class or a function that the server does not have.
void LogUnknownPacket(uint8_t code, unsigned from);
