#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "base/format.h"
#include "platform/pc/host.h"

namespace net {
namespace {

constexpr size_t kBatchSize = 16;
constexpr size_t kLongestDatagram = 65536;
constexpr int kUdpReceiveBytes = 2 << 20;  // for every workstation uploading at once
constexpr int kTcpSendBytes = 64 << 10;    // what a peer that stops reading costs the host
constexpr size_t kTcpInputBytes = 16 << 10;
constexpr std::chrono::milliseconds kAcceptPause{100};

std::string host_reason;

// Room for one system call's datagrams. Polls do not nest, so all sockets share it.
struct Batch {
  Batch() {
    for (size_t i = 0; i < kBatchSize; ++i) {
      vectors[i] = {data[i], kLongestDatagram};
      headers[i].msg_hdr.msg_name = &senders[i];
      headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      headers[i].msg_hdr.msg_iov = &vectors[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
  }

  std::array<mmsghdr, kBatchSize> headers{};
  std::array<iovec, kBatchSize> vectors;
  std::array<sockaddr_in, kBatchSize> senders;
  uint8_t data[kBatchSize][kLongestDatagram];
};

sockaddr_in ToHost(Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Endpoint FromHost(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

sockaddr* Generic(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

void NoteFailure(Endpoint where) {
  const char* words = std::strerror(errno);
  host_reason = Format("%s port %u: %s", inet_ntoa(ToHost(where).sin_addr), where.port, words);
}

bool WouldBlock() { return errno == EAGAIN || errno == EINTR; }

void SetOption(const Descriptor& socket, int level, int option, int value) {
  setsockopt(socket.get(), level, option, &value, sizeof value);
}

Descriptor BoundSocket(int type, Endpoint local) {
  Descriptor made(socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  // A server that is started again need not wait for its old connections to fade.
  if (made && type == SOCK_STREAM && local.port != 0) SetOption(made, SOL_SOCKET, SO_REUSEADDR, 1);
  sockaddr_in address = ToHost(local);
  if (made && bind(made.get(), Generic(address), sizeof address) == 0) return made;
  NoteFailure(local);
  host_reason += " (see TALVEX_ADDRESS and TALVEX_PORT_BASE)";
  return Descriptor();
}

}  // namespace

Endpoint OwnEndpoint(uint16_t well_known_port) {
  return {pc::Host().address, static_cast<uint16_t>(pc::Host().port_base + well_known_port)};
}

std::vector<Endpoint> PeerEndpoints(uint16_t well_known_port) {
  std::vector<Endpoint> peers;
  for (uint32_t peer : pc::Host().peers) peers.push_back({peer, OwnEndpoint(well_known_port).port});
  return peers;
}

Endpoint AnyOwnPort() { return {pc::Host().address, 0}; }

const std::string& HostReason() { return host_reason; }

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

bool UdpSocket::Bind(Endpoint local) {
  descriptor_ = BoundSocket(SOCK_DGRAM, local);
  if (!descriptor_) return false;
  SetOption(descriptor_, SOL_SOCKET, SO_RCVBUF, kUdpReceiveBytes);
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(descriptor_.get(), Generic(address), &size);
  local_ = FromHost(address);
  watch_.emplace(descriptor_.get(), [this] { Read(); });
  return true;
}

bool UdpSocket::Send(Endpoint to, ConstBytes datagram) {
  sockaddr_in address = ToHost(to);
  return sendto(descriptor_.get(), datagram.data(), datagram.size(), 0, Generic(address),
                sizeof address) >= 0;
}

void UdpSocket::TakeAtMost(size_t datagrams) {
  if ((datagrams == 0) != (appetite_ == 0)) watch_->WaitFor(datagrams != 0, false);
  appetite_ = datagrams;
}

void UdpSocket::Read() {
  static Batch batch;
  const int count = recvmmsg(descriptor_.get(), batch.headers.data(),
                             std::min(appetite_, kBatchSize), 0, nullptr);
  for (int i = 0; i < count; ++i) {
    receiver_({batch.data[i], batch.headers[i].msg_len}, FromHost(batch.senders[i]));
  }
}

TcpListener::TcpListener(std::function<void(Descriptor)> accepted)
    : accepted_(std::move(accepted)), resume_([this] { watch_->WaitFor(true, false); }) {}

bool TcpListener::Listen(Endpoint local) {
  descriptor_ = BoundSocket(SOCK_STREAM, local);
  if (!descriptor_) return false;
  if (listen(descriptor_.get(), SOMAXCONN) != 0) {
    NoteFailure(local);
    return false;
  }
  watch_.emplace(descriptor_.get(), [this] { Accept(); });
  return true;
}

void TcpListener::Accept() {
  Descriptor caller(accept4(descriptor_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (caller) return accepted_(std::move(caller));
  if (WouldBlock()) return;
  // The host is out of descriptors or memory. The caller stays in its queue and would wake us
  // without end.
  watch_->WaitFor(false, false);
  resume_.StartIn(kAcceptPause);
}

Descriptor Connect(Endpoint to) {
  Descriptor made = BoundSocket(SOCK_STREAM, AnyOwnPort());
  sockaddr_in address = ToHost(to);
  if (!made || connect(made.get(), Generic(address), sizeof address) == 0 || errno == EINPROGRESS) {
    return made;
  }
  NoteFailure(to);
  return Descriptor();
}

TcpStream::TcpStream(Descriptor descriptor, std::function<void()> changed)
    : descriptor_(std::move(descriptor)),
      changed_(std::move(changed)),
      watch_(descriptor_.get(), [this] { Ready(); }),
      input_(kTcpInputBytes) {
  SetOption(descriptor_, IPPROTO_TCP, TCP_NODELAY, 1);
  SetOption(descriptor_, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetOption(descriptor_, SOL_SOCKET, SO_SNDBUF, kTcpSendBytes);
}

void TcpStream::Pause(bool paused) {
  paused_ = paused;
  // Most pauses are over before the next poll, so the host hears of one only when it wakes us.
  if (!paused) UpdateWatch();
}

void TcpStream::Write(ConstBytes head, ConstBytes tail) {
  output_.insert(output_.end(), head.begin(), head.end());
  output_.insert(output_.end(), tail.begin(), tail.end());
  if (!wants_room_) Flush();
}

void TcpStream::FinishWriting() {
  finishing_ = true;
  Flush();
}

void TcpStream::Ready() {
  if (wants_room_) Flush();
  if (!paused_ && !ended_) Read();
  UpdateWatch();
  changed_();
}

void TcpStream::Read() {
  std::memmove(input_.data(), input_.data() + begin_, end_ - begin_);
  end_ -= std::exchange(begin_, 0);
  const ssize_t got = recv(descriptor_.get(), input_.data() + end_, input_.size() - end_, 0);
  if (got > 0) {
    end_ += got;
  } else if (got == 0 || !WouldBlock()) {
    ended_ = true;
  }
}

void TcpStream::Flush() {
  const ssize_t sent = send(descriptor_.get(), output_.data(), output_.size(), MSG_NOSIGNAL);
  if (sent >= 0) {
    output_.erase(output_.begin(), output_.begin() + sent);
  } else if (!WouldBlock()) {
    output_.clear();  // the peer is gone; reading will find that out
  }
  if (finishing_ && output_.empty()) shutdown(descriptor_.get(), SHUT_WR);
  UpdateWatch();
}

void TcpStream::UpdateWatch() {
  const bool input = !paused_ && !ended_;
  const bool room = !output_.empty();
  if (input != wants_input_ || room != wants_room_) watch_.WaitFor(input, room);
  wants_input_ = input;
  wants_room_ = room;
}

}  // namespace net
