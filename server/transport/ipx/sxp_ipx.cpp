// The transport of ZOR_IPX: SPX connections, with every buffer always posted.

#include <algorithm>
#include <string>
#include <utility>

#include "base/format.h"
#include "platform/ipx/notices.h"
#include "platform/ipx/spx.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/core/startup/options.h"
#include "server/transport/buffers.h"
#include "server/transport/ipx/sap.h"
#include "server/transport/login_wait.h"
#include "server/transport/start_failure.h"
#include "server/transport/xp.h"

const char* const XP_Name = "SPX/IPX";
const uint16_t CommBuffSize = 576;
uint8_t Commands = 255;

namespace {

enum Failure : uint16_t {
  kNoEcbTable = 44,
  kNoBuffer = 45,
  kNameExists = 48,
  kNoSpxSocket = 49,
  kNoSapSocket = 50,
};
constexpr char kNoSocketText[] = "Couldn't open socket.";

// Taken down from the last member to the first, so the buffers outlast all who hold them.
struct Transport {
  BufferTable<ipx::Ecb> ecbs;
  ReceiveQueue queue;
  ipx::Ecb connection_listen;
  ipx::Station station{net::OwnEndpoint(ipx::kUdpPort)};
  ipx::SpxSocket spx{station};
  SapService sap{station};
  // Read while the transport is built, before XP_Init sets its own mode, so that XP_Shutdown
  // restores the right one even after a start that failed early.
  uint8_t saved_broadcast_mode = ipx::NetBroadcastModeGet();
  LoginWait login_wait{[this](uint16_t id, uint64_t serial) {
                         spx.SpxConnEnd({id, serial});
                       },
                       [] { return XP_Available(); }};
};
Transport* xp = nullptr;  // from XP_Init to XP_Shutdown

void SpxReceiveDone(ipx::Ecb& ecb);

void PostListen(ipx::Ecb& ecb) {
  ecb.done = SpxReceiveDone;
  xp->spx.SpxPacketListen(ecb);
}

// A failed receive or a packet with a nonzero datastream goes straight back to listening and is
// not counted. For the rest UnusedBuffers falls, and the buffer waits in the queue until
// XP_Receive takes it.
void SpxReceiveDone(ipx::Ecb& ecb) {
  if (ecb.completion != ipx::Completion::kOk || ecb.datastream != 0) return PostListen(ecb);
  --UnusedBuffers;
  xp->queue.Append(xp->ecbs.IndexOf(ecb));
}

// Ends a buffer's round. PostListen puts SpxReceiveDone back in place of this handler; otherwise
// the next packet would be taken for a finished send.
void SpxSendDone(ipx::Ecb& ecb) {
  PostListen(ecb);
  ++UnusedBuffers;
}

void SpxListenConnection(ipx::Ecb& ecb);

// One block serves all callers in turn, so the id and serial are read before it is posted again.
void SpxConnectionDone(ipx::Ecb& ecb) {
  xp->login_wait.Opened(ecb.connection.id, ecb.connection.serial);
  SpxListenConnection(ecb);
}

void SpxListenConnection(ipx::Ecb& ecb) {
  ecb.done = SpxConnectionDone;
  xp->spx.SpxConnListen(ecb, Config.lli != 0);
}

}  // namespace

bool XP_Init(std::string_view server_name, uint16_t buffer_count) {
  // The minimum is taken in 16 bits, so 300 becomes 255 and fits the one-byte index; narrowing
  // first would make it 44.
  const BufferIndex count = std::min(buffer_count, kMaxBuffers);
  xp = new Transport;
  if (!xp->ecbs.AllocRequests(count)) return StartFailed(kNoEcbTable, 0, kNoBuffersText);
  UnusedBuffers = count;
  for (BufferIndex i = count; i > 0; --i) {
    if (!xp->ecbs.AllocBuffer(i)) return StartFailed(kNoBuffer, 0, kNoBuffersText);
  }
  Print("SPX revision %u.%u, connections: %d/%d\n", ipx::SpxSocket::kMajorRevision,
        ipx::SpxSocket::kMinorRevision, xp->spx.AvailableConnections(),
        ipx::SpxSocket::kMaxConnections);

  // Asked before SapAdvertiseStart, so that this server's own entry cannot answer. A restart skips
  // the question.
  if (!Options.restart && SapFindServer(xp->station, server_name)) {
    return StartFailed(
        kNameExists, 0,
        Format("Server %s already exists on network.", std::string(server_name).c_str()));
  }
  const std::optional<uint16_t> socket = xp->spx.Open();
  if (!socket) return StartFailed(kNoSpxSocket, 0, kNoSocketText);
  if (!xp->sap.SapAdvertiseStart(server_name, *socket))
    return StartFailed(kNoSapSocket, 0, kNoSocketText);

  // The buffers are posted before the first connection is listened for, so that a new caller's
  // packet finds one waiting.
  for (BufferIndex i = count; i > 0; --i) PostListen(xp->ecbs[i]);
  SpxListenConnection(xp->connection_listen);
  // A notice on this screen would stop the server until somebody cleared it.
  ipx::NetBroadcastModeSet(ipx::kHoldAllNotices);
  return true;
}

void XP_Shutdown() {
  if (!xp) return;
  xp->sap.SapAdvertiseStop();
  ipx::NetBroadcastModeSet(xp->saved_broadcast_mode);
  delete std::exchange(xp, nullptr);
}

// The packet lies in the buffer itself, which stays out of use until XP_Report, XP_LogoutReport or
// XP_Relisten gives it back. The session, sender and length set here hold only until the next
// packet is taken.
RequestPacket* XP_Receive() {
  const BufferIndex index = xp ? xp->queue.Take() : 0;
  if (index == 0) return nullptr;
  const ipx::Ecb& ecb = xp->ecbs[index];
  XP_Session = ecb.connection.id;
  XP_Sender = ecb.connection.serial;
  XP_Length = ecb.size;
  return xp->ecbs.PacketOf(ecb);
}

bool XP_Pending() { return xp && !xp->queue.empty(); }

void XP_Report(RequestPacket& packet, uint16_t length) {
  // Works only on a packet that XP_Receive returned, since RequestOf reads the index stored behind
  // it; a copy would lead to a wrong block.
  ipx::Ecb& ecb = xp->ecbs.RequestOf(packet);
  xp->login_wait.Replying(packet, ecb.connection.serial);
  ecb.done = SpxSendDone;
  ecb.size = std::min<size_t>(length, sizeof packet);
  xp->spx.SpxPacketSend(ecb);
}

void XP_Relisten(RequestPacket& packet) { SpxSendDone(xp->ecbs.RequestOf(packet)); }

// The reply is handed to SPX before the connection is ended. Session and sender are those of the
// latest XP_Receive, so no other packet may be taken in between.
void XP_LogoutReport(RequestPacket& packet) {
  packet.bx = XP_Session;
  XP_Report(packet, kThroughDx);
  XP_Disconnect(XP_Session, XP_Sender);
}

void XP_Disconnect(uint16_t connection, uint64_t sender) {
  if (!xp) return;
  // Forgotten first, so that LoginWait does not end the connection again at its deadline.
  xp->login_wait.Forget(sender);
  xp->spx.SpxConnEnd({connection, sender});
}

uint16_t XP_Available() { return xp ? xp->spx.AvailableConnections() : 0; }

void XP_Message(std::string_view user, std::string_view text) { ipx::NetBroadcastSend(user, text); }
