/*
 * Logs stations in to the servers, and moves the same kinds of traffic over bare loopback sockets
 * for comparison. BarePeer joins two sockets and forks a child that serves the far one, while
 * BareEcho and BareUpload drive the near one from the parent. The two ends share no state after
 * the fork, so they must agree on packet sizes and on the window after which the child answers.
 * Whatever the child needs, such as the upload's file, must be ready before its peer is made.
 */
#include "bench/networks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "bench/compare.h"
#include "platform/net/socket.h"
#include "tests/support/test_pc.h"

namespace bench {
namespace {

// Datagrams that nothing holds back would be lost, so the bare sender too waits after this many.
constexpr size_t kBareWindow = 80;

using Packet = std::array<uint8_t, sizeof(RequestPacket)>;
// With 512 bytes of data a packet this is 20480, or exactly 256 windows of 80, so the last packet
// also ends a window and its answer confirms the whole upload.
constexpr size_t kPackets = kUploadSize / kPacketDataSize;

}  // namespace

// A blocking socket, with a process at its other end that runs `serve` until it is killed.
class BarePeer {
 public:
  BarePeer(int type, const std::function<void(int)>& serve) {
    sockaddr_in near_address, far_address;
    near_ = Bound(type, near_address);
    net::Descriptor far = Bound(type, far_address);
    if (type == SOCK_STREAM) listen(far.get(), 1);
    // On a stream the connection waits in the listener's backlog until the accept below, so one
    // thread can set up both ends in turn.
    ConnectTo(near_, far_address);
    if (type == SOCK_STREAM) {
      far = net::Descriptor(accept(far.get(), nullptr, nullptr));
    } else {
      ConnectTo(far, near_address);
    }
    // The child never leaves the loop. It ends by a signal or by _exit, and so never runs the
    // parent's destructors.
    child_ = fork();
    while (child_ == 0) serve(far.get());
  }
  ~BarePeer() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }

  int socket() const { return near_.get(); }

 private:
  static net::Descriptor Bound(int type, sockaddr_in& address) {
    net::Descriptor made(::socket(AF_INET, type, 0));
    const int on = 1;
    if (type == SOCK_STREAM) setsockopt(made.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Port 0 lets the kernel choose. getsockname then puts the real port into address, which the
    // other end needs to connect.
    address = {AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    socklen_t size = sizeof address;
    Require(bind(made.get(), generic, size) == 0 && getsockname(made.get(), generic, &size) == 0,
            "a bare socket");
    return made;
  }
  static void ConnectTo(const net::Descriptor& from, const sockaddr_in& to) {
    Require(connect(from.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0,
            "a bare connection");
  }

  net::Descriptor near_;
  pid_t child_;
};

namespace {

void Give(int socket, size_t size) {
  static const Packet packet{};
  if (send(socket, packet.data(), size, 0) < 0) _exit(1);
}

const Packet& Take(int socket, size_t size) {
  static Packet packet;
  // A stream may deliver a packet in pieces, so MSG_WAITALL waits for all of it. The result lies
  // in a static buffer that the next Take overwrites.
  if (recv(socket, packet.data(), size, MSG_WAITALL) <= 0) _exit(1);
  return packet;
}

std::unique_ptr<workstation::Link> LinkTo(const Server& server) {
  workstation::Connected connected = workstation::Connect(server.network, "");
  Require(connected.link != nullptr, connected.error);
  return std::move(connected.link);
}

}  // namespace

Station::Station(const Server& server, const std::string& user) : Station(LinkTo(server)) {
  Require(Login({user}) == LoginResult::kAccepted, "the login of " + user);
}

BareEcho::BareEcho(int type)
    : peer_(std::make_unique<BarePeer>(type, [](int socket) {
        Take(socket, kThroughDx);
        Give(socket, kThroughDx);
      })) {}
// Defined here because unique_ptr can delete a BarePeer only where the type is complete.
BareEcho::~BareEcho() = default;

void BareEcho::operator()() const {
  Give(peer_->socket(), kThroughDx);
  Take(peer_->socket(), kThroughDx);
}

BareUpload::BareUpload(int type) : window_(type == SOCK_DGRAM ? kBareWindow : kPackets) {
  const net::Descriptor file(creat(pc_.Host("UPLOAD").c_str(), S_IRUSR | S_IWUSR));
  Require(file.get() >= 0, "the bare upload's file");
  // The lambda refers to the local file, which is sound because the child runs it inside
  // BarePeer's constructor and never returns. The child keeps its own copy of the descriptor when
  // the parent's goes.
  peer_ = std::make_unique<BarePeer>(type, [&](int socket) {
    for (size_t i = 0; i < window_; ++i) {
      if (write(file.get(), Take(socket, sizeof(Packet)).data(), kPacketDataSize) < 0) _exit(1);
    }
    Give(socket, kThroughDx);
  });
}
BareUpload::~BareUpload() = default;

void BareUpload::operator()() const {
  for (size_t sent = 1; sent <= kPackets; ++sent) {
    Give(peer_->socket(), sizeof(Packet));
    if (sent % window_ == 0) Take(peer_->socket(), kThroughDx);
  }
}

double BareEchoSeconds(int type) {
  const BareEcho bare(type);
  return MedianSeconds(kCalls, [&] { bare(); });
}

}  // namespace bench
