#include "platform/netbios/adapter.h"

#include <algorithm>
#include <utility>

#include "platform/netbios/names.h"

namespace netbios {
namespace {

constexpr pc::Duration kNameCheckTime = std::chrono::milliseconds(750);
// For a caller to ask for its session, and to close its end after ours.
constexpr pc::Duration kGraceTime = std::chrono::seconds(30);
constexpr size_t kMostWithoutSession = 64;

enum Refusal : uint8_t {
  kNotListening = 0x80,
  kCalledNameNotPresent = 0x82,
  kNoResources = 0x83,
  kUnspecifiedError = 0x8F,
};

uint64_t last_serial = 0;

}  // namespace

Adapter::Caller::Caller(Adapter& adapter, uint64_t serial, net::Descriptor descriptor)
    : ref{0, serial},
      stream(std::move(descriptor),
             [this, &adapter] {
               adapter.Review(*this);
               adapter.Deliver();
             }),
      forget_timer([&adapter, serial] { adapter.callers_.erase(uint64_t{serial}); }) {
  forget_timer.StartIn(kGraceTime);
}

Adapter::Adapter()
    : name_socket_([this](ConstBytes data, net::Endpoint sender) { TakeNamePacket(data, sender); }),
      listener_([this](net::Descriptor descriptor) { Admit(std::move(descriptor)); }) {}

// ---- The name

ReturnCode Adapter::AddName(std::string_view name) {
  if (!name_socket_.bound() && !name_socket_.Bind(net::OwnEndpoint(kNamePort))) {
    return kAdapterFault;
  }
  const std::vector<net::Endpoint> peers = net::PeerEndpoints(kNamePort);
  query_id_ = static_cast<uint16_t>(pc::Now().time_since_epoch().count());
  name_is_taken_ = false;
  const std::string query = NameQuery(query_id_, name);
  const auto ask = [&] {
    for (net::Endpoint peer : peers) name_socket_.Send(peer, AsBytes(query));
  };
  if (!peers.empty() && net::AskUntil(kNameCheckTime, ask, [&] { return name_is_taken_; })) {
    return kNameInUse;
  }
  name_ = PlainName(name);
  return kOk;
}

void Adapter::TakeNamePacket(ConstBytes datagram, net::Endpoint sender) {
  if (!name_) {
    if (NameInResponse(datagram, query_id_)) name_is_taken_ = true;
  } else if (const auto answer = AnswerForName(datagram, *name_, name_socket_.local().address)) {
    name_socket_.Send(sender, AsBytes(*answer));
  }
}

// ---- Commands

AdapterStatus Adapter::Status() const {
  return {static_cast<uint16_t>(lsn_in_use_.count()), kMaxSessions};
}

ReturnCode Adapter::Listen(Ncb& ncb) {
  if (!name_) return kNameNotFound;
  if (!listener_.listening() && !listener_.Listen(net::OwnEndpoint(kSessionPort))) {
    return kAdapterFault;
  }
  listen_ = &ncb;
  return kOk;
}

ReturnCode Adapter::ReceiveAny(Ncb& ncb) {
  if (!name_) return kNameNotFound;
  receives_.push_back(&ncb);
  if (!waiting_.empty()) deliver_timer_.StartIn({});
  return kOk;
}

ReturnCode Adapter::Send(Ncb& ncb) {
  Caller* caller = Find(ncb.session);
  if (!caller) return kIllegalSession;
  caller->stream.Send(SessionType::kMessage, ncb.buffer.first(ncb.length));
  ncb.return_code = kOk;
  sent_.Add(ncb);
  return kOk;
}

void Adapter::HangUp(SessionRef session) {
  if (Caller* caller = Find(session)) Dismiss(*caller);
}

// ---- Sessions

Adapter::Caller* Adapter::Find(SessionRef session) {
  const auto found = callers_.find(session.serial);
  if (found == callers_.end()) return nullptr;
  Caller& caller = found->second;
  const bool same = caller.state == Caller::State::kInSession && caller.ref.lsn == session.lsn;
  return same ? &caller : nullptr;
}

void Adapter::Admit(net::Descriptor descriptor) {
  // Those who connect and say nothing must not keep others out.
  if (callers_.size() - lsn_in_use_.count() >= kMostWithoutSession) {
    callers_.erase(std::ranges::find_if(callers_, [](const auto& entry) {
      return entry.second.state != Caller::State::kInSession;
    }));
  }
  ++last_serial;
  callers_.try_emplace(last_serial, *this, last_serial, std::move(descriptor));
}

// Decides what becomes of a caller, from what its stream now holds.
void Adapter::Review(Caller& caller) {
  SessionStream& stream = caller.stream;
  if (caller.state == Caller::State::kCalling) {
    if (const auto request = stream.Peek()) AnswerCall(caller, *request);
  }
  if (caller.state == Caller::State::kLeaving) return Dismiss(caller);

  const std::optional<SessionPacket> packet = stream.Peek();
  if (packet ? packet->type != SessionType::kMessage : stream.ended()) return Dismiss(caller);
  // Nothing more is read while a message waits, and it waits while the replies are not read.
  stream.Pause(packet.has_value());
  if (packet && !caller.waiting && stream.backlog() == 0) {
    caller.waiting = true;
    waiting_.push_back(caller.ref);
  }
}

void Adapter::AnswerCall(Caller& caller, const SessionPacket& request) {
  const auto refuse = [&](const Refusal why) {
    caller.stream.Send(SessionType::kRefused, BytesOf(why));
    Dismiss(caller);
  };
  ConstBytes names = request.data;
  const std::optional<std::string> called = TakeName(names);
  if (request.type != SessionType::kRequest || !called) return refuse(kUnspecifiedError);
  if (called != name_) return refuse(kCalledNameNotPresent);
  if (!listen_) return refuse(kNotListening);
  if (lsn_in_use_.count() == kMaxSessions) return refuse(kNoResources);

  do {
    ++caller.ref.lsn;
  } while (lsn_in_use_[caller.ref.lsn]);
  lsn_in_use_.set(caller.ref.lsn);
  caller.state = Caller::State::kInSession;
  caller.forget_timer.Stop();
  caller.stream.Pop(request);
  caller.stream.Send(SessionType::kAccepted);

  Ncb& ncb = *std::exchange(listen_, nullptr);
  ncb.session = caller.ref;
  ncb.return_code = kOk;
  ncb.done(ncb);
}

// The socket stays until the peer has closed its end: closing it on unread input would reset the
// connection, and the last reply could be lost.
void Adapter::Dismiss(Caller& caller) {
  if (caller.state != Caller::State::kLeaving) {
    lsn_in_use_.reset(caller.ref.lsn);
    caller.state = Caller::State::kLeaving;
    caller.stream.FinishWriting();
    caller.stream.Pause(false);
    caller.forget_timer.StartIn(kGraceTime);
  }
  caller.stream.Consume(caller.stream.input().size());
  if (caller.stream.ended() && caller.stream.backlog() == 0) caller.forget_timer.StartIn({});
}

void Adapter::Deliver() {
  while (!receives_.empty() && !waiting_.empty()) {
    Caller* caller = Find(net::PopFront(waiting_));
    if (!caller) continue;
    caller->waiting = false;
    const SessionPacket message = *caller->stream.Peek();

    Ncb& ncb = *net::PopFront(receives_);
    ncb.length = net::FillBuffer(ncb.buffer, message.data);
    ncb.return_code = ncb.length == message.data.size() ? kOk : kMessageIncomplete;
    ncb.session = caller->ref;
    caller->stream.Pop(message);
    Review(*caller);
    ncb.done(ncb);
  }
}

}  // namespace netbios
