// A NetBIOS adapter over TCP and UDP (RFC 1001): one name, and the sessions that call it.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/requests.h"
#include "platform/net/socket.h"
#include "platform/netbios/session_stream.h"

namespace netbios {

enum ReturnCode : uint8_t {
  kOk = 0x00,
  kMessageIncomplete = 0x06,  // too long for the buffer; the rest is dropped
  kIllegalSession = 0x08,
  kNameNotFound = 0x15,
  kNameInUse = 0x16,
  kAdapterFault = 0x40,  // net::HostReason() says what it is
};

// A local session number, and a number that no other session of this process has or will have.
struct SessionRef {
  uint8_t lsn = 0;
  uint64_t serial = 0;
};

// A control block: one command, which the adapter holds until its post routine is called.
struct Ncb {
  void (*done)(Ncb&) = nullptr;
  ReturnCode return_code = kOk;
  SessionRef session;
  Bytes buffer;         // a receive clears what it does not fill
  uint16_t length = 0;  // of the message
};

struct AdapterStatus {
  uint16_t pending_sessions, max_sessions;
};

// A command that is refused gets no post routine. When the adapter goes, its name goes, its
// sessions end, and the commands that it holds are forgotten.
class Adapter {
 public:
  Adapter();

  // Waits while the peers are asked whether they hold the name.
  ReturnCode AddName(std::string_view name);
  AdapterStatus Status() const;

  // Completes with the next caller's session.
  ReturnCode Listen(Ncb& ncb);
  // Completes with the next message of any session.
  ReturnCode ReceiveAny(Ncb& ncb);
  // Completes as soon as the session has its own copy, so a peer that does not read ties up no
  // buffer that others need.
  ReturnCode Send(Ncb& ncb);
  // Ends a session behind what has been sent on it.
  void HangUp(SessionRef session);

 private:
  static constexpr uint8_t kMaxSessions = 254;

  struct Caller {
    enum class State { kCalling, kInSession, kLeaving };
    Caller(Adapter& adapter, uint64_t serial, net::Descriptor descriptor);

    SessionRef ref;
    State state = State::kCalling;
    bool waiting = false;  // for a receive
    SessionStream stream;
    pc::Timer forget_timer;
  };

  void TakeNamePacket(ConstBytes datagram, net::Endpoint sender);
  Caller* Find(SessionRef session);
  void Admit(net::Descriptor descriptor);
  void Review(Caller& caller);
  void AnswerCall(Caller& caller, const SessionPacket& request);
  void Dismiss(Caller& caller);
  void Deliver();

  net::UdpSocket name_socket_;
  std::optional<std::string> name_;
  uint16_t query_id_ = 0;
  bool name_is_taken_ = false;

  net::TcpListener listener_;
  std::map<uint64_t, Caller> callers_;  // by serial number, so the oldest is first
  std::bitset<kMaxSessions + 1> lsn_in_use_;
  Ncb* listen_ = nullptr;
  std::deque<Ncb*> receives_;
  std::deque<SessionRef> waiting_;  // they take turns at the receives
  net::Completions<Ncb> sent_;
  pc::Timer deliver_timer_{[this] { Deliver(); }};
};

}  // namespace netbios
