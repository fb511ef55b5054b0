// The transport of ZOR_NB: NetBIOS sessions on the server's name, all received through one pool.

#include <algorithm>
#include <string>
#include <utility>

#include "base/format.h"
#include "platform/netbios/adapter.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/transport/buffers.h"
#include "server/transport/login_wait.h"
#include "server/transport/start_failure.h"
#include "server/transport/xp.h"

const char* const XP_Name = "NetBIOS";
const uint16_t CommBuffSize = 608;
// Units for posted receives; sends take none. With 30 buffers, 20 receives are posted and 10
// buffers wait in the free list until one completes.
uint8_t Commands = 20;

namespace {

enum Failure : uint16_t {
  kAddNameFailed = 52,
  kNoNcbTable = 53,
  kNoBuffer = 54,
  kReceiveRefused = 55,
  kListenRefused = 56,
};
constexpr uint16_t kDetailBase = 3000;  // plus the return code

// Taken down from the last member to the first, so the buffers outlast the adapter.
struct Transport {
  BufferTable<netbios::Ncb> ncbs;
  ReceiveQueue queue;
  FreeList free_list;
  netbios::Ncb listen;
  netbios::Adapter adapter;
  LoginWait login_wait{[this](uint16_t lsn, uint64_t serial) {
                         adapter.HangUp({LowByte(lsn), serial});
                       },
                       [] { return XP_Available(); }};
};
Transport* xp = nullptr;  // from XP_Init to XP_Shutdown

void NcbReceiveDone(netbios::Ncb& ncb);

// Returns the code of a receive that was refused.
netbios::ReturnCode NcbPostReceives() {
  // Remains kOk when nothing is posted because Commands is 0 or no buffer is free, so
  // LaunchBuffers does not take that for a failure. A refusal stops the loop and leaves the buffer
  // on the list for a later try.
  netbios::ReturnCode code = netbios::kOk;
  xp->free_list.PostReceives([&](BufferIndex index) {
    xp->ncbs[index].done = NcbReceiveDone;
    code = xp->adapter.ReceiveAny(xp->ncbs[index]);
    return code == netbios::kOk;
  });
  return code;
}

void NcbReceiveDone(netbios::Ncb& ncb) {
  // The unit comes back first, so that NcbPostReceives can spend it on the next free buffer, or on
  // this very one after a failed receive.
  ++Commands;
  if (ncb.return_code == netbios::kOk) {
    --UnusedBuffers;
    xp->queue.Append(xp->ncbs.IndexOf(ncb));
  } else {
    xp->free_list.Push(xp->ncbs.IndexOf(ncb));
  }
  NcbPostReceives();
}

// Also called directly for a packet that gets no reply or whose send was refused. Commands stays
// as it is, since a send took no unit.
void NcbSendDone(netbios::Ncb& ncb) {
  ++UnusedBuffers;
  xp->free_list.Push(xp->ncbs.IndexOf(ncb));
  NcbPostReceives();
}

void NcbListenDone(netbios::Ncb& ncb) {
  xp->login_wait.Opened(ncb.session.lsn, ncb.session.serial);
  xp->adapter.Listen(ncb);
}

bool LaunchBuffers(BufferIndex count) {
  if (Config.deb) Print("- XP: Launch comm buffs ");
  UnusedBuffers = count;
  // Counts down to 1, since index 0 stands for no buffer. Counting up to a count of 255 would
  // never end, as the one-byte index wraps to 0.
  for (BufferIndex i = count; i > 0; --i) {
    if (Config.deb) Print("%03d", i);
    if (!xp->ncbs.AllocBuffer(i)) return StartFailed(kNoBuffer, 0, kNoBuffersText);
    xp->free_list.Push(i);
    if (const netbios::ReturnCode code = NcbPostReceives()) {
      // The message counts from 1 while i counts down: with 40 buffers, a refusal at i = 38 is
      // reported as #3. Return code 0x22 becomes detail 3034.
      return StartFailed(kReceiveRefused, kDetailBase + code,
                         Format("NetBIOS error 0x%02x on RECEIVE ANY #%u.", code, count - i + 1u));
    }
    if (Config.deb) Print("\b\b\b");
  }
  if (Config.deb) Print("\n");
  return true;
}

}  // namespace

bool XP_Init(std::string_view server_name, uint16_t buffer_count) {
  const BufferIndex count = std::min(buffer_count, kMaxBuffers);
  xp = new Transport;

  if (Config.deb) Print("- XP: Add name\n");
  if (const netbios::ReturnCode code = xp->adapter.AddName(server_name)) {
    return StartFailed(kAddNameFailed, kDetailBase + code,
                       Format("NetBIOS couldn't ADD NAME '%s'.", std::string(server_name).c_str()));
  }

  if (Config.deb) Print("- XP: Alloc mem\n");
  if (!xp->ncbs.AllocRequests(count)) return StartFailed(kNoNcbTable, 0, kNoBuffersText);
  if (!LaunchBuffers(count)) return false;

  if (Config.deb) Print("- XP: Listen\n");
  xp->listen.done = NcbListenDone;
  if (const netbios::ReturnCode code = xp->adapter.Listen(xp->listen)) {
    return StartFailed(kListenRefused, kDetailBase + code,
                       Format("NetBIOS error 0x%02x on LISTEN.", code));
  }
  return true;
}

// xp is null before the destructors run, so XP_Available and XP_Disconnect find no transport
// during the teardown. A second call deletes null, which does nothing.
void XP_Shutdown() { delete std::exchange(xp, nullptr); }

RequestPacket* XP_Receive() {
  const BufferIndex index = xp ? xp->queue.Take() : 0;
  if (index == 0) return nullptr;
  const netbios::Ncb& ncb = xp->ncbs[index];
  XP_Session = ncb.session.lsn;
  XP_Sender = ncb.session.serial;
  XP_Length = ncb.length;
  return xp->ncbs.PacketOf(ncb);
}

bool XP_Pending() { return xp && !xp->queue.empty(); }

void XP_Report(RequestPacket& packet, uint16_t length) {
  netbios::Ncb& ncb = xp->ncbs.RequestOf(packet);
  xp->login_wait.Replying(packet, ncb.session.serial);
  ncb.done = NcbSendDone;
  ncb.length = std::min<size_t>(length, sizeof packet);
  // A refused send is finished by hand, or the buffer would not return to the free list.
  if (xp->adapter.Send(ncb) != netbios::kOk) NcbSendDone(ncb);
}

void XP_Relisten(RequestPacket& packet) { NcbSendDone(xp->ncbs.RequestOf(packet)); }

void XP_LogoutReport(RequestPacket& packet) {
  XP_Report(packet, kThroughDx);
  XP_Disconnect(XP_Session, XP_Sender);
}

void XP_Disconnect(uint16_t connection, uint64_t sender) {
  if (!xp) return;
  xp->login_wait.Forget(sender);
  xp->adapter.HangUp({LowByte(connection), sender});
}

uint16_t XP_Available() {
  if (!xp) return 0;
  // With max_sessions 32 and pending_sessions 30 the room is 2. LoginWait wants 4 kept free, so
  // its next review ends the two oldest waiting connections, if there are that many.
  const netbios::AdapterStatus status = xp->adapter.Status();
  return status.max_sessions - status.pending_sessions;
}

void XP_Message(std::string_view /*user*/, std::string_view /*text*/) {}
