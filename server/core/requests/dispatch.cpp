/*
 * Takes one packet from the transport and serves it to the end before returning. Serve finds the
 * session, handles a login apart and drops to ServeSession, which chooses by packet class. CAS and
 * DOS services hand back a Reply that is sent here, while login, logout and watchdog packets are
 * answered through transport calls of their own. The session number in a packet counts only if
 * XP_Sender matches the sender recorded in that session.
 */
#include "server/core/requests/dispatch.h"

#include "server/core/clock.h"
#include "server/core/config/server_config.h"
#include "server/core/console/console.h"
#include "server/core/engines.h"
#include "server/core/log.h"
#include "server/core/qrxmain.h"
#include "server/core/requests/cas_calls.h"
#include "server/core/requests/gateway.h"
#include "server/core/requests/login.h"
#include "server/core/requests/reply.h"
#include "server/core/requests/upload.h"
#include "server/faxdoc/archive.h"
#include "server/faxdoc/gammafax/gfax_link.h"

namespace {

// Beyond this many waiting events the archiver gets a step for every packet, so that a busy network
// cannot starve it.
constexpr uint16_t kLongArchiveQueue = 48;

constexpr uint8_t kNobodysSession = 0;

// The session that the packet names, if it comes from the station that logged in there.
SessionRec* SessionOfSender(const RequestPacket& packet) {
  // The range is checked before the number is used as an index. Sessions count from 1, so a packet
  // with session 0 belongs to nobody.
  if (packet.session < 1 || packet.session > kMaxSessions) return nullptr;
  SessionRec& session = Sessions[packet.session];
  // A mailbox of 0 marks a slot where nobody is logged in.
  return session.Mailbox != 0 && session.Sender == XP_Sender ? &session : nullptr;
}

// At debug level 1 the calls that come in floods are left out.
bool WorthLogging(bool frequent) { return Config.deb >= 2 || (Config.deb == 1 && !frequent); }

void ServeCasCall(SessionRec& session, RequestPacket& packet) {
  const Cas function{packet.ax.low};
  if (WorthLogging(function == Cas::kFindFirst || function == Cas::kFindNext)) {
    Log("CAS: AX=%04x BX=%04x CX=%04x DX=%04x", packet.ax.get(), packet.bx.get(), packet.cx.get(),
        packet.dx.get());
  }
  const Reply reply = CasRequest(session, packet);
  // A length of 0 means that the Reply carries no result of its own, so the status for the log is
  // taken from AX.
  const Result result = reply.length == 0 ? packet.ax.get() : reply.result;
  SendReply(packet, reply);
  if (Config.deb >= 2) Log("- status %#06x", result);
}

void ServeDosCall(SessionRec& session, RequestPacket& packet) {
  if (WorthLogging(DosCall{packet.ax.high} == DosCall::kRead)) {
    Log("GW_DOS  AX=%#04x BX=%#04x CX=%#04x from %03u", packet.ax.get(), packet.bx.get(),
        packet.cx.get(), packet.session);
  }
  const Reply reply = GwDos(session, packet);
  // GwDos has replaced the packet class with the carry flag by now; it is read before SendReply is
  // given the packet.
  const auto carry = static_cast<unsigned>(packet.packet_class);
  SendReply(packet, reply);
  if (Config.deb >= 2) Log("- result %#04x", carry);
}

void ServeLogin(RequestPacket& packet) {
  // Cleared before LoginCheck, so a session number sent along with a login plays no part in it.
  packet.session = 0;
  packet.ax = static_cast<uint16_t>(LoginCheck(packet));
  XP_Report(packet, WithData(LoginReplyText(packet)));
}

void ServeLogout(RequestPacket& packet) {
  Log("Logout, %03u", packet.session);
  // EndSession needs the number, so the packet's session is cleared only after it.
  EndSession(packet.session);
  packet.session = 0;
  packet.ax = kLoggedOut;
  XP_LogoutReport(packet);
}

void ServeWatchdog(SessionRec& session, RequestPacket& packet) {
  // The session follows the connection on which the watchdog packet came. Nothing is reported
  // back: the packet only goes back to listening.
  session.Connection = XP_Session;
  if (Config.deb >= 2) Log("Watchdog Ses=%d", packet.session);
  XP_Relisten(packet);
}

void ServeSession(SessionRec& session, RequestPacket& packet) {
  switch (packet.packet_class) {
    case PacketClass::kCasCall:
      return ServeCasCall(session, packet);
    case PacketClass::kLogout:
      return ServeLogout(packet);
    case PacketClass::kDosCall:
      return ServeDosCall(session, packet);
    case PacketClass::kUpload:
      return UploadWrite(session, packet);
    case PacketClass::kNewEvent:
      return SendReply(packet, BeginUpload(session));
    case PacketClass::kWatchdog:
      return ServeWatchdog(session, packet);
    default:
      // The class is logged before kUnknown overwrites it.
      LogUnknownPacket(static_cast<uint8_t>(packet.packet_class), packet.session);
      packet.packet_class = PacketClass::kUnknown;
      return SendReply(packet, kBadFunction);
  }
}

void Serve(RequestPacket& packet) {
  SessionRec* session = SessionOfSender(packet);
  const LogFromStation station(session ? SlotOf(*session) : kNobodysSession);
  if (session) {
    // Counted before the class is looked at, so watchdog packets also renew LastActivity when
    // `dog` is on.
    ++session->Packets;
    if (Config.dog != 0) session->LastActivity = ServerTime();
  }

  // Tested before the session, because a station that logs in normally has none yet.
  if (packet.packet_class == PacketClass::kLogin) {
    ServeLogin(packet);
  } else if (session) {
    ServeSession(*session, packet);
  } else {
    Log("!Dead user packet (session #%d)", packet.session);
    SendReply(packet, kNotServed);
  }
}

// What the network says of what it received comes of nobody's session.
RequestPacket* ReceivePacket(bool ask_network) {
  const LogFromStation network(kNobodysSession);
  return ask_network || XP_Pending() ? XP_Receive() : nullptr;
}

}  // namespace

void LogUnknownPacket(uint8_t code, unsigned from) {
  Log("Unknown packet %#02x from %03u", code, from);
}

bool ServeNextPacket(bool refresh, bool ask_network) {
  if (ArchiveQueue > kLongArchiveQueue) ArchiveStep();

  RequestPacket* packet = ReceivePacket(ask_network);
  if (!packet) {
    if (refresh) ConsoleRefresh();
    // The board driver gets this turn only when no packet was found; a served packet returns
    // without it.
    GFaxYield();
    return false;
  }
  ++PacketCount;
  // Set only while Serve runs; 0 means that no station is being served.
  SenderBeingServed = XP_Sender;
  Serve(*packet);
  SenderBeingServed = 0;
  IdleCount = 0;
  return true;
}
