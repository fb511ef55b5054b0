// The transport layer: all that the server knows of the network. Each program links one module
// behind these names.
#pragma once

#include <cstdint>
#include <string_view>

#include "server/core/requests/packet.h"

extern const char* const XP_Name;
extern const uint16_t CommBuffSize;  // what one buffer costs, in bytes
extern uint8_t Commands;             // receive requests that may still be posted; key cmd
inline uint16_t UnusedBuffers = 0;   // those that hold no unanswered packet

// Of the packet received last: the connection, and who sent it. A sender is never 0, and a later
// caller that gets a recycled connection number is another sender.
inline uint16_t XP_Session = 0;
inline uint64_t XP_Sender = 0;
// The bytes that came of it, the class byte first.
inline uint16_t XP_Length = 0;

// Returns whether the transport is ready. If not, it has reported and recorded why.
bool XP_Init(std::string_view server_name, uint16_t buffer_count);
void XP_Shutdown();

// The oldest waiting packet, zero-filled behind what was sent; null when there is none. It goes
// back through exactly one of the three calls below before the next is taken.
RequestPacket* XP_Receive();
void XP_Report(RequestPacket& packet, uint16_t length);
void XP_Relisten(RequestPacket& packet);      // no reply
void XP_LogoutReport(RequestPacket& packet);  // replies, then ends the connection

// Whether XP_Receive has a packet, or a line to log, without polling. The server must not sleep
// then.
bool XP_Pending();

// Ends a connection, unless its number has meanwhile gone to another sender.
void XP_Disconnect(uint16_t connection, uint64_t sender);
uint16_t XP_Available();  // sessions that the network would still accept
void XP_Message(std::string_view user, std::string_view text);
