// The gateway by which a workstation's program makes DOS calls on the server's files.
#pragma once

#include "server/core/requests/reply.h"
#include "server/core/requests/session.h"

// Also sets the packet's carry flag.
Reply GwDos(SessionRec& session, RequestPacket& packet);

// Puts the open file's time and date into the packet's data.
void PutFileStamp(RequestPacket& packet, uint16_t handle);
