// The transport of ZOR_BAN: VINES datagrams on one socket. There are no connections; a reply goes
// back on the record that received its request.

#include <algorithm>
#include <string>
#include <utility>

#include "base/format.h"
#include "base/text.h"
#include "platform/vines/socket.h"
#include "server/core/config/server_config.h"
#include "server/core/log.h"
#include "server/transport/buffers.h"
#include "server/transport/start_failure.h"
#include "server/transport/xp.h"

const char* const XP_Name = "Banyan";
const uint16_t CommBuffSize = 614;
uint8_t Commands = 10;

namespace {

enum Failure : uint16_t {
  kNoRequestBlock = 71,
  kNoBuffer = 72,
  kReceiveRefused = 73,
  kNoSocket = 75,
};
constexpr uint16_t kDetailBase = 4000;  // plus the error

constexpr uint8_t kMostRecords = 10;
constexpr uint16_t kAlwaysAvailable = 254;
constexpr pc::Duration kClosingTime = std::chrono::seconds(1);

// Taken down from the last member to the first, so the buffers outlast the socket.
struct Transport {
  std::string name;
  FixedText<80> pending_line{};  // upcalls may not log; only the latest text survives
  BufferTable<vines::Request> records;
  ReceiveQueue queue;
  FreeList free_list;
  vines::Socket socket;
};
Transport* xp = nullptr;  // from XP_Init to XP_Shutdown

void VinesUpcall(vines::Request& record);

// Returns the error of a receive that was refused.
vines::Error VinesActivateReceives() {
  // Remains kOk when there was nothing to post, which is not a failure to LaunchBuffers.
  vines::Error error = vines::kOk;
  xp->free_list.PostReceives([&](BufferIndex index) {
    xp->records[index].done = VinesUpcall;
    error = xp->socket.Receive(xp->records[index]);
    return error == vines::kOk;
  });
  if (error) xp->pending_line = Format("!XP_Ban: Failed ActivateReceive=%d", error);
  return error;
}

void VinesFreeRecord(vines::Request& record) {
  xp->free_list.Push(xp->records.IndexOf(record));
  VinesActivateReceives();
}

// A refused send frees the record here, so a caller may report the error but must not free the
// record again.
vines::Error SendBack(vines::Request& record, uint16_t length) {
  record.done = VinesFreeRecord;
  record.size = std::min<size_t>(length, record.buffer.size());
  const vines::Error error = xp->socket.Send(record);
  if (error) VinesFreeRecord(record);
  return error;
}

void AnswerNameQuery(vines::Request& record) {
  const auto asked_for = Load<FixedText<vines::kNameSize>>(record.buffer);
  if (!EqualsNoCase(asked_for.view(), xp->name)) return VinesFreeRecord(record);
  // Answered within the upcall, so the query does not reach the queue. The buffer is unchanged, so
  // the first kNameAnswerSize bytes of the query itself go back.
  SendBack(record, vines::kNameAnswerSize);
  xp->pending_line = "XP_Ban: FAX Server ARP";
}

// The record stays off the free list while it waits. With ten records all posted, one arrival
// raises Commands from 0 to 1 but finds no free record, so nine receives stand until a record is
// freed.
void VinesQueueReceived(vines::Request& record) {
  xp->queue.Append(xp->records.IndexOf(record));
  VinesActivateReceives();
}

void VinesUpcall(vines::Request& record) {
  using vines::UserHeader;
  ++Commands;  // the unit that this receive took, whatever it brought
  if (record.status == vines::kOk && record.header.signature == UserHeader::kSignature) {
    if (record.header.kind == UserHeader::kNameQuery) return AnswerNameQuery(record);
    if (record.header.kind == UserHeader::kData) return VinesQueueReceived(record);
  }
  // Failed receives, foreign signatures and unknown kinds all end here. The text is set before the
  // record is freed, so that a refused receive in VinesFreeRecord can replace it with its own.
  xp->pending_line = "!XP_Ban: Bogus packet";
  VinesFreeRecord(record);
}

bool LaunchBuffers(BufferIndex count) {
  if (Config.deb) Print("- XP: Launch comm buffs ");
  UnusedBuffers = count;
  for (BufferIndex i = count; i > 0; --i) {
    if (Config.deb) Print("%03d", i);
    if (!xp->records.AllocBuffer(i)) return StartFailed(kNoBuffer, 0, kNoBuffersText);
    xp->free_list.Push(i);
    if (const vines::Error error = VinesActivateReceives()) {
      return StartFailed(kReceiveRefused, kDetailBase + error,
                         Format("Banyan error 0x%04x on SoRec #%u.", error, count - i + 1u));
    }
    if (Config.deb) Print("\b\b\b");
  }
  if (Config.deb) Print("\n");
  return true;
}

}  // namespace

