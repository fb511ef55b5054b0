/*
 * Accepts SPX calls on one socket and shares its listens among the connections. Receive hands a
 * packet to its connection, or to Accept if it asks for a new one; callers with data then queue in
 * waiting_, and Deliver pairs them with the listens in listens_. Open must succeed before anything
 * can be sent. Closed callers are erased from a timer, not on the spot, because a connection may
 * close in the middle of its own methods.
 */
#include "platform/ipx/spx.h"

#include <utility>

namespace ipx {
namespace {

// With this many replies unacknowledged, a caller's further packets wait.
constexpr size_t kMostBacklog = 16;
// On a connection that has carried data, a later request is from a peer that has started afresh.
constexpr pc::Duration kRequestLifetime = std::chrono::seconds(3);

// Shared by all sockets. Ids are used again, so the serial is what tells a new connection from an
// old one with the same id.
uint64_t last_serial = 0;

}  // namespace

SpxSocket::Caller::Caller(SpxSocket& socket, ConnectionRef own, const Target& from, uint16_t its_id)
    : ref(own),
      target(from),
      peer_id(its_id),
      called_at(pc::Now()),
      connection(
          own.id, socket.watchdog_,
          [this, &socket](const SpxHeader& header, ConstBytes data) {
            // The callbacks hold the address of this Caller, so it must never move; the map builds
            // it in place and keeps it there.
            socket.Transmit(target, header, data);
          },
          [this, &socket] {
            // Closing drops the unacknowledged replies, so a caller that its backlog kept out can
            // queue for its last packets.
            socket.JoinTheQueue(*this);
            socket.forget_timer_.StartIn({});
          }) {}

SpxSocket::~SpxSocket() {
  // Must come before the socket is closed, since the farewell packets go out through it.
  for (auto& [id, caller] : callers_) caller.connection.Abandon();
  if (socket_) station_.IpxSocketClose(*socket_);
}

std::optional<uint16_t> SpxSocket::Open() {
  socket_ = station_.IpxSocketOpen(
      Station::kDynamicSocket,
      [this](ConstBytes packet, const Target& sender) { Receive(packet, sender); });
  return socket_;
}

int SpxSocket::AvailableConnections() const {
  return kMaxConnections - static_cast<int>(callers_.size());
}

void SpxSocket::SpxConnListen(Ecb& ecb, bool watchdog) {
  connection_listen_ = &ecb;
  watchdog_ = watchdog;
}

void SpxSocket::SpxPacketListen(Ecb& ecb) {
  // It comes back as it was filled, so there will be no reply to carry the acknowledgement.
  if (Caller* caller = Find(std::exchange(ecb.connection, {}))) {
    caller->connection.AcknowledgeSoon();
  }
  listens_.push_back(&ecb);
  // Delivery waits for the timer, so that a listen posted from within a done callback does not
  // start another Deliver inside the first.
  if (!waiting_.empty()) deliver_timer_.StartIn({});
}

void SpxSocket::SpxPacketSend(Ecb& ecb) {
  Caller* caller = Find(std::exchange(ecb.connection, {}));
  const bool taken = caller && caller->connection.Send(ecb.buffer.first(ecb.size));
  ecb.completion = taken ? Completion::kOk : Completion::kConnectionFailed;
  sent_.Add(ecb);
}

void SpxSocket::SpxConnEnd(ConnectionRef connection) {
  if (Caller* caller = Find(connection)) caller->connection.End();
}

SpxSocket::Caller* SpxSocket::Find(ConnectionRef connection) {
  const auto found = callers_.find(connection.id);
  if (found == callers_.end() || found->second.ref.serial != connection.serial) return nullptr;
  return &found->second;
}

void SpxSocket::Transmit(const Target& to, const SpxHeader& header, ConstBytes data) {
  station_.IpxPacketSend(*socket_, to, PacketType::kSpx, BytesOf(header), data);
}

void SpxSocket::Receive(ConstBytes packet, const Target& sender) {
  if (packet.size() < sizeof(SpxHeader)) return;
  const auto header = Load<SpxHeader>(packet);
  if (header.destination_id == kUnknownConnection) {
    if (header.control & kSystemPacket) Accept(header, sender);
    return;
  }
  const auto found = callers_.find(header.destination_id);
  if (found == callers_.end()) {
    // Our first answer may have been lost.
    if (header.datastream == kEndOfConnection) {
      Transmit(sender, SpxConnection::EndAcknowledgement(header), {});
    }
    return;
  }
  Caller& caller = found->second;
  // Knowing the id is not enough: the packet must also come from the node that called.
  if (caller.target.immediate != sender.immediate) return;
  caller.connection.Receive(header, packet.subspan(sizeof header));
  JoinTheQueue(caller);
  Deliver();
}

void SpxSocket::Accept(const SpxHeader& request, const Target& sender) {
  for (auto& [id, caller] : callers_) {
    const bool same = caller.target.immediate == sender.immediate &&
                      caller.target.address.socket == sender.address.socket &&
                      caller.peer_id == request.source_id && caller.connection.open();
    // A repeated request gets the same answer again, not a second connection. Once data has
    // arrived, this holds for 3 seconds: a request after 2 is a repetition, one after 5 a new
    // call.
    if (same && (!caller.connection.used() || pc::Now() - caller.called_at < kRequestLifetime)) {
      return caller.connection.Answer(request);
    }
  }
  // The request is dropped without an answer.
  if (!connection_listen_ || AvailableConnections() == 0) return;

  do {
    // The counter wraps, so the reserved ids 0 and 0xFFFF and those still in use are skipped. With
    // at most 128 callers a free one is always found.
    ++last_id_;
  } while (last_id_ == 0 || last_id_ == kUnknownConnection || callers_.contains(last_id_));
  const ConnectionRef ref{last_id_, ++last_serial};
  callers_.try_emplace(ref.id, *this, ref, sender, request.source_id)
      .first->second.connection.Answer(request);

  // Cleared before done runs, so that the callback can post the next listen.
  Ecb& ecb = *std::exchange(connection_listen_, nullptr);
  ecb.connection = ref;
  ecb.completion = Completion::kOk;
  ecb.done(ecb);
}

void SpxSocket::JoinTheQueue(Caller& caller) {
  const SpxConnection& connection = caller.connection;
  // A caller is in the queue at most once. One kept out by its backlog gets another chance with
  // each packet that Receive passes to it.
  if (caller.waiting || !connection.Peek() || connection.backlog() >= kMostBacklog) return;
  caller.waiting = true;
  waiting_.push_back(caller.ref);
}

void SpxSocket::Deliver() {
  while (!listens_.empty() && !waiting_.empty()) {
    Caller* caller = Find(net::PopFront(waiting_));
    // The caller may have been forgotten while its reference was queued.
    if (!caller) continue;
    caller->waiting = false;
    const SpxConnection::Message* message = caller->connection.Peek();
    if (!message) continue;

    Ecb& ecb = *net::PopFront(listens_);
    ecb.size = net::FillBuffer(ecb.buffer, message->data());
    const bool whole = ecb.size == message->size && !message->too_long;
    ecb.completion = whole ? Completion::kOk : Completion::kOverflow;
    ecb.connection = caller->ref;
    ecb.datastream = message->datastream;
    // Only now, since the message lies in the slot that this frees. The caller then rejoins at the
    // back, so that a busy one cannot keep the others waiting.
    caller->connection.Pop();
    JoinTheQueue(*caller);
    if (caller->connection.closed()) forget_timer_.StartIn({});
    ecb.done(ecb);
  }
}

// A closed connection stays until its last packets have been delivered.
void SpxSocket::ForgetClosed() {
  Deliver();
  std::erase_if(callers_, [](const auto& entry) {
    return entry.second.connection.closed() && !entry.second.connection.Peek();
  });
}

}  // namespace ipx
