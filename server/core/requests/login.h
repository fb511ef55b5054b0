// The server's side of a login: the tests that come before the user's own, and the greeting.
#pragma once

#include <cstddef>

#include "server/core/requests/packet.h"
#include "server/core/requests/results.h"

// When the login is accepted, the packet names the new session, which is tied to its sender.
LoginResult LoginCheck(RequestPacket& packet);

// Writes the greeting for the result in AX into the data. Returns its size, terminator included.
size_t LoginReplyText(RequestPacket& packet);