bool XP_Init(std::string_view server_name, uint16_t buffer_count) {
  // Compared in 16 bits before it is narrowed: 256 becomes 10, where a one-byte comparison would
  // see 0.
  const BufferIndex count = std::min<uint16_t>(buffer_count, kMostRecords);
  Commands = std::min(Commands, kMostRecords);
  xp = new Transport;
  // A query carries no more than kNameSize characters, so an uncut longer name would never match
  // in AnswerNameQuery.
  xp->name = server_name.substr(0, vines::kNameSize);
  xp->pending_line = Format("Server %s started with %d buffers", xp->name.c_str(), count);

  if (Config.deb) Print("- XP: Alloc mem\n");
  if (!xp->records.AllocRequests(count)) return StartFailed(kNoRequestBlock, 0, kNoBuffersText);
  // The socket must be open before LaunchBuffers posts receives on it.
  if (const vines::Error error = xp->socket.Open(net::OwnEndpoint(vines::kUdpPort))) {
    return StartFailed(kNoSocket, kDetailBase + error,
                       Format("Banyan SoSock failure 0x%04x.", error));
  }
  return LaunchBuffers(count);
}

void XP_Shutdown() {
  // Without a transport there is nothing to wait for, so a call after a failed start does not pay
  // the closing time again.
  if (!xp) return;
  delete std::exchange(xp, nullptr);
  pc::Delay(kClosingTime);
}

RequestPacket* XP_Receive() {
  if (!xp) return nullptr;
  // Upcalls leave their text here for the log. It is taken out before Take, which may let the
  // network run and bring a new text; that one waits for the next call.
  if (!xp->pending_line.empty()) LogMessage(std::exchange(xp->pending_line, {}).view());
  const BufferIndex index = xp->queue.Take();
  if (index == 0) return nullptr;
  const vines::Request& record = xp->records[index];
  // Address and port together tell senders apart, as there is no connection. The address is
  // widened before the shift, so that no bits are lost: 0x0A000001 with port 0x0102 gives
  // 0x0A0000010102.
  XP_Sender = uint64_t{record.peer.address} << 16 | record.peer.port;
  XP_Length = record.size;
  return xp->records.PacketOf(record);
}

// A waiting log line counts too, so XP_Receive may return null although this was true.
bool XP_Pending() { return xp && !(xp->queue.empty() && xp->pending_line.empty()); }

void XP_Report(RequestPacket& packet, uint16_t length) {
  if (const vines::Error error = SendBack(xp->records.RequestOf(packet), length)) {
    // Set after SendBack, so it replaces a text that a refused receive left there.
    xp->pending_line = Format("!XP_Ban: XP_Report failed=%d", error);
  }
}

void XP_Relisten(RequestPacket& packet) { VinesFreeRecord(xp->records.RequestOf(packet)); }

void XP_LogoutReport(RequestPacket& packet) { XP_Report(packet, kThroughDx); }

void XP_Disconnect(uint16_t /*connection*/, uint64_t /*sender*/) {}

// Without connections there is no room to run out, so the answer is a constant, even before
// XP_Init.
uint16_t XP_Available() { return kAlwaysAvailable; }

void XP_Message(std::string_view /*user*/, std::string_view /*text*/) {}
