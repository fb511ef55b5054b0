// The host's sockets, as the three networks use them: nothing blocks, and whatever arrives is
// handed over inside pc::Poll().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "platform/pc/poll.h"

namespace net {

// In host byte order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// A protocol's well-known port, moved by the port base: at this station, and at each peer.
Endpoint OwnEndpoint(uint16_t well_known_port);
std::vector<Endpoint> PeerEndpoints(uint16_t well_known_port);
// This station's address, with the port left to the host.
Endpoint AnyOwnPort();

// Why the last Bind(), Listen() or Connect() failed: the address and the host's words.
const std::string& HostReason();

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor();

  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_;
};

class UdpSocket {
 public:
  // It gets each datagram whole, and must not destroy the socket.
  using Receiver = std::function<void(ConstBytes datagram, Endpoint sender)>;
  explicit UdpSocket(Receiver receiver) : receiver_(std::move(receiver)) {}

  bool Bind(Endpoint local);
  bool bound() const { return watch_.has_value(); }
  Endpoint local() const { return local_; }

  // False when the host refuses the datagram or has no room for it.
  bool Send(Endpoint to, ConstBytes datagram);

  // No poll hands over more than this; the rest wait with the host.
  void TakeAtMost(size_t datagrams);

 private:
  void Read();

  Receiver receiver_;
  Descriptor descriptor_;
  std::optional<pc::Watch> watch_;
  Endpoint local_;
  size_t appetite_ = SIZE_MAX;
};

class TcpListener {
 public:
  explicit TcpListener(std::function<void(Descriptor)> accepted);

  bool Listen(Endpoint local);
  bool listening() const { return watch_.has_value(); }

 private:
  void Accept();

  std::function<void(Descriptor)> accepted_;
  Descriptor descriptor_;
  std::optional<pc::Watch> watch_;
  pc::Timer resume_;
};

// Starts to connect. A refusal may come later, as the end of the stream.
Descriptor Connect(Endpoint to);

class TcpStream {
 public:
  // `changed` runs when input has come, output has left or the stream has ended. It must not
  // destroy the stream.
  TcpStream(Descriptor descriptor, std::function<void()> changed);

  ConstBytes input() const { return ConstBytes(input_).subspan(begin_, end_ - begin_); }
  void Consume(size_t bytes) { begin_ += bytes; }
  // While paused, nothing more is read, and so the host holds the sender back.
  void Pause(bool paused);
  bool ended() const { return ended_; }

  // What the host does not take at once is kept, as the backlog.
  void Write(ConstBytes head, ConstBytes tail);
  size_t backlog() const { return output_.size(); }
  // The peer sees the end of the stream behind all that was written.
  void FinishWriting();

 private:
  void Ready();
  void Read();
  void Flush();
  void UpdateWatch();

  Descriptor descriptor_;
  std::function<void()> changed_;
  pc::Watch watch_;
  std::vector<uint8_t> input_;
  size_t begin_ = 0, end_ = 0;
  std::vector<uint8_t> output_;
  bool paused_ = false, finishing_ = false, ended_ = false;
  bool wants_input_ = true, wants_room_ = false;
};

}  // namespace net
