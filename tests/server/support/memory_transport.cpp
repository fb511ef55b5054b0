/*
 * Carries packets between workstations and the server through plain queues in one process. Send()
 * puts a packet in `waiting`, XP_Receive() moves the oldest into `in_hand`, and XP_Report() copies
 * the answer to the link's `replies`. The server holds one packet at a time and must give it back,
 * by a report or a relisten, before it takes the next.
 */
#include "tests/server/support/memory_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/pc/poll.h"
#include "server/core/qrxmain.h"
#include "server/transport/xp.h"

namespace {

struct Waiting {
  uint16_t connection;
  RequestPacket packet;
  uint16_t length;
};

std::map<uint16_t, MemoryLink*> links;
uint16_t last_connection = 0;
std::deque<Waiting> waiting;
std::optional<RequestPacket> in_hand;

void GiveBack(const RequestPacket& packet) {
  EXPECT_TRUE(in_hand && &packet == &*in_hand) << "a packet was answered twice";
  in_hand.reset();
}

}  // namespace

MemoryLink::MemoryLink() : connection_(++last_connection) { links[connection_] = this; }

// Packets it sent may still be waiting; their replies are dropped, as XP_Report() no longer finds
// the link.
MemoryLink::~MemoryLink() { links.erase(connection_); }

bool MemoryLink::Send(ConstBytes packet) {
  if (connected) {
    const auto length = static_cast<uint16_t>(std::min(packet.size(), sizeof(RequestPacket)));
    waiting.push_back({connection_, Load<RequestPacket>(packet), length});
  }
  return connected;
}

// The time limit is not used, and replies left from before a disconnect can still be read.
std::optional<std::vector<uint8_t>> MemoryLink::Receive(std::chrono::milliseconds) {
  while (replies.empty() && !waiting.empty()) MainLoopTurn();
  if (replies.empty()) return std::nullopt;
  const std::vector<uint8_t> reply = replies.front();
  replies.pop_front();
  return reply;
}

const char* const XP_Name = "Memory";
const uint16_t CommBuffSize = 576;
uint8_t Commands = 255;

bool XP_Init(std::string_view, uint16_t buffer_count) {
  UnusedBuffers = buffer_count;
  return true;
}

void XP_Shutdown() {}

bool XP_Pending() { return !waiting.empty(); }

RequestPacket* XP_Receive() {
  EXPECT_FALSE(in_hand) << "a packet was never given back";
  if (waiting.empty()) return pc::Poll(), nullptr;
  XP_Sender = XP_Session = waiting.front().connection;
  XP_Length = waiting.front().length;
  in_hand = waiting.front().packet;
  waiting.pop_front();
  return &*in_hand;
}

void XP_Report(RequestPacket& packet, uint16_t length) {
  ASSERT_LE(length, sizeof packet);
  // The reply is a view into the packet in hand, so it is copied before GiveBack() destroys that.
  const ConstBytes reply = BytesOf(packet).first(length);
  if (links.contains(XP_Session))
    links[XP_Session]->replies.emplace_back(reply.begin(), reply.end());
  GiveBack(packet);
}

void XP_Relisten(RequestPacket& packet) { GiveBack(packet); }

void XP_LogoutReport(RequestPacket& packet) {
  XP_Report(packet, kThroughDx);
  XP_Disconnect(XP_Session, XP_Sender);
}

void XP_Disconnect(uint16_t connection, uint64_t sender) {
  // XP_Receive() sets sender and session alike, so a pair that differs is ignored.
  if (links.contains(connection) && sender == connection) links[connection]->connected = false;
}

uint16_t XP_Available() { return FreeTransportSessions; }

void XP_Message(std::string_view user, std::string_view text) {
  Notices.push_back((std::string(user) + '\t') += text);
}
