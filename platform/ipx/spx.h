// An SPX socket that takes calls: its connections, and the listens that they share.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "platform/ipx/spx_connection.h"
#include "platform/ipx/station.h"
#include "platform/net/requests.h"

namespace ipx {

class SpxSocket {
 public:
  static constexpr unsigned kMajorRevision = 1;
  static constexpr unsigned kMinorRevision = 0;
  static constexpr int kMaxConnections = 128;

  explicit SpxSocket(Station& station) : station_(station) {}
  // Tells the peers. Requests that it holds are forgotten.
  ~SpxSocket();

  // Returns the socket's number, a dynamic one.
  std::optional<uint16_t> Open();
  int AvailableConnections() const;

  // Completes with the next caller's connection.
  void SpxConnListen(Ecb& ecb, bool watchdog);
  // Completes with the next packet of any connection.
  void SpxPacketListen(Ecb& ecb);
  // Sends on ecb.connection. It completes as soon as the connection has its own copy, so a peer
  // that does not acknowledge ties up no buffer that others need.
  void SpxPacketSend(Ecb& ecb);
  // Ends a connection behind what has been sent on it.
  void SpxConnEnd(ConnectionRef connection);

 private:
  struct Caller {
    Caller(SpxSocket& socket, ConnectionRef own, const Target& from, uint16_t its_id);

    const ConnectionRef ref;
    const Target target;
    const uint16_t peer_id;
    const pc::Instant called_at;
    SpxConnection connection;
    bool waiting = false;  // for a listen
  };

  Caller* Find(ConnectionRef connection);
  void Transmit(const Target& to, const SpxHeader& header, ConstBytes data);
  void Receive(ConstBytes packet, const Target& sender);
  void Accept(const SpxHeader& request, const Target& sender);
  void JoinTheQueue(Caller& caller);
  void Deliver();
  void ForgetClosed();

  Station& station_;
  std::optional<uint16_t> socket_;
  std::map<uint16_t, Caller> callers_;  // by our id
  uint16_t last_id_ = 0;
  Ecb* connection_listen_ = nullptr;
  bool watchdog_ = false;
  std::deque<Ecb*> listens_;
  std::deque<ConnectionRef> waiting_;  // they take turns at the listens
  net::Completions<Ecb> sent_;
  pc::Timer deliver_timer_{[this] { Deliver(); }};
  pc::Timer forget_timer_{[this] { ForgetClosed(); }};
};

}  // namespace ipx
